// The text table file: entry rules, CRLF ends, a missing file, the store-name substitution, lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/FileUtils.h"
#include "frame/VexelUtil.h"

namespace {

// Loads a strings file from a temporary asset folder and checks the table that comes out of it. A
// test writes raw bytes with Write, calls InitStrings, which reads them through the asset root,
// and then looks in the global MyStrings; the lookup test fills that table directly. The asset
// root, the table and the store switch are shared by the whole process, so SetUp saves the first
// two and TearDown puts all three back before deleting the folder.
class FrameTextTable : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot_ = eng::FileUtils::getAssetRoot();
    savedStrings_ = MyStrings;
    // The process id and test name keep tests running side by side from sharing a folder.
    dir_ = std::filesystem::temp_directory_path() / ("frame-text-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    eng::FileUtils::setAssetRoot(dir_.string());
  }
  void TearDown() override {
    eng::FileUtils::setAssetRoot(savedRoot_);
    MyStrings = savedStrings_;
    IsGooglePlay = true;
    std::filesystem::remove_all(dir_);
  }
  // Binary mode keeps CR and LF exactly as given. The temporary stream closes at the end of the
  // statement, so the file is complete before InitStrings reads it, and a second Write replaces
  // the first.
  void Write(const std::string& bytes) { std::ofstream(dir_ / "strings-en.txt", std::ios::binary) << bytes; }
  std::filesystem::path dir_;
  std::string savedRoot_;
  std::map<std::string, std::string> savedStrings_;
};

// Each line is cut at "=": the first piece is the key, the second the text, and later pieces are
// dropped. A line with fewer than two pieces makes no entry. As a trailing empty piece does not
// count, "empty=" has one piece and is skipped, while "blank==" has two and stores an empty text.
// Spaces and case are kept, and a repeated key takes its last text.
TEST_F(FrameTextTable, EntryRules) {
  Write(
      "msg_ok=OK\n"
      "two=first=second\n"
      "empty=\n"
      "blank==\n"
      "blank_tail==dropped\n"
      "no equals sign\n"
      "\n"
      "dup=old\n"
      "dup=new\n"
      " spaced key = kept as is \n"
      "Case=Upper\n"
      "case=lower\n"
      "=no key\n"
      "multi=Line one|Line two {level}\n"
      "utf8=Zo\xc3\xab \xf0\x9f\x98\x80\n"
      "last=no newline at the end");
  // The stale entry must disappear, since loading replaces the table instead of adding to it.
  MyStrings = {{"stale", "from before"}};
  VexelUtil::InitStrings();
  const std::map<std::string, std::string> want = {
      {"msg_ok", "OK"},
      {"two", "first"},
      {"blank", ""},  // an empty text between the first and second "="
      {"blank_tail", ""},
      {"dup", "new"},
      {" spaced key ", " kept as is "},
      {"Case", "Upper"},
      {"case", "lower"},
      {"", "no key"},
      {"multi", "Line one|Line two {level}"},
      {"utf8", "Zo\xc3\xab \xf0\x9f\x98\x80"},
      {"last", "no newline at the end"},
  };
  EXPECT_EQ(MyStrings, want);
}

TEST_F(FrameTextTable, CrlfEndsStayInTheTexts) {
  Write("msg_ok=OK\r\nmsg_close=Close\r\nonly_cr=\r\n");
  VexelUtil::InitStrings();
  EXPECT_EQ(MyStrings.at("msg_ok"), "OK\r");
  EXPECT_EQ(MyStrings.at("msg_close"), "Close\r");
  EXPECT_EQ(MyStrings.at("only_cr"), "\r");  // a carriage return is text, so the entry is not empty
}

TEST_F(FrameTextTable, MissingOrEmptyFileLeavesTheTableEmpty) {
  MyStrings = {{"stale", "x"}};
  // Nothing has been written yet, so this load finds no file; the one after Write("") finds a file
  // with no bytes.
  VexelUtil::InitStrings();
  EXPECT_TRUE(MyStrings.empty());
  Write("");
  MyStrings = {{"stale", "x"}};
  VexelUtil::InitStrings();
  EXPECT_TRUE(MyStrings.empty());
  EXPECT_EQ(VexelUtil::ReadFile("no/such/file.txt", "r"), "");
}

TEST_F(FrameTextTable, StoreNameSubstitutionAppliesWhileLoading) {
  Write("rate=Rate us on Google Play! Google Play\n");
  VexelUtil::InitStrings();
  EXPECT_EQ(MyStrings.at("rate"), "Rate us on Google Play! Google Play");
  IsGooglePlay = false;
  // The store name is put in during loading, not at lookup, so changing the switch takes effect
  // only after the table is loaded again.
  VexelUtil::InitStrings();
  EXPECT_EQ(MyStrings.at("rate"), "Rate us on the Amazon App Store! the Amazon App Store");
}

// CheckStrings falls back to its own argument, which lets callers pass either a key or literal
// text; DirectText answers an empty text for a missing key.
TEST_F(FrameTextTable, LookupsByKeyOrLiteral) {
  MyStrings = {{"msg_ok", "OK"}, {"hourly_bonus", "Free Coins"}};
  EXPECT_EQ(VexelUtil::CheckStrings("msg_ok"), "OK");
  EXPECT_EQ(VexelUtil::CheckStrings("Settings"), "Settings");
  EXPECT_EQ(VexelUtil::DirectText("hourly_bonus"), "Free Coins");
  EXPECT_EQ(VexelUtil::DirectText("msg_missing"), "");
  EXPECT_EQ(MyStrings.size(), 2u);  // a direct lookup of a missing key adds nothing
}

}  // namespace
