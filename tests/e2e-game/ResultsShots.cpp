// results_shots: renders the named screenshots of the results screen headless (EGL + the GL renderer)
// at one window size: the summary counting up, the statistic bars with new-record badges, "Tap to
// continue...", each tab of stage 2, a word explained on the small board, the locked all-words tab,
// the feature-unlocked dialog and the rate prompt after it, a tied scoreboard, and a second place. The core runs
// in-process on a recording fake host with a manual clock, so every picture is the same on every run.
// Before each picture the program checks that the screen shows what the picture is named for, and
// fails when it does not.
//   results_shots WIDTH HEIGHT OUT_DIR ASSET_DIR
#include <cstdio>
#include <string>

#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/BoardRules.h"
#include "screens/ScoresLayer.h"
#include "tests/core/FakeHost.h"
#include "tests/e2e-game/ShotKit.h"

namespace {
ShotKit Kit;

// London, W I N L / D N S O / Z E R Q / K M T P, and every word the server would list for it here.
constexpr const char* Letters = "WINLDNSOZERQKMTP";
constexpr const char* Words =
    "FJO`3~ABCFJK`15~BCFJK`12~EBF`4~OJF`3~GHKO`6~GCHKO`11~OJKF`5~GBC`3~BCF`3~EBFG`5~ABFE`8~IJF`14~NJO`5~OJKN`7";

void Frames(int n) { ShotKit::Frames(n); }
void Seconds(double s) { Frames(int(s * 60 + 0.5)); }

ScoresLayer* Screen() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  return s && !s->getChildren().empty() ? dynamic_cast<ScoresLayer*>(s->getChildren()[0]) : nullptr;
}

// What a picture must show: the stage, the tab (stage 2), and the dialog on top (-1: none).
bool Showing(const std::string& name, int stage, int tab, int dialog) {
  ScoresLayer* r = Screen();
  std::string why;
  if (!r)
    why = "the results screen is not on display";
  else if (r->stage != stage)
    why = "stage " + std::to_string(r->stage) + " instead of " + std::to_string(stage);
  else if (stage == ScoresLayer::StageBrowse && r->selectedTab != tab)
    why = "tab " + std::to_string(r->selectedTab) + " instead of " + std::to_string(tab);
  else if (r->commonBar->GetDialog()->IsShowing() != (dialog >= 0) || (dialog >= 0 && DialogCurrent != dialog))
    why = "dialog " + std::to_string(r->commonBar->GetDialog()->IsShowing() ? DialogCurrent : -1) + " instead of " +
          std::to_string(dialog);
  if (why.empty()) return true;
  Kit.Fail(name, why);
  return false;
}

void Shot(const std::string& name, int stage, int tab = 0, int dialog = -1) {
  Frames(1);
  if (Showing(name, stage, tab, dialog)) Kit.Shot(name);
}

void Tap(eng::Vec2 p) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  t->handleTouchDown(0, p.x, p.y);
  t->handleTouchUp(0, p.x, p.y);
  Frames(1);
}
eng::Vec2 Centre(const eng::Rect& r) {
  return eng::Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}
// Presses the first button of the dialog on show.
void Answer() {
  if (Screen()) Screen()->commonBar->GetDialog()->SetClickedNo(0);
}

void TapTab(int tab) {
  if (!Screen()) return;  // the next picture's check says why
  for (const MyScrollItem& i : Screen()->items)
    if (i.kind == ScoresLayer::KindTab && i.index == tab) return Tap(Centre(i.rect));
}

// A finished game with the local player's paths played and an opponent's score, then the results.
void Finish(const std::string& gameId, const std::vector<std::string>& paths, int opponentScore, int xp) {
  MyLevel::SetBalance(BalanceXP, xp);
  MyGame* g = new MyGame("1", gameId, Letters, std::string(16, '0'), Words, "0`Ava`3`f2~1`Rowan`4`m5", 0);
  MyGame::SetCurrent(g);
  g->StartClock();
  for (const std::string& p : paths) g->Play(g->WordMapToWord(p), p);
  g->Play("QQQ", "LPL");  // one miss, so the accuracy is no round 100
  if (opponentScore > 0)
    g->HandleOPlay(gameId + "`1`ZEN`" + std::to_string(opponentScore) + "`" + std::to_string(opponentScore));
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
  Frames(1);
  VexelUtil::NextScene(SceneScores, "", TransitionNone);
  Frames(1);
}

void WonGame() {
  Finish("1_1", {"ABCFJK", "BCFJK", "GCHKO", "ABFE", "OJKN", "GHKO", "EBFG", "FJO"}, 14, 350);
  Seconds(1.6);
  Shot("results_1_count_up", ScoresLayer::StageSummary);
  Seconds(1.5);
  Shot("results_2_new_records", ScoresLayer::StageSummary);
  Seconds(1.3);
  Shot("results_3_tap_to_continue", ScoresLayer::StageTap);
  Tap(eng::Vec2(float(Kit.width) / 2, float(Kit.height) / 2));
  Frames(10);
  Shot("results_4_tab_scores", ScoresLayer::StageBrowse, ScoresLayer::TabScores);
  TapTab(ScoresLayer::TabMyWords);
  Frames(10);
  Shot("results_5_tab_my_words", ScoresLayer::StageBrowse, ScoresLayer::TabMyWords);
  // A fling up the list: it glides and settles with a word on the band.
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  const float x = float(Kit.width) / 2, y = float(Kit.height) * 0.8f, step = float(Kit.height) / 80;
  t->handleTouchDown(0, x, y);
  for (int i = 1; i <= 6; i++) {
    t->handleTouchMove(0, x, y - step * float(i));
    Frames(1);
  }
  t->handleTouchUp(0, x, y - step * 6);
  Frames(90);
  Shot("results_6_word_on_board", ScoresLayer::StageBrowse, ScoresLayer::TabMyWords);
  TapTab(ScoresLayer::TabFoundWords);
  Frames(10);
  Shot("results_7_tab_found", ScoresLayer::StageBrowse, ScoresLayer::TabFoundWords);
  TapTab(ScoresLayer::TabAllWords);
  Frames(12);
  Shot("results_8_all_words_locked", ScoresLayer::StageBrowse, ScoresLayer::TabFoundWords, DialogUnlockFeature);
  Answer();
  MyLevel::CalcXPLevel(2500);  // level 6: the tab opens
  TapTab(ScoresLayer::TabAllWords);
  Frames(10);
  Shot("results_9_tab_all_words", ScoresLayer::StageBrowse, ScoresLayer::TabAllWords);
}

void LevelUpGame() {
  VexelUtil::PrevScene(1);
  Frames(2);
  Finish("1_2", {"FJO", "EBF", "NJO"}, 9, 880);  // level 3 to 4: the board spin opens
  Seconds(4.3);
  Shot("results_10_feature_unlocked", ScoresLayer::StageTap, 0, DialogUnlockedFeature);
  Answer();
  Frames(12);
  Shot("results_11_rate_prompt", ScoresLayer::StageTap, 0, DialogRateApp);
  Answer();
}

void TiedGame() {
  VexelUtil::PrevScene(1);
  Frames(2);
  Finish("1_3", {"IJF"}, 14, 2000);  // 14 - 14
  Seconds(9.2);
  Shot("results_12_tie_scores", ScoresLayer::StageBrowse, ScoresLayer::TabScores);
}

void SecondPlace() {
  VexelUtil::PrevScene(1);
  Frames(2);
  Finish("1_4", {"FJO"}, 40, 2000);  // 3 - 40: position 2 of 2
  Seconds(4.3);
  Shot("results_13_second_place", ScoresLayer::StageTap);
}
}  // namespace

int main(int argc, char** argv) {
  if (!Kit.Open("results_shots", argc, argv)) return 1;
  {
    FakeHost host;
    // The lobby and the game screen are not what these pictures show: plain scenes stand in for them.
    SceneFactory::Set(SceneRoom, [] { return SceneFactory::Placeholder("SceneRoom"); });
    SceneFactory::Set(SceneGame, [] { return SceneFactory::Placeholder("SceneGame"); });
    SceneFactory::Set(SceneScores, ScoresLayer::scene);
    VexelUtil::Init();
    srand48(7);
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
    Frames(1);
    WonGame();
    LevelUpGame();
    TiedGame();
    SecondPlace();
    MyGame::SetCurrent(nullptr);
    eng::Director::getInstance()->reset();
  }
  return Kit.Close();
}
