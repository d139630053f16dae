// The small services: the clock (manual mode, the frame delta it feeds), asset file access and the
// log's one-line form.
#include <gtest/gtest.h>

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
