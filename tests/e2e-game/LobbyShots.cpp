// lobby_shots: renders the named screenshots of the lobby headless (EGL + the GL renderer) at one
// window size: the logo, each room's panel centred, a room too dear with its coin store, the free
// coins ready and counting down with their dialogs, the waiting panel empty, with the local player,
// with both players and VS, and a tip about the game. The core runs in-process on a recording fake
// host with a manual clock and plays the server's part itself, so every picture is the same on every
// run. Each shot first checks that the screen shows what its name says (the lobby scene, the overlay
// on top of it: none, the coin store or a dialog of a given type, and the room entered, if any, then
// the shot's own condition), and the program fails when one does not. `./dev shots` runs it at tall
// window sizes and at a squat (3:4) one, where the room panels are sized by the height.
//   lobby_shots WIDTH HEIGHT OUT_DIR ASSET_DIR
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/PlayerIdentity.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "host/HostCallbacks.h"
#include "net/Connection.h"
#include "net/LobbyMessages.h"
#include "screens/RoomLayer.h"
#include "tests/core/FakeHost.h"
#include "tests/e2e-game/ShotKit.h"

namespace {
ShotKit Kit;
int W = 0, H = 0;

void Frames(int n) { ShotKit::Frames(n); }
void Seconds(double s) { Frames(int(s * 60 + 0.5)); }

RoomLayer* Lobby() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  return s && !s->getChildren().empty() ? dynamic_cast<RoomLayer*>(s->getChildren()[0]) : nullptr;
}

// The room whose panel stands in the middle of the screen, or -1.
int CentredRoom(RoomLayer* r) {
  const float centre = float(W) / 2 - r->roomsLayer->getPositionX();
  for (size_t i = 0; i < r->rooms.size(); i++)
    if (std::fabs(r->rooms[i].x - centre) < 0.5f) return int(i);
  return -1;
}

int FilledBoxes(RoomLayer* r) {
  int n = 0;
  for (const MyPlayerBox& b : r->panel.boxes) n += b.filled ? 1 : 0;
  return n;
}

// What lies over the lobby in a shot: nothing, the coin store, or the common bar's dialog of a type.
struct MyOverlay {
  enum Kind { None, Store, Dialog } kind = None;
  DialogType dialog = DialogNewVersion;
};
const MyOverlay Bare{};
const MyOverlay Store{MyOverlay::Store};
MyOverlay Showing(DialogType type) { return MyOverlay{MyOverlay::Dialog, type}; }
constexpr int NoRoom = -1;

// Why the lobby is not in the state a shot expects, or "" when it is.
std::string Mismatch(RoomLayer* r, const MyOverlay& overlay, int room) {
  const bool dialog = r->commonBar->GetDialog()->IsShowing(), store = r->commonBar->GetStore()->IsShowing();
  if (store != (overlay.kind == MyOverlay::Store)) return store ? "the coin store is open" : "no coin store";
  if (dialog != (overlay.kind == MyOverlay::Dialog)) return dialog ? "a dialog is open" : "no dialog";
  if (dialog && DialogCurrent != overlay.dialog) return "dialog " + std::to_string(int(DialogCurrent)) + " shows";
  // A room too dear is remembered without being entered: only a busy lobby has entered one.
  const int entered = r->busy && r->roomEntered ? int(r->roomEntered - r->rooms.data()) : NoRoom;
  if (entered != room) return "the room entered is " + std::to_string(entered) + ", not " + std::to_string(room);
  return "";
}

// Writes the frame on screen as NAME.png once the lobby shows the overlay and the room entered given,
// and `shows` confirms the rest of the scene.
void Shot(const std::string& name, const MyOverlay& overlay, int room, const std::function<bool(RoomLayer*)>& shows) {
  RoomLayer* r = Lobby();
  if (!r) return Kit.Fail(name, "the lobby is not the running scene");
  const std::string why = Mismatch(r, overlay, room);
  if (!why.empty()) return Kit.Fail(name, why);
  if (!shows(r)) return Kit.Fail(name, "the screen does not show this scene");
  Kit.Shot(name);
}

void Tap(float x, float y) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  t->handleTouchDown(0, x, y);
  t->handleTouchUp(0, x, y);
}
void TapRect(const eng::Rect& r) { Tap(r.getMidX(), r.getMidY()); }
void TapPanel(RoomLayer* r, int i) { Tap(r->rooms[size_t(i)].x + r->roomsLayer->getPositionX(), float(H) / 2); }

void CentreOn(RoomLayer* r, int i) {
  r->roomsLayer->stopAllActions();
  r->roomsLayer->setPositionX(-(r->rooms[size_t(i)].x - float(W) / 2));
  Seconds(0.1);
}

void OpenLobby() {
  Scenes.clear();
  VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  Frames(1);
}

void Carousel() {
  OpenLobby();
  Frames(6);
  Shot("lobby_0_logo", Bare, NoRoom, [](RoomLayer* r) { return r->logo && r->logo->isVisible() && r->rooms.empty(); });
  Seconds(1.5);
  Shot("lobby_1_rooms", Bare, NoRoom, [](RoomLayer* r) { return r->rooms.size() == 10 && CentredRoom(r) == 0; });
  RoomLayer* r = Lobby();
  if (!r) return;
  for (int i = 0; i < int(r->rooms.size()); i++) {
    CentreOn(r, i);
    std::string city = MyRoomsAll[size_t(i)]->name;
    for (char& c : city)
      if (c == ' ') c = '_';
    Shot("room_" + std::to_string(i + 1) + "_" + city, Bare, NoRoom,
         [i](RoomLayer* l) { return CentredRoom(l) == i && l->rooms[size_t(i)].built; });
  }
  // Mid-drag between two rooms.
  CentreOn(r, 1);
  r->roomsLayer->setPositionX(r->roomsLayer->getPositionX() - 0.4f * float(W));
  Seconds(0.1);
  Shot("lobby_2_between_rooms", Bare, NoRoom, [](RoomLayer* l) { return CentredRoom(l) == -1; });
  // New York costs 500: with 300 coins the coin store opens with its title.
  CentreOn(r, 2);
  TapPanel(r, 2);
  Seconds(0.5);
  Shot("room_locked_store", Store, NoRoom, [](RoomLayer* l) {
    return !l->busy && l->commonBar->GetStore()->IsShowing() &&
           l->commonBar->GetStore()->title->getString() == "Not Enough Coins!";
  });
  r->commonBar->GetStore()->Hide();
  Seconds(0.5);
}

void FreeCoins() {
  OpenLobby();
  Seconds(1.5);
  RoomLayer* r = Lobby();
  if (!r) return;
  Shot("free_coins_ready", Bare, NoRoom, [](RoomLayer* l) { return l->countdownLabel->getString() == "Collect Now!"; });
  TapRect(r->controlItems[0].rect);
  Seconds(0.4);
  Shot("free_coins_ready_dialog", Showing(DialogFreeCoinsCollect), NoRoom, [](RoomLayer*) { return true; });
  r->commonBar->GetDialog()->SetClickedNo(0);
  eng::Clock::advance(60 * 2 + 12);
  Seconds(1.05);
  Shot("free_coins_counting_down", Bare, NoRoom, [](RoomLayer* l) {
    const int left = RoomLayer::GetFreeCoinsTimeRemaining();
    // The label follows on the next one-second tick.
    const std::string& shown = l->countdownLabel->getString();
    return left > 0 && left < 3600 - 120 &&
           (shown == VexelUtil::GetTimeMinsSecs2(float(left)) || shown == VexelUtil::GetTimeMinsSecs2(float(left + 1)));
  });
  TapRect(r->controlItems[0].rect);
  Seconds(0.4);
  Shot("free_coins_wait_dialog", Showing(DialogFreeCoinsWait), NoRoom, [](RoomLayer*) { return true; });
  r->commonBar->GetDialog()->SetClickedNo(0);
  Seconds(0.3);
}

void Waiting() {
  OpenLobby();
  Seconds(1.5);
  RoomLayer* r = Lobby();
  if (!r) return;
  // The panel as it opens, before anyone is in a box.
  r->roomEntered = &r->rooms[0];
  r->ShowRoomExpand();
  Seconds(1.2);
  Shot("waiting_0_empty", Bare, 0,
       [](RoomLayer* l) { return l->busy && l->panel.boxes.size() == 2 && FilledBoxes(l) == 0; });

  OpenLobby();
  Seconds(1.5);
  r = Lobby();
  if (!r) return;
  TapPanel(r, 0);
  Seconds(0.3);
  Shot("waiting_1_expanding", Bare, 0, [](RoomLayer* l) { return l->busy && IsConnecting; });
  HostCallbacks::SocketMsg("connected:100,100");
  Seconds(1.0);
  Shot("waiting_2_one_player", Bare, 0, [](RoomLayer* l) {
    return FilledBoxes(l) == 1 && !l->panel.vs->isVisible() &&
           l->rooms[0].feeLabel->getString() == "Entry fee: 50.  Waiting for Player...";
  });
  HostCallbacks::SocketMsg("joined_room:1_7^WINLDNSOZERQKMTP^0000000000000000^FJO`3~ABCFJK`9~EBF`3~OJF`3~GHKO`7^0`" +
                           MyPlayerName + "`3`" + MyAvatar + "^0");
  Seconds(0.3);
  Shot("waiting_3_tip_words", Bare, 0, [](RoomLayer* l) {
    return l->panel.tipsLayer->isVisible() && l->panel.tipLabel->getString() == "This game has 5 possible words";
  });
  Seconds(3);
  Shot("waiting_4_tip_general", Bare, 0, [](RoomLayer* l) {
    const std::string& t = l->panel.tipLabel->getString();
    return l->panel.tipsLayer->isVisible() && !t.empty() && t.rfind("This game", 0) != 0 &&
           t.rfind("The longest", 0) != 0;
  });
  Seconds(3);
  Shot("waiting_5_tip_longest", Bare, 0,
       [](RoomLayer* l) { return l->panel.tipLabel->getString() == "The longest word in this game has 6 letters"; });
  HostCallbacks::SocketMsg("o_join:1_7`1`Rival_Jo`17`f21");
  Seconds(0.5);
  Shot("waiting_6_both", Bare, 0, [](RoomLayer* l) { return FilledBoxes(l) == 2 && !l->panel.vs->isVisible(); });
  static int before;
  before = Balances[BalanceCoins];
  HostCallbacks::SocketMsg("o_start:1_7`1`Rival_Jo`17`f21");
  Seconds(0.1);
  Shot("waiting_7_vs_throb", Bare, 0, [](RoomLayer* l) { return l->panel.vs->isVisible() && l->started; });
  Seconds(0.8);
  Shot("waiting_8_vs", Bare, 0, [](RoomLayer* l) {
    return l->panel.vs->isVisible() && JoinId == "subroom:1_7" && Balances[BalanceCoins] == before - 50;
  });
  Seconds(1.5);
}

void Dialogs() {
  OpenLobby();
  Seconds(1.5);
  RoomLayer* r = Lobby();
  if (!r) return;
  TapPanel(r, 0);
  HostCallbacks::SocketMsg("connected:100,100");
  Seconds(15.5);
  Shot("dialog_players_not_found", Showing(DialogPlayersNotFound), 0, [](RoomLayer*) { return true; });
  r->commonBar->GetDialog()->SetClickedNo(0);
  Seconds(1.5);
  r = Lobby();
  if (!r) return;
  VersionLocal = "0.9";
  TapPanel(r, 0);
  HostCallbacks::SocketMsg("connected:100,100");
  Seconds(0.8);
  Shot("dialog_new_version", Showing(DialogNewVersion), 0, [](RoomLayer*) { return IsOldVersion; });
}
}  // namespace

int main(int argc, char** argv) {
  if (!Kit.Open("lobby_shots", argc, argv)) return 1;
  W = Kit.width;
  H = Kit.height;
  {
    FakeHost host;
    host.prefs["player_name"] = std::string("anna_k");
    host.prefs["avatar"] = std::string("f8");
    host.prefs["xp_balance"] = 640;
    VersionLocal = "1.0.0";
    AppDelegate::RegisterScenes();
    VexelUtil::Init();
    srand48(7);
    Carousel();
    FreeCoins();
    Waiting();
    Dialogs();
    MyGame::SetCurrent(nullptr);
    Scenes.clear();
    eng::Director::getInstance()->reset();
  }
  return Kit.Close();
}
