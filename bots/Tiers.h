// The commonness tier of each word: the smallest graded word list (10 the commonest ... 70 the rare)
// that holds it, MyBotLimits::Rarest for a word in none. Built at build time from the graded lists into
// packed arrays that the library embeds and searches as they stand: nothing to read at run time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Words (lower case) to their tier while a table is built; a word missing is rarest.
struct MyTierTable {
  std::unordered_map<std::string, uint8_t> tiers;
};

// A table packed for searching: the words sorted, each followed by '\n', in `text`; word i starts at
// starts[i] (starts[count] is the text's length); its tier is tiers[i].
struct MyTierPack {
  std::string text;
  std::vector<uint32_t> starts;
  std::vector<uint8_t> tiers;
};

// A view of a packed table, over the embedded arrays or a MyTierPack.
struct MyTierView {
  const char* text = nullptr;
  const uint32_t* starts = nullptr;
  const uint8_t* tiers = nullptr;
  size_t count = 0;
};

class BotTiers {
 public:
  // --- building (the generator, tests)
  // One line of a list, taken as bytes: the lower-cased word when it is 3..16 letters a..z, else "".
  static std::string Normalise(std::string_view line);
  // Adds every word of one list (its file's bytes) at `tier`, keeping a smaller tier a word already has.
  static void AddList(MyTierTable& table, int tier, std::string_view bytes);
  static MyTierPack Pack(const MyTierTable& table);
  static MyTierView ViewOf(const MyTierPack& pack);

  // --- lookup (any case)
  static int Of(const MyTierTable& table, std::string_view word);
  static int Of(const MyTierView& view, std::string_view word);  // binary search
  // The table built from the system's graded lists, embedded in the library.
  static const MyTierView& Builtin();
  static int Of(std::string_view word) { return Of(Builtin(), word); }
  // 0 for tier 10 ... MyBotLimits::TierCount for the rarest; -1 for a number that is no tier.
  static int IndexOf(int tier);
};
