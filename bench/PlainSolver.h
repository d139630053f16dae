// The yardstick the server's solver is measured against: a plain, reasonably written trie search that
// does the same job (every word with its best path and final score, the same words, paths and order).
// A 26-way trie of child indices, eight neighbours per square worked out once per board, a bit mask of
// the squares in use, one buffer for the letters and squares of the current path, and words found
// marked on their trie node (no map of strings).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "server/Board.h"
#include "server/Dictionary.h"
#include "server/Rules.h"

class MyPlainSolver {
 public:
  MyPlainSolver(const MyDictionary& dict, const MyScoring& scoring) : scoring(scoring) {
    nodes.emplace_back();
    for (const std::string& w : dict.Words()) {
      int32_t n = 0;
      for (char c : w) {
        int l = c - 'a';
        if (!nodes[n].child[l]) {
          nodes[n].child[l] = int32_t(nodes.size());
          nodes.emplace_back();
        }
        n = nodes[n].child[l];
      }
      nodes[n].isWord = true;
    }
  }

  void Solve(const MyBoard& b, std::vector<MySolvedWord>& out) {
    out.clear();
    result = &out;
    if (++stamp == 0) {  // the stamps wrapped: clear them for real
      for (Node& n : nodes) n.foundStamp = 0;
      stamp = 1;
    }
    count = b.rows * b.cols;
    if (count > 52 || int(b.letters.size()) < count || int(b.shape.size()) < count) return;
    const std::string& alphabet = ServerRules::SquareAlphabet();
    for (int i = 0; i < count; ++i) {
      char c = b.letters[i];
      letter[i] = c >= 'A' && c <= 'Z' ? c - 'A' : 0;
      char t = i < int(b.tiles.size()) ? b.tiles[i] : '0';
      letterMul[i] = t == '1' ? 2 : t == '2' ? 3 : 1;
      wordMul[i] = t == '3' ? 2 : t == '4' ? 3 : 1;
      square[i] = alphabet[i];
      near[i].clear();
      if (b.shape[i] != '1') continue;
      int r = i / b.cols, col = i % b.cols;
      for (int j = 0; j < count; ++j) {  // in square order, as the walk must take them
        int dr = j / b.cols - r, dc = j % b.cols - col;
        if (j != i && b.shape[j] == '1' && dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1) near[i].push_back(j);
      }
    }
    used = 0;
    for (int i = 0; i < count; ++i)
      if (b.shape[i] == '1') Visit(i, 0, 0, 0, 1);
  }

 private:
  struct Node {
    int32_t child[26] = {};
    bool isWord = false;
    uint32_t foundStamp = 0;  // the board on which this word was last found
    uint32_t foundAt = 0;     // its place in that board's list
  };

  void Visit(int sq, int32_t node, int depth, int sum, int mul) {
    int32_t next = nodes[node].child[letter[sq]];
    if (!next) return;
    sum += scoring.letterValue[letter[sq]] * letterMul[sq];
    mul *= wordMul[sq];
    used |= uint64_t(1) << sq;
    word[depth] = char('A' + letter[sq]);
    path[depth] = square[sq];
    ++depth;
    Node& n = nodes[next];
    if (n.isWord && depth >= int(MyDictionary::MinLength)) {
      int score = sum * mul + scoring.lengthBonus[depth];
      if (n.foundStamp != stamp) {
        n.foundStamp = stamp;
        n.foundAt = uint32_t(result->size());
        result->push_back({std::string(word, depth), std::string(path, depth), score});
      } else if (score > (*result)[n.foundAt].score) {
        (*result)[n.foundAt].score = score;
        (*result)[n.foundAt].path.assign(path, depth);
      }
    }
    if (depth < int(MyDictionary::MaxLength))
      for (int j : near[sq])
        if (!(used >> j & 1)) Visit(j, next, depth, sum, mul);
    used &= ~(uint64_t(1) << sq);
  }

  // A square's neighbours: at most eight, kept inline.
  struct Near {
    uint8_t sq[8];
    uint8_t n = 0;
    void clear() { n = 0; }
    void push_back(int j) { sq[n++] = uint8_t(j); }
    const uint8_t* begin() const { return sq; }
    const uint8_t* end() const { return sq + n; }
  };

  MyScoring scoring;
  std::vector<Node> nodes;
  uint32_t stamp = 0;
  std::vector<MySolvedWord>* result = nullptr;
  int count = 0;
  uint64_t used = 0;
  int letter[64] = {};
  int letterMul[64] = {};
  int wordMul[64] = {};
  char square[64] = {};
  Near near[64];
  char word[MyDictionary::MaxLength] = {};
  char path[MyDictionary::MaxLength] = {};
};
