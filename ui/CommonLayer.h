// The top bar every screen carries: the coin display (a tap opens the coin store), the XP bar with
// the level star and number, on the lobby the player's panel; and what every screen needs on top of
// its content: the dialog layer, the store overlay, the purchase dimmer and the connecting overlay
// with its no-network time-out. Balance changes count up; the owner may animate its own numbers
// through the same service and reads them in its callback.
#pragma once

#include <vector>

#include "economy/MyLevel.h"
#include "ui/DialogLayer.h"
#include "ui/StoreLayer.h"
#include "ui/Ui.h"

// The numbers animated through ScheduleAction.
enum ActionNo : int {
  ActionCoins = 0,
  ActionXP = 1,
  ActionMyScore = 3,
  ActionOpponentScore = 4,
  ActionHints = 5,
};

class CommonLayer : public eng::Layer, public eng::TouchReceiver {
 public:
  // h: the bar's row from the top of the screen.
  static CommonLayer* create(float h, MenuCallback callback, bool showPlayer, bool showBar);
  const char* kindName() const override { return "CommonLayer"; }

  // --- what the owner uses
  void ShowStore(BalanceType type, bool notEnough);
  bool KeyBackClicked();  // true when the bar used the key (answered its dialog, or closed the store)
  void ScheduleAction(int action, float from, float to, float duration);
  void SetCoins(int coins);
  void SetXPLevel(int xp);
  static void CalcXPLevel(int xp);
  DialogLayer* GetDialog() const { return dialog; }
  StoreLayer* GetStore() const { return store; }
  const MyAction* Stepping() const { return stepping; }  // the animation being stepped, in the callback

  // --- touch items
  MyScrollItem* GetScrollItem(eng::Vec2 point);
  void PerformTool(MyScrollItem* item);

  // --- observers and scheduled steps
  void coinBalanceChanged(eng::Ref*);
  void xpBalanceChanged(eng::Ref*);
  void purchaseChanged(eng::Ref*);
  void isConnecting(eng::Ref*);
  void isConnected(eng::Ref*);
  void isDisconnected(eng::Ref* kind);  // the host gave the connection up
  void updateConnecting(float);
  void NoNetworkDelay(float);
  void UpdateActions(float);

  // --- engine
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  void touchMoved(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;

  static constexpr int TouchPriority = -1;
  static constexpr float ActionStep = 0.005f;  // seconds between count-up steps
  static constexpr float BalanceCountSeconds = 0.5f;
  static constexpr float NoNetworkSeconds = 10.0f;  // no greeting by then: the no-network dialog
  static constexpr float ConnectingDotSeconds = 0.5f;
  static constexpr int KindProfile = 13, KindCoins = 8;
  static constexpr int StoreZ = 102, DialogZ = 103;  // drawing order matches touch order

  float h = 0;
  DialogLayer* dialog = nullptr;
  StoreLayer* store = nullptr;
  eng::Node* baseLayer = nullptr;
  eng::Node* barLayer = nullptr;
  eng::Node* coinLayer = nullptr;
  eng::Sprite* busyDimmer = nullptr;
  eng::Node* connecting = nullptr;
  eng::Label* connectingLabel = nullptr;
  int connectingDots = 1;
  eng::Sprite* innerBar = nullptr;
  eng::ShaderProgram* barProgram = nullptr;
  int progressLocation = -1;
  eng::Label* levelLabel = nullptr;
  eng::RenderTexture* coinPicture = nullptr;  // one reference held
  int coinsShown = 0;
  int xpShown = 0;
  bool hasCoinItem = false;
  bool touchEnabled = true;  // the owner turns the bar's items off under its own modal layers
  std::vector<MyAction> actions;
  bool actionsScheduled = false;
  std::vector<MyScrollItem> items;

  ~CommonLayer() override;

 private:
  MenuCallback callback_;
  MyToolTouch touch_;
  const MyAction* stepping = nullptr;
};
