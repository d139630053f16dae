// The dictionary: what a line must look like to be a word, the trie's lookups, and the list built with
// the server (no capitals, no blocklisted word).
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"

TEST(Dictionary, NormaliseKeepsOnlyPlainWordsOfThreeToSixteen) {
  struct Case {
    const char* line;
    const char* kept;
  } cases[] = {
      {"cat", "cat"},
      {"CAT", "cat"},
      {"cat\r", "cat"},
      {"ab", ""},
      {"abcdefghijklmnop", "abcdefghijklmnop"},
      {"abcdefghijklmnopq", ""},
      {"cat's", ""},
      {"café", ""},
      {"co-op", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(MyDictionary::Normalise(c.line), c.kept) << c.line;
}

TEST(Dictionary, TrieFindsExactlyItsWords) {
  MyDictionary d;
  EXPECT_FALSE(d.Build({"a", "to"}));  // nothing of three letters or more
  ASSERT_TRUE(d.Build({"tea", "team", "teams", "ten", "tea", "zzz", "Ant"}));
  EXPECT_EQ(d.WordCount(), 6u);
  for (const char* w : {"tea", "TEAM", "teams", "ten", "zzz", "ant"}) EXPECT_TRUE(d.Contains(w)) << w;
  for (const char* w : {"te", "teamz", "tean", "zz", "", "t3a", "teamsx"}) EXPECT_FALSE(d.Contains(w)) << w;
}

TEST(Dictionary, LoadRejectsMissingAndEmptyFiles) {
  MyDictionary d;
  EXPECT_FALSE(d.Load("/nonexistent/words.txt"));
  std::string path = std::string(GLYPH_BINARY_DIR) + "/server-test-empty-words.txt";
  std::ofstream(path) << "ab\nA's\n";
  EXPECT_FALSE(d.Load(path));
  EXPECT_EQ(d.WordCount(), 0u);
}

TEST(Dictionary, BuiltListHoldsPlainWordsWithoutBlocklisted) {
  const MyDictionary& d = BuiltDictionary();
  EXPECT_GT(d.WordCount(), 100000u);
  for (const char* w : {"raider", "glyph", "zebra", "quiz", "cat"}) EXPECT_TRUE(d.Contains(w)) << w;
  // Proper nouns, possessives, and the blocklist with its plurals are gone.
  for (const char* w : {"london", "shit", "shits", "bitches", "fuck", "etc", "mph", "govt"})
    EXPECT_FALSE(d.Contains(w)) << w;
  EXPECT_TRUE(d.Contains("voles"));  // abbreviations go exactly, not with plurals ("vol")
  std::ifstream block(std::string(GLYPH_SOURCE_DIR) + "/server/data/blocklist.txt");
  ASSERT_TRUE(block);
  std::string line;
  int checked = 0;
  while (std::getline(block, line)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_FALSE(d.Contains(line)) << line;
    ++checked;
  }
  EXPECT_GT(checked, 50);
}
