// The statistics screen: the player's lifetime statistics as twenty label-value rows, read once from
// the statistic preferences when the screen is built, in a scrolling list.
#pragma once

#include <string>
#include <vector>

#include "game/MyGame.h"
#include "screens/ListScreen.h"

class StatsLayer : public ListScreen {
 public:
  static eng::Scene* scene();
  static StatsLayer* create();
  const char* kindName() const override { return "StatsLayer"; }

  // --- layout (design units)
  static constexpr float RowHeight = 120, RowMarginX = 80, TextScale = 0.5f;

  // --- the rows, appended in display order
  void AddStat(const std::string& label, const std::string& key, int def);  // the integer as it is
  void AddStatStr(const std::string& label, const std::string& text);
  void AddStatAvg(const std::string& label, const std::string& numeratorKey, const std::string& denominatorKey);
  void AddStatPct(const std::string& label, const std::string& numeratorKey, const std::string& denominatorKey,
                  bool showCounts);
  void AddRows();  // the twenty rows from the statistic preferences

  std::vector<MyStat> rows;

 private:
  void Build() override;
  void PerformItem(MyScrollItem*) override {}
};
