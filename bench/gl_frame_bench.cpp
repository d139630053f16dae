// Headless GL frame time for the scene of bench/BenchScene.h (shaped like the game screen: 36 squares
// with 4 to 7 children each, 60 labels, 40 running actions), drawn by the GL renderer into a headless
// framebuffer and finished with glFinish. Software GL here: MESA_GLES_VERSION_OVERRIDE=2.0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/BenchScene.h"
#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"

namespace {

void BM_GlFrame(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
  eng::HeadlessGl gl;
  eng::GlRenderer renderer;
  if (!gl.Open(width, height) || !renderer.Init()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  char folder[] = "/tmp/glyph-glbench-XXXXXX";
  const std::string fontFolder = mkdtemp(folder) ? folder : "/tmp";
  eng::Clock::setManual(true);
  eng::Director* d = eng::Director::getInstance();
  d->reset();
  d->setRenderer(&renderer);
  d->setWindowSize(width, height);
  d->runWithScene(benchscene::BuildGameScreen(benchscene::MakeFont(fontFolder), width, height));
  for (int i = 0; i < 3; ++i) {  // enter the scene, load the textures
    eng::Clock::advance(1.0 / 60);
    d->drawFrame();
  }
  glFinish();
  for (auto _ : state) {
    eng::Clock::advance(1.0 / 60);
    d->drawFrame();
    glFinish();  // the frame counts until software GL has drawn it
  }
  state.counters["draw_calls"] = renderer.DrawCallsThisFrame();
  d->reset();
  eng::TextureCache::getInstance()->removeAllTextures();
  eng::BMFont::purgeCache();
  eng::AutoreleasePool::drain();
  d->setRenderer(nullptr);
  renderer.Shutdown();
  gl.Close();
  std::filesystem::remove_all(fontFolder);
}
BENCHMARK(BM_GlFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
