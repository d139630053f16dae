// The scheduler through the director's frames: intervals, repeats, delays, one-shots, callbacks
// that unschedule themselves or others, pausing by the director and by leaving the scene.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

// Steps the engine's scheduler through simulated frames and checks which callbacks have run after
// a known number of them. Frames repeats the fixture's Frame at a fixed delta, so times turn into
// frame counts: at 1/60 s a frame, 0.1 s is six frames. Ticker counts its runs and sums the deltas
// passed to it; two tests use lambdas under string keys instead. Callbacks run only while their
// node is in the running scene.
class SchedulerTest : public EngineTest {
 protected:
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; i++) Frame(dt);
  }
};

class Ticker : public Node {
 public:
  // The node goes to the autorelease pool, so a caller must add it to a parent or retain it to
  // keep it past the next drain.
  static Ticker* create() {
    auto* t = new Ticker();
    t->autorelease();
    return t;
  }
  void tick(float dt) {
    runs++;
    total += dt;
  }
  void once(float) { onceRuns++; }
  int runs = 0, onceRuns = 0;
  float total = 0;
};

TEST_F(SchedulerTest, IntervalsRepeatsAndDelaysCountRuns) {
  struct Case {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    int frames;  // at 60 per second
    int runs;
  };
  const Case cases[] = {
      {"every frame", 0, Scheduler::RepeatForever, 0, 30, 30},
      {"every 0.1 s for one second", 0.1f, Scheduler::RepeatForever, 0, 60, 10},
      {"just before the second run", 0.1f, Scheduler::RepeatForever, 0, 11, 1},
      {"at the second run", 0.1f, Scheduler::RepeatForever, 0, 12, 2},
      {"every 0.005 s: at most once a frame", 0.005f, Scheduler::RepeatForever, 0, 20, 20},
      {"two repeats: three runs in all", 0.1f, 2, 0, 120, 3},
      {"delay 0.5 then every 0.25", 0.25f, Scheduler::RepeatForever, 0.5f, 60, 3},
      {"delay not yet reached", 0.25f, Scheduler::RepeatForever, 0.5f, 29, 0},
      {"once after a delay", 0, 0, 1, 120, 1},
  };
  // A delay of 0.5 s with an interval of 0.25 s puts runs on frames 30, 45 and 60: three after 60
  // frames, none after 29.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene* scene = RunScene();
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->schedule(&Ticker::tick, c.interval, c.repeat, c.delay);
    Frames(c.frames);
    EXPECT_EQ(t->runs, c.runs);
    director()->reset();
  }
}

TEST_F(SchedulerTest, DeltaIsTheTimeSinceTheLastRun) {
  Scene* scene = RunScene();
  Ticker* t = Ticker::create();
  scene->addChild(t);
  t->schedule(&Ticker::tick, 0.1f);
  Frames(60);
  // Ten runs of about 0.1 s each add up to one second. If a run got only its own frame's delta,
  // the sum would be near 0.17.
  EXPECT_NEAR(t->total, 1.0, 0.02);
  // Rescheduling the same member changes its interval instead of adding a second callback.
  t->schedule(&Ticker::tick, 0.5f);
  t->runs = 0;
  Frames(60);
  EXPECT_EQ(t->runs, 2);
  t->unschedule(&Ticker::tick);
  EXPECT_FALSE(t->isScheduled(&Ticker::tick));
  Frames(60);
  EXPECT_EQ(t->runs, 2);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleThemselvesAndOthersWhileRunning) {
  Scene* scene = RunScene();
  Node* n = Node::create();
  scene->addChild(n);
  std::vector<std::string> calls;
  n->schedule(
      [&](float) {
        calls.push_back("self");
        n->unschedule("self");
      },
      "self");
  n->schedule(
      [&](float) {
        calls.push_back("killer");
        // The victim is registered after this callback and due in the same frame, so it must be
        // skipped although the tick is already under way.
        n->unschedule("victim");
        // A callback scheduled during the tick starts on the next one.
        n->scheduleOnce([&](float) { calls.push_back("new"); }, 0, "new");
      },
      "killer", 0, 0);
  n->schedule([&](float) { calls.push_back("victim"); }, "victim");
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "killer"}));
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "killer", "new"}));
  Frame();
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(director()->getScheduler()->count(), 0u);
}

TEST_F(SchedulerTest, NothingRunsWhileThePauseLastsOrOutsideTheScene) {
  Scene* scene = RunScene();
  Ticker* t = Ticker::create();
  scene->addChild(t);
  t->schedule(&Ticker::tick);
  t->runAction(MoveBy::create(1, Vec2(100, 0)));
  Frame();
  director()->pause();
  EXPECT_TRUE(director()->isPaused());
  Frames(30);
  EXPECT_EQ(t->runs, 1);
  float x = t->getPositionX();
  director()->resume();
  Frame(10);  // the first frame after resuming does not count the paused time
  // If any of the ten seconds reached the one-second move, x would shift. The scheduled callback
  // still gets its run on this frame.
  EXPECT_EQ(t->getPositionX(), x);
  EXPECT_EQ(t->runs, 2);

  Ticker* off = Ticker::create();
  // Without a parent, nothing else keeps this node alive through the frames below; the release at
  // the end balances it.
  off->retain();
  off->scheduleOnce(&Ticker::once, 0.1f);
  Frames(30);
  EXPECT_EQ(off->onceRuns, 0) << "not in the running scene";
  scene->addChild(off);
  Frames(30);
  EXPECT_EQ(off->onceRuns, 1);
  off->removeFromParentAndCleanup(true);
  off->release();
}

TEST_F(SchedulerTest, DestroyedTargetsAreNeverCalled) {
  Scene* scene = RunScene();
  int runs = 0;
  Node* n = Node::create();
  scene->addChild(n);
  n->schedule([&](float) { runs++; }, "count");
  // Removed without cleanup, then freed: its callbacks must go with it.
  n->removeFromParentAndCleanup(false);
  Frames(3);
  EXPECT_EQ(runs, 0);
  // Zero entries shows the callback was dropped, not just left idle outside the scene.
  EXPECT_EQ(director()->getScheduler()->count(), 0u);
}

}  // namespace
}  // namespace enginetest
