/*
 * Turns saved statistic preferences into label and value texts and lists them on a scrolling
 * screen. Build calls AddRows, whose helpers append to rows, and then draws them in that order
 * with every second one shaded. The texts are fixed at that moment, so a preference changed later
 * shows up only on a newly built screen.
 */
#include "screens/StatsLayer.h"

#include <algorithm>

#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"

namespace {
const unsigned ScreenColor = 0x00455e, OddRowColor = 0x023a4c;

// A best word or the longest word with its number, or "" before any word was made. The two spaces
// before the unit are the screen's own spacing.
std::string WordWithNumber(const std::string& wordKey, const std::string& numberKey, const char* unit) {
  // An absent word decides alone, and its number is not read then. A word ABC with 12 points gives
  // "ABC (12  points)".
  std::string word = VexelUtil::GetPrefString(wordKey, "");
  if (word.empty()) return "";
  return word + " (" + VexelUtil::IntToString(VexelUtil::GetPrefInt(numberKey, 0)) + "  " + unit + ")";
}

// Both counts are written before the test, so AddStatPct can print them even when the ratio falls
// back to 0 for a denominator below 1.
float Ratio(const std::string& numeratorKey, const std::string& denominatorKey, int* n, int* d) {
  *n = VexelUtil::GetPrefInt(numeratorKey, 0);
  *d = VexelUtil::GetPrefInt(denominatorKey, 0);
  return *d < 1 ? 0.0f : float(*n) / float(*d);
}
}  // namespace

eng::Scene* StatsLayer::scene() { return SceneOf<StatsLayer>(); }

StatsLayer* StatsLayer::create() { return CreateOf<StatsLayer>(); }

void StatsLayer::AddStat(const std::string& label, const std::string& key, int def) {
  rows.emplace_back(label, VexelUtil::IntToString(VexelUtil::GetPrefInt(key, def)));
}

void StatsLayer::AddStatStr(const std::string& label, const std::string& text) { rows.emplace_back(label, text); }

void StatsLayer::AddStatAvg(const std::string& label, const std::string& numeratorKey,
                            const std::string& denominatorKey) {
  int n, d;
  rows.emplace_back(label, VexelUtil::Round2DP(Ratio(numeratorKey, denominatorKey, &n, &d)));
}

void StatsLayer::AddStatPct(const std::string& label, const std::string& numeratorKey,
                            const std::string& denominatorKey, bool showCounts) {
  int n, d;
  // Multiplied before rounding to keep the decimals: 3 of 8 is 37.5, while a ratio rounded to two
  // places first would give 38. With counts the text ends in (3/8).
  std::string text = VexelUtil::Round2DP(Ratio(numeratorKey, denominatorKey, &n, &d) * 100) + "%";
  if (showCounts) text += " (" + VexelUtil::IntToString(n) + "/" + VexelUtil::IntToString(d) + ")";
  rows.emplace_back(label, text);
}

void StatsLayer::AddRows() {
  AddStat("No: Games Played", "stat_no_games", 0);
  AddStatPct("No: Games Won", "stat_no_top_1", "stat_no_games", true);
  AddStat("Highest Score", "stat_max_game_score", 0);
  AddStatAvg("Average Score", "stat_sum_game_score", "stat_no_games");
  // The word count is shown as a total here and used again below: it is divided for the average
  // word count and the average accuracy, and is the divisor for the average word score and length.
  AddStat("Total Words Made", "stat_word_count", 0);
  AddStat("Highest Word Count", "stat_max_word_count", 0);
  AddStatAvg("Average Word Count", "stat_word_count", "stat_no_games");
  AddStatAvg("Average Word Score", "stat_sum_game_score", "stat_word_count");
  AddStatAvg("Average Word Length", "stat_sum_length", "stat_word_count");
  AddStatStr("Highest Scoring Word", WordWithNumber("stat_max_word_score_word", "stat_max_word_score", "points"));
  AddStatStr("Longest Word", WordWithNumber("stat_max_length_word", "stat_max_length", "letters"));
  AddStatStr("Highest Accuracy", VexelUtil::IntToString(VexelUtil::GetPrefInt("stat_max_accuracy", 0)) + "%");
  AddStatPct("Average Accuracy", "stat_word_count", "stat_no_word_attempts", false);
  AddStat("Total Winnings", "stat_sum_winnings", 0);
  AddStat("Highest Winnings", "stat_max_winning", 0);
  AddStatAvg("Average Winnings", "stat_sum_winnings", "stat_no_games");
  AddStat("Highest XP Earned", "stat_max_xp_earned", 0);
  AddStat("Total XP Earned", "stat_sum_xp_earned", 0);
  // Shown as 8 until a game stores a position; the results count an absent key as 2 when updating.
  AddStat("Best Position", "stat_min_position", 8);
  AddStatAvg("Average Position", "stat_sum_position", "stat_no_games");
}

void StatsLayer::Build() {
  const float s = MyScaleFull;
  Ui::AddRect(this, eng::Rect(0, 0, Width, Height), Ui::Hex(ScreenColor), -1);
  BuildList(HeaderHeight * s, 1);
  BuildHeader(this, "Statistics", 2);
  // Has to run once and before the loop: the helpers only append, so a second call would double
  // the rows.
  AddRows();
  for (size_t k = 0; k < rows.size(); k++) {
    const float top = (ListTop + RowHeight * float(k)) * s, middle = top + RowHeight * s / 2;
    if (k % 2 == 1) Ui::AddRect(listLayer, eng::Rect(0, top, Width, RowHeight * s), Ui::Hex(OddRowColor), 0);
    Ui::AddText(listLayer, rows[k].name, "", At(RowMarginX * s, middle), TextScale * s, eng::Vec2(0, 0.5f),
                eng::Color3B::White, 1);
    Ui::AddText(listLayer, rows[k].text, "", At(Width - RowMarginX * s, middle), TextScale * s, eng::Vec2(1, 0.5f),
                eng::Color3B::White, 1);
  }
  const float n = float(rows.size());
  // Twenty rows give ListTop + 120 * 19 = ListTop + 2280, the top of the last row, less the height
  // below ListTop, and at least 0.
  scroll.maxOffset = std::max((ListTop + RowHeight * (n - 1)) * s - (Height - ListTop * s), 0.0f);
  BuildBar();
  VexelUtil::AnalyticsRecordView("Stats");
}
