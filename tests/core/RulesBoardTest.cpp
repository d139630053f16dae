// The board's fixed tables and board maths shared with the server.
#include <gtest/gtest.h>

#include "rules/BoardRules.h"

namespace {

// The tables under test are globals filled by the Init calls. Filling them before each test lets a
// test run alone or in any order.
class RulesBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoardRules::InitTileTypes();
    BoardRules::InitLetterScores();
  }
};

TEST_F(RulesBoardTest, LetterValuesMatchTheTable) {
  // Position 0 is A and 25 is Z, so Q, at position 16, is worth 10.
  const int expected[26] = {1, 3, 3, 2, 1, 4, 2, 4, 1, 8, 5, 1, 3, 1, 1, 3, 10, 1, 1, 1, 1, 4, 4, 8, 4, 10};
  ASSERT_EQ(LetterScores.size(), 26u);
  for (int i = 0; i < 26; i++) {
    std::string letter(1, static_cast<char>('A' + i));
    SCOPED_TRACE(letter);
    EXPECT_EQ(LetterScores.at(letter), expected[i]);
    // The function takes both cases, while the map has capital keys only, as the count for "a"
    // below confirms. Code that reads the map directly must pass capitals.
    EXPECT_EQ(BoardRules::LetterValue('A' + i), expected[i]);
    EXPECT_EQ(BoardRules::LetterValue('a' + i), expected[i]);
  }
  EXPECT_EQ(LetterScores.count("a"), 0u);
  // "@" and "[" are the ASCII neighbours of "A" and "Z", so a range check that is off by one at
  // either end shows up here.
  EXPECT_EQ(BoardRules::LetterValue('@'), 0);
  EXPECT_EQ(BoardRules::LetterValue('['), 0);
  EXPECT_EQ(BoardRules::LetterValue('\0'), 0);
}

TEST_F(RulesBoardTest, LengthBonusCoversOneToSixteen) {
  const std::pair<int, int> cases[] = {{0, 0},  {1, 0},   {4, 0},   {5, 3},   {6, 6},  {7, 10}, {8, 15},
                                       {9, 21}, {10, 28}, {11, 36}, {16, 36}, {17, 0}, {-1, 0}};
  for (auto [len, bonus] : cases) {
    SCOPED_TRACE(len);
    EXPECT_EQ(BoardRules::LengthBonusOf(len), bonus);
    // The function returns 0 both for short words and for lengths outside the table, so its result
    // can't tell them apart. The count does: length 4 has an entry holding 0, while 0, 17 and -1
    // have none. Length 17 drops to 0 and doesn't keep the 36 of length 16.
    bool inTable = len >= 1 && len <= 16;
    EXPECT_EQ(LengthBonus.count(len), inTable ? 1u : 0u);
    if (inTable) {
      EXPECT_EQ(LengthBonus.at(len), bonus);
    }
  }
}

TEST_F(RulesBoardTest, TileTypesAndColours) {
  ASSERT_EQ(TileTypes.size(), 4u);
  EXPECT_EQ(TileTypes.at("1").name, "DL");
  EXPECT_EQ(TileTypes.at("1").color, ColorFromHex(0x19A608));
  EXPECT_EQ(TileTypes.at("2").name, "TL");
  EXPECT_EQ(TileTypes.at("2").color, ColorFromHex(0x7588FF));
  EXPECT_EQ(TileTypes.at("3").name, "DW");
  EXPECT_EQ(TileTypes.at("3").color, ColorFromHex(0xEBBD00));
  EXPECT_EQ(TileTypes.at("4").name, "TW");
  EXPECT_EQ(TileTypes.at("4").color, ColorFromHex(0xFA1CD3));
  // Tile codes are characters, not numbers, and just "1" to "4" carry a bonus; "0" and "5" check
  // both edges of that range.
  for (char c : std::string("01234567")) EXPECT_EQ(BoardRules::IsBonusCode(c), c >= '1' && c <= '4') << c;
  EXPECT_EQ(ColorNormal, ColorFromHex(0x444444));
  EXPECT_EQ(ColorPath, ColorFromHex(0xE23030));
  EXPECT_EQ(ColorGood, ColorFromHex(0x1FF642));
  EXPECT_EQ(ColorBad, ColorFromHex(0xFD3F3F));
  EXPECT_EQ(ColorUsed, ColorFromHex(0xFDC14C));
}

TEST_F(RulesBoardTest, AlphabetRoundTripsAndRejectsStrangers) {
  ASSERT_EQ(LetterMap.size(), static_cast<size_t>(MaxBoardPositions));
  // The round trip also proves that no character occurs twice in the alphabet: a repeated one
  // could give back only one of its two positions.
  for (int i = 0; i < MaxBoardPositions; i++) {
    EXPECT_EQ(BoardRules::SquareIndex(LetterMap[i]), i);
    EXPECT_EQ(BoardRules::PathChar(i), LetterMap[i]);
  }
  // The separators of the message formats are among these characters, so none of them can be
  // mistaken for a square in a path.
  for (char c : std::string("`~^,:0 9@[{\x7f")) EXPECT_EQ(BoardRules::SquareIndex(c), -1) << int(c);
  // Where char is signed this byte is negative, so a lookup that used it directly as an index
  // would read in front of its table.
  EXPECT_EQ(BoardRules::SquareIndex(static_cast<char>(0xC3)), -1);
  EXPECT_EQ(BoardRules::PathChar(-1), '\0');
  EXPECT_EQ(BoardRules::PathChar(52), '\0');
  // On a board 5 wide, index 7 is column 7 % 5 = 2 and row 7 / 5 = 1. The width must be passed, as
  // the index alone doesn't fix the cell.
  EXPECT_EQ(BoardRules::CellOf(7, 5), (MyCell{2, 1}));
  EXPECT_EQ(BoardRules::IndexOf(MyCell{2, 1}, 5), 7);
}

TEST_F(RulesBoardTest, PathsSpellWordsOrNothing) {
  // Each path character names a square by its place in the alphabet: F, J and O are 5, 9 and 14,
  // which hold N, E and T here. One bad character makes the whole word empty; there is no partial
  // result.
  const std::string board = "WINLDNSOZERQKMTP";
  const std::pair<const char*, const char*> cases[] = {
      {"FJO", "NET"}, {"ABCFJK", "WINNER"}, {"", ""}, {"P", "P"}, {"F:O", ""},  // a separator is no square
      {"FJ~", ""},                                                              // nor is the record separator
      {"FQ", ""},                                                               // a square past the 16 letters
      {"a", ""},                                                                // index 26, past the board
  };
  for (auto [path, word] : cases) EXPECT_EQ(BoardRules::PathToWord(path, board), word) << path;
  EXPECT_EQ(BoardRules::PathSquares("ABF", 16), (std::vector<int>{0, 1, 5}));
  // PathSquares follows the same all-or-nothing rule: the valid A and B are dropped along with the
  // separator.
  EXPECT_TRUE(BoardRules::PathSquares("AB`", 16).empty());
  EXPECT_TRUE(BoardRules::PathSquares("AQ", 16).empty());
}

TEST_F(RulesBoardTest, NeighboursAndTraceablePaths) {
  EXPECT_TRUE(BoardRules::AreNeighbours({1, 1}, {0, 0}));
  EXPECT_TRUE(BoardRules::AreNeighbours({1, 1}, {2, 2}));
  EXPECT_TRUE(BoardRules::AreNeighbours({1, 1}, {1, 0}));
  // A cell isn't its own neighbour, so staying on a square is no step.
  EXPECT_FALSE(BoardRules::AreNeighbours({1, 1}, {1, 1}));
  EXPECT_FALSE(BoardRules::AreNeighbours({1, 1}, {3, 1}));
  EXPECT_FALSE(BoardRules::AreNeighbours({0, 0}, {0, 2}));

  const std::string paris = "1111011111111111111101111";  // holes at 4 and 20
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"ABC", true},  {"ABGM", true},                 // diagonal step
      {"AC", false},                                  // skips a square
      {"ABA", false},                                 // a square twice
      {"DE", false},                                  // E is the hole at 4
      {"PU", false},                                  // U is the hole at 20
      {"JE", false},  {"", false},    {"AZ", false},  // Z is 25, past a 25-square board
      {"A,B", false}, {"EJ", false},                  // start in a hole
      {"DJ", true},                                   // diagonal beside the hole
      {"EF", false},                                  // 4 and 5 are on different rows
  };
  // A path must be non-empty, stay on the board, avoid holes, use a square once and move to a
  // neighbour each time. ABGM is 0, 1, 6, 12, or cells (0,0), (1,0), (1,1), (2,2), so its last
  // step is diagonal. EF fails here for the hole at E already, which is why the full board below
  // tests the row wrap by itself.
  for (const Case& c : cases) EXPECT_EQ(BoardRules::IsTraceablePath(c.path, 5, 5, paris), c.ok) << c.path;
  // Row wrap: square 4 (end of row 0) and 5 (start of row 1) of a full 5x5 board are not neighbours.
  EXPECT_FALSE(BoardRules::IsTraceablePath("EF", 5, 5, std::string(25, '1')));
  // A diagonal between two holes is still a step.
  EXPECT_TRUE(BoardRules::IsTraceablePath("AD", 2, 2, "1001"));
  // 64 squares can't be named by an alphabet of 52, so even a path of one valid square is refused.
  EXPECT_FALSE(BoardRules::IsTraceablePath("A", 8, 8, std::string(64, '1')));  // larger than the alphabet
  EXPECT_FALSE(BoardRules::IsTraceablePath("AB", 2, 2, "1"));                  // shape too short
}

TEST_F(RulesBoardTest, ConnectorAngles) {
  struct Case {
    // Angles are in degrees: 0 points to the next column, and they grow towards higher rows, so
    // (1,1) to (2,2) is 45. The rotation is added and the sum brought back below 360: 315 + 90
    // gives 45, 270 + 90 gives 0, and 225 + 270 gives 135.
    MyCell from, to;
    float rotation, angle;
  } cases[] = {
      {{1, 1}, {2, 0}, 0, 315}, {{1, 1}, {2, 2}, 0, 45},  {{1, 1}, {0, 2}, 0, 135}, {{1, 1}, {0, 0}, 0, 225},
      {{1, 1}, {2, 1}, 0, 0},   {{1, 1}, {0, 1}, 0, 180}, {{1, 1}, {1, 2}, 0, 90},  {{1, 1}, {1, 0}, 0, 270},
      {{1, 1}, {2, 1}, 90, 90}, {{1, 1}, {2, 0}, 90, 45}, {{1, 1}, {1, 0}, 90, 0},  {{1, 1}, {0, 0}, 270, 135},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(BoardRules::AngleBetween(c.from, c.to, c.rotation), c.angle)
        << c.from.col << "," << c.from.row << "->" << c.to.col << "," << c.to.row << " rot " << c.rotation;
}

}  // namespace
