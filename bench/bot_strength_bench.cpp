// How strong the bots play by level: for every level 1..100, many simulated games on boards of the
// server's own generator (a room of the catalog drawn per game) with the real dictionary, each planned by
// the bots' brain under the server's pace floor for people and every play put through the server's pace
// check. Per level band: games, the mean and spread of the share
// of the board's points scored, plays per game, mean word length, and the share of plays in each
// commonness tier; then the mean share at every tenth level, to show it grows smoothly.
//
//   bot_strength_bench [--games N] [--seed S] [--previous]
//
// --previous measures the plan the server made before the brain (reproduced below) instead. Other
// arguments (a benchmark filter from ./dev bench) are ignored.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bots/Brain.h"
#include "bots/Tiers.h"
#include "server/Board.h"
#include "server/Pace.h"
#include "server/Rules.h"

namespace {

// The server's pace floor for people at its defaults, which a bot must never beat.
MyBotFloor PeopleFloor(const MyPaceLimits& limits) {
  return {[limits](int letters) { return PlayPace::MinPlayGap(letters, limits); }, limits.playsPerSecond,
          MyPaceLimits::CapWindowSeconds};
}

// The plan before the brain: shorter and lower-valued words first, a share of the board's words from
// the level, one every 2-8 s.
std::vector<MyBotPlay> PreviousPlan(const std::vector<MySolvedWord>& words, int level, double playTime,
                                    std::mt19937_64& rng) {
  const MyScoring& sc = ServerRules::Scoring();
  std::vector<std::pair<int, int>> order;
  for (size_t i = 0; i < words.size(); ++i) {
    int rare = 0;
    for (char ch : words[i].word) rare += sc.letterValue[ch - 'A'];
    order.emplace_back(int(words[i].word.size()) * 100 + rare * 4 + int(rng() % 40), int(i));
  }
  std::sort(order.begin(), order.end());
  double share = 0.10 + 0.40 * double(std::clamp(level, 1, 100) - 1) / 99.0;
  size_t count = std::min(order.size(), size_t(std::max(3.0, std::round(share * double(order.size())))));
  double gap = std::clamp(playTime / double(count + 1), 2.0, 8.0);
  std::uniform_real_distribution<double> jitter(0.6, 1.4);
  double t = 1.5 + gap * jitter(rng);
  std::vector<MyBotPlay> plan;
  for (size_t k = 0; k < count && t < playTime; ++k) {
    plan.push_back({t, order[k].second});
    t += gap * jitter(rng);
  }
  return plan;
}

struct MyBand {
  int low, high;
  std::vector<double> shares;
  long plays = 0, letters = 0;
  long tiers[MyBotLimits::TierCount + 1] = {};
};

}  // namespace

int main(int argc, char** argv) {
  int games = 40;
  uint64_t seed = 7;
  bool previous = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--games") && i + 1 < argc)
      games = std::max(1, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--seed") && i + 1 < argc)
      seed = strtoull(argv[++i], nullptr, 10);
    else if (!strcmp(argv[i], "--previous"))
      previous = true;
  }
  MyDictionary dict;
  if (!dict.Load(GLYPH_DEFAULT_WORDS)) {
    fprintf(stderr, "bot_strength_bench: cannot load %s\n", GLYPH_DEFAULT_WORDS);
    return 1;
  }
  if (BotTiers::Builtin().count == 0) {
    fprintf(stderr, "bot_strength_bench: the tier table is empty\n");
    return 1;
  }
  MySolver solver(dict, ServerRules::Scoring());
  const auto& rooms = ServerRules::Rooms();
  const MyPaceLimits pace;
  const MyBotFloor floor = PeopleFloor(pace);
  MyBand bands[] = {{1, 10, {}}, {11, 30, {}}, {31, 60, {}}, {61, 100, {}}};
  std::vector<double> byLevel(MyBotLimits::MaxLevel + 1, 0.0);
  std::vector<long> levelPlays(MyBotLimits::MaxLevel + 1, 0), levelLetters(MyBotLimits::MaxLevel + 1, 0);
  long floorBroken = 0, boards = 0, boardWords = 0, boardPoints = 0;
  double planSeconds = 0;  // the planning alone, as the hub does it when a bot game starts
  std::mt19937_64 rng(seed);
  for (int level = MyBotLimits::MinLevel; level <= MyBotLimits::MaxLevel; ++level) {
    MyBand& band = *std::find_if(std::begin(bands), std::end(bands), [&](const MyBand& b) { return level <= b.high; });
    for (int g = 0; g < games; ++g) {
      const MyServerRoom& room = rooms[rng() % rooms.size()];
      std::vector<MySolvedWord> words;
      BoardMaker::Make(room.spec, rng, solver, words);
      std::vector<MyBotWord> seen;
      long total = 0;
      for (const MySolvedWord& w : words) {
        seen.push_back({int(w.word.size()), w.score, BotTiers::Of(w.word)});
        total += w.score;
      }
      boards++;
      boardWords += long(words.size());
      boardPoints += total;
      auto planStart = std::chrono::steady_clock::now();
      std::vector<MyBotPlay> plan = previous ? PreviousPlan(words, level, room.gameTime, rng)
                                             : BotBrain::Plan(seen, level, room.gameTime, floor, rng);
      planSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - planStart).count();
      long scored = 0;
      // Every play through the server's own pace check, as the hub applies it.
      MyPaceState seat;
      PlayPace::Begin(seat, 0);
      for (const MyBotPlay& p : plan) {
        const MyBotWord& w = seen[size_t(p.word)];
        if (PlayPace::Take(seat, w.letters, p.at, pace)) floorBroken++;
        scored += w.score;
        band.plays++;
        band.letters += w.letters;
        levelPlays[size_t(level)]++;
        levelLetters[size_t(level)] += w.letters;
        band.tiers[BotTiers::IndexOf(w.tier)]++;
      }
      double share = total ? double(scored) / double(total) : 0.0;
      band.shares.push_back(share);
      byLevel[size_t(level)] += share / games;
    }
  }
  printf("%s plan, %d games per level, seed %llu\n\n", previous ? "previous" : "brain's", games,
         (unsigned long long)seed);
  printf("| levels | games | share mean | share sd | plays/game | mean letters |");
  for (int t : MyBotLimits::Tiers) printf(" %d |", t);
  printf(" rare |\n|---|---|---|---|---|---|");
  for (int i = 0; i <= MyBotLimits::TierCount; ++i) printf("---|");
  printf("\n");
  for (const MyBand& b : bands) {
    double mean = 0, sd = 0;
    for (double s : b.shares) mean += s / double(b.shares.size());
    for (double s : b.shares) sd += (s - mean) * (s - mean) / double(b.shares.size());
    sd = std::sqrt(sd);
    printf("| %d-%d | %zu | %.1f %% | %.1f %% | %.1f | %.2f |", b.low, b.high, b.shares.size(), 100 * mean, 100 * sd,
           double(b.plays) / double(b.shares.size()), b.plays ? double(b.letters) / double(b.plays) : 0.0);
    for (long n : b.tiers) printf(" %.0f %% |", b.plays ? 100.0 * double(n) / double(b.plays) : 0.0);
    printf("\n");
  }
  printf("\n| level |");
  const int Shown[] = {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  for (int level : Shown) printf(" %d |", level);
  printf("\n|---|");
  for (size_t i = 0; i < std::size(Shown); ++i) printf("---|");
  printf("\n| share mean |");
  for (int level : Shown) printf(" %.1f %% |", 100 * byLevel[size_t(level)]);
  printf("\n| mean letters |");
  for (int level : Shown)
    printf(" %.2f |",
           levelPlays[size_t(level)] ? double(levelLetters[size_t(level)]) / double(levelPlays[size_t(level)]) : 0.0);
  printf("\n");
  printf("\nboards: %ld, %.0f words and %.0f points each on average", boards, double(boardWords) / double(boards),
         double(boardPoints) / double(boards));
  printf("\nplays the server's pace check refuses: %ld\nplanning: %.1f us per game\n", floorBroken,
         1e6 * planSeconds / double(boards));
  return 0;
}
