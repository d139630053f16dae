// The commonness tiers: built from graded lists taken as bytes, packed and searched, and the table the
// build made from the system's lists.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bots/Limits.h"
#include "bots/Tiers.h"

namespace {

TEST(BotTiers, ListsGiveEachWordItsSmallestTierAndDropWhatTheGameCannotHold) {
  MyTierTable t;
  // Lists arrive in any order; a word in several keeps the smallest tier. Lines are bytes: a Latin-1
  // accent, a UTF-8 one, an apostrophe, a digit, too short or too long all drop the word.
  BotTiers::AddList(t, 35, "tea\nteas\nraid\r\ncaf\xe9\nna\xc3\xafve\ndon't\nab\nr2d2\n");
  BotTiers::AddList(t, 10, "Tea\nEAT\n");
  BotTiers::AddList(t, 70, "raid\nais\nabcdefghijklmnopq\nabcdefghijklmnop");
  const struct {
    const char* word;
    int tier;
  } cases[] = {{"tea", 10},
               {"eat", 10},
               {"teas", 35},
               {"raid", 35},
               {"ais", 70},
               {"RAID", 35},
               {"cafe", 100},
               {"naive", 100},
               {"dont", 100},
               {"ab", 100},
               {"abcdefghijklmnop", 70}};
  for (const auto& c : cases) EXPECT_EQ(BotTiers::Of(t, c.word), c.tier) << c.word;
  // Nothing of the dropped lines got in under another spelling.
  EXPECT_EQ(t.tiers.size(), 6u);
}

TEST(BotTiers, APackedTableFindsEveryWordAndNothingElse) {
  MyTierTable t;
  BotTiers::AddList(t, 20, "raid\nzebra\nraids\nrai\n");
  BotTiers::AddList(t, 10, "tea\naah\n");
  BotTiers::AddList(t, 70, "ais\nzzz\n");
  MyTierPack pack = BotTiers::Pack(t);
  EXPECT_EQ(pack.text, "aah\nais\nrai\nraid\nraids\ntea\nzebra\nzzz\n");
  MyTierView view = BotTiers::ViewOf(pack);
  ASSERT_EQ(view.count, t.tiers.size());
  for (const auto& [word, tier] : t.tiers) {
    EXPECT_EQ(BotTiers::Of(view, word), tier) << word;
    std::string upper = word;
    for (char& c : upper) c = char(c - 'a' + 'A');
    EXPECT_EQ(BotTiers::Of(view, upper), tier) << upper;
  }
  // Before the first, after the last, between two, a prefix and an extension of a word: all rarest.
  for (const char* miss : {"aa", "aaa", "zzzz", "raic", "rais", "raidss", "te", "teas", "", "r"})
    EXPECT_EQ(BotTiers::Of(view, miss), MyBotLimits::Rarest) << miss;
  EXPECT_EQ(BotTiers::Of(BotTiers::ViewOf(BotTiers::Pack(MyTierTable{})), "tea"), MyBotLimits::Rarest);
}

TEST(BotTiers, TheBuiltTableGradesTheSystemListsAndLeavesOtherDictionaryWordsRarest) {
  const struct {
    const char* word;
    int tier;
  } cases[] = {{"tea", 10}, {"raid", 20}, {"lei", 50}, {"ais", 70}, {"RAID", 20}, {"ani", MyBotLimits::Rarest}};
  for (const auto& c : cases) EXPECT_EQ(BotTiers::Of(c.word), c.tier) << c.word;
  // "ani" is rarest because it is in no list, not because the dictionary lacks it.
  std::ifstream dict(GLYPH_DEFAULT_WORDS);
  ASSERT_TRUE(dict) << GLYPH_DEFAULT_WORDS;
  bool found = false;
  for (std::string line; !found && std::getline(dict, line);) found = line == "ani";
  EXPECT_TRUE(found);
  // Every tier is present and holds plenty: a list the build missed would leave one thin or empty.
  int perTier[MyBotLimits::TierCount] = {};
  const MyTierView& built = BotTiers::Builtin();
  for (size_t i = 0; i < built.count; ++i) {
    int index = BotTiers::IndexOf(built.tiers[i]);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, MyBotLimits::TierCount);
    perTier[index]++;
  }
  for (int i = 0; i < MyBotLimits::TierCount; ++i) EXPECT_GT(perTier[i], 1000) << MyBotLimits::Tiers[i];
}

}  // namespace
