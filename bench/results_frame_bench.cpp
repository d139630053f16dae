// The results screen's CPU cost per frame while a list of 200 words scrolls: the finger drags the
// list up and down every frame, the word on the band changes and is traced anew on the small board,
// the top bar and the clip node are drawn. Null renderer, manual clock, generated assets, no host.
#include <benchmark/benchmark.h>

#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "screens/ScoresLayer.h"

namespace {
void Frame() {
  eng::Clock::advance(1.0 / 60);
  eng::Director::getInstance()->drawFrame();
}

// 200 words on a 5x5 board, every one played by the local player: runs of 3 to 10 squares from each
// square in turn (the display does not ask whether a path's squares touch).
std::string TwoHundredWords() {
  std::string list;
  for (int i = 0; i < 200; i++) {
    const int len = 3 + i / 25, start = i % 25;
    std::string path;
    for (int j = 0; j < len; j++) path += char('A' + (start + j) % 25);
    if (!list.empty()) list += "~";
    list += path + "`" + std::to_string(3 + i % 40);
  }
  return list;
}
}  // namespace

static void BM_ResultsFrameScrolling200Words(benchmark::State& state) {
  eng::setLogHook([](const std::string&) {});
  eng::Director* d = eng::Director::getInstance();
  d->reset();
  eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  eng::Clock::setManual(true);
  d->setWindowSize(1080, 1920);
  VexelUtil::Init();
  SceneFactory::Set(SceneGame, [] { return SceneFactory::Placeholder("SceneGame"); });
  SceneFactory::Set(SceneScores, ScoresLayer::scene);
  auto* game = new MyGame("2", "2_1", "WINLADNSOBZERQCKMTPDEFGHI", "0010000200003000040000000", TwoHundredWords(),
                          "0`Me`3`m3~1`Rival`5`f2", 0);
  MyGame::SetCurrent(game);
  for (MyWord* w : std::vector<MyWord*>(game->allWords)) game->Play(w->word, w->path);
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
  VexelUtil::NextScene(SceneScores, "", TransitionNone);
  for (int i = 0; i < 60 * 10; i++) Frame();  // the summary is over: stage 2 by itself
  auto* screen = dynamic_cast<ScoresLayer*>(d->getRunningScene()->getChildren().at(0));
  if (!screen || screen->stage != ScoresLayer::StageBrowse) {
    state.SkipWithError("the results screen did not reach its tabs");
    return;
  }
  // The game's XP lifts the player to level 2: the feature dialog it announces is closed first.
  screen->commonBar->GetDialog()->Hide();
  if (game->myWords.size() < 200) {
    state.SkipWithError("fewer than 200 distinct words");
    return;
  }
  for (const MyScrollItem& i : screen->items)
    if (i.kind == ScoresLayer::KindTab && i.index == ScoresLayer::TabMyWords) {
      screen->PerformTool(const_cast<MyScrollItem*>(&i));
      break;
    }
  eng::TouchDispatcher* touches = d->getTouchDispatcher();
  const float x = 540, top = 900, bottom = 1500;
  float y = bottom, step = -12;
  touches->handleTouchDown(0, x, y);
  int changes = 0, last = screen->selectedWord;
  for (auto _ : state) {
    y += step;
    if (y < top || y > bottom) step = -step;
    touches->handleTouchMove(0, x, y);
    Frame();
    if (screen->selectedWord != last) changes++, last = screen->selectedWord;
  }
  state.counters["band_changes"] = double(changes);
  touches->handleTouchUp(0, x, y);
  state.counters["words"] = double(screen->shownWords.size());
  state.counters["selected"] = double(screen->selectedWord);
  MyGame::SetCurrent(nullptr);
  d->reset();
  eng::setLogHook(nullptr);
}
BENCHMARK(BM_ResultsFrameScrolling200Words)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
