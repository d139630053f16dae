#include "hosts/services/PrefStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

TEST(PrefStore, UnusableFileIsReportedNotCrashed) {
  std::string path = TempDb("garbage.sqlite");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("this is not a database, just text that is long enough to have a header.....", f);
  std::fclose(f);
  PrefStore store;
  std::string error;
  EXPECT_FALSE(store.Open(path, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(store.SetInt("k", 1));
  EXPECT_EQ(store.GetInt("k", 7), 7);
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
