// Boards solved per second (every word with its best path and final score) by the server's solver,
// next to the plain trie search of bench/PlainSolver.h doing the same job, on 4x4, 5x5 with bonus
// squares and 6x6 with holes. The two run interleaved (bench/Interleaved.h); the summary's speed column
// is the solver's lead. Also: making a whole game's board, and loading the dictionary.
#include <cstdio>
#include <cstdlib>

#include "bench/Interleaved.h"
#include "bench/PlainSolver.h"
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

struct MyKind {
  const char* name;
  MyBoardSpec spec;
};

const MyKind& KindOf(int kind) {
  static const MyKind kinds[3] = {{"4x4", ServerRules::FindRoom("1")->spec},
                                  {"5x5-bonus", {5, 5, std::string(25, '1'), 3}},
                                  {"6x6-holes", ServerRules::FindRoom("10")->spec}};
  return kinds[kind];
}

const std::vector<MyBoard>& Boards(int kind) {
  static std::vector<MyBoard> sets[3];
  if (sets[kind].empty()) {
    std::mt19937_64 rng(1234 + kind);
    for (int i = 0; i < 512; ++i) sets[kind].push_back(BoardMaker::Draw(KindOf(kind).spec, rng));
    // Both searches must give the same list before their speeds mean anything.
    MySolver fast(Dict(), ServerRules::Scoring());
    MyPlainSolver plain(Dict(), ServerRules::Scoring());
    std::vector<MySolvedWord> a, b;
    for (auto& board : sets[kind]) {
      fast.Solve(board, a);
      plain.Solve(board, b);
      bool same = a.size() == b.size();
      for (size_t i = 0; same && i < a.size(); ++i)
        same = a[i].word == b[i].word && a[i].path == b[i].path && a[i].score == b[i].score;
      if (!same) {
        fprintf(stderr, "the solvers disagree on %s\n", board.letters.c_str());
        abort();
      }
    }
  }
  return sets[kind];
}

template <class Solver>
void SolveBoards(benchmark::State& state, int kind) {
  const auto& boards = Boards(kind);
  Solver solver(Dict(), ServerRules::Scoring());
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

void MakeBoards(benchmark::State& state, int kind) {
  MySolver solver(Dict(), ServerRules::Scoring());
  std::mt19937_64 rng(99);
  std::vector<MySolvedWord> out;
  for (auto _ : state) {
    MyBoard b = BoardMaker::Make(KindOf(kind).spec, rng, solver, out);
    benchmark::DoNotOptimize(b.letters.data());
  }
  state.counters["games/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadDictionary(benchmark::State& state) {
  for (auto _ : state) {
    MyDictionary d;
    if (!d.Load(GLYPH_DEFAULT_WORDS)) abort();
    benchmark::DoNotOptimize(d.NodeCount());
  }
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

const bool Declared = [] {
  auto settings = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->MinTime(0.3); };
  for (int kind = 0; kind < 3; ++kind) {
    interleaved::Compare(std::string("Solve/") + KindOf(kind).name,
                         {{"plain", [kind](benchmark::State& s) { SolveBoards<MyPlainSolver>(s, kind); }},
                          {"solver", [kind](benchmark::State& s) { SolveBoards<MySolver>(s, kind); }}},
                         settings, true);
  }
  for (int kind = 0; kind < 3; ++kind)
    interleaved::Compare(std::string("MakeBoard/") + KindOf(kind).name,
                         {{"solver", [kind](benchmark::State& s) { MakeBoards(s, kind); }}}, settings, true);
  return true;
}();

}  // namespace

int main(int argc, char** argv) { return interleaved::Main(argc, argv); }
