// Boards solved per second (every word with a path and its final score) by the server's solver, next to a
// plain 26-ary trie walk that does the same job, on 4x4, 5x5 and 6x6-with-holes boards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "server/Board.h"
#include "server/Rules.h"

namespace {

const MyDictionary& Dict() {
  static MyDictionary d = [] {
    MyDictionary x;
    if (!x.Load(GLYPH_DEFAULT_WORDS)) abort();
    return x;
  }();
  return d;
}

// The textbook walk: 26 child pointers per node, a string per path, a hash map of words found.
class PlainSolver {
 public:
  explicit PlainSolver(const MyDictionary& d) {
    nodes.emplace_back();
    for (const auto& w : d.Words()) {
      int n = 0;
      for (char c : w) {
        int l = c - 'a';
        if (!nodes[n].child[l]) {
          nodes[n].child[l] = int(nodes.size());
          nodes.emplace_back();
        }
        n = nodes[n].child[l];
      }
      nodes[n].word = true;
    }
  }
  void Solve(const MyBoard& b, std::vector<MySolvedWord>& out) {
    board = &b;
    found.clear();
    out.clear();
    result = &out;
    int n = b.rows * b.cols;
    used.assign(n, false);
    for (int i = 0; i < n; ++i) {
      if (b.shape[i] != '1') continue;
      std::string word, path;
      Visit(i, 0, word, path, 0, 1);
    }
  }

 private:
  struct Node {
    int child[26] = {};
    bool word = false;
  };
  void Visit(int sq, int node, std::string& word, std::string& path, int sum, int mul) {
    const MyScoring& s = ServerRules::Scoring();
    int l = board->letters[sq] - 'A';
    int next = nodes[node].child[l];
    if (!next) return;
    char t = board->tiles[sq];
    sum += s.letterValue[l] * (t == '1' ? 2 : t == '2' ? 3 : 1);
    mul *= t == '3' ? 2 : t == '4' ? 3 : 1;
    used[sq] = true;
    word.push_back(char('A' + l));
    path.push_back(ServerRules::SquareAlphabet()[sq]);
    if (nodes[next].word && word.size() >= 3) {
      int score = sum * mul + s.lengthBonus[word.size()];
      auto it = found.find(word);
      if (it == found.end()) {
        found.emplace(word, result->size());
        result->push_back({word, path, score});
      } else if (score > (*result)[it->second].score) {
        (*result)[it->second].score = score;
        (*result)[it->second].path = path;
      }
    }
    if (word.size() < 16) {
      int n = board->rows * board->cols;
      for (int j = 0; j < n; ++j)
        if (!used[j] && board->shape[j] == '1' && SquaresTouch(board->cols, sq, j))
          Visit(j, next, word, path, sum, mul);
    }
    word.pop_back();
    path.pop_back();
    used[sq] = false;
  }
  std::vector<Node> nodes;
  const MyBoard* board = nullptr;
  std::vector<bool> used;
  std::unordered_map<std::string, size_t> found;
  std::vector<MySolvedWord>* result = nullptr;
};

MyBoardSpec SpecOf(int kind) {
  if (kind == 0) return ServerRules::FindRoom("1")->spec;
  if (kind == 1) return {5, 5, std::string(25, '1'), 3};
  return ServerRules::FindRoom("10")->spec;
}

const std::vector<MyBoard>& Boards(int kind) {
  static std::vector<MyBoard> sets[3];
  if (sets[kind].empty()) {
    std::mt19937_64 rng(1234 + kind);
    for (int i = 0; i < 512; ++i) sets[kind].push_back(BoardMaker::Draw(SpecOf(kind), rng));
    // Both walks must agree before their speeds mean anything.
    MySolver fast(Dict(), ServerRules::Scoring());
    PlainSolver plain(Dict());
    std::vector<MySolvedWord> a, b;
    for (auto& board : sets[kind]) {
      fast.Solve(board, a);
      plain.Solve(board, b);
      auto byWord = [](const MySolvedWord& x, const MySolvedWord& y) { return x.word < y.word; };
      std::sort(a.begin(), a.end(), byWord);
      std::sort(b.begin(), b.end(), byWord);
      bool same = a.size() == b.size();
      for (size_t i = 0; same && i < a.size(); ++i) same = a[i].word == b[i].word && a[i].score == b[i].score;
      if (!same) {
        fprintf(stderr, "solvers disagree on %s\n", board.letters.c_str());
        abort();
      }
    }
  }
  return sets[kind];
}

void BM_Solver(benchmark::State& state) {
  const auto& boards = Boards(int(state.range(0)));
  MySolver solver(Dict(), ServerRules::Scoring());
  std::vector<MySolvedWord> out;
  size_t i = 0, words = 0;
  for (auto _ : state) {
    solver.Solve(boards[i++ % boards.size()], out);
    words += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["boards/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["words/board"] = double(words) / double(state.iterations());
}

void BM_PlainTrie(benchmark::State& state) {
  const auto& boards = Boards(int(state.range(0)));
  PlainSolver solver(Dict());
  std::vector<MySolvedWord> out;
  size_t i = 0;
  for (auto _ : state) {
    solver.Solve(boards[i++ % boards.size()], out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["boards/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadDictionary(benchmark::State& state) {
  for (auto _ : state) {
    MyDictionary d;
    if (!d.Load(GLYPH_DEFAULT_WORDS)) abort();
    benchmark::DoNotOptimize(d.NodeCount());
  }
}

void BM_MakeBoard(benchmark::State& state) {
  MyBoardSpec spec = SpecOf(int(state.range(0)));
  MySolver solver(Dict(), ServerRules::Scoring());
  std::mt19937_64 rng(99);
  std::vector<MySolvedWord> out;
  for (auto _ : state) {
    MyBoard b = BoardMaker::Make(spec, rng, solver, out);
    benchmark::DoNotOptimize(b.letters.data());
  }
  state.counters["games/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Argument: 0 = 4x4, 1 = 5x5 full with bonus squares, 2 = 6x6 with holes.
BENCHMARK(BM_Solver)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PlainTrie)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_MakeBoard)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
