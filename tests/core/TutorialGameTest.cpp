// The tutorial on the real game screen: the steps and their texts, the two traced words with their
// scores and praise, the spotlight, skip, and where the end leads.
#include <gtest/gtest.h>

#include "frame/SceneFactory.h"
#include "game/Tutorial.h"
#include "rules/BoardRules.h"
#include "screens/GameLayer.h"
#include "tests/core/ScreenTestSupport.h"

namespace {

class TutorialGame : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    previous = SceneFactory::Set(SceneGame, GameLayer::scene);
  }
  void TearDown() override {
    SceneFactory::Set(SceneGame, previous);
    ScreenTest::TearDown();
  }
  GameLayer* Start() {
    MyGame::ShowTutorial();
    Frames(1);
    screen = dynamic_cast<GameLayer*>(eng::Director::getInstance()->getRunningScene()->getChildren().at(0));
    return screen;
  }
  eng::Vec2 P(char code) { return Centre(screen->squares[LetterMap.find(code)]->rect); }
  void Trace(const std::string& path) {
    eng::Vec2 p = P(path[0]);
    Down(p.x, p.y);
    for (size_t i = 1; i < path.size(); i++) {
      p = P(path[i]);
      Move(p.x, p.y);
    }
    Up(p.x, p.y);
  }
  void TapAnywhere() { Tap(Width / 2, Height / 2); }
  SceneFactoryFn previous = nullptr;
  GameLayer* screen = nullptr;
};

TEST_F(TutorialGame, FromFirstStepToTheLobby) {
  ASSERT_NE(Start(), nullptr);
  EXPECT_TRUE(GameCurrent->isTutorial);
  EXPECT_FALSE(screen->commonBar->isVisible());
  EXPECT_FALSE(screen->toolRow->isVisible());
  EXPECT_EQ(host.Last("AnalyticsRecordView")->args[0], "Tutorial");
  // The opponent's panel: Jane at 0.
  std::vector<std::string> t = Texts(screen);
  EXPECT_NE(std::find(t.begin(), t.end(), "Jane"), t.end());
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "0");
  // Nothing until the board has dropped in; then step 1.
  EXPECT_EQ(screen->tutorialStep, 0);
  Frames(60);
  ASSERT_EQ(screen->tutorialStep, 1);
  EXPECT_EQ(screen->tutorialText->getString(), VexelUtil::DirectText("tutorial_1"));
  EXPECT_TRUE(screen->tutorialShade->isVisible());
  // A touch on the board at step 1 advances without starting a trace.
  eng::Vec2 p = P('F');
  Down(p.x, p.y);
  EXPECT_TRUE(screen->pathSquares.empty());
  Up(p.x, p.y);
  EXPECT_EQ(screen->tutorialStep, 2);
  TapAnywhere();
  // Step 3: NET along a paid hint, without the shade; 3 points and no praise.
  ASSERT_EQ(screen->tutorialStep, 3);
  EXPECT_FALSE(screen->tutorialShade->isVisible());
  EXPECT_TRUE(screen->hintShowing);
  EXPECT_NE(screen->overlay, nullptr);
  EXPECT_EQ(screen->hintWord, "NET");
  TapAnywhere();  // a touch off the hint waits
  EXPECT_EQ(screen->tutorialStep, 3);
  Trace("FJ");  // lifted early: judged, the step waits, the hint starts over
  EXPECT_EQ(screen->tutorialStep, 3);
  EXPECT_EQ(screen->hintIndex, 0u);
  Trace("FJO");
  EXPECT_EQ(GameCurrent->score, 3);
  EXPECT_EQ(GameCurrent->praise, "");
  ASSERT_EQ(screen->tutorialStep, 4);
  EXPECT_EQ(screen->hintWord, "WINNER");
  Trace("ABCFJK");
  EXPECT_EQ(GameCurrent->score, 12);
  EXPECT_EQ(screen->praiseLabel->getString(), "Great!");
  ASSERT_EQ(screen->tutorialStep, 5);
  EXPECT_FLOAT_EQ(screen->tutorialText->getPositionY(), 0.25f * Height);
  // The spotlight at 6, gone at 7; the clock reads a minute all along.
  TapAnywhere();
  EXPECT_NE(screen->spotlight, nullptr);
  Frames(600);
  EXPECT_EQ(screen->clockLabel->getString(), "1:00");
  TapAnywhere();
  EXPECT_EQ(screen->spotlight, nullptr);
  EXPECT_FLOAT_EQ(screen->tutorialText->getPositionY(), 0.5f * Height);
  TapAnywhere();
  EXPECT_EQ(screen->tutorialStep, 8);
  EXPECT_TRUE(Scenes.size() == 1 && Scenes[0]->type == SceneGame);
  TapAnywhere();
  EXPECT_EQ(History(), std::vector<std::string>{"SceneRoom"});
  // No statistics, no coins, no hints spent.
  EXPECT_EQ(VexelUtil::GetPrefInt("stat_no_games", 0), 0);
}

TEST_F(TutorialGame, SkipAtAnyStepAndTheBackKey) {
  for (int skipAt : {1, 3, 6}) {
    SCOPED_TRACE(skipAt);
    Scenes.clear();
    Start();
    Frames(60);
    while (screen->tutorialStep < skipAt) {
      if (Tutorial::WaitsForWord(screen->tutorialStep))
        Trace(Tutorial::HintPath(screen->tutorialStep));
      else
        TapAnywhere();
    }
    // The back key does nothing when the tutorial is the only screen.
    eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
    EXPECT_EQ(History(), std::vector<std::string>{"SceneGame"});
    TapRect(screen->skipRect);
    EXPECT_EQ(History(), std::vector<std::string>{"SceneRoom"});
    Frames(2);
  }
}

TEST_F(TutorialGame, FromTheSettingsItGoesBackThere) {
  VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  VexelUtil::NextScene(SceneSettings, "", TransitionNone);
  Frames(1);
  Start();
  Frames(60);
  TapRect(screen->skipRect);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneRoom", "SceneSettings"}));
}

}  // namespace
