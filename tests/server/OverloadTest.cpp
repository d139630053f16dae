// The overload judgement: late ticks and busy threads start an overload, a second without either ends it.
#include <gtest/gtest.h>

#include <vector>

#include "server/Overload.h"

namespace {

struct MyPhase {
  double seconds;
  double cpuPerSecond;  // CPU seconds the threads use per wall second in this phase (all threads together)
  double lateMs;        // how late every tick of the phase fires
};

struct MyRun {
  std::vector<double> changes;  // times at which the state flipped
  bool endOverloaded = false;
  long overloadSeconds = 0;
  const char* why = "";
  double busy = 0;
};

MyRun Watch(int threads, const std::vector<MyPhase>& phases) {
  MyOverloadWatch w(200, 0.9, threads);
  MyRun r;
  double now = 0, cpu = 0;
  const double tick = 0.05;
  for (const MyPhase& p : phases) {
    for (int i = 0; i < int(p.seconds / tick + 0.5); ++i) {
      now += tick;
      cpu += p.cpuPerSecond * tick;
      if (w.Tick(now, p.lateMs, cpu)) {
        r.changes.push_back(now);
        if (w.isOverloaded) r.why = w.why;
      }
    }
  }
  r.endOverloaded = w.isOverloaded;
  r.overloadSeconds = w.overloadSeconds;
  r.busy = w.busy;
  return r;
}

TEST(OverloadWatch, LateTicksAndBusyThreadsStartItAndASecondWithoutEndsIt) {
  struct Case {
    const char* name;
    int threads;
    std::vector<MyPhase> phases;
    size_t changes;  // state flips expected
    bool endOverloaded;
    const char* why;  // of the first overload ("" when none)
  } cases[] = {
      {"idle", 1, {{5, 0.1, 0}}, 0, false, ""},
      {"just under busy", 1, {{5, 0.85, 0}}, 0, false, ""},
      {"one late tick", 1, {{1, 0.1, 0}, {0.05, 0.1, 250}, {2, 0.1, 0}}, 2, false, "late"},
      {"late ticks under the threshold", 1, {{3, 0.1, 150}}, 0, false, ""},
      {"busy, then idle", 1, {{2, 0.1, 0}, {2, 0.97, 0}, {3, 0.2, 0}}, 2, false, "busy"},
      {"still busy", 1, {{1, 0.1, 0}, {3, 0.97, 0}}, 1, true, "busy"},
      {"two threads half busy", 2, {{4, 1.0, 0}}, 0, false, ""},
      {"two threads busy", 2, {{4, 1.9, 0}}, 1, true, "busy"},
  };
  for (const Case& c : cases) {
    MyRun r = Watch(c.threads, c.phases);
    EXPECT_EQ(r.changes.size(), c.changes) << c.name;
    EXPECT_EQ(r.endOverloaded, c.endOverloaded) << c.name;
    EXPECT_STREQ(r.why, c.why) << c.name;
  }
}

TEST(OverloadWatch, EndsOnlyAfterASecondAndCountsWholeSeconds) {
  // Late from 1.0 s to 3.0 s: overloaded at the first late tick, over about a second after the last.
  MyRun r = Watch(1, {{1, 0.1, 0}, {2, 0.1, 300}, {3, 0.1, 0}});
  ASSERT_EQ(r.changes.size(), 2u);
  EXPECT_NEAR(r.changes[0], 1.05, 1e-9);
  EXPECT_GE(r.changes[1], 4.0);
  EXPECT_LE(r.changes[1], 4.1);
  EXPECT_GE(r.overloadSeconds, 2);
  EXPECT_LE(r.overloadSeconds, 3);
  // The busy reading is the threads' share of the window's wall time.
  EXPECT_NEAR(Watch(1, {{2, 0.4, 0}}).busy, 0.4, 0.01);
  EXPECT_NEAR(Watch(4, {{2, 2.0, 0}}).busy, 0.5, 0.01);
}

// New games are admitted against what the games in play cost: N games keeping the threads `busy` leave room
// for N * admitBusy / busy in all. Too few games or nearly idle threads say too little, and set no budget.
TEST(OverloadWatch, GameBudgetFollowsWhatTheGamesInPlayCost) {
  struct Case {
    const char* name;
    int threads;
    double cpuPerSecond;
    long inPlay;
    double admitBusy;
    long budget;  // 0: none
  } cases[] = {
      {"1500 games keep one thread 40 % busy", 1, 0.4, 1500, 0.7, 2625},
      {"two threads half busy", 2, 1.0, 1000, 0.7, 1400},
      {"at the target already", 1, 0.7, 800, 0.7, 800},
      {"past it", 1, 0.95, 950, 0.7, 700},
      {"too few games", 1, 0.5, 10, 0.7, 0},
      {"nearly idle", 1, 0.05, 1500, 0.7, 0},
      {"budget turned off", 1, 0.4, 1500, 0, 0},
  };
  for (const Case& c : cases) {
    MyOverloadWatch w(200, 0.9, c.threads, c.admitBusy);
    double now = 0, cpu = 0;
    for (int i = 0; i < 40; ++i) {
      now += 0.05;
      cpu += c.cpuPerSecond * 0.05;
      w.Tick(now, 0, cpu, c.inPlay);
    }
    EXPECT_NEAR(double(w.gameBudget), double(c.budget), double(c.budget) * 0.01 + 0.5) << c.name;
  }
}

}  // namespace
