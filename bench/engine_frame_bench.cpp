// CPU cost of one engine frame on the null renderer: clock delta, scheduler, 40 running actions,
// visiting and batching the game-screen-shaped scene of bench/BenchScene.h, and the pool drain.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/BenchScene.h"

namespace {

void BM_EngineFrame(benchmark::State& state) {
  using namespace eng;
  Director* d = Director::getInstance();
  d->reset();
  d->setWindowSize(540, 960);
  Clock::setManual(true);
  char tmpl[] = "/tmp/engine-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string folder = tmpl;
  std::string font = benchscene::MakeFont(folder);
  Scene* scene = benchscene::BuildGameScreen(font, 540, 960);
  // A score label that changes every frame, as the counting top bar does.
  Label* score = Label::create("0", font);
  score->setPosition(100, 900);
  scene->addChild(score, 20);
  int n = 0;
  score->schedule([score, &n](float) { score->setString(std::to_string(n++)); }, "count", 0.005f);
  d->runWithScene(scene);
  for (int i = 0; i < 10; i++) {  // warm up: the scene enters, batches settle
    Clock::advance(1.0 / 60);
    d->drawFrame();
  }
  for (auto _ : state) {
    Clock::advance(1.0 / 60);
    d->drawFrame();
  }
  const NullRenderer::Stats& s = d->getNullRenderer()->stats();
  state.counters["quads/frame"] = double(s.quads) / double(s.frames);
  state.counters["draws/frame"] = double(s.drawCalls) / double(s.frames);
  state.counters["actions"] = double(d->getActionManager()->count());
  d->reset();
  Clock::setManual(false);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
