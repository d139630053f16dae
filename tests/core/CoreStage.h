// The stage the core runs on in its tests, the shot programs and the fuzz targets: a fresh director on
// the null renderer with the manual clock at a fixed time, a phone's 540x960 window and an empty
// screen history, and frames of 1/60 s on that clock.
#pragma once

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "frame/MyScene.h"

class CoreStage {
 public:
  static constexpr double FrameSeconds = 1.0 / 60;

  // keepCaches: the loaded pictures and fonts stay (a fuzz input after another).
  static void Set(bool keepCaches) {
    eng::Director::getInstance()->reset(keepCaches);
    eng::MainThreadQueue::clear();
    eng::Clock::setManual(true);
    eng::Clock::setTime({1700000000, 0});
    eng::Director::getInstance()->setWindowSize(540, 960);
    Scenes.clear();
    HasRunWithScene = false;
  }

  // n frames on the manual clock.
  static void Frames(int n) {
    for (int i = 0; i < n; i++) {
      eng::Clock::advance(FrameSeconds);
      eng::Director::getInstance()->drawFrame();
    }
  }
};
