// The lobby: the ten rooms as a carousel of large panels built as they come near the screen, dragged
// and flung sideways and snapped to a room; the hourly free coins with their countdown and dialogs;
// the hints button; the settings button; the common bar along the bottom. Entering a room turns the
// lobby into the waiting panel (WaitingPanel.cpp) while the matchmaking messages run
// (SocketMsgResult, with the message forms of net/LobbyMessages).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "screens/WaitingPanel.h"
#include "ui/CommonLayer.h"
#include "ui/Ui.h"

class MyRoom;
class MyPlayer;
class MyGame;

// One room panel of the carousel.
class MyRoomUI {
 public:
  MyRoomUI(MyRoom* room, float x, const eng::Rect& rect) : room(room), x(x), rect(rect) {}
  MyRoom* room;
  float x;         // centre x in the rooms layer
  eng::Rect rect;  // in the rooms layer, top-down
  eng::Node* layer = nullptr;
  eng::Sprite* picture = nullptr;
  eng::Sprite* title = nullptr;
  eng::Node* prizeLayer = nullptr;   // prizes picture and prize text; its origin is the picture's top centre
  eng::Node* detailLayer = nullptr;  // separator lines and preview board
  eng::Label* feeLabel = nullptr;
  bool built = false;
};

// Set once the lobby has counted the XP display up in this run.
extern bool HasAnimatedXP;
// Developer switch: no logo, the rooms at once. Off in the shipped program.
extern bool DevHideLogo;

class RoomLayer : public eng::Layer, public eng::TouchReceiver, public eng::KeypadReceiver {
 public:
  static eng::Scene* scene();
  static RoomLayer* create();
  ~RoomLayer() override;
  const char* kindName() const override { return "RoomLayer"; }

  // --- touch item kinds
  static constexpr int KindRoom = 2, KindHints = 6, KindFreeCoins = 11, KindSettings = 14;

  // --- limits and timings (seconds; distances in design units)
  static constexpr int TouchPriority = 1;
  static constexpr float LogoSeconds = 0.8f, LogoSecondsAfterGame = 0.5f;
  static constexpr float RoomsUpdateSeconds = 0.05f;
  static constexpr float FreeCoinsTickSeconds = 1.0f;
  static constexpr float TipSeconds = 3.0f;
  static constexpr float NoOpponentSeconds = 15.0f;
  static constexpr float StartGameSeconds = 2.0f;
  static constexpr int FreeCoinsIntervalSeconds = 3600;
  static constexpr int FirstNotificationSeconds = 600;
  static constexpr int XPCountUpFrom = 50;  // the first lobby of a run counts the XP up by this much
  static constexpr float XPCountUpSeconds = 0.8f;
  static constexpr float TapSlopDesign = 50, DragStartDesign = 20, SnapSpeedDesign = 25;
  static constexpr float FlingFriction = 0.9f;
  static constexpr size_t FlingSamples = 3;  // newest drag steps averaged into the fling
  static constexpr float PanelAspect = 1.2432f;
  static constexpr float MaxPanelHeightShare = 0.8f, SquatPanelHeightShare = 0.75f;

  // --- the carousel
  void StartDelay(float);
  void ShowRooms();  // once per screen
  void updateRooms(float);
  void BuildRoom(MyRoomUI& ui);
  MyRoomUI* GetClosestRoom();
  void deaccelerateScrollingH(float);
  float PanelWidth() const { return panelW; }
  float PanelHeight() const { return panelH; }
  float ScrollLimit() const { return scrollLimit; }
  static size_t StartRoomIndex();  // the room the carousel opens on

  // --- tools
  MyScrollItem* GetScrollItem(eng::Vec2 point);
  void PerformTool(MyScrollItem* item);
  void EnterRoom(MyRoomUI* ui);
  void SetHints(int n);
  void hintBalanceChanged(eng::Ref*);
  void menuCallback(eng::Node* sender);
  void keyBackClicked() override;
  void OnResume(eng::Ref*);

  // --- hourly free coins
  void CheckFreeCoins();
  std::string GetFreeCoinsText(bool waiting);
  static int GetFreeCoinsTimeRemaining();
  void UpdateFreeCoins();
  void updateFreeCoins(float);
  void CollectFreeCoins();

  // --- the waiting panel and tips (WaitingPanel.cpp)
  void ShowRoomExpand();
  void AddPlayer(MyPlayer* player);
  void UpdatePlayersJoined();
  void GetNextTip();
  void GetNextTipDelay(float);
  void RestartTips();

  // --- matchmaking messages
  void SocketMsgResult(eng::Ref* message);
  void TimeOutPlayers(float);
  void StartGameDelay(float);

  // --- engine
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  void touchMoved(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;
  void touchCancelled(eng::Touch* touch) override;

  // --- state
  bool busy = false;     // a room has been entered; never cleared while this lobby lives
  bool started = false;  // "o_start:" has been taken for the game matched here
  int zCounter = 1;
  int hintsShown = 0;
  MyRoomUI* roomEntered = nullptr;
  MyGame* matched = nullptr;              // the game "joined_room:" built while this lobby was on screen
  std::unique_ptr<MyPlayer> localPlayer;  // the local player's box record (id -1)
  CommonLayer* commonBar = nullptr;
  eng::Sprite *backdrop = nullptr, *logo = nullptr;
  eng::Node *controlsLayer = nullptr, *roomsLayer = nullptr, *freeCoinsLayer = nullptr;
  eng::Label *freeCoinsLabel = nullptr, *countdownLabel = nullptr, *hintsLabel = nullptr;
  float controlRow = 0;  // top-down y of the control row
  float panelW = 0, panelH = 0, panelTop = 0, scrollLimit = 0;
  std::vector<MyRoomUI> rooms;
  std::vector<MyScrollItem> controlItems, roomItems;
  // carousel touch
  float moved = 0, movedX = 0, startX = 0;
  bool dragging = false;
  std::vector<float> deltas;
  eng::Vec2 velocity;
  MyScrollItem* touched = nullptr;
  // waiting panel and tips
  WaitingPanel panel;
};
