// game_shots: renders the named screenshots of the game screen headless (EGL + the GL renderer) at one
// window size: each tutorial step, a trace in progress, a valid word with praise, the paid and free
// hint overlays, the pause menu, every dialog type, the store for coins and for hints, the extra-time
// offer and the times-up banner. The core runs in-process on a recording fake host with a manual
// clock, so every picture is the same on every run.
//   game_shots WIDTH HEIGHT OUT_DIR ASSET_DIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "host/HostCallbacks.h"
#include "hosts/desktop/Png.h"
#include "rules/BoardRules.h"
#include "screens/GameLayer.h"
#include "tests/core/FakeHost.h"

namespace {
eng::GlRenderer* Renderer = nullptr;
int W = 0, H = 0;
std::string OutDir;
int Written = 0, Failed = 0;

void Frames(int n) {
  for (int i = 0; i < n; i++) {
    eng::Clock::advance(1.0 / 60);
    eng::Director::getInstance()->drawFrame();
  }
}

void Shot(const std::string& name) {
  std::vector<uint8_t> pixels;
  std::string error;
  std::string path = OutDir + "/" + name + ".png";
  if (!Renderer->ReadOpaquePixels(0, 0, W, H, &pixels) || !desktop::WritePng(path, W, H, pixels, &error)) {
    std::fprintf(stderr, "game_shots: %s not written %s\n", path.c_str(), error.c_str());
    Failed++;
    return;
  }
  Written++;
}

GameLayer* Screen() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  return s && !s->getChildren().empty() ? dynamic_cast<GameLayer*>(s->getChildren()[0]) : nullptr;
}

eng::Vec2 SquareCentre(GameLayer* g, char code) {
  const eng::Rect& r = g->squares[LetterMap.find(code)]->rect;
  return eng::Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}

// Down on the first square and along the path; `lift` ends the trace.
void Trace(GameLayer* g, const std::string& path, bool lift) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  eng::Vec2 p = SquareCentre(g, path[0]);
  t->handleTouchDown(0, p.x, p.y);
  Frames(1);
  for (size_t i = 1; i < path.size(); i++) {
    p = SquareCentre(g, path[i]);
    t->handleTouchMove(0, p.x, p.y);
    Frames(1);
  }
  if (lift) t->handleTouchUp(0, p.x, p.y);
}

void Tap(float x, float y) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  t->handleTouchDown(0, x, y);
  t->handleTouchUp(0, x, y);
}

void Tutorial() {
  MyGame::ShowTutorial();
  Frames(2);
  Shot("tutorial_0_drop_in");
  Frames(60);
  GameLayer* g = Screen();
  if (!g) return;
  for (int step = 1; step <= 8; step++) {
    Frames(20);
    Shot("tutorial_" + std::to_string(step));
    if (step == 3 || step == 4) {
      Trace(g, step == 3 ? "FJO" : "ABCFJK", false);
      Shot("tutorial_" + std::to_string(step) + "_traced");
      Trace(g, step == 3 ? "O" : "K", true);  // lift where the finger is
      Frames(12);
      Shot("tutorial_" + std::to_string(step) + "_scored");
    } else {
      Tap(10, float(H) / 2);
    }
  }
  Frames(5);
}

void Game() {
  MyLevel::SetBalance(BalanceHints, 3);
  Balances[BalanceHints] = 3;
  // Paris: a 5x5 board with holes and bonus tiles.
  MyGame::SetCurrent(new MyGame("2", "2_1", "WINLADNSOBZERQCKMTPDEFGHI", "0010000200003000040000000",
                                "ABCGL`9~FGH`3~KLMNO`12", "0`Me`3`m3~1`Rival`5`f2", 0));
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
  Frames(6);
  Shot("game_drop_in");
  Frames(84);
  GameLayer* g = Screen();
  if (!g) return;
  Shot("game_start");
  Trace(g, "FGHM", false);
  Shot("trace_in_progress");
  Trace(g, "M", true);
  Frames(3);
  Shot("word_not_on_the_list");
  Frames(40);
  Trace(g, "ABCGL", true);
  Frames(8);
  Shot("valid_word_praise");
  Frames(40);
  HostCallbacks::SocketMsg("o_play:2_1`1`DOT`14`14");
  Frames(10);
  Shot("opponent_play");
  Frames(60);
  g->GetHint2(false);
  Frames(20);
  Shot("paid_hint");
  g->HideHint();
  g->GetHint2(true);
  Frames(8);
  Shot("free_hint");
  g->HideHint();
  g->ShowPause(true);
  Frames(20);
  Shot("pause_menu");
  g->ShowPause(false);
  g->commonBar->ShowStore(BalanceCoins, false);
  Frames(20);
  Shot("store_coins");
  g->commonBar->GetStore()->Hide();
  Frames(10);
  g->commonBar->ShowStore(BalanceHints, false);
  Frames(20);
  Shot("store_hints");
  g->commonBar->GetStore()->Hide();
  Frames(10);

  struct Dialog {
    DialogType type;
    const char *title, *text, *buttons, *name;
  } dialogs[] = {
      {DialogNewVersion, "new_version", "new_version_text", "msg_get_latest", "dialog_0_new_version"},
      {DialogNoNetwork, "no_network", "no_network_text", "msg_retry", "dialog_1_no_network"},
      {DialogFreeCoinsWait, "hourly_bonus", "Your next free coins|are ready in 42m 10s.", "msg_close",
       "dialog_2_free_coins_wait"},
      {DialogFreeCoinsCollect, "hourly_bonus", "Your free coins are here!|Collect 50 coins now.", "msg_collect",
       "dialog_3_free_coins_collect"},
      {DialogInvalidPlayer, "invalid_player", "invalid_player_text", "msg_ok", "dialog_4_invalid_player"},
      {DialogRateApp, "msg_rate", "msg_rate_text", "msg_no_thanks|msg_sure", "dialog_5_rate"},
      {DialogHintsNotAllowed, "hints_not_allowed", "hints_not_allowed_text", "msg_ok", "dialog_6_hints_not_allowed"},
      {DialogUnlockedFeature, "unlocked_feature", "You reached level 8!|Board spin is open now.", "msg_ok",
       "dialog_8_unlocked_feature"},
      {DialogPlayersNotFound, "players_not_found", "players_not_found_text", "msg_ok", "dialog_9_players_not_found"},
      {DialogExtraTime, "extra_time", "extra_time_free_text", "msg_no_thanks|msg_get_time", "dialog_10_extra_time"},
  };
  DialogLayer* dialog = g->commonBar->GetDialog();
  for (const Dialog& d : dialogs) {
    dialog->Show(d.type, d.title, d.text, d.buttons);
    Frames(12);
    Shot(d.name);
    dialog->Hide();
  }
  XPLevel = 1;
  DialogLayer::CheckUnlockFeature(dialog, "feature_spin");
  Frames(12);
  Shot("dialog_7_unlock_feature");
  dialog->Hide();

  // Behind when the clock runs out: the offer.
  HostCallbacks::SocketMsg("scores:0`9~1`40");
  for (int i = 0; i < 60 * 62 && !dialog->IsShowing(); i++) Frames(1);
  Frames(12);
  Shot("extra_time_offer");
  dialog->SetClickedNo(0);
  Frames(40);
  Shot("times_up");
  Frames(50);
  Shot("times_up_board_falls");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: game_shots WIDTH HEIGHT OUT_DIR ASSET_DIR\n");
    return 2;
  }
  W = std::atoi(argv[1]);
  H = std::atoi(argv[2]);
  OutDir = argv[3];
  eng::HeadlessGl gl;
  if (W <= 0 || H <= 0 || !gl.Open(W, H)) {
    std::fprintf(stderr, "game_shots: no headless GL context of %dx%d\n", W, H);
    return 1;
  }
  eng::KeepGlDriverLoaded();
  eng::GlRenderer renderer;
  if (!renderer.Init()) return 1;
  Renderer = &renderer;
  eng::Director* d = eng::Director::getInstance();
  d->setRenderer(&renderer);
  d->setWindowSize(W, H);
  eng::Clock::setManual(true);
  eng::Clock::setTime({1700000000, 0});
  eng::FileUtils::setAssetRoot(argv[4]);
  srand48(7);
  {
    FakeHost host;
    SceneFactory::Set(SceneGame, GameLayer::scene);
    VexelUtil::Init();
    srand48(7);
    Tutorial();
    Game();
    MyGame::SetCurrent(nullptr);
    d->reset();
  }
  renderer.Shutdown();
  std::printf("game_shots: %d written, %d failed in %s\n", Written, Failed, OutDir.c_str());
  return Failed ? 1 : 0;
}
