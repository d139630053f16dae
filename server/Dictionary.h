// The server's word list: a compact trie of lower-case words (3 to 16 letters) that the board solver walks
// and the play checks consult. Loaded once at start from a one-word-per-line file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One trie node: bit L (0..25) of `mask` says the node has a child for letter 'a'+L, bit 31 that the path to
// it spells a word. The children sit side by side from `first`, in letter order.
struct MyTrieNode {
  uint32_t mask = 0;
  uint32_t first = 0;
};

class MyDictionary {
 public:
  static constexpr uint32_t WordBit = 1u << 31;
  static constexpr uint32_t LetterBits = (1u << 26) - 1;
  static constexpr size_t MinLength = 3;
  static constexpr size_t MaxLength = 16;

  // Reads a one-word-per-line list; lines that are not 3..16 letters a-z (after lower-casing A-Z) are
  // skipped. Returns false (and leaves the dictionary empty) when the file cannot be read or holds no word.
  [[nodiscard]] bool Load(const std::string& path);
  // Builds from words in memory (same filter as Load).
  [[nodiscard]] bool Build(std::vector<std::string> words);

  bool Contains(std::string_view word) const;  // lower- or upper-case letters
  size_t WordCount() const { return wordCount; }
  size_t NodeCount() const { return nodes.size(); }
  const MyTrieNode* Nodes() const { return nodes.data(); }
  const std::vector<std::string>& Words() const { return words; }  // sorted, lower case

  // The child of node `n` for letter index `l` (0..25), or 0 when there is none (0 is the root, never a child).
  static uint32_t Child(const MyTrieNode* nodes, uint32_t n, unsigned l) {
    uint32_t m = nodes[n].mask;
    if (!(m & (1u << l))) return 0;
    return nodes[n].first + __builtin_popcount(m & ((1u << l) - 1));
  }

  // Keeps a line when it is a word of the accepted form; returns it lower-cased, or "" to skip it.
  static std::string Normalise(std::string_view line);

 private:
  uint32_t BuildRange(size_t lo, size_t hi, size_t depth, uint32_t self);
  std::vector<MyTrieNode> nodes;
  std::vector<std::string> words;
  size_t wordCount = 0;
};
