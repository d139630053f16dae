#include "hosts/services/PrefStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string TempDb(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("glyph-prefs-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + "-wal");
  std::filesystem::remove(path.string() + "-shm");
  return path.string();
}

TEST(PrefStore, AbsentKeysAndOtherTypesAnswerTheCallersDefault) {
  PrefStore store;
  ASSERT_TRUE(store.Open(TempDb("defaults.sqlite"), nullptr));
  EXPECT_EQ(store.GetString("missing", "dflt"), "dflt");
  EXPECT_EQ(store.GetInt("missing", -1), -1);
  EXPECT_TRUE(store.GetBool("missing", true));  // never written: the read's default, not false
  EXPECT_FALSE(store.GetBool("missing", false));
  EXPECT_FLOAT_EQ(store.GetFloat("missing", 2.5f), 2.5f);

  ASSERT_TRUE(store.SetInt("coin_balance", 300));
  EXPECT_EQ(store.GetString("coin_balance", "x"), "x");
  EXPECT_FALSE(store.GetBool("coin_balance", false));
  EXPECT_EQ(store.GetInt("coin_balance", 0), 300);
}

TEST(PrefStore, ValuesRoundTripAndSurviveReopening) {
  std::string path = TempDb("roundtrip.sqlite");
  const std::string name = "Zo\xC3\xAB \xF0\x9F\x98\x80 `~^,:'\";DROP TABLE prefs;--";
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    ASSERT_TRUE(store.SetString("player_name", name));
    ASSERT_TRUE(store.SetInt("stat_no_games", -2147483647 - 1));
    ASSERT_TRUE(store.SetBool("HasShownTutorial", true));
    ASSERT_TRUE(store.SetFloat("f", 0.1f));
    ASSERT_TRUE(store.SetInt("stat_no_games", 2147483647));  // overwrite keeps one row
  }
  PrefStore store;
  ASSERT_TRUE(store.Open(path, nullptr));
  EXPECT_EQ(store.GetString("player_name", ""), name);
  EXPECT_EQ(store.GetInt("stat_no_games", 0), 2147483647);
  EXPECT_TRUE(store.GetBool("HasShownTutorial", false));
  EXPECT_EQ(store.GetFloat("f", 0), 0.1f);
  auto all = store.All();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].key, "HasShownTutorial");  // sorted by key
}

// Keys and values are bytes: one with a zero byte inside reads back whole, and the list of every entry
// shows it as written (it once cut both at the zero byte).
TEST(PrefStore, ZeroBytesInKeysAndValuesSurviveTheListToo) {
  PrefStore store;
  ASSERT_TRUE(store.Open(TempDb("zero.sqlite"), nullptr));
  const std::string key("\0~\x0e", 3), value("a\0b", 3);
  ASSERT_TRUE(store.SetString(key, value));
  ASSERT_TRUE(store.SetString("plain", "x"));
  EXPECT_EQ(store.GetString(key, ""), value);
  auto all = store.All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].key, key);
  EXPECT_EQ(all[0].value, value);
  EXPECT_EQ(all[1].key, "plain");
}

// Rows no typed write makes (a damaged store, another version): a number must be the whole text, so a
// zero byte or junk after the digits reads as the caller's default, never as the digits before it.
TEST(PrefStore, DamagedNumberRowsReadAsTheDefault) {
  std::string path = TempDb("damaged.sqlite");
  PrefStore store;
  ASSERT_TRUE(store.Open(path, nullptr));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  struct Row {
    const char* key;
    int type;
    std::string text;
    bool isDefault;
  } rows[] = {
      {"i_zero", 1, std::string("5\0junk", 7), true}, {"i_junk", 1, "12abc", true}, {"i_ok", 1, "-12", false},
      {"f_zero", 3, std::string("0.5\0x", 5), true},  {"f_junk", 3, "1.5e", true},  {"f_ok", 3, "0.25", false},
  };
  for (const Row& r : rows) {
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &q, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(q, 1, r.key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(q, 2, r.type);
    sqlite3_bind_text(q, 3, r.text.data(), int(r.text.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(q), SQLITE_DONE) << r.key;
    sqlite3_finalize(q);
  }
  sqlite3_close(raw);
  for (const Row& r : rows) {
    if (r.type == 1) {
      EXPECT_EQ(store.GetInt(r.key, 777) == 777, r.isDefault) << r.key;
    }
    if (r.type == 3) {
      EXPECT_EQ(store.GetFloat(r.key, 777.0f) == 777.0f, r.isDefault) << r.key;
    }
  }
  EXPECT_EQ(store.GetInt("i_ok", 0), -12);
  EXPECT_EQ(store.GetFloat("f_ok", 0), 0.25f);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The damaged stores kept beside `path` (the databases, not their companion files).
std::vector<std::string> Kept(const std::string& path) {
  std::vector<std::string> out;
  auto p = std::filesystem::path(path);
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
    std::string name = e.path().filename().string();
    if (name.rfind(p.filename().string() + ".damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos)
      out.push_back(e.path().string());
  }
  return out;
}

// A store of `rows` string rows with values long enough to spread over many pages, closed cleanly.
void Fill(const std::string& path, int rows) {
  PrefStore store;
  ASSERT_TRUE(store.Open(path, nullptr));
  for (int i = 0; i < rows; i++)
    ASSERT_TRUE(store.SetString("key" + std::to_string(1000 + i), std::string(300, char('a' + i % 26))));
  ASSERT_TRUE(store.SetInt("coin_balance", 4321));
}

// A damaged file is moved aside as it was found, the rows that can still be read go into a fresh
// store, and the store takes writes again.
TEST(PrefStore, DamagedFileIsKeptAsideAndItsReadableRowsCarriedIntoAFreshStore) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    size_t minSalvaged, maxSalvaged;  // rows carried over
  } cases[] = {
      {"random bytes",
       [](const std::string& path) {
         std::string bytes(8192, '\0');
         unsigned seed = 7;
         for (char& c : bytes) c = char(rand_r(&seed));
         WriteAll(path, bytes);
       },
       0, 0},
      {"text", [](const std::string& path) { WriteAll(path, "this is not a database, just some text"); }, 0, 0},
      {"a page in the middle overwritten",
       [](const std::string& path) {
         Fill(path, 200);
         std::string bytes = ReadAll(path);
         ASSERT_GT(bytes.size(), 12u * 4096);
         for (size_t i = 6 * 4096; i < 7 * 4096; i++) bytes[i] = char(0x5a);
         WriteAll(path, bytes);
       },
       150, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempDb("damaged.sqlite");
    for (const std::string& old : Kept(path)) std::filesystem::remove(old);
    c.damage(path);
    const std::string damaged = ReadAll(path);
    PrefStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, &error)) << error;
    const PrefStore::Recovery& r = store.LastRecovery();
    EXPECT_TRUE(r.happened);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_GE(r.salvaged, c.minSalvaged);
    EXPECT_LE(r.salvaged, c.maxSalvaged);
    ASSERT_EQ(Kept(path), std::vector<std::string>{r.keptAs});
    EXPECT_EQ(ReadAll(r.keptAs), damaged) << "kept as it was found";
    EXPECT_EQ(store.All().size(), r.salvaged);
    ASSERT_TRUE(store.SetInt("after", 5));
    store.Close();
    PrefStore again;
    ASSERT_TRUE(again.Open(path, &error)) << error;
    EXPECT_FALSE(again.LastRecovery().happened) << "the fresh store is sound";
    EXPECT_EQ(again.GetInt("after", 0), 5);
    EXPECT_EQ(again.All().size(), r.salvaged + 1);
  }
}

TEST(PrefStore, SoundStoreIsNotTouchedAndAFolderThatCannotHoldOneIsReported) {
  std::string path = TempDb("sound.sqlite");
  Fill(path, 3);
  PrefStore store;
  ASSERT_TRUE(store.Open(path, nullptr));
  EXPECT_FALSE(store.LastRecovery().happened);
  EXPECT_TRUE(Kept(path).empty());
  EXPECT_EQ(store.GetInt("coin_balance", 0), 4321);

  PrefStore none;
  std::string error;
  EXPECT_FALSE(none.Open("/nonexistent-folder/prefs.sqlite", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(none.LastRecovery().happened);
  // Not stored, but not lost either while the program runs: the value is read back.
  EXPECT_FALSE(none.SetInt("k", 1));
  EXPECT_EQ(none.GetInt("k", 7), 1);
  EXPECT_EQ(none.Kept(), 1u);
}

// Another process holds the database: writes are kept in order, read back, and stored once it lets go.
TEST(PrefStore, WritesRefusedWhileAnotherHolderHasTheDatabaseAreKeptAndStoredLater) {
  std::string path = TempDb("busy.sqlite");
  PrefStore store;
  ASSERT_TRUE(store.Open(path, nullptr));
  ASSERT_TRUE(store.SetInt("coin_balance", 100));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  EXPECT_FALSE(store.SetInt("coin_balance", 150));
  EXPECT_FALSE(store.SetString("player_name", "Ann"));
  EXPECT_FALSE(store.SetInt("coin_balance", 200));  // one kept entry per key, the last value
  EXPECT_FALSE(store.SetBool("flag", true));
  EXPECT_EQ(store.Kept(), 3u);
  EXPECT_EQ(store.GetInt("coin_balance", 0), 200);
  EXPECT_EQ(store.GetString("player_name", ""), "Ann");
  EXPECT_EQ(store.GetString("coin_balance", "other type"), "other type");
  EXPECT_EQ(store.All().size(), 3u);
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.Kept(), 3u) << "a failed retry keeps them";

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(store.Kept(), 0u);
  EXPECT_TRUE(store.SetInt("later", 1)) << "written directly again";
  store.Close();
  PrefStore reopened;
  ASSERT_TRUE(reopened.Open(path, nullptr));
  EXPECT_EQ(reopened.GetInt("coin_balance", 0), 200);
  EXPECT_EQ(reopened.GetString("player_name", ""), "Ann");
  EXPECT_TRUE(reopened.GetBool("flag", false));
}

// What is still kept when the store closes gets one last, longer attempt.
TEST(PrefStore, CloseStoresWhatIsKeptOnceTheHolderLetsGo) {
  std::string path = TempDb("close.sqlite");
  sqlite3* other = nullptr;
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.SetInt("purchase_credit", 3000));
    // The holder lets go while the store waits in its last attempt.
    std::thread release([other] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    store.Close();
    release.join();
  }
  sqlite3_close(other);
  PrefStore reopened;
  ASSERT_TRUE(reopened.Open(path, nullptr));
  EXPECT_EQ(reopened.GetInt("purchase_credit", 0), 3000);
}

// A writer killed at an arbitrary moment leaves a readable store holding a value it had committed.
TEST(PrefStore, KillDuringWritesKeepsTheLastCommittedValue) {
  std::string path = TempDb("kill.sqlite");
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipefd[0]);
    PrefStore store;
    if (!store.Open(path, nullptr)) _exit(2);
    for (int i = 1;; ++i) {
      if (!store.SetInt("counter", i)) _exit(3);
      if (write(pipefd[1], &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  close(pipefd[1]);
  int last = 0, got = 0;
  while (last < 200 && read(pipefd[0], &got, sizeof got) == sizeof got) last = got;
  kill(child, SIGKILL);
  while (read(pipefd[0], &got, sizeof got) == sizeof got) last = got;  // reported before the kill landed
  close(pipefd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(last, 200);

  PrefStore store;
  ASSERT_TRUE(store.Open(path, nullptr));
  int stored = store.GetInt("counter", -1);
  // Every reported write had committed; at most one more may have committed before the report.
  EXPECT_GE(stored, last);
  EXPECT_LE(stored, last + 1);
}

}  // namespace
