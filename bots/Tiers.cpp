#include "bots/Tiers.h"

#include <algorithm>
#include <vector>

#include "bots/Limits.h"

namespace {

// Calls `take` with each line of `bytes` (without its '\n'); stops early when it returns false.
template <class Take>
bool EachLine(std::string_view bytes, Take take) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    if (!take(bytes.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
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
    if (word.empty()) return true;
    auto [it, added] = table.tiers.emplace(std::move(word), uint8_t(tier));
    if (!added && tier < it->second) it->second = uint8_t(tier);
    return true;
  });
}

std::string BotTiers::Write(const MyTierTable& table) {
  std::vector<std::pair<int, std::string_view>> all;
  all.reserve(table.tiers.size());
  for (const auto& [word, tier] : table.tiers) all.emplace_back(tier, word);
  std::sort(all.begin(), all.end());
  std::string out;
  int current = -1;
  for (const auto& [tier, word] : all) {
    if (tier != current) {
      out += '=';
      out += std::to_string(tier);
      out += '\n';
      current = tier;
    }
    out.append(word);
    out += '\n';
  }
  return out;
}

bool BotTiers::Read(std::string_view text, MyTierTable& table) {
  table.tiers.clear();
  int tier = -1;
  bool good = EachLine(text, [&](std::string_view line) {
    if (line.empty()) return true;
    if (line[0] == '=') {
      int n = 0;
      bool digits = line.size() > 1 && line.size() <= 4;
      for (char c : line.substr(1)) {
        if (c < '0' || c > '9') digits = false;
        n = n * 10 + (c - '0');
      }
      tier = digits ? n : -1;
      return IndexOf(tier) >= 0 && tier != MyBotLimits::Rarest;
    }
    std::string word = Normalise(line);
    if (tier < 0 || word != line) return false;
    table.tiers.emplace(std::move(word), uint8_t(tier));
    return true;
  });
  if (!good) table.tiers.clear();
  return good;
}

int BotTiers::Of(const MyTierTable& table, std::string_view word) {
  std::string key(word);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  auto it = table.tiers.find(key);
  return it == table.tiers.end() ? MyBotLimits::Rarest : it->second;
}

int BotTiers::IndexOf(int tier) {
  for (int i = 0; i < MyBotLimits::TierCount; ++i)
    if (MyBotLimits::Tiers[i] == tier) return i;
  return tier == MyBotLimits::Rarest ? MyBotLimits::TierCount : -1;
}
