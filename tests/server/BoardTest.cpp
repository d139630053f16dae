// Boards and word lists: seeded boards of every room checked word by word against the rules, and the
// list's completeness and best scores against a brute-force search.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "TestSupport.h"
#include "server/Rules.h"

namespace {

struct Bonus {
  int letter, word;
};
Bonus BonusOf(char code) {
  switch (code) {
    case '1':
      return {2, 1};
    case '2':
      return {3, 1};
    case '3':
      return {1, 2};
    case '4':
      return {1, 3};
    default:
      return {1, 1};
  }
}

// Checks one path on a board: squares in range, active, each once, adjacent steps; returns its score
// per the rules or -1.
int IndependentScore(const MyBoard& b, const std::string& path, std::string& word) {
  std::set<int> seen;
  int prev = -1, sum = 0, mul = 1;
  word.clear();
  for (char ch : path) {
    size_t sq = RuleSquareAlphabet().find(ch);
    if (sq == std::string::npos || int(sq) >= b.rows * b.cols) return -1;
    if (b.shape[sq] != '1' || !seen.insert(int(sq)).second) return -1;
    if (prev >= 0) {
      int dr = std::abs(int(sq) / b.cols - prev / b.cols), dc = std::abs(int(sq) % b.cols - prev % b.cols);
      if (dr > 1 || dc > 1) return -1;
    }
    Bonus bo = BonusOf(b.tiles[sq]);
    sum += RuleLetterValue(b.letters[sq]) * bo.letter;
    mul *= bo.word;
    word += b.letters[sq];
    prev = int(sq);
  }
  return sum * mul + RuleLengthBonus(path.size());
}

// Best score of `word` over every path on the board, or -1 when it cannot be traced.
int BruteBest(const MyBoard& b, const std::string& word, int sq, size_t i, uint64_t used, int sum, int mul) {
  if (b.shape[sq] != '1' || (used >> sq & 1) || b.letters[sq] != word[i]) return -1;
  Bonus bo = BonusOf(b.tiles[sq]);
  sum += RuleLetterValue(b.letters[sq]) * bo.letter;
  mul *= bo.word;
  used |= uint64_t(1) << sq;
  if (i + 1 == word.size()) return sum * mul + RuleLengthBonus(word.size());
  int best = -1;
  int r = sq / b.cols, c = sq % b.cols;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      int nr = r + dr, nc = c + dc;
      if ((dr || dc) && nr >= 0 && nr < b.rows && nc >= 0 && nc < b.cols)
        best = std::max(best, BruteBest(b, word, nr * b.cols + nc, i + 1, used, sum, mul));
    }
  return best;
}

std::map<std::string, int> BruteForce(const MyBoard& b) {
  std::map<std::string, int> out;
  for (const std::string& w : BuiltDictionary().Words()) {
    std::string up = w;
    for (char& c : up) c = char(c - 'a' + 'A');
    int best = -1;
    for (int sq = 0; sq < b.rows * b.cols; ++sq) best = std::max(best, BruteBest(b, up, sq, 0, 0, 0, 1));
    if (best >= 0) out[up] = best;
  }
  return out;
}

TEST(Board, SeededBoardsOfEveryRoomFollowTheRules) {
  MySolver solver(BuiltDictionary(), ServerRules::Scoring());
  for (const MyServerRoom& room : ServerRules::Rooms()) {
    SCOPED_TRACE("room " + room.id);
    std::mt19937_64 rng(std::stoi(room.id) * 7919);
    int active = BoardMaker::ActiveSquares(room.spec);
    for (int k = 0; k < 40; ++k) {
      std::vector<MySolvedWord> words;
      MyBoard b = BoardMaker::Make(room.spec, rng, solver, words);
      ASSERT_EQ(b.letters.size(), size_t(room.spec.rows * room.spec.cols));
      ASSERT_EQ(b.tiles.size(), b.letters.size());
      EXPECT_EQ(b.shape, room.spec.shape);
      EXPECT_TRUE(BoardMaker::GoodEnough(room.spec, words)) << b.letters;
      // Every position holds a capital; bonus codes only of the room's kinds and only on squares.
      int vowels = 0, bonus = 0;
      std::map<char, int> counts;
      for (size_t i = 0; i < b.letters.size(); ++i) {
        ASSERT_TRUE(b.letters[i] >= 'A' && b.letters[i] <= 'Z');
        char t = b.tiles[i];
        if (t != '0') {
          ++bonus;
          EXPECT_EQ(b.shape[i], '1') << "bonus on a hole at " << i;
          bool letterKind = t == '1' || t == '2', wordKind = t == '3' || t == '4';
          EXPECT_TRUE((letterKind && (room.spec.bonusTiles & 1)) || (wordKind && (room.spec.bonusTiles & 2))) << t;
        }
        if (b.shape[i] == '1') {
          vowels += std::string("AEIOU").find(b.letters[i]) != std::string::npos;
          counts[b.letters[i]]++;
        }
      }
      if (room.spec.bonusTiles == 0)
        EXPECT_EQ(bonus, 0);
      else
        EXPECT_TRUE(bonus >= 1 && bonus <= active / 4) << bonus;
      EXPECT_GE(vowels * 100, active * 30);
      EXPECT_LE(vowels * 100, active * 45);
      for (auto& [c, n] : counts) EXPECT_LE(n, 2 + active / 12) << c;
      // Every word: in the dictionary, traced along its path, scored exactly, listed once.
      std::set<std::string> seen;
      for (const MySolvedWord& w : words) {
        std::string traced;
        int score = IndependentScore(b, w.path, traced);
        ASSERT_GE(score, 0) << w.word << " " << w.path;
        EXPECT_EQ(traced, w.word);
        EXPECT_EQ(score, w.score) << w.word;
        EXPECT_TRUE(BuiltDictionary().Contains(w.word)) << w.word;
        EXPECT_TRUE(seen.insert(w.word).second) << w.word;
        EXPECT_GE(w.word.size(), 3u);
      }
    }
  }
}

TEST(Board, ListIsCompleteWithBestScoresAgainstBruteForce) {
  MySolver solver(BuiltDictionary(), ServerRules::Scoring());
  // A 4x4 and a bonus-laden board with holes (Rio's shape) from fixed seeds.
  for (const char* id : {"1", "10", "5"}) {
    SCOPED_TRACE(std::string("room ") + id);
    std::mt19937_64 rng(42);
    const MyServerRoom* room = ServerRules::FindRoom(id);
    for (int k = 0; k < 2; ++k) {
      MyBoard b = BoardMaker::Draw(room->spec, rng);
      std::vector<MySolvedWord> words;
      solver.Solve(b, words);
      std::map<std::string, int> got;
      for (auto& w : words) got[w.word] = w.score;
      EXPECT_GT(got.size(), 20u);
      EXPECT_EQ(got, BruteForce(b)) << b.letters << " " << b.tiles;
    }
  }
}

TEST(Board, HandMadeBoardScoresAndHoles) {
  // W I N L / D N S O / Z E R Q / K M T P with the rules' example: FJO spells NET.
  MyDictionary d;
  ASSERT_TRUE(d.Build({"net", "winner", "wind", "zed", "ten", "sir"}));
  MySolver solver(d, ServerRules::Scoring());
  MyBoard b{4, 4, "WINLDNSOZERQKMTP", "1111111111111111", "0000000000000000"};
  std::vector<MySolvedWord> words;
  solver.Solve(b, words);
  std::map<std::string, std::pair<std::string, int>> got;
  for (auto& w : words) got[w.word] = {w.path, w.score};
  // NET: N(1)+E(1)+T(1); WINNER: 4+1+1+1+1+1 + 6; ZED: 10+1+2; TEN runs T-E-N back. SIR cannot be traced.
  EXPECT_EQ(got.size(), 5u);
  EXPECT_EQ(got["NET"].second, 3);
  EXPECT_EQ(got["TEN"].second, 3);
  EXPECT_EQ(got.count("SIR"), 0u);
  EXPECT_EQ(got["WINNER"], std::make_pair(std::string("ABCFJK"), 15));
  EXPECT_EQ(got["ZED"].second, 13);
  EXPECT_EQ(got["WIND"].second, 0 + 4 + 1 + 1 + 2);
  // A hole under the E: NET and ZED and WINNER vanish, WIND stays.
  b.shape[9] = '0';
  solver.Solve(b, words);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].word, "WIND");
  // Bonus squares: DL on W, TW on D; the word takes the best of its paths.
  b.shape[9] = '1';
  b.tiles = "1000400000000000";
  solver.Solve(b, words);
  auto wind = std::find_if(words.begin(), words.end(), [](auto& w) { return w.word == "WIND"; });
  ASSERT_NE(wind, words.end());
  EXPECT_EQ(wind->score, (8 + 1 + 1 + 2) * 3);
}

TEST(Board, SameSeedSameBoards) {
  MySolver solver(BuiltDictionary(), ServerRules::Scoring());
  const MyServerRoom* room = ServerRules::FindRoom("4");
  std::mt19937_64 a(5), b(5), c(6);
  std::vector<MySolvedWord> w;
  std::string first = BoardMaker::Make(room->spec, a, solver, w).letters;
  EXPECT_EQ(first, BoardMaker::Make(room->spec, b, solver, w).letters);
  EXPECT_NE(first, BoardMaker::Make(room->spec, c, solver, w).letters);
}

}  // namespace
