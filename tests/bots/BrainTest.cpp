// The bot's brain on a real board (solved with the server's dictionary, graded by the built tiers):
// what a level chooses, the pace floor it never beats, and the levels it clamps claims to.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "bots/Brain.h"
#include "bots/Tiers.h"
#include "server/Board.h"
#include "server/Pace.h"
#include "server/Rules.h"

namespace {

constexpr double PlaySeconds = 60;

// A 5x5 board rich in words, common and rare.
const std::vector<MyBotWord>& BoardWords() {
  static const std::vector<MyBotWord> words = [] {
    MyDictionary dict;
    if (!dict.Load(GLYPH_DEFAULT_WORDS)) return std::vector<MyBotWord>{};
    MySolver solver(dict, ServerRules::Scoring());
    MyBoard b{5, 5, "TEARSLINDOPEHAMCRUSTBANGE", std::string(25, '1'), std::string(25, '0')};
    std::vector<MySolvedWord> solved;
    solver.Solve(b, solved);
    std::vector<MyBotWord> out;
    for (const MySolvedWord& w : solved) out.push_back({int(w.word.size()), w.score, BotTiers::Of(w.word)});
    return out;
  }();
  return words;
}

// The floor of the server's pace check for people, at the given limits.
MyBotFloor FloorOf(const MyPaceLimits& limits) {
  return {[limits](int n) { return PlayPace::MinPlayGap(n, limits); }, limits.playsPerSecond,
          MyPaceLimits::CapWindowSeconds};
}

MyBotFloor ServerFloor() { return FloorOf(MyPaceLimits{}); }

struct MyTally {
  long plays = 0, letters = 0, points = 0, rare = 0, common = 0;
};

MyTally Tally(int level, int games) {
  MyTally t;
  for (int seed = 1; seed <= games; ++seed) {
    std::mt19937_64 rng(seed);
    for (const MyBotPlay& p : BotBrain::Plan(BoardWords(), level, PlaySeconds, ServerFloor(), rng)) {
      const MyBotWord& w = BoardWords()[size_t(p.word)];
      t.plays++;
      t.letters += w.letters;
      t.points += w.score;
      if (w.tier >= 40) t.rare++;
      if (w.tier <= 20) t.common++;
    }
  }
  return t;
}

TEST(BotBrain, ALowLevelPlaysCommonShortWordsAndAHighLevelRarerLongerOnesForMorePoints) {
  ASSERT_GT(BoardWords().size(), 150u);
  long boardRare = 0;
  for (const MyBotWord& w : BoardWords()) boardRare += w.tier >= 40;
  ASSERT_GT(boardRare, 30) << "the board must offer rare words for the choice to mean anything";
  // Level 1: never a word beyond tier 35 in a hundred games, and mostly the two commonest tiers.
  for (int seed = 1; seed <= 100; ++seed) {
    std::mt19937_64 rng(seed);
    for (const MyBotPlay& p : BotBrain::Plan(BoardWords(), 1, PlaySeconds, ServerFloor(), rng))
      EXPECT_LE(BoardWords()[size_t(p.word)].tier, 35) << "seed " << seed;
  }
  MyTally low = Tally(1, 100), high = Tally(100, 100);
  ASSERT_GT(low.plays, 500);
  EXPECT_GT(double(low.common) / double(low.plays), 0.8);
  EXPECT_LT(double(low.letters) / double(low.plays), 3.7);
  // Level 100: rarer words come, the words are longer, and it scores several times as much.
  EXPECT_GT(high.rare, 100);
  EXPECT_GT(double(high.letters) / double(high.plays), 4.5);
  EXPECT_GT(high.points, 4 * low.points);
}

TEST(BotBrain, NoTwoPlaysAreCloserThanTheFloorForTheirLengthOrOverTheCap) {
  // The server's defaults, and limits slower than any bot's own pace, so that the floor binds at every
  // level and the cap (2 plays in 5 s) too.
  MyPaceLimits slow;
  slow.gapSeconds = 0.9;
  slow.gapPerLetterSeconds = 0.25;
  slow.playsPerSecond = 0.4;
  for (const MyPaceLimits& limits : {MyPaceLimits{}, slow}) {
    const MyBotFloor floor = FloorOf(limits);
    size_t cap = size_t(floor.playsPerSecond * floor.windowSeconds);
    for (int level : {1, 40, 100}) {
      for (int seed = 1; seed <= 40; ++seed) {
        std::mt19937_64 rng(seed);
        std::vector<MyBotPlay> plan = BotBrain::Plan(BoardWords(), level, PlaySeconds, floor, rng);
        ASSERT_FALSE(plan.empty());
        std::set<int> seen;
        double last = 0;  // play opens at 0, and the floor holds from there
        MyPaceState seat;
        PlayPace::Begin(seat, 0);
        for (size_t k = 0; k < plan.size(); ++k) {
          const MyBotPlay& p = plan[k];
          ASSERT_GE(p.word, 0);
          ASSERT_LT(size_t(p.word), BoardWords().size());
          const int letters = BoardWords()[size_t(p.word)].letters;
          EXPECT_TRUE(seen.insert(p.word).second) << "a word played twice";
          // The margin is ours: rounding may take a last bit off it, never anything off the floor.
          EXPECT_GE(p.at - last, floor.minGap(letters) + MyBotLimits::FloorMarginSeconds - 1e-9)
              << "level " << level << " seed " << seed << " play " << k;
          EXPECT_LT(p.at, PlaySeconds);
          if (k >= cap) {
            EXPECT_GT(p.at - plan[k - cap].at, floor.windowSeconds) << "level " << level << " play " << k;
          }
          // And the server's own check takes it, as it takes a person's play.
          EXPECT_EQ(PlayPace::Take(seat, letters, p.at, limits), nullptr) << "level " << level << " play " << k;
          last = p.at;
        }
      }
    }
  }
}

TEST(BotBrain, AFirstWordComesWithinTheFirstLookAtEveryLevelEvenInAShortGame) {
  for (int level : {1, 2, 50, 100}) {
    for (int seed = 1; seed <= 200; ++seed) {
      std::mt19937_64 rng(seed);
      std::vector<MyBotPlay> plan = BotBrain::Plan(BoardWords(), level, 6, ServerFloor(), rng);
      ASSERT_FALSE(plan.empty()) << "level " << level << " seed " << seed;
      const MyBotWord& first = BoardWords()[size_t(plan[0].word)];
      int past = std::max(0, first.letters - 5);
      EXPECT_LE(plan[0].at, MyBotStyle::FirstLookMost + MyBotStyle::TraceLow * first.letters +
                                MyBotStyle::TraceLongExtra * past * past)
          << "level " << level << " seed " << seed;
      EXPECT_LT(plan.back().at, 6 - MyBotLimits::EndMarginSeconds + 1e-9);
    }
  }
}

TEST(BotBrain, ClaimedLevelsOutsideTheRangePlayAsItsEnds) {
  const struct {
    long long claimed;
    int level;
  } cases[] = {{1000, 100}, {-5, 1},  {0, 1},           {101, 100},    {100, 100},
               {1, 1},      {57, 57}, {LLONG_MAX, 100}, {LLONG_MIN, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(BotBrain::ClampLevel(c.claimed), c.level) << c.claimed;
    std::mt19937_64 a(9), b(9);
    std::vector<MyBotPlay> claimed = BotBrain::Plan(BoardWords(), c.claimed, PlaySeconds, ServerFloor(), a);
    std::vector<MyBotPlay> clamped = BotBrain::Plan(BoardWords(), c.level, PlaySeconds, ServerFloor(), b);
    ASSERT_EQ(claimed.size(), clamped.size()) << c.claimed;
    for (size_t k = 0; k < claimed.size(); ++k) {
      EXPECT_EQ(claimed[k].word, clamped[k].word);
      EXPECT_EQ(claimed[k].at, clamped[k].at);
    }
  }
}

TEST(BotBrain, OddWordsAndGamesGiveAPlanWithoutFault) {
  // Lengths the game cannot hold are never played; a number that is no tier counts as rarest.
  std::vector<MyBotWord> odd = {{0, 5, 10}, {17, 90, 10}, {-3, 1, 10}, {3, 0, 10}, {4, -7, 7}, {3, 5, 255}};
  for (int seed = 1; seed <= 30; ++seed) {
    std::mt19937_64 rng(seed);
    for (const MyBotPlay& p : BotBrain::Plan(odd, 100, PlaySeconds, ServerFloor(), rng)) EXPECT_GE(p.word, 3);
  }
  std::mt19937_64 rng(1);
  EXPECT_TRUE(BotBrain::Plan({}, 50, PlaySeconds, ServerFloor(), rng).empty());
  EXPECT_TRUE(BotBrain::Plan(BoardWords(), 50, 0, ServerFloor(), rng).empty());
  EXPECT_TRUE(BotBrain::Plan(BoardWords(), 50, -10, ServerFloor(), rng).empty());
  // Without a floor the bot keeps its own pace.
  EXPECT_FALSE(BotBrain::Plan(BoardWords(), 50, PlaySeconds, MyBotFloor{}, rng).empty());
}

}  // namespace
