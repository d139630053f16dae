// The commonness tiers: built from graded lists taken as bytes, written and read back in the compact
// form, and the table the build made from the system's lists.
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

TEST(BotTiers, CompactTextReadsBackAndDamagedTextIsRefused) {
  MyTierTable t;
  BotTiers::AddList(t, 20, "raid\nzebra\n");
  BotTiers::AddList(t, 10, "tea\n");
  BotTiers::AddList(t, 70, "ais\n");
  std::string text = BotTiers::Write(t);
  EXPECT_EQ(text, "=10\ntea\n=20\nraid\nzebra\n=70\nais\n");
  MyTierTable back;
  ASSERT_TRUE(BotTiers::Read(text, back));
  EXPECT_EQ(back.tiers, t.tiers);

  const char* damaged[] = {"tea\n=10\n", "=15\ntea\n",  "=1x\ntea\n",
                           "=\ntea\n",   "=10\nTea\n",  "=10\nte'a\n",
                           "=10\nab\n",  "=100\nani\n", "=10\ntea\n=9999\nais\n"};
  for (const char* d : damaged) {
    MyTierTable bad;
    bad.tiers["left"] = 10;
    EXPECT_FALSE(BotTiers::Read(d, bad)) << d;
    EXPECT_TRUE(bad.tiers.empty()) << d;
  }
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
  for (const auto& [word, tier] : BotTiers::Builtin().tiers) perTier[BotTiers::IndexOf(tier)]++;
  for (int i = 0; i < MyBotLimits::TierCount; ++i) EXPECT_GT(perTier[i], 1000) << MyBotLimits::Tiers[i];
}

}  // namespace
