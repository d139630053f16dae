// Frame time for the scene of bench/BenchScene.h (shaped like the game screen: 36 squares with 4 to 7
// children each, 60 labels, 40 running actions), drawn by the GL renderer into a headless framebuffer
// and finished with glFinish (software GL here: MESA_GLES_VERSION_OVERRIDE=2.0), interleaved with the
// same frames on the null renderer (the CPU's share of the frame), at 540x960 and 1080x1920.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchScene.h"
#include "bench/Interleaved.h"
#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"

namespace {

void Frames(benchmark::State& state, int width, int height, bool gl) {
  setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
  eng::HeadlessGl context;
  eng::GlRenderer renderer;
  if (gl && (!context.Open(width, height) || !renderer.Init())) {
    state.SkipWithError("no headless GL context");
    return;
  }
  char folder[] = "/tmp/glyph-glbench-XXXXXX";
  const std::string fontFolder = mkdtemp(folder) ? folder : "/tmp";
  eng::Clock::setManual(true);
  eng::Director* d = eng::Director::getInstance();
  d->reset();
  d->setRenderer(gl ? &renderer : nullptr);
  d->setWindowSize(width, height);
  d->runWithScene(benchscene::BuildGameScreen(benchscene::MakeFont(fontFolder), width, height));
  for (int i = 0; i < 3; ++i) {  // enter the scene, load the textures
    eng::Clock::advance(1.0 / 60);
    d->drawFrame();
  }
  if (gl) glFinish();
  for (auto _ : state) {
    eng::Clock::advance(1.0 / 60);
    d->drawFrame();
    if (gl) glFinish();  // the frame counts until software GL has drawn it
  }
  if (gl) state.counters["draw_calls"] = renderer.DrawCallsThisFrame();
  d->reset();
  eng::TextureCache::getInstance()->removeAllTextures();
  eng::BMFont::purgeCache();
  eng::AutoreleasePool::drain();
  d->setRenderer(nullptr);
  if (gl) {
    renderer.Shutdown();
    context.Close();
  }
  std::filesystem::remove_all(fontFolder);
}

const bool Declared = [] {
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}})
    interleaved::Compare("BenchSceneFrame/" + std::to_string(w) + "x" + std::to_string(h),
                         {{"null-renderer", [w, h](benchmark::State& s) { Frames(s, w, h, false); }},
                          {"gl-finished", [w, h](benchmark::State& s) { Frames(s, w, h, true); }}},
                         [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->UseRealTime(); });
  return true;
}();

}  // namespace

int main(int argc, char** argv) { return interleaved::Main(argc, argv); }
