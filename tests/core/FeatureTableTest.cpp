// The feature table: unlock levels, the locked dialog's texts, and which feature a level-up announces.
#include <gtest/gtest.h>

#include "frame/VexelUtil.h"

namespace {

// Checks the feature table against a small string table of its own, so the expected texts do not
// depend on the shipped strings. The fixture saves the global strings, installs three entries and
// then builds the features; afterwards it puts the strings back and turns off the developer unlock
// that one test switches on.
class FeatureTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = MyStrings;
    // Only All Words gets a display name; the test of the locked texts relies on the name of
    // feature_spin being absent.
    MyStrings = {{"unlock_feature", "Level {level}"},
                 {"unlock_feature_text", "{feature} opens at level {level}. Reach {level}!"},
                 {"feature_all_words", "All Words"}};
    VexelUtil::InitFeatures();
  }
  void TearDown() override {
    MyStrings = saved_;
    DevUnlockFeatures = false;
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(FeatureTable, OpensAtItsLevelAndNotBelow) {
  struct Row {
    const char* key;
    int level;
  } rows[] = {{"feature_avatar", 2}, {"feature_spin", 4}, {"feature_all_words", 6}, {"feature_stats", 8}};
  ASSERT_EQ(MyFeatures.size(), std::size(rows));
  for (const Row& r : rows) {
    EXPECT_FALSE(VexelUtil::IsFeatureUnlocked(r.key, r.level - 1)) << r.key;
    EXPECT_TRUE(VexelUtil::IsFeatureUnlocked(r.key, r.level)) << r.key;
  }
  // An unknown key stays locked at any level instead of counting as open.
  EXPECT_FALSE(VexelUtil::IsFeatureUnlocked("feature_unknown", 100));
  // The developer switch opens a level 8 feature at level 1.
  DevUnlockFeatures = true;
  EXPECT_TRUE(VexelUtil::IsFeatureUnlocked("feature_stats", 1));
}

TEST_F(FeatureTable, LockedTextsNameTheLevelAndFeature) {
  EXPECT_TRUE(VexelUtil::IsFeatureUnlocked("feature_spin", 5));
  EXPECT_FALSE(VexelUtil::IsFeatureUnlocked("feature_all_words", 5));
  EXPECT_EQ(VexelUtil::UnlockFeatureTitle("feature_all_words"), "Level 6");
  // Each {level} in the text is replaced, not just the first.
  EXPECT_EQ(VexelUtil::UnlockFeatureText("feature_all_words"), "All Words opens at level 6. Reach 6!");
  // A feature whose display name is missing from the table gets an empty name, not its key.
  EXPECT_EQ(VexelUtil::UnlockFeatureText("feature_spin"), " opens at level 4. Reach 4!");
}

// A feature counts as new when its level is above before and at most after. Going from 1 to 8
// passes all of them, and feature_all_words wins because its key sorts first, although
// feature_avatar opens at a lower level. No crossing gives an empty string.
TEST_F(FeatureTable, LevelUpAnnouncesTheFirstNewFeatureInKeyOrder) {
  struct Row {
    int before, after;
    const char* want;
  } rows[] = {
      {3, 4, "feature_spin"},   {1, 8, "feature_all_words"}, {4, 5, ""},
      {1, 2, "feature_avatar"}, {7, 8, "feature_stats"},     {8, 8, ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(VexelUtil::FeatureNewlyUnlocked(r.before, r.after), r.want) << r.before << "->" << r.after;
}

}  // namespace
