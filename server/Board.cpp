#include "server/Board.h"

#include <algorithm>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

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

static constexpr int OffBoard = 63;  // a square number past any board's (at most 52 squares)

// The walk's state, flat so the recursion touches little memory: per square its letter index, bonus
// multipliers and active neighbours.
struct MySolver::Walk {
  static constexpr uint8_t NoLetter = 30;  // a trie mask bit no node sets
  const MyTrieNode* nodes;
  std::vector<uint64_t>* found;
  const int* value;
  const int* lengthBonus;
  std::vector<MySolvedWord>* out;
  uint8_t letter[64];
  uint8_t letterMul[64];
  uint8_t wordMul[64];
  uint8_t neighbours[64][8];       // in square order; unused slots name OffBoard, always in use
  uint8_t neighbourLetter[64][8];  // their letter indices; unused slots NoLetter
#if defined(__SSSE3__)
  __m128i pick[64];  // per square, the shuffle and the bits Onward tests (see there)
  __m128i bit[64];
#endif
  char squareName[64];                 // a square's name in paths
  char word[MyDictionary::MaxLength];  // the letters and the square names of the path being walked
  char path[MyDictionary::MaxLength];

  void Found(uint32_t node, int depth, int score) {
    uint64_t* slot = FoundSlot(node);
    if (*slot) {
      MySolvedWord& w = (*out)[uint32_t(*slot)];
      if (score <= w.score) return;
      w.score = score;
      w.path.assign(path, depth);
      return;
    }
    *slot = uint64_t(node) << 32 | uint32_t(out->size());
    MySolvedWord& w = out->emplace_back();
    w.word.assign(word, depth);
    w.path.assign(path, depth);
    w.score = score;
    if (out->size() * 2 > found->size()) Grow();
  }

  // The slot of word node `node` in the table of words found (open addressing, linear probing): the one
  // holding it, or the empty one where it goes.
  uint64_t* FoundSlot(uint32_t node) {
    size_t mask = found->size() - 1;
    for (size_t i = (uint64_t(node) * 0x9E3779B97F4A7C15ull >> 40) & mask;; i = (i + 1) & mask) {
      uint64_t& slot = (*found)[i];
      if (!slot || uint32_t(slot >> 32) == node) return &slot;
    }
  }

  void Grow() {
    std::vector<uint64_t> old(found->size() * 2, 0);
    old.swap(*found);
    for (uint64_t e : old)
      if (e) *FoundSlot(uint32_t(e >> 32)) = e;
  }

  // The neighbour slots of `sq` the walk goes on to: a letter `mask` has a child for, on a square not in
  // `used`; bit k for slot k. Worked out without a branch per slot: the walk is ruled by these tests,
  // and on a board never seen before the processor would guess them wrong about half the time.
  unsigned Onward(int sq, uint32_t mask, uint64_t used) const {
#if defined(__SSSE3__)
    // Lanes 0-7 pick the byte of `mask` holding each slot's letter bit, lanes 8-15 the byte of `used`
    // holding its square's bit; a lane is zero when its bit is clear.
    __m128i bytes = _mm_set_epi64x(int64_t(used), int64_t(mask));
    __m128i bits = _mm_and_si128(_mm_shuffle_epi8(bytes, pick[sq]), bit[sq]);
    unsigned clear = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())));
    return ~clear & clear >> 8 & 0xff;
#else
    unsigned go = 0;
    for (int k = 0; k < 8; ++k)
      go |= unsigned((mask >> neighbourLetter[sq][k]) & ~(used >> neighbours[sq][k]) & 1) << k;
    return go;
#endif
  }

  // Square `sq` has just been entered as letter number `depth` (1-based), reaching trie node `node`.
  void Step(int sq, uint32_t node, uint64_t used, int depth, int sum, int mul) {
    word[depth - 1] = char('A' + letter[sq]);
    path[depth - 1] = squareName[sq];
    uint32_t mask = nodes[node].mask;
    if ((mask & MyDictionary::WordBit) && depth >= int(MyDictionary::MinLength))
      Found(node, depth, sum * mul + lengthBonus[depth]);
    if (depth == int(MyDictionary::MaxLength)) return;
    unsigned go = Onward(sq, mask, used);
    uint32_t first = nodes[node].first;
    while (go) {
      int n = neighbours[sq][__builtin_ctz(go)];
      go &= go - 1;
      unsigned l = letter[n];
      uint32_t child = first + __builtin_popcount(mask & ((1u << l) - 1));
      Step(n, child, used | uint64_t(1) << n, depth + 1, sum + value[l] * letterMul[n], mul * wordMul[n]);
    }
  }
};

MySolver::MySolver(const MyDictionary& d, const MyScoring& s) : dict(d), scoring(s), found(FirstFoundSlots, 0) {}

void MySolver::Solve(const MyBoard& board, std::vector<MySolvedWord>& out) {
  out.clear();
  if (dict.NodeCount() == 0) return;
  // Kept small, so that it stays in the first-level cache, and cleared per board.
  std::fill(found.begin(), found.end(), 0);
  Walk w;
  w.nodes = dict.Nodes();
  w.found = &found;
  w.value = scoring.letterValue;
  w.lengthBonus = scoring.lengthBonus;
  w.out = &out;
  int n = board.rows * board.cols;
  if (board.rows <= 0 || board.cols <= 0 || n > 52 || int(board.letters.size()) < n || int(board.shape.size()) < n)
    return;
  for (int i = 0; i < n; ++i) {
    char c = board.letters[i];
    w.letter[i] = uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' : 0);
    int lm = 1, wm = 1;
    if (i < int(board.tiles.size())) BonusOf(board.tiles[i], lm, wm);
    w.letterMul[i] = uint8_t(lm);
    w.wordMul[i] = uint8_t(wm);
    w.squareName[i] = ServerRules::SquareAlphabet()[i];
  }
  // Neighbours in square order (the order the walk takes them), found by row and column.
  for (int r = 0, i = 0; r < board.rows; ++r)
    for (int c = 0; c < board.cols; ++c, ++i) {
      int count = 0;
      std::fill(w.neighbours[i], w.neighbours[i] + 8, uint8_t(OffBoard));
      std::fill(w.neighbourLetter[i], w.neighbourLetter[i] + 8, uint8_t(Walk::NoLetter));
      if (board.shape[i] != '1') continue;
      for (int nr = std::max(r - 1, 0); nr <= std::min(r + 1, board.rows - 1); ++nr)
        for (int nc = std::max(c - 1, 0); nc <= std::min(c + 1, board.cols - 1); ++nc) {
          int j = nr * board.cols + nc;
          if (j == i || board.shape[j] != '1') continue;
          w.neighbourLetter[i][count] = w.letter[j];
          w.neighbours[i][count++] = uint8_t(j);
        }
    }
#if defined(__SSSE3__)
  for (int i = 0; i < n; ++i) {
    alignas(16) uint8_t pick[16], bit[16];
    for (int k = 0; k < 8; ++k) {
      int l = w.neighbourLetter[i][k], sq = w.neighbours[i][k];
      pick[k] = uint8_t(l / 8);
      bit[k] = uint8_t(1u << l % 8);
      pick[8 + k] = uint8_t(8 + sq / 8);
      bit[8 + k] = uint8_t(1u << sq % 8);
    }
    w.pick[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
    w.bit[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(bit));
  }
#endif
  for (int i = 0; i < n; ++i) {
    if (board.shape[i] != '1') continue;
    unsigned l = w.letter[i];
    uint32_t child = MyDictionary::Child(w.nodes, 0, l);
    if (!child) continue;
    w.Step(i, child, uint64_t(1) << i | uint64_t(1) << OffBoard, 1, scoring.letterValue[l] * w.letterMul[i],
           w.wordMul[i]);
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
