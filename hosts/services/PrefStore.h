// The desktop host's preference store: typed key/value pairs in an SQLite database in the data folder.
// Every write is one transaction with a full sync, so a value written is there after a kill at any
// moment. A read of an absent key, or of a key written under another type, answers the caller's default.
//
// A damaged database (not a database at all, or failing its integrity check) is moved aside under a
// name with the time, the rows that can still be read are carried into a fresh store, and the store
// goes on. A write the database refuses (another process holds it) is kept in memory, read back by
// every later read, and retried in order until it is stored: nothing is dropped while the program runs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class PrefStore {
 public:
  enum class Type { String = 0, Int = 1, Bool = 2, Float = 3 };
  struct Entry {
    std::string key;
    Type type;
    std::string value;  // as stored: decimal for numbers, "true"/"false" for bools
  };
  // What Open did with a damaged database.
  struct Recovery {
    bool happened = false;
    std::string reason;   // what was wrong with it
    std::string keptAs;   // where the damaged file now is
    size_t salvaged = 0;  // rows carried into the fresh store
  };

  // --- limits
  static constexpr int BusyWaitMs = 50;                         // the longest one attempt waits for another holder
  static constexpr int LongBusyWaitMs = 2000;                   // opening, and the last attempt when the store closes
  static constexpr std::chrono::milliseconds RetryEvery{1000};  // kept writes are tried again this often

  PrefStore() = default;
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Opens (creating, or recovering a damaged file); false with a reason in *error when it cannot be used.
  [[nodiscard]] bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return db_ != nullptr; }
  // Tries the kept writes once more (waiting up to LongBusyWaitMs), then closes; what is still kept is logged.
  void Close();
  const Recovery& LastRecovery() const { return recovery_; }

  // --- typed reads (default when absent or of another type); a kept write is read back
  std::string GetString(const std::string& key, const std::string& def);
  int GetInt(const std::string& key, int def);
  bool GetBool(const std::string& key, bool def);
  float GetFloat(const std::string& key, float def);

  // --- typed writes: true when committed; false (logged) when kept for a retry
  [[nodiscard]] bool SetString(const std::string& key, const std::string& value);
  [[nodiscard]] bool SetInt(const std::string& key, int value);
  [[nodiscard]] bool SetBool(const std::string& key, bool value);
  [[nodiscard]] bool SetFloat(const std::string& key, float value);

  // --- kept writes
  // Stores every kept write in one transaction; true when none is left.
  [[nodiscard]] bool Flush();
  // Flush, when writes are kept and the last attempt is RetryEvery ago (for the host's frame loop).
  void RetryKept();
  size_t Kept() const { return kept_.size(); }

  // Every entry, kept writes included, sorted by key.
  std::vector<Entry> All();

 private:
  [[nodiscard]] bool Read(const std::string& key, Type type, std::string* value);
  [[nodiscard]] bool Write(const std::string& key, Type type, const std::string& value);
  int WriteRow(const Entry& e);
  void Keep(Entry e);
  bool OpenFile(const std::string& path, std::string* error, int* code);
  bool IsSound(std::string* reason);
  bool Recover(const std::string& path, const std::string& reason, std::string* error);
  void Shut();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
  std::vector<Entry> kept_;  // in the order written, one per key
  std::chrono::steady_clock::time_point lastTry_{};
  Recovery recovery_;
};
