/*
 * Holds the scoring tables and turns path text into squares, words and directions. The maps are
 * filled by the two Init methods, while LetterValue and LengthBonusOf read the constant tables
 * directly. Path handling goes from character to index through SquareIndex, then to a cell through
 * CellOf, where neighbours are judged; IsTraceablePath combines these steps into one verdict.
 */
#include "rules/BoardRules.h"

const std::string LetterMap = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::map<std::string, MyTile> TileTypes;
std::map<std::string, int> LetterScores;
std::map<int, int> LengthBonus;

const MyColor ColorNormal = ColorFromHex(0x444444);
const MyColor ColorPath = ColorFromHex(0xE23030);
const MyColor ColorGood = ColorFromHex(0x1FF642);
const MyColor ColorBad = ColorFromHex(0xFD3F3F);
const MyColor ColorUsed = ColorFromHex(0xFDC14C);

namespace {
// Letter values A..Z as one digit each, 0 standing for 10.
constexpr const char* LetterDigits = "13321424185131130111144840";

// Bonus by word length, index = length; 11 to 16 share the top bonus.
constexpr int LengthBonusTable[MaxBonusLength + 1] = {0, 0, 0, 0, 0, 3, 6, 10, 15, 21, 28, 36, 36, 36, 36, 36, 36};

// Letter 'Q' is at index 16 of LetterDigits, where the digit 0 gives 10 points.
constexpr int DigitValue(char d) { return d == '0' ? 10 : d - '0'; }
}  // namespace

void BoardRules::InitTileTypes() {
  TileTypes.clear();
  TileTypes["1"] = MyTile{"DL", ColorFromHex(0x19A608)};
  TileTypes["2"] = MyTile{"TL", ColorFromHex(0x7588FF)};
  TileTypes["3"] = MyTile{"DW", ColorFromHex(0xEBBD00)};
  TileTypes["4"] = MyTile{"TW", ColorFromHex(0xFA1CD3)};
}

void BoardRules::InitLetterScores() {
  LetterScores.clear();
  for (int i = 0; i < 26; i++) LetterScores[std::string(1, LetterMap[i])] = DigitValue(LetterDigits[i]);
  LengthBonus.clear();
  // Lengths below 5 also get an entry, with a bonus of 0.
  for (int len = MinBonusLength; len <= MaxBonusLength; len++) LengthBonus[len] = LengthBonusTable[len];
}

int BoardRules::LetterValue(char letter) {
  if (letter >= 'A' && letter <= 'Z') return DigitValue(LetterDigits[letter - 'A']);
  if (letter >= 'a' && letter <= 'z') return DigitValue(LetterDigits[letter - 'a']);
  return 0;
}

int BoardRules::LengthBonusOf(int length) {
  if (length < MinBonusLength || length > MaxBonusLength) return 0;
  return LengthBonusTable[length];
}

bool BoardRules::IsBonusCode(char code) { return code >= '1' && code <= '4'; }

int BoardRules::SquareIndex(char pathChar) {
  if (pathChar >= 'A' && pathChar <= 'Z') return pathChar - 'A';
  // Lower case continues after the 26 capitals, so 'a' is square 26 and 'z' is 51.
  if (pathChar >= 'a' && pathChar <= 'z') return 26 + (pathChar - 'a');
  return -1;
}

char BoardRules::PathChar(int index) {
  if (index < 0 || index >= MaxBoardPositions) return '\0';
  return LetterMap[index];
}

MyCell BoardRules::CellOf(int index, int cols) {
  if (cols <= 0) return MyCell{};
  // With 5 columns, index 7 becomes column 2, row 1, and IndexOf turns that back into 1 * 5 + 2 =
  // 7. The guard above prevents division by zero.
  return MyCell{index % cols, index / cols};
}

int BoardRules::IndexOf(MyCell cell, int cols) { return cell.row * cols + cell.col; }

bool BoardRules::AreNeighbours(MyCell a, MyCell b) {
  int dc = b.col - a.col, dr = b.row - a.row;
  if (dc == 0 && dr == 0) return false;
  return dc >= -1 && dc <= 1 && dr >= -1 && dr <= 1;
}

float BoardRules::AngleBetween(MyCell from, MyCell to, float rotation) {
  // Rows grow downwards and angles clockwise, 0 pointing right.
  int dx = to.col - from.col, dy = to.row - from.row;
  float angle;
  // The diagonal branches look only at signs and the sum, so they suit steps between neighbours.
  // From column 1, row 1 to column 2, row 0, dx + dy is 0 and the column grows, giving 315.
  if (dy == 0)
    angle = to.col > from.col ? 0.0f : 180.0f;
  else if (dx == 0)
    angle = to.row > from.row ? 90.0f : 270.0f;
  else if (dx + dy == 0)
    angle = to.col > from.col ? 315.0f : 135.0f;
  else
    angle = to.col > from.col ? 45.0f : 225.0f;
  angle += rotation;
  // One turn is taken off at most: 315 plus a rotation of 90 is 405, returned as 45. A negative
  // sum is not wrapped.
  if (angle >= 360.0f) angle -= 360.0f;
  return angle;
}

std::string BoardRules::PathToWord(const std::string& path, const std::string& letters) {
  // A character outside the alphabet, or past the board, names no square: the whole path then
  // spells nothing rather than a word with a letter missing.
  std::string word;
  word.reserve(path.size());
  for (char ch : path) {
    int index = SquareIndex(ch);
    if (index < 0 || index >= static_cast<int>(letters.size())) return "";
    word += letters[index];
  }
  return word;
}

std::vector<int> BoardRules::PathSquares(const std::string& path, int positions) {
  std::vector<int> squares;
  squares.reserve(path.size());
  for (char ch : path) {
    int index = SquareIndex(ch);
    // One bad character discards the squares gathered so far, so a caller can detect it by
    // comparing sizes.
    if (index < 0 || index >= positions) return {};
    squares.push_back(index);
  }
  return squares;
}

bool BoardRules::IsTraceablePath(const std::string& path, int cols, int rows, const std::string& shape) {
  // The size limit also keeps every index within the fixed used array below.
  if (cols <= 0 || rows <= 0 || cols * rows > MaxBoardPositions || path.empty()) return false;
  int positions = cols * rows;
  std::vector<int> squares = PathSquares(path, positions);
  // The path is not empty here, so the empty result for a bad character always differs in size.
  if (squares.size() != path.size()) return false;
  bool used[MaxBoardPositions] = {};
  for (size_t i = 0; i < squares.size(); i++) {
    int index = squares[i];
    // The shape must be the form without commas, one character per square, because it is indexed
    // by square number. The length test comes first so that a short shape is not read past its
    // end.
    if (index >= static_cast<int>(shape.size()) || shape[index] != '1' || used[index]) return false;
    used[index] = true;
    // Cells are compared rather than indices, since consecutive numbers can lie on different rows:
    // with 5 columns, squares 4 and 5 are at opposite edges and are not neighbours.
    if (i > 0 && !AreNeighbours(CellOf(squares[i - 1], cols), CellOf(index, cols))) return false;
  }
  return true;
}
