// Actions through the director's frame loop on a manual clock: each action's values at given
// times, ease curves at their key points, user-defined eases, sequences and spawns handing on
// leftover time, and actions that remove their own node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class ActionTest : public EngineTest {
 protected:
  // Puts a node into a newly run scene, since actions are stepped only on nodes inside the running
  // scene. The caller gets a plain pointer and relies on the scene to keep the node.
  Node* Running() {
    Scene* scene = RunScene();
    Node* n = Node::create();
    scene->addChild(n);
    return n;
  }
  // Starts the action, runs its start frame (no time counts on it), then frames up to `seconds`.
  void RunFor(Node* n, Action* a, double seconds) {
    n->runAction(a);
    Frame(0.5);                    // time before the action existed: must not count
    const double step = 1.0 / 64;  // exact in binary, so frame sums hit the table's times
    // The small margin stops an extra frame when t has reached the goal: 0.5 seconds gives 32
    // frames of 1/64, and the 33rd test fails.
    for (double t = 0; t + 1e-9 < seconds; t += step) Frame(step);
  }
};

TEST_F(ActionTest, EachActionReachesItsValuesAtGivenTimes) {
  // make is a factory so that each action is built just before its own run, after setup, and need
  // not outlast the earlier cases' frames and resets.
  struct Case {
    const char* name;
    std::function<void(Node*)> setup;
    std::function<Action*()> make;
    double at;
    std::function<float(Node*)> read;
    float expected;
  };
  // For cases that start from a new node's defaults: position 0, scale 1, rotation 0 and opacity
  // 255.
  auto none = [](Node*) {};
  // Some of the numbers: from 350 to 10 degrees the short way is +20, so half way is 360. FadeTo
  // gives 255 - 200 * 0.25 = 205, and FadeOut's 127.5 rounds to 128. EaseOut with rate 2 takes the
  // square root of 0.25, hence 50 of 100. The fmod lets a rotation end on any whole turn. Times
  // beyond the duration check that the action stays at its target.
  const Case cases[] = {
      {"MoveTo half way", [](Node* n) { n->setPosition(10, 10); }, [] { return MoveTo::create(1, Vec2(30, 50)); }, 0.5,
       [](Node* n) { return n->getPositionY(); }, 30},
      {"MoveTo at the end", [](Node* n) { n->setPosition(10, 10); }, [] { return MoveTo::create(1, Vec2(30, 50)); }, 2,
       [](Node* n) { return n->getPositionX(); }, 30},
      {"MoveBy a quarter", [](Node* n) { n->setPosition(100, 0); }, [] { return MoveBy::create(2, Vec2(-40, 0)); }, 0.5,
       [](Node* n) { return n->getPositionX(); }, 90},
      {"ScaleTo half way", none, [] { return ScaleTo::create(1, 3); }, 0.5, [](Node* n) { return n->getScaleX(); }, 2},
      {"ScaleTo x and y", none, [] { return ScaleTo::create(1, 2, 5); }, 1, [](Node* n) { return n->getScaleY(); }, 5},
      {"RotateTo takes the short way", [](Node* n) { n->setRotation(350); }, [] { return RotateTo::create(1, 10); },
       0.5, [](Node* n) { return n->getRotation(); }, 360},
      {"RotateTo from a big angle", [](Node* n) { n->setRotation(-200); }, [] { return RotateTo::create(1, 0); }, 1,
       [](Node* n) { return std::fmod(n->getRotation() + 720, 360.f); }, 0},
      {"RotateBy", none, [] { return RotateBy::create(1, -90); }, 0.25, [](Node* n) { return n->getRotation(); },
       -22.5f},
      {"FadeTo a quarter", none, [] { return FadeTo::create(1, 55); }, 0.25,
       [](Node* n) { return float(n->getOpacity()); }, 205},
      {"FadeOut half way", none, [] { return FadeOut::create(0.5f); }, 0.25,
       [](Node* n) { return float(n->getOpacity()); }, 128},
      {"FadeIn from 0", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.15f); }, 0.5,
       [](Node* n) { return float(n->getOpacity()); }, 255},
      {"TintTo half way (red)", [](Node* n) { n->setColor(Color3B(0, 0, 0)); },
       [] { return TintTo::create(1, 200, 100, 50); }, 0.5, [](Node* n) { return float(n->getColor().r); }, 100},
      {"TintTo at the end (blue)", [](Node* n) { n->setColor(Color3B(0, 0, 0)); },
       [] { return TintTo::create(1, 200, 100, 50); }, 1, [](Node* n) { return float(n->getColor().b); }, 50},
      {"DelayTime changes nothing", [](Node* n) { n->setPosition(5, 5); }, [] { return DelayTime::create(1); }, 0.5,
       [](Node* n) { return n->getPositionX(); }, 5},
      {"EaseOut rate 2 at a quarter", none, [] { return EaseOut::create(MoveTo::create(1, Vec2(100, 0)), 2); }, 0.25,
       [](Node* n) { return n->getPositionX(); }, 50},
      {"EaseBounceOut ends at the target", none, [] { return EaseBounceOut::create(MoveBy::create(1, Vec2(0, 80))); },
       1, [](Node* n) { return n->getPositionY(); }, 80},
      {"Repeat three times", none, [] { return Repeat::create(MoveBy::create(0.25f, Vec2(4, 0)), 3); }, 2,
       [](Node* n) { return n->getPositionX(); }, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = Running();
    c.setup(n);
    RunFor(n, c.make(), c.at);
    EXPECT_NEAR(c.read(n), c.expected, 0.01f);
    // The next case gets a scene of its own from Running(); n belongs to this one, so it is read
    // before the reset.
    director()->reset();
  }
}

TEST_F(ActionTest, EaseCurvesAtTheirKeyPoints) {
  EXPECT_FLOAT_EQ(EaseBounceOut::curve(0), 0);
  EXPECT_NEAR(EaseBounceOut::curve(1 / 2.75f), 1, 1e-5);         // the first landing
  EXPECT_NEAR(EaseBounceOut::curve(1.5f / 2.75f), 0.75f, 1e-5);  // top of the first hop
  // The low point of the second hop: the gap to the end is 1/16 here, after 1/4 in the first.
  EXPECT_NEAR(EaseBounceOut::curve(2.25f / 2.75f), 0.9375f, 1e-5);
  EXPECT_FLOAT_EQ(EaseBounceOut::curve(1), 1);
  for (float p : {0.3f, 0.45f}) {
    SCOPED_TRACE(p);
    EXPECT_FLOAT_EQ(EaseElasticOut::curve(0, p), 0);
    EXPECT_FLOAT_EQ(EaseElasticOut::curve(1, p), 1);
    // It overshoots the end early on, then settles near it.
    float peak = 0;
    // Samples the first half in steps of 0.01 and keeps the highest value, so the exact moment of
    // the overshoot, which depends on p, does not matter.
    for (float t = 0; t < 0.5f; t += 0.01f) peak = std::max(peak, EaseElasticOut::curve(t, p));
    EXPECT_GT(peak, 1.05f);
    EXPECT_NEAR(EaseElasticOut::curve(0.95f, p), 1, 0.01f);
  }
}

// A user-defined ease as the game writes one: t → t² through the inner action.
class SquareEase : public ActionEase {
 public:
  // Returns nullptr when the inner action is refused, as a null one is; the half-made object is
  // deleted directly because it has not been autoreleased yet. A successful result is
  // autoreleased, so a caller that needs it across frames must hold a reference.
  static SquareEase* create(ActionInterval* inner) {
    auto* e = new SquareEase();
    if (!e->initWithAction(inner)) {
      delete e;
      return nullptr;
    }
    e->autorelease();
    return e;
  }
  // The inner action is cloned as well, because it carries the state of a run and two eases must
  // not drive the same one.
  SquareEase* clone() const override { return create(inner_->clone()); }
  // The reverse is a different kind of ease, which is why the return type is the base class and
  // the test checks the dynamic type.
  ActionEase* reverse() const override { return EaseBounceOut::create(inner_->reverse()); }
  // Squaring leaves 0 and 1 where they are, so the inner action still starts and ends on its own
  // values.
  void update(float t) override { getInnerAction()->update(t * t); }
};

TEST_F(ActionTest, UserDefinedEaseDrivesItsInnerActionAndCopies) {
  Node* n = Running();
  SquareEase* ease = SquareEase::create(MoveBy::create(1, Vec2(100, 0)));
  ASSERT_NE(ease, nullptr);
  // Keeps the ease alive for clone() and reverse() below; by then its run on n has come to its
  // end.
  RefPtr<SquareEase> hold(ease);
  EXPECT_FLOAT_EQ(ease->getDuration(), 1);
  RunFor(n, ease, 0.5);
  // Half the time gives 0.5 * 0.5 = 0.25 of the 100 units.
  EXPECT_NEAR(n->getPositionX(), 25, 0.01);
  Node* other = Node::create();
  n->getParent()->addChild(other);
  // These frames step the whole scene, so the original ease also runs on to its end while the copy
  // starts from 0 on its own node.
  RunFor(other, ease->clone(), 1);  // the copy runs on its own
  EXPECT_NEAR(other->getPositionX(), 100, 0.01);
  ActionEase* back = ease->reverse();
  ASSERT_NE(back, nullptr);
  EXPECT_NE(dynamic_cast<EaseBounceOut*>(back), nullptr);
  EXPECT_EQ(SquareEase::create(nullptr), nullptr);
}

TEST_F(ActionTest, SequenceHandsLeftoverTimeOnAndRunsEveryStepOnceInOrder) {
  Node* n = Running();
  std::vector<std::string> calls;
  // On the sequence's own clock the first move ends at 0.1 with call a, the second at 0.2, the
  // delay at 0.25 with call b, and the scaling at 0.45.
  n->runAction(Sequence::create({MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { calls.push_back("a"); }),
                                 MoveBy::create(0.1f, Vec2(0, 10)), DelayTime::create(0.05f),
                                 CallFunc::create([&] { calls.push_back("b"); }), ScaleTo::create(0.2f, 2)}));
  Frame();      // the start frame
  Frame(0.15);  // passes the first move and call, then half of the second move
  EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
  EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
  EXPECT_NEAR(n->getPositionY(), 5, 1e-3);
  Frame(5);  // one long frame: everything else, once
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_NEAR(n->getPositionY(), 10, 1e-4);
  EXPECT_FLOAT_EQ(n->getScaleX(), 2);
  // A finished sequence leaves the node by itself; the extra frame below shows that no call is
  // repeated.
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
  Frame(1);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ActionTest, SpawnRunsTogetherAndLastsAsLongAsTheLongest) {
  Node* n = Running();
  // The duration is the longest of 1, 0.25 and 0.5 seconds.
  Spawn* s = Spawn::create({MoveTo::create(1, Vec2(100, 0)), FadeOut::create(0.25f), RotateTo::create(0.5f, 90)});
  EXPECT_FLOAT_EQ(s->getDuration(), 1);
  n->runAction(s);
  Frame();
  Frame(0.5);
  EXPECT_NEAR(n->getPositionX(), 50, 1e-3);
  EXPECT_EQ(n->getOpacity(), 0);
  EXPECT_NEAR(n->getRotation(), 90, 1e-3);
  // The spawn counts as one action whatever it holds, and stays until its longest part is done,
  // though the fade and the turn have ended.
  EXPECT_EQ(n->getNumberOfRunningActions(), 1);
  Frame(0.5);
  EXPECT_NEAR(n->getPositionX(), 100, 1e-3);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, RepeatForeverKeepsItsRhythmAcrossLongFrames) {
  Node* n = Running();
  n->runAction(RepeatForever::create(MoveBy::create(0.2f, Vec2(10, 0))));
  Frame();
  Frame(0.5);  // two and a half rounds in one frame
  // 0.5 / 0.2 is 2.5 rounds of 10 units each. The time left over at the end of a round must pass
  // into the next, or the node would fall short of 25.
  EXPECT_NEAR(n->getPositionX(), 25, 1e-3);
  Frame(0.1);
  EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1);
  // An endless action never finishes by itself, so it has to be stopped for the count to reach 0.
  n->stopAllActions();
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, StopByTagAndActionsOfNodesOutsideTheSceneWait) {
  Node* n = Running();
  Action* a = MoveBy::create(1, Vec2(10, 0));
  a->setTag(7);
  n->runAction(a);
  n->runAction(ScaleTo::create(1, 3));
  EXPECT_EQ(n->getActionByTag(7), a);
  n->stopActionByTag(7);
  EXPECT_EQ(n->getActionByTag(7), nullptr);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1);

  Node* offstage = Node::create();
  // Without a parent nothing else owns the node across the frames below, so the test holds it.
  RefPtr<Node> keep(offstage);
  offstage->runAction(MoveBy::create(0.1f, Vec2(10, 0)));
  Frame();
  Frame(1);
  EXPECT_EQ(offstage->getPositionX(), 0) << "a node outside the running scene is paused";
  n->getParent()->addChild(offstage);
  // The waiting action starts only now: the second that passed offstage does not count, and
  // neither does this start frame. The next frame then covers the whole 0.1 second move.
  Frame(0.05);  // its start frame
  Frame(1);
  EXPECT_NEAR(offstage->getPositionX(), 10, 1e-4);
}

TEST_F(ActionTest, ActionsMayRemoveTheirNodeMidSequence) {
  Node* n = Running();
  // Fetched while n is still in the scene; n must not be used once RemoveSelf has run.
  Node* parent = n->getParent();
  bool after = false;
  // RemoveSelf, and a call-back that removes the node itself, both in the middle of sequences.
  n->runAction(
      Sequence::create({DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
  Node* m = Node::create();
  parent->addChild(m);
  m->runAction(Sequence::create(
      {CallFunc::create([m] { m->removeFromParentAndCleanup(true); }), MoveBy::create(1, Vec2(5, 5))}));
  // A second action on m, so that the removal in the call-back has to drop another running action
  // as well as the sequence being stepped.
  m->runAction(FadeOut::create(1));
  Frame();
  // Passes the 0.1 second delay with time to spare, so the removal and the call after it, which
  // take no time, fall into this one frame.
  Frame(0.5);
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  EXPECT_TRUE(after) << "the steps after RemoveSelf in the same frame still run";
  Frame(1);  // nothing left to step; the sanitizer checks no freed node is touched
  // Removal with cleanup must also clear the manager's own entries, not just detach the nodes from
  // their parent.
  EXPECT_EQ(director()->getActionManager()->count(), 0u);
}

}  // namespace
}  // namespace enginetest
