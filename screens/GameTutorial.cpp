// The tutorial's steps on the game screen.
#include "engine/RenderTexture.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "game/Tutorial.h"
#include "screens/GameLayer.h"

namespace {
constexpr uint8_t SpotlightOpacity = 220;
}

// Steps are counted up to and including Tutorial::Steps; the first number beyond it ends the
// tutorial instead of drawing anything.
void GameLayer::ShowTutorial() {
  const int n = tutorialStep;
  if (n > Tutorial::Steps) {
    EndTutorial();
    return;
  }
  // Tested after the end check, so the tutorial can still finish when there is no layer to draw
  // on.
  if (!tutorialLayer) return;
  tutorialLayer->setVisible(true);
  tutorialShade->setVisible(!Tutorial::ShowsBoard(n));
  tutorialText->setString(VexelUtil::DirectText(Tutorial::TextKey(n)));
  const float y = Tutorial::TextHeight(n) * Height;
  tutorialBg->setPositionY(y);
  tutorialText->setPositionY(y);
  if (Tutorial::WaitsForWord(n)) {
    freeHint = false;
    hintPath = Tutorial::HintPath(n);
    hintWord = Tutorial::HintWord(n);
    ShowHint();
  }
  // The spotlight outlives its step: the null test keeps a later step from stacking a second one
  // on top.
  if (Tutorial::ShowsSpotlight(n) && !spotlight) {
    const float w = 0.98f * Width, h = 0.95f * wordY;
    spotlight =
        DimWithHoles({{"gfx/pixel.png", eng::Vec2(Width / 2, Height - wordY / 2), eng::Size(w, h)}}, SpotlightOpacity);
    addChild(spotlight, 10);
  }
  // Clearing the pointer after removal keeps it from dangling and lets the test above build a new
  // spotlight.
  if (n == 7 && spotlight) {
    spotlight->removeFromParent();
    spotlight = nullptr;
  }
}

// The first launch's tutorial has only itself in the history: it hands over to the lobby alone.
void GameLayer::EndTutorial() {
  unschedule(&GameLayer::countdownTime);
  EnterPhase(Phase::Over);
  // With fewer than two scenes there is nothing to go back to.
  if (Scenes.size() < 2) {
    Scenes.clear();
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  } else {
    VexelUtil::PrevScene(1);
  }
}
