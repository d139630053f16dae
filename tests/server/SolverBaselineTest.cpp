// The benchmark's plain trie search (bench/PlainSolver.h) and the server's solver give the same list:
// the same words in the same order, with the same paths and scores, on boards of every room and on a
// board large enough to hold more words than the solver's first table of found words.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "bench/PlainSolver.h"
#include "server/Rules.h"

namespace {

void ExpectSameLists(const MyBoard& b, const std::vector<MySolvedWord>& fast, const std::vector<MySolvedWord>& plain) {
  ASSERT_EQ(fast.size(), plain.size()) << b.letters;
  for (size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(fast[i].word, plain[i].word) << b.letters << " #" << i;
    EXPECT_EQ(fast[i].path, plain[i].path) << b.letters << " " << fast[i].word;
    EXPECT_EQ(fast[i].score, plain[i].score) << b.letters << " " << fast[i].word;
  }
}

TEST(SolverBaseline, AgreesWithTheSolverOnBoardsOfEveryRoom) {
  MySolver fast(BuiltDictionary(), ServerRules::Scoring());
  MyPlainSolver plain(BuiltDictionary(), ServerRules::Scoring());
  std::vector<MySolvedWord> a, b;
  bool sawHoles = false, sawBonus = false;
  for (const MyServerRoom& room : ServerRules::Rooms()) {
    SCOPED_TRACE("room " + room.id);
    std::mt19937_64 rng(std::stoi(room.id) * 104729);
    for (int k = 0; k < 25; ++k) {
      MyBoard board = BoardMaker::Draw(room.spec, rng);
      sawHoles |= board.shape.find('0') != std::string::npos;
      sawBonus |= board.tiles.find_first_not_of('0') != std::string::npos;
      fast.Solve(board, a);
      plain.Solve(board, b);
      EXPECT_FALSE(a.empty()) << board.letters;
      ExpectSameLists(board, a, b);
    }
  }
  EXPECT_TRUE(sawHoles);
  EXPECT_TRUE(sawBonus);
}

TEST(SolverBaseline, AgreesOnABoardWithHundredsOfWordsAndAfterIt) {
  // 7x7 of frequent letters: more words than the solver's table of found words starts with room for.
  MySolver fast(BuiltDictionary(), ServerRules::Scoring());
  MyPlainSolver plain(BuiltDictionary(), ServerRules::Scoring());
  std::mt19937_64 rng(4);
  MyBoard big = BoardMaker::Draw({7, 7, std::string(49, '1'), 3}, rng);
  std::vector<MySolvedWord> a, b;
  fast.Solve(big, a);
  plain.Solve(big, b);
  EXPECT_GT(a.size(), 600u);
  ExpectSameLists(big, a, b);
  // The next, smaller board starts from an empty table: nothing of the big one leaks into it.
  MyBoard small = BoardMaker::Draw(ServerRules::FindRoom("1")->spec, rng);
  fast.Solve(small, a);
  plain.Solve(small, b);
  ExpectSameLists(small, a, b);
}

}  // namespace
