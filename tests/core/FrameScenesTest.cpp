// The screen history: forward, back with its game-skipping rule, the end of the application, and the
// transitions, on the null renderer with a manual clock.
#include "engine/Transition.h"
#include "tests/core/FrameTestSupport.h"

namespace {

// Navigation is about records and rebuilding, not about what a screen draws: every type shows its name.
class FrameScenes : public FrameTest {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so the placeholders are in
  // the scene table for the whole test and the earlier entries return afterwards.
  PlaceholderScreens placeholders;
};
using Names = std::vector<std::string>;

// With no screen to fade from, the requested slow fade is skipped: the running scene is a plain
// Scene, not a transition wrapped around one.
TEST_F(FrameScenes, FirstSceneRunsDirectlyWhateverItsTransition) {
  VexelUtil::NextScene(SceneRoom, "", TransitionFadeSlow);
  EXPECT_TRUE(HasRunWithScene);
  Frames(1);
  eng::Scene* running = eng::Director::getInstance()->getRunningScene();
  ASSERT_NE(running, nullptr);
  EXPECT_STREQ(running->kindName(), "Scene");
  EXPECT_EQ(RunningText(), "SceneRoom");
}

// Going back removes count records and then, if a game is on top with something beneath it,
// removes that too. Room, Game, Scores with count 1 loses Scores, then Game, and shows Room; Game,
// Scores keeps the game because it is the only record left. Count 0 removes nothing itself but
// still skips a game. An emptied history ends the application.
TEST_F(FrameScenes, BackRules) {
  struct Row {
    const char* name;
    std::vector<SceneType> history;
    int count;
    Names want;         // history afterwards
    const char* shown;  // screen rebuilt, "" when the application ends
  } rows[] = {
      {"results back past the game", {SceneRoom, SceneGame, SceneScores}, 1, {"SceneRoom"}, "SceneRoom"},
      {"a first-screen game stays", {SceneGame, SceneScores}, 1, {"SceneGame"}, "SceneGame"},
      {"back from the lobby ends", {SceneRoom}, 1, {}, ""},
      {"zero still skips a game", {SceneRoom, SceneGame}, 0, {"SceneRoom"}, "SceneRoom"},
      {"more than the history ends", {SceneRoom, SceneSettings}, 5, {}, ""},
      {"settings back to profile",
       {SceneRoom, SceneProfile, SceneSettings},
       1,
       {"SceneRoom", "SceneProfile"},
       "SceneProfile"},
      {"two back",
       {SceneRoom, SceneSettings, SceneProfile, SceneStats},
       2,
       {"SceneRoom", "SceneSettings"},
       "SceneSettings"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row needs an empty history and a director that has not ended, so the fixture is torn
    // down and set up by hand; the framework's own TearDown then closes the last row.
    TearDown();
    SetUp();
    for (SceneType t : r.history) VexelUtil::NextScene(t, "", TransitionNone);
    // The frame lets the last screen become the running one, so that the pointer taken next is the
    // screen being left.
    Frames(1);
    eng::Scene* before = eng::Director::getInstance()->getRunningScene();
    VexelUtil::PrevScene(r.count);
    EXPECT_EQ(History(), r.want);
    EXPECT_EQ(eng::Director::getInstance()->isEnded(), r.want.empty());
    if (!r.want.empty()) {
      Frames(1);
      EXPECT_NE(eng::Director::getInstance()->getRunningScene(), before);  // rebuilt, never kept
      EXPECT_EQ(RunningText(), r.shown);
      EXPECT_EQ(VexelUtil::GetCurrentScene(), Scenes.back().get());
    } else {
      EXPECT_EQ(VexelUtil::GetCurrentScene(), nullptr);
    }
  }
}

TEST_F(FrameScenes, SameTypeTwiceLeavesTwoRecordsAndBackRebuildsIt) {
  VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  // The integer parameter is kept in the record as text, which is why 42 is compared with "42"
  // below.
  VexelUtil::NextScene(SceneRoom, 42, TransitionNone);
  Frames(1);
  EXPECT_EQ(History(), (Names{"SceneRoom", "SceneRoom"}));
  EXPECT_EQ(Scenes.back()->param, "42");
  eng::Scene* second = eng::Director::getInstance()->getRunningScene();
  VexelUtil::PrevScene(1);
  Frames(1);
  // Both records show the same name, so only a different scene pointer can prove that the screen
  // was rebuilt.
  EXPECT_NE(eng::Director::getInstance()->getRunningScene(), second);
  EXPECT_EQ(RunningText(), "SceneRoom");
}

// After one frame the running scene is the transition itself, holding the new screen as its
// incoming scene; once the duration has passed, the new screen runs alone. TransitionNone skips
// that stage, so its row is checked at once.
TEST_F(FrameScenes, TransitionsLastTheirDurationThenShowTheNewScreen) {
  struct Row {
    TransitionType transition;
    float seconds;  // 0: no transition scene
  } rows[] = {{TransitionNone, 0}, {TransitionCrossFade, 0.5f}, {TransitionFade, 0.5f}, {TransitionFadeSlow, 1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.transition);
    TearDown();
    SetUp();
    // A first screen must already be running, since the first scene of all ignores its transition.
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
    Frames(1);
    VexelUtil::NextScene(SceneSettings, "", r.transition);
    Frames(1);
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    if (r.seconds == 0) {
      EXPECT_EQ(RunningText(), "SceneSettings");
      continue;
    }
    auto* transition = dynamic_cast<eng::TransitionScene*>(running);
    ASSERT_NE(transition, nullptr);
    EXPECT_FLOAT_EQ(transition->getDuration(), r.seconds);
    EXPECT_EQ(SceneText(transition->getInScene()), "SceneSettings");
    // Half a second is 30 frames at 60 a second and a full second is 60; three more leave room for
    // the last step and the handover.
    Frames(static_cast<int>(r.seconds * 60) + 3);
    EXPECT_EQ(RunningText(), "SceneSettings");
  }
}

TEST_F(FrameScenes, UnknownTypeOrTransitionLeavesTheRunningScene) {
  VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  Frames(1);
  eng::Scene* lobby = eng::Director::getInstance()->getRunningScene();
  // The record is added to the history before the transition is looked at, so an unknown
  // transition leaves two records while the lobby goes on running.
  VexelUtil::NextScene(SceneGame, "", static_cast<TransitionType>(9));
  Frames(2);
  EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), lobby);
  EXPECT_EQ(Scenes.size(), 2u);  // the record is kept, as the history rule says

  // No scene can be built for type 6, so GetScene answers null. ChangeScene has to ignore such a
  // record just as it ignores a null one.
  MyScene bad(static_cast<SceneType>(6), "", TransitionNone);
  EXPECT_EQ(bad.GetScene(), nullptr);
  VexelUtil::ChangeScene(&bad, TransitionNone);
  VexelUtil::ChangeScene(nullptr, TransitionNone);
  Frames(1);
  EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), lobby);
}

}  // namespace
