// The small services: the clock (manual mode, the frame delta it feeds), asset file access with its
// refusals, and the log's one-line form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class ServicesTest : public EngineTest {};

TEST_F(ServicesTest, ManualClockMovesOnlyWhenToldAndFeedsTheFrameDelta) {
  Clock::setTime({1700000000, 999999});
  EXPECT_EQ(Clock::now().seconds, 1700000000);
  Clock::advance(0.000001);
  EXPECT_EQ(Clock::now().seconds, 1700000001);
  EXPECT_EQ(Clock::now().microseconds, 0);
  EXPECT_EQ(Clock::calendarSeconds(), 1700000001);
  {
    LogCapture logs;
    Clock::advance(-1);  // time never runs backwards
    EXPECT_EQ(Clock::now().seconds, 1700000001);
    EXPECT_EQ(logs.lines.size(), 1u);
  }
  RunScene();
  Frame(0.25);
  EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.25f);
  Frame(30);  // a stall counts as at most MaxFrameDelta
  EXPECT_FLOAT_EQ(director()->getDeltaTime(), float(Director::MaxFrameDelta));

  Clock::setManual(false);
  LogCapture logs;
  Clock::setTime({1, 0});  // refused on the real clock
  EXPECT_GT(Clock::now().seconds, 1600000000);
  EXPECT_EQ(logs.lines.size(), 1u);
}

TEST_F(ServicesTest, FilesResolveAgainstTheAssetRoot) {
  EXPECT_EQ(FileUtils::fullPathForFilename("gfx/red.png"), root_ + "/gfx/red.png");
  EXPECT_EQ(FileUtils::fullPathForFilename("/etc/hostname"), "/etc/hostname");
  EXPECT_TRUE(FileUtils::isFileExist("fonts/tiny.fnt"));
  EXPECT_FALSE(FileUtils::isFileExist("fonts/none.fnt"));
  std::string text;
  ASSERT_TRUE(FileUtils::readText("fonts/tiny.fnt", &text));
  EXPECT_EQ(text.rfind("info face=\"Tiny\"", 0), 0u);
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(FileUtils::readFile("fonts/none.fnt", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(FileUtils::readFile("fonts", &bytes)) << "a folder is not a file";
  EXPECT_FALSE(FileUtils::readFile("", &bytes));
}

// A name a host or a setting gives may be anything: only a regular file within the limit is read,
// and every refusal says why in the log; nothing blocks (a pipe without a writer) or fills memory
// (a device that never ends, a file too large).
TEST_F(ServicesTest, ReadsOnlyRegularFilesWithinTheLimit) {
  const std::string dir = ::testing::TempDir() + "files_" + std::to_string(::getpid());
  ASSERT_EQ(::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  const std::string fifo = dir + "/pipe", big = dir + "/big", atLimit = dir + "/at_limit", small = dir + "/small";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: the sizes cost no disk.
  for (auto [path, size] : {std::pair{big, FileUtils::MaxFileBytes + 1}, std::pair{atLimit, FileUtils::MaxFileBytes}}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), off_t(size)), 0);
    std::fclose(f);
  }
  {
    FILE* f = std::fopen(small.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789", f);
    std::fclose(f);
  }
  struct Case {
    std::string path;
    size_t limit;
    bool exists, read;
    const char* logged;  // part of the refusal's line; nullptr: no line
  } cases[] = {
      {"/dev/zero", FileUtils::MaxFileBytes, false, false, "not a regular file"},
      {fifo, FileUtils::MaxFileBytes, false, false, "not a regular file"},
      {dir, FileUtils::MaxFileBytes, false, false, "not a regular file"},
      {big, FileUtils::MaxFileBytes, true, false, "more than the limit"},
      {atLimit, FileUtils::MaxFileBytes, true, true, nullptr},
      {small, 10, true, true, nullptr},
      {small, 9, true, false, "more than the limit of 9"},
      {dir + "/missing", FileUtils::MaxFileBytes, false, false, nullptr},
      // Says 0 bytes at the open (as /proc's files do), then holds more than the limit.
      {"/proc/self/status", 100, true, false, "grew past the limit of 100"},
  };
  for (const Case& c : cases) {
    LogCapture logs;
    EXPECT_EQ(FileUtils::isFileExist(c.path), c.exists) << c.path;
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(FileUtils::readFile(c.path, &bytes, c.limit), c.read) << c.path;
    if (!c.read) {
      EXPECT_TRUE(bytes.empty()) << c.path;
    }
    std::string text = "x";
    EXPECT_EQ(FileUtils::readText(c.path, &text, c.limit), c.read) << c.path;
    if (c.read) {
      EXPECT_EQ(text.size(), c.path == small ? 10u : FileUtils::MaxFileBytes) << c.path;
    }
    if (c.logged) {
      ASSERT_EQ(logs.lines.size(), 2u) << c.path;
      EXPECT_NE(logs.lines[0].find(c.path), std::string::npos) << logs.lines[0];
      EXPECT_NE(logs.lines[0].find(c.logged), std::string::npos) << logs.lines[0];
    } else {
      EXPECT_TRUE(logs.lines.empty()) << c.path << ": " << (logs.lines.empty() ? "" : logs.lines[0]);
    }
  }
  // A file that can only be read in part (here /proc's, which say 0 bytes) is read to its end.
  std::string status;
  ASSERT_TRUE(FileUtils::readText("/proc/self/status", &status));
  EXPECT_NE(status.find("Name:"), std::string::npos);
  ASSERT_EQ(::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST_F(ServicesTest, LogWritesOneLinePerCall) {
  LogCapture logs;
  log("cp1 connected %s", "room:3");
  log("trailing newline\n");
  log("%s", std::string(10000, 'x').c_str());  // cut, never overrun
  ASSERT_EQ(logs.lines.size(), 3u);
  EXPECT_EQ(logs.lines[0], "cp1 connected room:3");
  EXPECT_EQ(logs.lines[1], "trailing newline");
  EXPECT_LT(logs.lines[2].size(), 10000u);
}

}  // namespace
}  // namespace enginetest
