// The game screen's cost per frame during a trace with a paid hint on screen: the finger moves inside
// the traced squares every frame, the clock ticks, the hint's overlay and arrows are drawn. Manual
// clock, generated assets, no host bridge. At 540x960 the null renderer (the CPU's share) and the GL
// renderer into a headless screen (software rendering here, each frame finished with glFinish) run
// interleaved (bench/Interleaved.h); 1080x1920 on the null renderer alone.
#include "bench/Interleaved.h"

#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/BoardRules.h"
#include "screens/GameLayer.h"

namespace {
void Frame() {
  eng::Clock::advance(1.0 / 60);
  eng::Director::getInstance()->drawFrame();
}
}  // namespace

// Runs frames of the game screen during a trace with a paid hint, at a window size, on the director's
// renderer as it is set; `finish` waits for each frame to be drawn.
static void RunTracingWithHint(
    benchmark::State& state, int width, int height, void (*finish)() = [] {}) {
  eng::setLogHook([](const std::string&) {});
  eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  eng::Clock::setManual(true);
  eng::Director* d = eng::Director::getInstance();
  d->setWindowSize(width, height);
  VexelUtil::Init();
  SceneFactory::Set(SceneGame, GameLayer::scene);
  // A 5x5 room with bonus tiles and a word of five letters for the paid hint.
  MyGame* game = new MyGame("2", "2_1", "WINLADNSOBZERQCKMTPDEFGHI", "0010000200003000040000000",
                            "GHIJN`12~FGH`3~KLM`5", "0`Me`3`m3~1`Rival`5`f2", 0);
  game->gameTime = 1 << 30;  // the clock never runs out during the measurement
  MyGame::SetCurrent(game);
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
  for (int i = 0; i < 90; i++) Frame();
  auto* screen = dynamic_cast<GameLayer*>(d->getRunningScene()->getChildren().at(0));
  Balances[BalanceHints] = 5;
  screen->GetHint2(false);
  // The finger goes down on the hint's first square and along its first three squares.
  eng::TouchDispatcher* touches = d->getTouchDispatcher();
  std::vector<eng::Vec2> points;
  for (size_t i = 0; i < 3; i++) {
    MySquare* sq = screen->squares[LetterMap.find(screen->hintPath[i])];
    points.push_back(
        eng::Vec2(sq->rect.origin.x + sq->rect.size.width / 2, sq->rect.origin.y + sq->rect.size.height / 2));
  }
  touches->handleTouchDown(0, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); i++) touches->handleTouchMove(0, points[i].x, points[i].y);
  for (int i = 0; i < 30; i++) Frame();
  float wobble = 0;
  for (auto _ : state) {
    wobble = wobble > 4 ? 0 : wobble + 1;  // moves within the last square add nothing to the path
    touches->handleTouchMove(0, points.back().x + wobble, points.back().y);
    Frame();
    finish();
  }
  state.counters["path"] = double(screen->pathSquares.size());
  state.counters["hint"] = screen->hintShowing ? 1 : 0;
  touches->handleTouchUp(0, points.back().x, points.back().y);
  MyGame::SetCurrent(nullptr);
  eng::setLogHook(nullptr);
}

static void NullRendererFrames(benchmark::State& state, int width, int height) {
  eng::Director::getInstance()->reset();
  eng::Director::getInstance()->setRenderer(nullptr);
  RunTracingWithHint(state, width, height);
  eng::Director::getInstance()->reset();
}

// The same frames drawn by the GL renderer into a headless screen, each one finished: the wall time
// per frame a player's machine of this kind would see.
static void GlFrames(benchmark::State& state, int width, int height) {
  eng::HeadlessGl gl;
  eng::GlRenderer renderer;
  if (!gl.Open(width, height) || !renderer.Init()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  eng::KeepGlDriverLoaded();
  eng::Director::getInstance()->reset();
  eng::Director::getInstance()->setRenderer(&renderer);
  RunTracingWithHint(state, width, height, [] { glFinish(); });
  eng::Director::getInstance()->reset();
  eng::Director::getInstance()->setRenderer(nullptr);
  renderer.Shutdown();
}

static const bool Declared = [] {
  interleaved::Compare("GameScreenFrame/540x960",
                       {{"null-renderer", [](benchmark::State& s) { NullRendererFrames(s, 540, 960); }},
                        {"gl-finished", [](benchmark::State& s) { GlFrames(s, 540, 960); }}},
                       [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->UseRealTime(); });
  interleaved::Compare(
      "GameScreenFrame/1080x1920", {{"null-renderer", [](benchmark::State& s) { NullRendererFrames(s, 1080, 1920); }}},
      [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); }, true);
  return true;
}();

int main(int argc, char** argv) { return interleaved::Main(argc, argv); }
