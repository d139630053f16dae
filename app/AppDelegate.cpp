#include "app/AppDelegate.h"

#include "engine/Director.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"

// A first launch opens the tutorial's game scene. The flag is stored as soon as it has started, so a
// tutorial broken off by closing the app is not shown again.
static void StartTutorial() { MyGame::ShowTutorial(); }

bool AppDelegate::ApplicationDidFinishLaunching() {
  eng::Director* director = eng::Director::getInstance();
  director->setProjection(eng::Projection::TwoD);
  director->setAnimationInterval(1.0 / FramesPerSecond);
  VexelUtil::Init();
  if (!VexelUtil::GetPrefBool("HasShownTutorial", false)) {
    StartTutorial();
    VexelUtil::SetPrefBool("HasShownTutorial", true);
  } else {
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  }
  return true;
}

void AppDelegate::ApplicationDidEnterBackground() { eng::Director::getInstance()->pause(); }

void AppDelegate::ApplicationWillEnterForeground() { eng::Director::getInstance()->resume(); }
