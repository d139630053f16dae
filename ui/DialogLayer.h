// Modal dialogs: one DialogLayer per top bar shows a message, an offer or a question by type, title,
// text and buttons; a pressed button closes it and the owner's callback reads which one it was.
// Also the rate-the-game prompt, the locked-feature check and the shared answer handling.
#pragma once

#include <string>
#include <vector>

#include "ui/Ui.h"

enum DialogType : int {
  DialogNewVersion = 0,
  DialogNoNetwork = 1,
  DialogFreeCoinsWait = 2,
  DialogFreeCoinsCollect = 3,
  DialogInvalidPlayer = 4,
  DialogRateApp = 5,
  DialogHintsNotAllowed = 6,
  DialogUnlockFeature = 7,
  DialogUnlockedFeature = 8,
  DialogPlayersNotFound = 9,
  DialogExtraTime = 10,
  DialogGameLost = 11,
};

// The type of the dialog shown last; never reset.
extern int DialogCurrent;

class DialogLayer : public eng::Layer, public eng::TouchReceiver {
 public:
  static DialogLayer* create(MenuCallback callback);
  const char* kindName() const override { return "DialogLayer"; }

  // --- showing and answering
  // Title and text: keys or literal texts ("|" separates lines); buttons: keys separated by "|".
  void Show(DialogType type, const std::string& title, const std::string& text, const std::string& buttons);
  void Hide();
  void SetClickedNo(int index);  // hides, records the index, calls the owner
  bool IsShowing() const { return showing; }

  // --- shared checks and answers
  static bool CheckRateApp(DialogLayer* dialog);                                // shows the rate prompt when due
  static bool CheckUnlockFeature(DialogLayer* dialog, const std::string& key);  // true: open
  // The answers every screen shares (rate prompt, no network); true when fully handled.
  static bool HandleGenericDialog(int clicked);

  // --- engine
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  void touchMoved(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;
  void touchCancelled(eng::Touch* touch) override;

  static constexpr int TouchPriority = -150;
  static constexpr int RateLaunchesNeeded = 20;
  static constexpr int RatePostponeSeconds = 86400;

  bool showing = false;
  int clickedNo = -1;
  eng::Node* container = nullptr;
  eng::Label* textLabel = nullptr;
  std::vector<MyScrollItem> buttons;

 private:
  MyScrollItem* ButtonAt(eng::Vec2 point);
  MenuCallback callback_;
  MyToolTouch touch_;
};
