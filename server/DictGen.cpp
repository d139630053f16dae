// glyph-dictgen SOURCE OUT [--plurals] EXCLUDE... [--exact] EXCLUDE...: builds the server's word list at build time.
// From the system word list it keeps the lines that are 3 to 16 lower-case letters a-z (so proper nouns, abbreviations
// in capitals, possessives and accented words drop out), removes every word of the exclusion lists (offensive words,
// the abbreviations spelled in lower case), the lists after --plurals with their plain plurals, and writes the rest
// sorted, one per line.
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
  if (argc < 4) {
    fprintf(stderr, "usage: glyph-dictgen SOURCE OUT [--plurals] EXCLUDE... [--exact] EXCLUDE...\n");
    return 2;
  }
  std::ifstream src(argv[1]);
  if (!src) {
    fprintf(stderr, "glyph-dictgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::set<std::string> blocked;
  std::string line;
  bool plurals = false;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--plurals" || std::string(argv[i]) == "--exact") {
      plurals = std::string(argv[i]) == "--plurals";
      continue;
    }
    std::ifstream block(argv[i]);
    if (!block) {
      fprintf(stderr, "glyph-dictgen: cannot read %s\n", argv[i]);
      return 1;
    }
    while (std::getline(block, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      blocked.insert(line);
      if (!plurals) continue;
      blocked.insert(line + "s");
      blocked.insert(line + "es");
    }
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
  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (auto& w : words) out << w << '\n';
    if (!out) {
      fprintf(stderr, "glyph-dictgen: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    fprintf(stderr, "glyph-dictgen: cannot rename to %s\n", argv[2]);
    return 1;
  }
  printf("glyph-dictgen: %zu words written, %zu blocked\n", words.size(), dropped);
  return 0;
}
