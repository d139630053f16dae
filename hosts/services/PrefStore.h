// The desktop host's preference store: typed key/value pairs in an SQLite database in the data folder.
// Every write is one transaction with a full sync, so a value written is there after a kill at any
// moment. A read of an absent key, or of a key written under another type, answers the caller's default.
#pragma once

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

  PrefStore() = default;
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Opens (creating) the database; false with a reason in *error when it cannot be used.
  [[nodiscard]] bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return db_ != nullptr; }
  void Close();

  // --- typed reads (default when absent or of another type)
  std::string GetString(const std::string& key, const std::string& def);
  int GetInt(const std::string& key, int def);
  bool GetBool(const std::string& key, bool def);
  float GetFloat(const std::string& key, float def);

  // --- typed writes: one committed transaction each; false (logged) when the write failed
  [[nodiscard]] bool SetString(const std::string& key, const std::string& value);
  [[nodiscard]] bool SetInt(const std::string& key, int value);
  [[nodiscard]] bool SetBool(const std::string& key, bool value);
  [[nodiscard]] bool SetFloat(const std::string& key, float value);

  // Every entry, sorted by key.
  std::vector<Entry> All();

 private:
  [[nodiscard]] bool Read(const std::string& key, Type type, std::string* value);
  [[nodiscard]] bool Write(const std::string& key, Type type, const std::string& value);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
};
