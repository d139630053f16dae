// The embedded table, kept apart from the builder so the generator links without it.
#include "bots/Tiers.h"

// The generated source (glyph-tiergen) defines the packed arrays of the system's lists.
extern const char BotTierText[];
extern const uint32_t BotTierStarts[];
extern const uint8_t BotTierTiers[];
extern const size_t BotTierCount;

const MyTierView& BotTiers::Builtin() {
  static const MyTierView view{BotTierText, BotTierStarts, BotTierTiers, BotTierCount};
  return view;
}
