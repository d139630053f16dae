// The preference store through the real program: values a damaged or hand-edited store holds are shown,
// never crash the driver; a damaged store is recovered at launch; a second copy of the game on the same
// data folder says so and ends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "DriverProcess.h"
#include "hosts/services/PrefStore.h"

namespace e2e {
namespace {

// The last entry of "scenes" is the one on top. An answer that is not ok is recorded without
// stopping the test, and an empty or absent list gives "".
std::string Scene(DriverProcess& p) {
  Json s = p.Send({{"cmd", "state"}});
  EXPECT_EQ(s.value("ok", false), true) << s.dump();
  return s.contains("scenes") && !s["scenes"].empty() ? s["scenes"].back().get<std::string>() : "";
}

// A data folder of its own, removed at the end.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/glyph-store-e2e-XXXXXX";
    // mkdtemp fills in the X's in place and creates the folder; path takes a copy because pattern
    // is local, and stays empty if the call fails.
    if (const char* made = mkdtemp(pattern)) path = made;
  }
  // Declare a Folder before the processes using it: locals go in reverse order, so the programs
  // have ended before their files are removed. The error_code overload keeps the destructor from
  // throwing.
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string Db() const { return path + "/prefs.sqlite"; }
  std::string path;
};

TEST(StoreDriver, StoredValuesThatAreNotWhatTheirTypeSaysAreShownAsTheyAre) {
  Folder data;
  {
    // The store creates the prefs table that the raw INSERT below needs, and its scope closes
    // before a second connection opens the file.
    PrefStore store;
    ASSERT_TRUE(store.Open(data.Db(), nullptr));
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the B
    // would be read as part of \xfe.
    ASSERT_TRUE(store.SetString("bad_utf8",
                                "A\xff\xfe"
                                "B"));
    ASSERT_TRUE(store.SetInt("coin_balance", 300));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(data.Db().c_str(), &db), SQLITE_OK);
  // Written past PrefStore, so the text need not fit the type number beside it. huge_int is all
  // digits but exceeds the largest 64-bit integer, 9223372036854775807.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO prefs VALUES ('bad_float', 3, 'abc'), ('bad_int', 1, '12x'),"
                         " ('huge_int', 1, '99999999999999999999'), ('bad_bool', 2, 'maybe'), ('ok_float', 3, '2.5')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // The driver passes a --data-dir of its own first; the later one counts, so the program opens
  // the prepared store.
  DriverProcess p({"--fake-host", "--data-dir", data.path});
  ASSERT_TRUE(p.Running());
  p.Send({{"cmd", "frames"}, {"n", 3}});
  Json a = p.Send({{"cmd", "prefs"}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  const Json& prefs = a["prefs"];
  // Text that does not parse comes back as a JSON string, while ok_float must be the number 2.5: a
  // string "2.5" would not compare equal.
  const std::pair<const char*, Json> want[] = {
      {"bad_float", "abc"},
      {"bad_int", "12x"},
      {"huge_int", "99999999999999999999"},
      {"bad_bool", "maybe"},
      {"bad_utf8",
       "A\xef\xbf\xbd\xef\xbf\xbd"
       "B"},  // each byte that is not UTF-8 becomes U+FFFD
      {"ok_float", 2.5},
      {"coin_balance", 300},
  };
  for (const auto& [key, value] : want) {
    ASSERT_TRUE(prefs.contains(key)) << key << " in " << prefs.dump();
    EXPECT_EQ(prefs[key]["value"], value) << key;
  }
  EXPECT_EQ(Scene(p), "SceneGame") << "still answering";
}

TEST(StoreDriver, DamagedStoreIsRecoveredAtLaunchAndTheNextLaunchRemembersThisOne) {
  Folder data;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program opens it.
  std::ofstream(data.Db(), std::ios::binary) << std::string(2048, '\xa5') << "random bytes";
  {
    DriverOptions o{{"--fake-host", "--data-dir", data.path}};
    o.keepLog = true;
    DriverProcess first(o);
    ASSERT_TRUE(first.Running());
    first.Send({{"cmd", "frames"}, {"n", 3}});
    EXPECT_EQ(Scene(first), "SceneGame") << "nothing was readable: a first launch";
    EXPECT_EQ(first.Send({{"cmd", "quit"}}).value("ok", false), true);
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_NE(first.Log().find("was damaged"), std::string::npos) << first.Log();
  }
  size_t kept = 0;
  // rfind with position 0 tests for a prefix, and each match adds 1. Write-ahead files are left
  // out so that one set-aside database counts once.
  for (const auto& e : std::filesystem::directory_iterator(data.path))
    kept += e.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0 &&
            e.path().filename().string().find("-wal") == std::string::npos;
  EXPECT_EQ(kept, 1u);
  DriverProcess second({"--fake-host", "--data-dir", data.path});
  second.Send({{"cmd", "frames"}, {"n", 3}});
  EXPECT_EQ(Scene(second), "SceneRoom") << "the tutorial is not replayed";
}

TEST(StoreDriver, SecondCopyOnTheSameDataFolderSaysSoAndEnds) {
  Folder data;
  DriverProcess first({"--fake-host", "--data-dir", data.path});
  ASSERT_TRUE(first.Running());
  first.Send({{"cmd", "frames"}, {"n", 3}});
  {
    DriverOptions o{{"--fake-host", "--data-dir", data.path}};
    o.keepLog = true;
    DriverProcess second(o);
    // Status 1 tells this refusal from bad arguments, which end with 2, and from a time-out, which
    // gives -1.
    EXPECT_EQ(second.WaitExit(), 1);
    EXPECT_NE(second.Log().find("already running on the data folder"), std::string::npos) << second.Log();
  }
  EXPECT_EQ(Scene(first), "SceneGame") << "the first copy goes on";
  EXPECT_EQ(first.Send({{"cmd", "quit"}}).value("ok", false), true);
  // The first copy holds the folder until it has ended, so its exit is awaited before the third
  // starts.
  EXPECT_EQ(first.WaitExit(), 0);
  DriverProcess third({"--fake-host", "--data-dir", data.path});
  third.Send({{"cmd", "frames"}, {"n", 3}});
  EXPECT_EQ(Scene(third), "SceneRoom") << "the folder is free once the first copy has ended";
}

}  // namespace
}  // namespace e2e
