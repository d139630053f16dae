// glyph-dictgen SOURCE BLOCKLIST OUT: builds the server's word list at build time. From the system word
// list it keeps the lines that are 3 to 16 lower-case letters a-z (so proper nouns, abbreviations in capitals,
// possessives and accented words drop out), removes every blocklisted word with its plain plurals, and writes
// the rest sorted, one per line.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

static bool IsWordLine(const std::string& s) {
  if (s.size() < 3 || s.size() > 16) return false;
  for (char c : s)
    if (c < 'a' || c > 'z') return false;
  return true;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: glyph-dictgen SOURCE BLOCKLIST OUT\n");
    return 2;
  }
  std::ifstream src(argv[1]), block(argv[2]);
  if (!src || !block) {
    fprintf(stderr, "glyph-dictgen: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  std::set<std::string> blocked;
  std::string line;
  while (std::getline(block, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    blocked.insert(line);
    blocked.insert(line + "s");
    blocked.insert(line + "es");
  }
  std::vector<std::string> words;
  size_t dropped = 0;
  while (std::getline(src, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsWordLine(line)) continue;
    if (blocked.count(line)) {
      ++dropped;
      continue;
    }
    words.push_back(line);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::string tmp = std::string(argv[3]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (auto& w : words) out << w << '\n';
    if (!out) {
      fprintf(stderr, "glyph-dictgen: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[3]) != 0) {
    fprintf(stderr, "glyph-dictgen: cannot rename to %s\n", argv[3]);
    return 1;
  }
  printf("glyph-dictgen: %zu words written, %zu blocked\n", words.size(), dropped);
  return 0;
}
