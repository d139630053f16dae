// Boards and their word lists: drawing a room's board (letters, holes, bonus squares), finding every
// dictionary word it holds with one path and its final score, and the checks a board must pass to be dealt.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "server/Dictionary.h"

// Scoring tables of the shared rules, flattened for the solver.
struct MyScoring {
  int letterValue[26] = {};  // 'A'..'Z'
  int lengthBonus[17] = {};  // by word length; 0 where the rules have no entry
};

// What a board is drawn from: the room's size, mask and bonus kinds (0 none, 1 letter, 2 word, 3 both).
struct MyBoardSpec {
  int rows = 0;
  int cols = 0;
  std::string shape;  // rows*cols of '1' square / '0' hole
  int bonusTiles = 0;
};

// One dealt board, in the forms the game description carries.
struct MyBoard {
  int rows = 0;
  int cols = 0;
  std::string letters;  // rows*cols capitals, holes filled too
  std::string shape;
  std::string tiles;  // rows*cols of '0'..'4' (DL, TL, DW, TW)
};

// One word of a board: capitals, its path in the square alphabet, its final score.
struct MySolvedWord {
  std::string word;
  std::string path;
  int score = 0;
};

// Finds every word of a board. One solver per thread: it keeps per-dictionary scratch space.
class MySolver {
 public:
  // Slots of the table of words found at first: kept at most half full, doubled when a board has more.
  static constexpr size_t FirstFoundSlots = 1024;
  MySolver(const MyDictionary& dict, const MyScoring& scoring);
  // Fills `out` with every dictionary word the board holds, each with its highest-scoring path (the first
  // found among equals), in the order the walk finds them (the same for the same board).
  void Solve(const MyBoard& board, std::vector<MySolvedWord>& out);

 private:
  struct Walk;
  const MyDictionary& dict;
  MyScoring scoring;
  std::vector<uint64_t> found;  // the words of the board being solved: (trie node << 32) | index into the output
};

class BoardMaker {
 public:
  static constexpr int MaxDraws = 200;  // a board that never passes keeps the best of this many
  // Letters by an English distribution with a vowel share of about a third and a cap on repeats; bonus
  // codes on a few active squares by the spec's kinds.
  static MyBoard Draw(const MyBoardSpec& spec, std::mt19937_64& rng);
  // Enough words to keep a minute busy, one of 5+ letters and one of 3 (both hint pools can give).
  static bool GoodEnough(const MyBoardSpec& spec, const std::vector<MySolvedWord>& words);
  static int MinWords(const MyBoardSpec& spec);
  static int ActiveSquares(const MyBoardSpec& spec);
  // Draws until a board is good enough; returns the board and fills `words`.
  static MyBoard Make(const MyBoardSpec& spec, std::mt19937_64& rng, MySolver& solver,
                      std::vector<MySolvedWord>& words);
};

// Board geometry shared by the solver and the tests: squares i and j touch (8-neighbourhood).
bool SquaresTouch(int cols, int i, int j);
// A word's score on a board along a path, recomputed from the tables (letters x letter bonus, x word
// bonuses, + length bonus). -1 when the path is not valid on the board.
int ScorePath(const MyBoard& board, const MyScoring& scoring, const std::string& path);
