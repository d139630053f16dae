// The commonness tier of each word: the smallest graded word list (10 the commonest ... 70 the rare)
// that holds it, MyBotLimits::Rarest for a word in none. Built at build time from the graded lists into
// a compact text that the library embeds; read once on first use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Words (lower case) to their tier; a word missing is rarest.
struct MyTierTable {
  std::unordered_map<std::string, uint8_t> tiers;
};

class BotTiers {
 public:
  // --- building (the generator, tests)
  // One line of a list, taken as bytes: the lower-cased word when it is 3..16 letters a..z, else "".
  static std::string Normalise(std::string_view line);
  // Adds every word of one list (its file's bytes) at `tier`, keeping a smaller tier a word already has.
  static void AddList(MyTierTable& table, int tier, std::string_view bytes);
  // The compact text: for each tier in order a line "=N", then its words sorted, one per line.
  static std::string Write(const MyTierTable& table);
  // Reads the compact text; false (and an empty table) when a line is neither a tier nor a word.
  [[nodiscard]] static bool Read(std::string_view text, MyTierTable& table);

  // --- lookup
  static int Of(const MyTierTable& table, std::string_view word);  // any case
  // The table built from the system's graded lists, embedded in the library.
  static const MyTierTable& Builtin();
  static int Of(std::string_view word) { return Of(Builtin(), word); }
  // 0 for tier 10 ... MyBotLimits::TierCount for the rarest; -1 for a number that is no tier.
  static int IndexOf(int tier);
};
