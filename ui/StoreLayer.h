// The store overlay: the packs of one balance (coins or hints) with their prices over a dimmed
// screen; a tapped pack launches its purchase and closes the overlay. Owned by the top bar.
#pragma once

#include <vector>

#include "economy/MyLevel.h"
#include "ui/Ui.h"

class StoreLayer : public eng::Layer, public eng::TouchReceiver {
 public:
  static StoreLayer* create(MenuCallback callback);
  const char* kindName() const override { return "StoreLayer"; }

  void Show(BalanceType type, bool notEnough);
  void Hide();  // fades the dimmer, then empties the overlay
  bool IsShowing() const { return showing; }
  void PerformTool(MyScrollItem* item);

  // --- engine
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  void touchMoved(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;
  void touchCancelled(eng::Touch* touch) override;

  static constexpr int TouchPriority = -2;
  // Item kinds.
  static constexpr int KindFrame = 0, KindClose = 9, KindPack = 10;

  bool showing = false;
  CatchAllLayer* dimmer = nullptr;
  eng::Node* content = nullptr;
  eng::Label* title = nullptr;
  std::vector<MyScrollItem> items;  // close, rows, frame: the order they are tested in

 private:
  void HideDelay(float);
  MyScrollItem* ItemAt(eng::Vec2 point);
  MenuCallback callback_;
  MyToolTouch touch_;
};
