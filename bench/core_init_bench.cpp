// VexelUtil::Init as the launch sequence runs it, on the null renderer with the generated assets and
// no host bridge (every preference read answers its default at once).
#include <benchmark/benchmark.h>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "frame/VexelUtil.h"

static void BM_VexelUtilInit(benchmark::State& state) {
  eng::setLogHook([](const std::string&) {});
  eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  eng::Director::getInstance()->setWindowSize(1080, 1920);
  for (auto _ : state) {
    VexelUtil::Init();
    benchmark::DoNotOptimize(MyStrings.size());
  }
  state.counters["texts"] = static_cast<double>(MyStrings.size());
  eng::setLogHook(nullptr);
}
BENCHMARK(BM_VexelUtilInit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
