/*
 * Turns a word list into a trie stored in one flat array, and answers word lookups from it. Load
 * splits a file into lines and hands them to Build, which cleans, sorts and deduplicates them
 * before BuildRange lays out the nodes. Contains and the board solver then walk the same nodes, so
 * a build must come first.
 */
#include "server/Dictionary.h"

#include <algorithm>
#include <cstdio>

#include "server/Log.h"

std::string MyDictionary::Normalise(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  if (line.size() < MinLength || line.size() > MaxLength) return "";
  std::string out(line);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return "";
  }
  return out;
}

bool MyDictionary::Load(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  // A file that cannot be opened leaves the previous trie in place; one without usable words
  // leaves it empty, since Build clears first.
  if (!f) {
    ServerLog("dict cannot open %s", path.c_str());
    return false;
  }
  // One read of the whole file: far faster than line-by-line stdio for ~1 MB.
  std::string data;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  std::vector<std::string> list;
  list.reserve(data.size() / 8);
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string w = Normalise(std::string_view(data).substr(pos, end - pos));
    if (!w.empty()) list.push_back(std::move(w));
    pos = end + 1;
  }
  if (!Build(std::move(list))) {
    ServerLog("dict %s holds no usable word", path.c_str());
    return false;
  }
  return true;
}

bool MyDictionary::Build(std::vector<std::string> list) {
  nodes.clear();
  words.clear();
  wordCount = 0;
  // Normalising before the sort lets "Cat" and "cat" merge as duplicates.
  for (auto& w : list) w = Normalise(w);
  list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  if (list.empty()) return false;
  words = std::move(list);
  wordCount = words.size();
  nodes.reserve(words.size() * 3);
  nodes.emplace_back();
  BuildRange(0, words.size(), 0, 0);
  nodes.shrink_to_fit();
  return true;
}

// words[lo, hi) share their first `depth` letters, spelled by node `self`. Children are laid out as one
// block before descending so that each node's children stay contiguous.
uint32_t MyDictionary::BuildRange(size_t lo, size_t hi, size_t depth, uint32_t self) {
  // Sorting puts the word that ends here first, and duplicates are gone, so skipping one entry
  // keeps words[i][depth] below in range.
  if (lo < hi && words[lo].size() == depth) {
    nodes[self].mask |= WordBit;
    ++lo;
  }
  uint32_t mask = 0;
  for (size_t i = lo; i < hi; ++i) mask |= 1u << (words[i][depth] - 'a');
  if (!mask) return self;
  uint32_t first = uint32_t(nodes.size());
  nodes[self].mask |= mask;
  nodes[self].first = first;
  // This may move the array, so nodes are reached by index, never by a kept reference.
  nodes.resize(nodes.size() + __builtin_popcount(mask));
  // Blocks follow letter order, matching the popcount lookup: with children a, o and u, u has two
  // lower bits set and sits at first + 2.
  uint32_t child = first;
  size_t i = lo;
  while (i < hi) {
    char c = words[i][depth];
    size_t j = i;
    while (j < hi && words[j][depth] == c) ++j;
    BuildRange(i, j, depth + 1, child++);
    i = j;
  }
  return self;
}

bool MyDictionary::Contains(std::string_view word) const {
  if (nodes.empty() || word.size() < MinLength || word.size() > MaxLength) return false;
  uint32_t n = 0;
  for (char c : word) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return false;
    n = Child(nodes.data(), n, unsigned(c - 'a'));
    // Index 0 is the root, which is nobody's child, so it can mean "no such child".
    if (!n) return false;
  }
  return (nodes[n].mask & WordBit) != 0;
}
