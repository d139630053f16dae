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

void GameLayer::ShowTutorial() {
  const int n = tutorialStep;
  if (n > Tutorial::Steps) {
    EndTutorial();
    return;
  }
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
  if (Tutorial::ShowsSpotlight(n) && !spotlight) {
    const float w = 0.98f * Width, h = 0.95f * wordY;
    spotlight = eng::RenderTexture::create(int(Width), int(Height));
    spotlight->beginWithClear(0, 0, 0, 0);
    eng::Sprite* dim = eng::Sprite::create("gfx/pixel.png");
    eng::Size px = dim->getContentSize();
    if (px.width > 0 && px.height > 0) {
      dim->setScale(Width / px.width, Height / px.height);
      dim->setPosition(Width / 2, Height / 2);
      dim->setColor(eng::Color3B::Black);
      dim->setOpacity(SpotlightOpacity);
      dim->visit();
      eng::Sprite* hole = eng::Sprite::create("gfx/pixel.png");
      hole->setScale(w / px.width, h / px.height);
      hole->setPosition(Width / 2, Height - wordY / 2);
      hole->setBlendFunc({eng::BlendFactor::Zero, eng::BlendFactor::OneMinusSrcAlpha});
      hole->visit();
    }
    spotlight->end();
    spotlight->setPosition(Width / 2, Height / 2);
    addChild(spotlight, 10);
  }
  if (n == 7 && spotlight) {
    spotlight->removeFromParent();
    spotlight = nullptr;
  }
}

// The first launch's tutorial has only itself in the history: it hands over to the lobby alone.
void GameLayer::EndTutorial() {
  unschedule(&GameLayer::countdownTime);
  EnterPhase(Phase::Over);
  if (Scenes.size() < 2) {
    Scenes.clear();
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  } else {
    VexelUtil::PrevScene(1);
  }
}
