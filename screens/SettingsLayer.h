// The settings screen: five cards, each a title and a one-line description, in a scrolling list: the
// profile, the statistics (a locked feature), the tutorial, the store page for feedback and the fan
// page.
#pragma once

#include <string>
#include <vector>

#include "screens/ListScreen.h"

// One entry of the settings.
class MySetting {
 public:
  MySetting(const std::string& title, const std::string& description);
  std::string title;
  std::string description;
};

class SettingsLayer : public ListScreen {
 public:
  static eng::Scene* scene();
  static SettingsLayer* create();
  const char* kindName() const override { return "SettingsLayer"; }

  // --- entries, in order (an entry item's index is its position)
  enum Entry : int { EntryProfile = 0, EntryStats = 1, EntryTutorial = 2, EntryFeedback = 3, EntryFanPage = 4 };
  static constexpr int KindEntry = 15;

  // --- layout (design units)
  static constexpr float CardHeight = 270, CardPitch = 280, CardMarginX = 50, TextX = 130;
  static constexpr float TitleAt = 0.35f, DescriptionAt = 0.67f, TitleTextScale = 0.55f, DescriptionScale = 0.45f;

  std::vector<MySetting> entries;

 private:
  void Build() override;
  void PerformItem(MyScrollItem* item) override;  // runs the entry's action
};
