// The lobby's CPU cost per frame during a fling: the carousel glides with its per-frame inertia step,
// the panels near the screen are shown and hidden every 0.05 s, the free-coins countdown and the tips
// tick, and the scene is drawn on the null renderer. When a glide has snapped to a room, the next
// fling starts (down, four steps of 60 pixels, up), alternating direction, so every measured frame
// belongs to a fling. Manual clock, generated assets, no host bridge.
#include <benchmark/benchmark.h>

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "screens/RoomLayer.h"

namespace {
void Frame() {
  eng::Clock::advance(1.0 / 60);
  eng::Director::getInstance()->drawFrame();
}

// A fling of the carousel: `sign` -1 moves it on to later rooms, +1 back.
void Fling(float sign) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  float x = 270, y = 480;
  t->handleTouchDown(0, x, y);
  for (int i = 0; i < 4; i++) {
    x += sign * 60;
    t->handleTouchMove(0, x, y);
  }
  t->handleTouchUp(0, x, y);
}
}  // namespace

static void BM_LobbyFrameDuringFling(benchmark::State& state) {
  eng::setLogHook([](const std::string&) {});
  eng::Director* d = eng::Director::getInstance();
  d->reset();
  eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  eng::Clock::setManual(true);
  d->setWindowSize(1080, 1920);
  AppDelegate::RegisterScenes();
  VexelUtil::Init();
  VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  for (int i = 0; i < 90; i++) Frame();
  auto* lobby = dynamic_cast<RoomLayer*>(d->getRunningScene()->getChildren().at(0));
  float sign = -1;
  long flings = 0, glideFrames = 0;
  for (auto _ : state) {
    if (!lobby->dragging) {
      // Turn at either end of the carousel.
      const float x = lobby->roomsLayer->getPositionX();
      if (x <= -lobby->ScrollLimit() + 1) sign = 1;
      if (x >= -1) sign = -1;
      Fling(sign);
      flings++;
    }
    Frame();
    glideFrames++;
  }
  state.counters["frames_per_fling"] = flings ? double(glideFrames) / double(flings) : 0;
  d->reset();
  eng::setLogHook(nullptr);
}
BENCHMARK(BM_LobbyFrameDuringFling)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
