// The embedded table, kept apart from the builder so the generator links without it.
#include "bots/Tiers.h"

// The generated source holds the compact text of the system's lists.
extern const char BotTierText[];
extern const size_t BotTierTextSize;

const MyTierTable& BotTiers::Builtin() {
  // Read once, on whichever thread asks first; the generator wrote it with Write, so it always reads.
  static const MyTierTable table = [] {
    MyTierTable t;
    if (!Read(std::string_view(BotTierText, BotTierTextSize), t)) t.tiers.clear();
    return t;
  }();
  return table;
}
