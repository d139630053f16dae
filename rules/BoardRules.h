#pragma once
// The board's fixed rules, shared by the core and the server and free of the engine: the square
// alphabet in which paths are written, the bonus tile kinds, the letter values and length bonuses,
// the highlight colours, and the board maths (square numbering, neighbours, paths to words, the
// direction of a step).

#include <map>
#include <string>
#include <vector>

#include "rules/RoomCatalog.h"

// Limits of the alphabet: one character per square, so a board has at most this many positions.
constexpr int MaxBoardPositions = 52;
// Words the length-bonus table covers.
constexpr int MinBonusLength = 1;
constexpr int MaxBonusLength = 16;

// Square index i is written as LetterMap[i].
extern const std::string LetterMap;

// A bonus tile kind: the label drawn on it and its colour.
struct MyTile {
  std::string name;
  MyColor color;
};

// Code ("1" DL, "2" TL, "3" DW, "4" TW) to kind. Filled by BoardRules::InitTileTypes.
extern std::map<std::string, MyTile> TileTypes;
// "A".."Z" to the letter's value. Filled by BoardRules::InitLetterScores.
extern std::map<std::string, int> LetterScores;
// Word length 1..16 to its bonus points; other lengths have no entry. Filled with LetterScores.
extern std::map<int, int> LengthBonus;

// Letter colours on the board.
extern const MyColor ColorNormal;  // at rest
extern const MyColor ColorPath;    // on the path being traced
extern const MyColor ColorGood;    // flash after a valid new word
extern const MyColor ColorBad;     // flash after a word not on the list
extern const MyColor ColorUsed;    // flash after a word already found

// A square's column and row, 0 at the top-left.
struct MyCell {
  int col = 0;
  int row = 0;
  bool operator==(const MyCell&) const = default;
};

class BoardRules {
 public:
  // Table set-up, once at start-up (repeat calls rebuild the same tables).
  static void InitTileTypes();
  static void InitLetterScores();  // fills LetterScores and LengthBonus

  // Table reads that need no map and no start-up, for hot loops (the server's solver).
  static int LetterValue(char letter);   // 'A'..'Z' or 'a'..'z'; 0 for anything else
  static int LengthBonusOf(int length);  // 0 outside 1..16
  static bool IsBonusCode(char code);    // '1'..'4'

  // Square numbering: index = row * cols + col, holes included.
  static int SquareIndex(char pathChar);  // position in LetterMap, -1 when it names no square
  static char PathChar(int index);        // LetterMap[index], '\0' out of range
  static MyCell CellOf(int index, int cols);
  static int IndexOf(MyCell cell, int cols);

  // Up to eight neighbours: |dcol| <= 1 and |drow| <= 1, a square not being its own neighbour.
  static bool AreNeighbours(MyCell a, MyCell b);
  // Direction in degrees of a connector from one square to the next, plus the board's rotation.
  static float AngleBetween(MyCell from, MyCell to, float rotation);

  // The letters a path spells on a board; "" when any character names no square of the letters.
  static std::string PathToWord(const std::string& path, const std::string& letters);
  // Square indices of a path; empty when any character names no square below `positions`.
  static std::vector<int> PathSquares(const std::string& path, int positions);
  // A path a player can trace: non-empty, every square active in the shape, each square once,
  // every step to a neighbour.
  static bool IsTraceablePath(const std::string& path, int cols, int rows, const std::string& shape);
};
