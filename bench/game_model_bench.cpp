// Building a game from the server's description and finalising it, on the largest board (6x6 with
// holes) with 600 words, 150 of them found by the local player and 150 by the opponent.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"
#include "tests/core/FakeHost.h"

namespace {

// FoundEach words come from the front of the list and as many from its end, so twice FoundEach
// must not exceed WordCount, or the two players' words would overlap.
constexpr int WordCount = 600;
constexpr int FoundEach = 150;

// `words` holds only paths and numbers for the game to parse; `paths` keeps the same entries with
// their words, for Play to use.
struct Description {
  std::string letters, tiles, words, players;
  std::vector<std::pair<std::string, std::string>> paths;  // word, path, in list order
};

// Random walks over the active squares of the room, so every path is one a player could trace.
Description MakeDescription() {
  MyRoom* room = RoomManager::Find("10");
  Description d;
  // The fixed seed gives the same board and words on every run; adding or reordering a draw below
  // changes everything after it.
  srand48(7);
  const int n = room->cols * room->rows;
  for (int i = 0; i < n; i++) d.letters += static_cast<char>('A' + lrand48() % 26);
  for (int i = 0; i < n; i++) d.tiles += room->IsActive(i) ? static_cast<char>('0' + lrand48() % 5) : '0';
  while (static_cast<int>(d.paths.size()) < WordCount) {
    int len = 3 + static_cast<int>(lrand48() % 6);
    std::string path;
    std::vector<bool> used(n, false);
    int at = static_cast<int>(lrand48() % n);
    if (!room->IsActive(at)) continue;
    path += BoardRules::PathChar(at);
    used[at] = true;
    for (int step = 1; step < len; step++) {
      MyCell c = BoardRules::CellOf(at, room->cols);
      int next = -1;
      // Each try steps -1 to 1 in column and row. A step of 0,0 lands on the current square, which
      // is already used, so it is refused too. After 16 refused tries the walk ends where it
      // stands, perhaps shorter than `len`.
      for (int tries = 0; tries < 16 && next < 0; tries++) {
        MyCell t{c.col + static_cast<int>(lrand48() % 3) - 1, c.row + static_cast<int>(lrand48() % 3) - 1};
        if (t.col < 0 || t.row < 0 || t.col >= room->cols || t.row >= room->rows) continue;
        int i = BoardRules::IndexOf(t, room->cols);
        if (room->IsActive(i) && !used[i]) next = i;
      }
      if (next < 0) break;
      at = next;
      used[at] = true;
      path += BoardRules::PathChar(at);
    }
    std::string word = BoardRules::PathToWord(path, d.letters);
    bool dup = false;
    for (auto& p : d.paths) dup = dup || p.first == word;
    // Different paths can spell the same word, and BM_BuildGame expects 600 distinct ones, so a
    // repeat is dropped and another walk is made.
    if (path.size() < 3 || dup) continue;
    d.paths.emplace_back(word, path);
    if (!d.words.empty()) d.words += '~';
    d.words += path + '`' + std::to_string(3 + lrand48() % 40);
  }
  // Player 3 is the local one, as the constructor calls below pass 3 last; 8 is the id Play gives
  // HandleOPlay.
  d.players = "3`Raider`12`m6~8`Bot Otto`9`f2";
  return d;
}

class Setup {
 public:
  // The rooms must be set up before MakeDescription looks up room "10".
  Setup() {
    eng::setLogHook([](const std::string&) {});
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    eng::Clock::setManual(true);
    d = MakeDescription();
  }
  FakeHost host;
  Description d;
};

Setup& Shared() {
  static Setup s;
  return s;
}

// The local player takes entries 0 to 149, the opponent 599 down to 450, with a last argument
// rising from 5 to 750.
void Play(MyGame* g, const Description& d) {
  for (int i = 0; i < FoundEach; i++) g->Play(d.paths[i].first, d.paths[i].second);
  for (int i = 0; i < FoundEach; i++) {
    const auto& w = d.paths[WordCount - 1 - i];
    g->HandleOPlay(8, w.first, 5, 5 * (i + 1));
  }
  // Recorded host calls would otherwise pile up over the iterations.
  Shared().host.calls.clear();
}

void BM_BuildGame(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    MyGame* g = new MyGame("10", "5_77", s.d.letters, s.d.tiles, s.d.words, s.d.players, 3);
    benchmark::DoNotOptimize(g->allWords.data());
    // Read before the delete, which is itself part of the measured time.
    bool whole = g->allWords.size() == WordCount && g->wordMap.size() == WordCount && g->opponent;
    delete g;
    if (!whole) {
      state.SkipWithError("the description did not give 600 words and two players");
      break;
    }
  }
}
BENCHMARK(BM_BuildGame)->Unit(benchmark::kMicrosecond);

void BM_FinalizeGame(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    // Building and playing are left out of the time, as is the delete below; only finalising and
    // its check count.
    state.PauseTiming();
    MyGame* g = new MyGame("10", "5_77", s.d.letters, s.d.tiles, s.d.words, s.d.players, 3);
    Play(g, s.d);
    state.ResumeTiming();
    g->FinalizeGame();
    benchmark::DoNotOptimize(g->stats.data());
    if (g->foundWords.size() != 2 * FoundEach || g->stats.size() != 6) {
      state.SkipWithError("finalising lost words");
      delete g;
      break;
    }
    state.PauseTiming();
    delete g;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FinalizeGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
