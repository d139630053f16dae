/*
 * Turns graded word lists into a sorted, packed table and answers which tier a word has. Lists go
 * in one at a time through AddList, which filters lines with Normalise; Pack then flattens the
 * map, and ViewOf exposes the result to the binary search in Of. Both lookups lower-case the word
 * first, because stored words are lower case.
 */
#include "bots/Tiers.h"

#include <algorithm>
#include <vector>

#include "bots/Limits.h"

namespace {

// Calls `take` with each line of `bytes`, without its '\n'.
template <class Take>
void EachLine(std::string_view bytes, Take take) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    take(bytes.substr(at, end - at));
    // For "a\nb" the last end is 3, the size, so this becomes 4 and the loop stops; a final '\n'
    // adds no empty line.
    at = end + 1;
  }
}

}  // namespace

std::string BotTiers::Normalise(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.size() < size_t(MyBotLimits::MinLetters) || line.size() > size_t(MyBotLimits::MaxLetters)) return "";
  std::string out(line);
  for (char& c : out) {
    // Bytes, never a locale: the lists' accented letters (in whichever encoding) and apostrophes
    // fall outside a..z and drop the word.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return "";
  }
  return out;
}

void BotTiers::AddList(MyTierTable& table, int tier, std::string_view bytes) {
  EachLine(bytes, [&](std::string_view line) {
    std::string word = Normalise(line);
    if (word.empty()) return;
    auto [it, added] = table.tiers.emplace(std::move(word), uint8_t(tier));
    // The smaller tier wins, so lists can be added in any order: 35 then 10 leaves 10.
    if (!added && tier < it->second) it->second = uint8_t(tier);
  });
}

MyTierPack BotTiers::Pack(const MyTierTable& table) {
  std::vector<std::pair<std::string_view, uint8_t>> all(table.tiers.begin(), table.tiers.end());
  // The binary search in Of needs this order, which the map does not give.
  std::sort(all.begin(), all.end());
  MyTierPack pack;
  for (const auto& [word, tier] : all) {
    pack.starts.push_back(uint32_t(pack.text.size()));
    pack.text.append(word);
    pack.text += '\n';
    pack.tiers.push_back(tier);
  }
  pack.starts.push_back(uint32_t(pack.text.size()));
  return pack;
}

// The view borrows the pack's memory, so the pack must outlive it unchanged.
MyTierView BotTiers::ViewOf(const MyTierPack& pack) {
  return {pack.text.data(), pack.starts.data(), pack.tiers.data(), pack.tiers.size()};
}

namespace {

std::string LowerCase(std::string_view word) {
  std::string key(word);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

}  // namespace

int BotTiers::Of(const MyTierTable& table, std::string_view word) {
  auto it = table.tiers.find(LowerCase(word));
  return it == table.tiers.end() ? MyBotLimits::Rarest : it->second;
}

int BotTiers::Of(const MyTierView& view, std::string_view word) {
  const std::string key = LowerCase(word);
  size_t lo = 0, hi = view.count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    // With starts 0, 4, 8, word 1 has 8 - 4 - 1 = 3 letters; the last 1 drops the '\n'.
    std::string_view at(view.text + view.starts[mid], view.starts[mid + 1] - view.starts[mid] - 1);
    if (at == key) return view.tiers[mid];
    if (at < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return MyBotLimits::Rarest;
}

int BotTiers::IndexOf(int tier) {
  for (int i = 0; i < MyBotLimits::TierCount; ++i)
    if (MyBotLimits::Tiers[i] == tier) return i;
  return tier == MyBotLimits::Rarest ? MyBotLimits::TierCount : -1;
}
