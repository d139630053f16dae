// The profile screen: the player's avatar and name (a tap on the name opens the host's input box), the
// way to the statistics, and two tabs of avatar pictures (male, female) in a scrolling grid; choosing
// an avatar is a locked feature until its level.
#pragma once

#include <string>
#include <vector>

#include "screens/ListScreen.h"

class ProfileLayer : public ListScreen {
 public:
  static eng::Scene* scene();
  static ProfileLayer* create();
  const char* kindName() const override { return "ProfileLayer"; }

  // --- item kinds (the back button is ListScreen::KindBack)
  static constexpr int KindTab = 5, KindName = 12, KindAvatar = 13, KindStats = 17;

  // --- layout (design units)
  static constexpr float GridHeight = 1000;  // tabs and grid, above the bottom edge
  static constexpr float TabHeight = 160, InstructionsY = 560, RowY = 685, StatsButtonY = 885;
  static constexpr float AvatarSize = 170, AvatarGap = 40, NameBoxWidth = 700, StatsButtonWidth = 400;
  static constexpr int GridColumns = 6;
  static constexpr float GridTopMargin = 50, PictureFraction = 0.8f;
  static constexpr float SlideInDistance = 200, SlideInSeconds = 0.1f, SlideInRate = 1.5f;

  // --- the grid
  void ShowAvatars();      // the selected tab's pictures, list back at the top
  void ShowSelectedTab();  // the highlight under the selected tab only
  // --- observers
  void dialogOK(eng::Ref*);  // the host's input box was confirmed

  // --- engine
  void onEnter() override;
  void onExit() override;

  // --- state
  eng::Node* content = nullptr;
  eng::Sprite* headerAvatar = nullptr;  // the first child of the drawn avatar
  eng::Label* nameLabel = nullptr;
  eng::Sprite* tabHighlights[2] = {nullptr, nullptr};
  int selectedTab = 0;  // 0 male, 1 female
  float listTop = 0;    // top-down pixels

 private:
  void Build() override;
  void PerformItem(MyScrollItem* item) override;
  void ShowName();
};
