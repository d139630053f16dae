/*
 * Checks that a data folder has one lock holder at a time, between two objects of one process and
 * across a fork, and that a refusal names the folder and the holder's process id.
 */
#include "hosts/services/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string TempFolder() {
  auto dir = std::filesystem::temp_directory_path() / ("glyph-lock-" + std::to_string(getpid()));
  // A folder left by an earlier process with the same id goes first, so the test starts without a
  // lock file.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

TEST(FolderLock, OneHolderAtATimeNamedInTheRefusalAndFreedOnRelease) {
  std::string folder = TempFolder();
  FolderLock first, second;
  std::string error;
  ASSERT_TRUE(first.Acquire(folder, &error)) << error;
  EXPECT_FALSE(second.Acquire(folder, &error));
  EXPECT_NE(error.find("already running on the data folder " + folder), std::string::npos) << error;
  EXPECT_NE(error.find("process " + std::to_string(getpid())), std::string::npos) << error;
  EXPECT_FALSE(second.Held());

  // Another process is refused as well, and the holder's id survives its attempt.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FolderLock other;
    std::string why;
    // The verdict travels as the exit code, 0 when refused; _exit ends the child without running
    // the destructors and exit handlers copied from the parent.
    _exit(other.Acquire(folder, &why) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process took a held lock";

  first.Release();
  EXPECT_TRUE(second.Acquire(folder, &error)) << error;
  EXPECT_FALSE(first.Acquire("/nonexistent-folder", &error));
  EXPECT_NE(error.find("cannot make the lock file"), std::string::npos) << error;
  second.Release();
  std::filesystem::remove_all(folder);
}

}  // namespace
