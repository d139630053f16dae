#include "server/Board.h"

#include <algorithm>

#include "server/Rules.h"

bool SquaresTouch(int cols, int i, int j) {
  if (i == j) return false;
  int dr = i / cols - j / cols, dc = i % cols - j % cols;
  return dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1;
}

static void BonusOf(char code, int& letterMul, int& wordMul) {
  letterMul = code == '1' ? 2 : code == '2' ? 3 : 1;
  wordMul = code == '3' ? 2 : code == '4' ? 3 : 1;
}

int ScorePath(const MyBoard& board, const MyScoring& scoring, const std::string& path) {
  int n = board.rows * board.cols;
  if (path.empty() || path.size() > MyDictionary::MaxLength) return -1;
  uint64_t used = 0;
  int sum = 0, wordMul = 1, prev = -1;
  for (char ch : path) {
    int sq = ServerRules::SquareOf(ch);
    if (sq < 0 || sq >= n || board.shape[sq] != '1' || (used >> sq & 1)) return -1;
    if (prev >= 0 && !SquaresTouch(board.cols, prev, sq)) return -1;
    used |= uint64_t(1) << sq;
    int lm, wm;
    BonusOf(board.tiles[sq], lm, wm);
    sum += scoring.letterValue[board.letters[sq] - 'A'] * lm;
    wordMul *= wm;
    prev = sq;
  }
  return sum * wordMul + scoring.lengthBonus[path.size()];
}

// The walk's state, flat so the recursion touches little memory: per square its letter index, bonus
// multipliers and active neighbours.
struct MySolver::Walk {
  const MyTrieNode* nodes;
  uint64_t* slots;
  uint64_t stamp;
  const int* value;
  const int* lengthBonus;
  const std::string* alphabet;
  std::vector<MySolvedWord>* out;
  uint8_t letter[64];
  uint8_t letterMul[64];
  uint8_t wordMul[64];
  uint8_t neighbours[64][8];
  uint8_t neighbourCount[64];
  uint8_t path[MyDictionary::MaxLength];

  void Found(uint32_t node, int depth, int score) {
    uint64_t& slot = slots[node];
    if ((slot & ~uint64_t(0xffffffff)) == stamp) {
      MySolvedWord& w = (*out)[uint32_t(slot)];
      if (score <= w.score) return;
      w.score = score;
      for (int i = 0; i < depth; ++i) w.path[i] = (*alphabet)[path[i]];
      return;
    }
    slot = stamp | uint32_t(out->size());
    MySolvedWord& w = out->emplace_back();
    w.word.resize(depth);
    w.path.resize(depth);
    for (int i = 0; i < depth; ++i) {
      w.word[i] = char('A' + letter[path[i]]);
      w.path[i] = (*alphabet)[path[i]];
    }
    w.score = score;
  }

  // Square `sq` has just been entered as letter number `depth` (1-based), reaching trie node `node`.
  void Step(int sq, uint32_t node, uint64_t used, int depth, int sum, int mul) {
    path[depth - 1] = uint8_t(sq);
    uint32_t mask = nodes[node].mask;
    if ((mask & MyDictionary::WordBit) && depth >= int(MyDictionary::MinLength))
      Found(node, depth, sum * mul + lengthBonus[depth]);
    if (!(mask & MyDictionary::LetterBits) || depth == int(MyDictionary::MaxLength)) return;
    uint32_t first = nodes[node].first;
    for (int k = 0; k < neighbourCount[sq]; ++k) {
      int n = neighbours[sq][k];
      if (used >> n & 1) continue;
      unsigned l = letter[n];
      if (!(mask >> l & 1)) continue;
      uint32_t child = first + __builtin_popcount(mask & ((1u << l) - 1));
      Step(n, child, used | uint64_t(1) << n, depth + 1, sum + value[l] * letterMul[n], mul * wordMul[n]);
    }
  }
};

MySolver::MySolver(const MyDictionary& d, const MyScoring& s) : dict(d), scoring(s), slots(d.NodeCount(), 0) {}

void MySolver::Solve(const MyBoard& board, std::vector<MySolvedWord>& out) {
  out.clear();
  if (dict.NodeCount() == 0) return;
  if (slots.size() != dict.NodeCount()) slots.assign(dict.NodeCount(), 0);
  // A fresh generation marks every slot stale at once; on wrap-around the slots are cleared for real.
  if (++generation == 0) {
    std::fill(slots.begin(), slots.end(), 0);
    generation = 1;
  }
  Walk w;
  w.nodes = dict.Nodes();
  w.slots = slots.data();
  w.stamp = uint64_t(generation) << 32;
  w.value = scoring.letterValue;
  w.lengthBonus = scoring.lengthBonus;
  w.alphabet = &ServerRules::SquareAlphabet();
  w.out = &out;
  int n = board.rows * board.cols;
  if (n > 52 || int(board.letters.size()) < n || int(board.shape.size()) < n) return;
  for (int i = 0; i < n; ++i) {
    char c = board.letters[i];
    w.letter[i] = uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' : 0);
    int lm = 1, wm = 1;
    if (i < int(board.tiles.size())) BonusOf(board.tiles[i], lm, wm);
    w.letterMul[i] = uint8_t(lm);
    w.wordMul[i] = uint8_t(wm);
    w.neighbourCount[i] = 0;
    if (board.shape[i] != '1') continue;
    for (int j = 0; j < n; ++j)
      if (board.shape[j] == '1' && SquaresTouch(board.cols, i, j)) w.neighbours[i][w.neighbourCount[i]++] = uint8_t(j);
  }
  for (int i = 0; i < n; ++i) {
    if (board.shape[i] != '1') continue;
    unsigned l = w.letter[i];
    uint32_t child = MyDictionary::Child(w.nodes, 0, l);
    if (!child) continue;
    w.Step(i, child, uint64_t(1) << i, 1, scoring.letterValue[l] * w.letterMul[i], w.wordMul[i]);
  }
}

// Letter weights (per mille of English text, tuned for word boards: more S, fewer H).
static const char* const Vowels = "AEIOU";
static const int VowelWeights[5] = {82, 120, 72, 76, 30};
static const char* const Consonants = "BCDFGHJKLMNPQRSTVWXYZ";
static const int ConsonantWeights[21] = {16, 30, 42, 22, 22, 36, 2, 9, 42, 26, 68, 20, 2, 62, 66, 88, 10, 18, 2, 18, 2};

static char DrawFrom(const char* letters, const int* weights, int count, const int* used, int cap,
                     std::mt19937_64& rng) {
  int total = 0;
  for (int i = 0; i < count; ++i)
    if (used[letters[i] - 'A'] < cap) total += weights[i];
  int r = int(rng() % uint64_t(total));
  for (int i = 0; i < count; ++i) {
    if (used[letters[i] - 'A'] >= cap) continue;
    if (r < weights[i]) return letters[i];
    r -= weights[i];
  }
  return letters[count - 1];
}

int BoardMaker::ActiveSquares(const MyBoardSpec& spec) {
  return int(std::count(spec.shape.begin(), spec.shape.end(), '1'));
}

int BoardMaker::MinWords(const MyBoardSpec& spec) {
  // 60 on the sixteen squares of 4x4, growing with the squares a board offers.
  return 60 + (ActiveSquares(spec) - 16) * 4;
}

MyBoard BoardMaker::Draw(const MyBoardSpec& spec, std::mt19937_64& rng) {
  MyBoard b;
  b.rows = spec.rows;
  b.cols = spec.cols;
  b.shape = spec.shape;
  int n = spec.rows * spec.cols;
  b.letters.assign(n, 'E');
  b.tiles.assign(n, '0');
  std::vector<int> active;
  for (int i = 0; i < n; ++i)
    if (spec.shape[i] == '1') active.push_back(i);
  int a = int(active.size());
  std::shuffle(active.begin(), active.end(), rng);
  // Vowels on about a third of the squares (32..42 %), the rest consonants; no letter more than the cap.
  int lo = (a * 32 + 99) / 100, hi = std::max(lo, a * 42 / 100);
  int vowels = lo + int(rng() % uint64_t(hi - lo + 1));
  int cap = 2 + a / 12;
  int used[26] = {};
  for (int k = 0; k < a; ++k) {
    char c = k < vowels ? DrawFrom(Vowels, VowelWeights, 5, used, cap, rng)
                        : DrawFrom(Consonants, ConsonantWeights, 21, used, cap, rng);
    ++used[c - 'A'];
    b.letters[active[k]] = c;
  }
  // Holes carry a letter too (never shown or used).
  for (int i = 0; i < n; ++i)
    if (spec.shape[i] != '1') b.letters[i] = char('A' + rng() % 26);
  if (spec.bonusTiles > 0 && a > 0) {
    int few = std::max(1, a / 10) + int(rng() % uint64_t(std::max(1, a / 12) + 1));
    std::shuffle(active.begin(), active.end(), rng);
    for (int k = 0; k < few && k < a; ++k) {
      bool letterKind = spec.bonusTiles == 1 || (spec.bonusTiles == 3 && rng() % 2 == 0);
      bool triple = rng() % 4 == 0;
      b.tiles[active[k]] = letterKind ? (triple ? '2' : '1') : (triple ? '4' : '3');
    }
  }
  return b;
}

bool BoardMaker::GoodEnough(const MyBoardSpec& spec, const std::vector<MySolvedWord>& words) {
  if (int(words.size()) < MinWords(spec)) return false;
  bool five = false, three = false;
  for (auto& w : words) {
    five |= w.word.size() >= 5;
    three |= w.word.size() == 3;
  }
  return five && three;
}

MyBoard BoardMaker::Make(const MyBoardSpec& spec, std::mt19937_64& rng, MySolver& solver,
                         std::vector<MySolvedWord>& words) {
  MyBoard best;
  std::vector<MySolvedWord> bestWords;
  for (int draw = 0; draw < MaxDraws; ++draw) {
    MyBoard b = Draw(spec, rng);
    solver.Solve(b, words);
    if (GoodEnough(spec, words)) return b;
    if (draw == 0 || words.size() > bestWords.size()) {
      best = std::move(b);
      bestWords = words;
    }
  }
  words = std::move(bestWords);
  return best;
}
