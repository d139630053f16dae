// game_shots: renders the named screenshots of the game screen headless (EGL + the GL renderer) at one
// window size: each tutorial step, a trace in progress, a valid word with praise, the paid and free
// hint overlays, the pause menu, every dialog type, the store for coins and for hints, the extra-time
// offer and the times-up banner. The core runs in-process on a recording fake host with a manual
// clock, so every picture is the same on every run. Each shot first checks that the scene on display
// is the one it names (the screen, the tutorial step, the phase, the dialog, the traced word), and the
// program fails when it is not, so a wrong picture cannot pass as a right one.
//   game_shots WIDTH HEIGHT OUT_DIR ASSET_DIR
#include <functional>
#include <string>

#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "host/HostCallbacks.h"
#include "rules/BoardRules.h"
#include "screens/GameLayer.h"
#include "tests/core/FakeHost.h"
#include "tests/e2e-game/ShotKit.h"

namespace {
ShotKit Kit;
using Phase = GameLayer::Phase;

void Frames(int n) { ShotKit::Frames(n); }

GameLayer* Screen() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  return s && !s->getChildren().empty() ? dynamic_cast<GameLayer*>(s->getChildren()[0]) : nullptr;
}

// What a shot must show, checked on the screen before the picture is taken: "" when it is so,
// else what differs.
using Check = std::function<std::string(GameLayer*)>;

// The common checks: the game screen (tutorial or not), no dialog or the one named, then `more`.
void Shot(const std::string& name, bool tutorial, int dialog, const Check& more = nullptr) {
  GameLayer* g = Screen();
  std::string why;
  if (!g)
    why = "the game screen is not on display";
  else if (!g->game || g->game->isTutorial != tutorial)
    why = tutorial ? "not the tutorial" : "the tutorial, not a game";
  else if (g->commonBar->GetDialog()->IsShowing() != (dialog >= 0))
    why = dialog >= 0 ? "no dialog showing" : "a dialog is showing";
  else if (dialog >= 0 && DialogCurrent != dialog)
    why = "dialog " + std::to_string(DialogCurrent) + " instead of " + std::to_string(dialog);
  else if (more)
    why = more(g);
  if (!why.empty()) {
    Kit.Fail(name, why);
    return;
  }
  Kit.Shot(name);
}

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what; }

Check Step(int n) {
  return [n](GameLayer* g) { return Expect(g->tutorialStep == n, "tutorial step " + std::to_string(g->tutorialStep)); };
}

Check InPhase(Phase p) {
  return [p](GameLayer* g) { return Expect(g->phase == p, "the screen is in another phase"); };
}

eng::Vec2 SquareCentre(GameLayer* g, char code) {
  const eng::Rect& r = g->squares[LetterMap.find(code)]->rect;
  return eng::Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}

// A finger down on the first square and along the path, still on the screen.
void Trace(GameLayer* g, const std::string& path) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  eng::Vec2 p = SquareCentre(g, path[0]);
  t->handleTouchDown(0, p.x, p.y);
  Frames(1);
  for (size_t i = 1; i < path.size(); i++) {
    p = SquareCentre(g, path[i]);
    t->handleTouchMove(0, p.x, p.y);
    Frames(1);
  }
}

// The finger lifted where it stands: a second touch down on the same finger would cancel the trace.
void Lift(GameLayer* g, char at) {
  eng::Vec2 p = SquareCentre(g, at);
  eng::Director::getInstance()->getTouchDispatcher()->handleTouchUp(0, p.x, p.y);
}

void Tap(float x, float y) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  t->handleTouchDown(0, x, y);
  t->handleTouchUp(0, x, y);
}

int Brightness(int x, int y) {
  unsigned char px[4] = {0, 0, 0, 0};
  if (!Kit.Pixel(x, y, px)) return -1;
  return px[0] + px[1] + px[2];
}

void Tutorial() {
  MyGame::ShowTutorial();
  Frames(2);
  Shot("tutorial_0_drop_in", true, -1, Step(0));
  Frames(60);
  GameLayer* g = Screen();
  if (!g) {
    Kit.Fail("tutorial", "the tutorial did not open");
    return;
  }
  for (int step = 1; step <= 8; step++) {
    Frames(20);
    Shot("tutorial_" + std::to_string(step), true, -1, Step(step));
    if (step == 3 || step == 4) {
      const std::string path = step == 3 ? "FJO" : "ABCFJK", word = step == 3 ? "NET" : "WINNER";
      const int before = g->game->score;
      Trace(g, path);
      Shot("tutorial_" + std::to_string(step) + "_traced", true, -1, [&](GameLayer* s) {
        return Expect(s->currentWord == word && s->pathSquares.size() == path.size(), "traced " + s->currentWord);
      });
      Lift(g, path.back());
      Frames(12);
      Shot("tutorial_" + std::to_string(step) + "_scored", true, -1, [&](GameLayer* s) {
        return Expect(s->game->score > before && s->tutorialStep == step + 1, "the word did not score");
      });
    } else {
      Tap(10, float(Kit.height) / 2);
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
  Shot("game_drop_in", false, -1,
       [](GameLayer* g) { return Expect(!g->boardLanded && g->phase == Phase::Playing, "the board has landed"); });
  Frames(84);
  GameLayer* g = Screen();
  if (!g) {
    Kit.Fail("game", "the game screen did not open");
    return;
  }
  Shot("game_start", false, -1, [](GameLayer* s) { return Expect(s->boardLanded, "the board is still falling"); });
  Trace(g, "FGHM");
  Shot("trace_in_progress", false, -1,
       [](GameLayer* s) { return Expect(s->currentPath == "FGHM", "traced " + s->currentPath); });
  Lift(g, 'M');
  Frames(3);
  Shot("word_not_on_the_list", false, -1, [](GameLayer* s) {
    return Expect(s->currentPath == "FGHM" && s->wordLayer->isVisible() && s->game->score == 0,
                  "the bar shows " + s->currentWord);
  });
  Frames(40);
  Trace(g, "ABCGL");
  Lift(g, 'L');
  Frames(8);
  Shot("valid_word_praise", false, -1, [](GameLayer* s) {
    return Expect(s->game->score == 9 && !s->praiseLabel->getString().empty(), "no praise for the word");
  });
  Frames(40);
  HostCallbacks::SocketMsg("o_play:2_1`1`DOT`14`14");
  Frames(10);
  Shot("opponent_play", false, -1, [](GameLayer* s) {
    return Expect(s->scoreLabels[1]->mainLabel->getString() == "14", "the opponent's label did not move");
  });
  Frames(60);

  // A paid hint dims everything but its squares, in the tiles' own shape: the corner of a hint
  // square's cell, outside its rounded tile, is as dim as the rest.
  MySquare* first = nullptr;
  int cornerBefore = -1, centreBefore = -1;
  const std::string paid = "KLMNO";  // the only word of 5 letters: the paid hint
  first = g->squares[LetterMap.find(paid[0])];
  const int cx = int(first->rect.origin.x + 1), cy = int(first->rect.origin.y + 1);
  const eng::Vec2 mid = SquareCentre(g, paid[0]);
  cornerBefore = Brightness(cx, cy);
  centreBefore = Brightness(int(mid.x), int(mid.y));
  g->GetHint2(false);
  Frames(20);
  Shot("paid_hint", false, -1, [&](GameLayer* s) {
    if (!s->hintShowing || s->freeHint || !s->overlay || s->hintPath != paid) return std::string("no paid hint");
    const int corner = Brightness(cx, cy), centre = Brightness(int(mid.x), int(mid.y));
    if (corner < 0 || corner * 2 > cornerBefore)
      return "the cell's corner is not dimmed (" + std::to_string(corner) + " of " + std::to_string(cornerBefore) + ")";
    if (centre * 10 < centreBefore * 7) return std::string("the hint square itself is dimmed");
    return std::string();
  });
  g->HideHint();
  g->GetHint2(true);
  Frames(8);
  Shot("free_hint", false, -1, [](GameLayer* s) { return Expect(s->hintShowing && s->freeHint, "no free hint"); });
  g->HideHint();
  g->ShowPause(true);
  Frames(20);
  Shot("pause_menu", false, -1, [](GameLayer* s) { return Expect(s->pauseShown, "no pause menu"); });
  g->ShowPause(false);
  for (BalanceType type : {BalanceCoins, BalanceHints}) {
    g->commonBar->ShowStore(type, false);
    Frames(20);
    const std::string title = type == BalanceHints ? "MORE HINTS!" : "MORE COINS!";
    Shot(type == BalanceHints ? "store_hints" : "store_coins", false, -1, [&](GameLayer* s) {
      StoreLayer* store = s->commonBar->GetStore();
      return Expect(store->IsShowing() && store->title && store->title->getString() == title, "not the store");
    });
    g->commonBar->GetStore()->Hide();
    Frames(10);
  }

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
      {DialogGameLost, "game_lost", "game_lost_text", "msg_ok", "dialog_11_game_lost"},
  };
  DialogLayer* dialog = g->commonBar->GetDialog();
  for (const Dialog& d : dialogs) {
    dialog->Show(d.type, d.title, d.text, d.buttons);
    Frames(12);
    Shot(d.name, false, d.type);
    dialog->Hide();
  }
  XPLevel = 1;
  DialogLayer::CheckUnlockFeature(dialog, "feature_spin");
  Frames(12);
  Shot("dialog_7_unlock_feature", false, DialogUnlockFeature);
  dialog->Hide();

  // Behind when the clock runs out: the offer.
  HostCallbacks::SocketMsg("scores:0`9~1`40");
  for (int i = 0; i < 60 * 62 && g->phase == Phase::Playing; i++) Frames(1);
  Frames(12);
  Shot("extra_time_offer", false, DialogExtraTime, InPhase(Phase::Offered));
  dialog->SetClickedNo(0);
  Frames(40);
  Shot("times_up", false, -1, [](GameLayer* s) {
    return Expect(s->phase == Phase::Over && s->timesUp && s->timesUp->getOpacity() == 255, "no times-up banner");
  });
  Frames(50);
  Shot("times_up_board_falls", false, -1, InPhase(Phase::Over));
}
}  // namespace

int main(int argc, char** argv) {
  if (!Kit.Open("game_shots", argc, argv)) return Kit.width > 0 ? 1 : 2;
  srand48(7);
  {
    FakeHost host;
    SceneFactory::Set(SceneGame, GameLayer::scene);
    VexelUtil::Init();
    srand48(7);
    Tutorial();
    Game();
    MyGame::SetCurrent(nullptr);
    eng::Director::getInstance()->reset();
  }
  return Kit.Close();
}
