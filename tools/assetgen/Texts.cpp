// The text table: tools/assetgen/text/strings-en.txt is the source, kept in the repository; the generator
// checks it against the loader's rules and copies it unchanged to <out>/strings-en.txt.
//
// The loader keeps only the text between the first and a second "=" and drops lines whose text is empty,
// so a line that breaks those rules would silently lose words on screen. Refusing such a file here turns
// that into a build failure that names the line.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/assetgen/AssetGen.h"

namespace assetgen {

// The source sits in the generator's own folder, whose absolute path the build passes in (a compiler
// cache may compile this file by a relative path, so its own name is no guide).
std::string TextTableSourcePath() { return std::string(GLYPH_ASSETGEN_SOURCE_DIR) + "/text/strings-en.txt"; }

// Reads the text table source; false (after a log line) when it cannot be read. Shared with the font
// generator, which covers every character the texts use.
bool ReadTextTableSource(std::string* content) {
  std::string path = TextTableSourcePath();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "assetgen texts: cannot read %s\n", path.c_str());
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  *content = ss.str();
  return true;
}

namespace {

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

bool CheckTable(const std::string& content) {
  std::set<std::string> keys;
  std::istringstream lines(content);
  int number = 0;
  bool ok = true;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.empty()) continue;
    const char* problem = nullptr;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problem = "no \"=\"";
    } else if (eq == 0) {
      problem = "empty key";
    } else if (eq + 1 == line.size()) {
      problem = "empty text";
    } else if (line.find('=', eq + 1) != std::string::npos) {
      problem = "a second \"=\" (the text would be cut there)";
    } else if (line.find('\r') != std::string::npos) {
      problem = "a carriage return (it would become part of the text)";
    } else if (!IsValidUtf8(line)) {
      problem = "bytes that are not UTF-8";
    } else if (!keys.insert(line.substr(0, eq)).second) {
      problem = "a key that occurs before";
    }
    if (problem) {
      std::fprintf(stderr, "assetgen texts: strings-en.txt line %d has %s\n", number, problem);
      ok = false;
    }
  }
  return ok;
}

bool GenTexts(const std::string& outDir) {
  std::string content;
  if (!ReadTextTableSource(&content) || !CheckTable(content)) return false;
  std::string path = outDir + "strings-en.txt";
  if (!MakeParentDirs(path)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen texts: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace
}  // namespace assetgen

ASSETGEN_REGISTER(texts, assetgen::GenTexts, 20);
