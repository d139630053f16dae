// The text table: "strings-en.txt", one "key=text" entry per line. Lines end at the line feed only, so
// a file written with CRLF ends keeps the carriage return in its texts, as the format says.
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "frame/VexelUtil.h"

std::map<std::string, std::string> MyStrings;
bool IsGooglePlay = true;

static const char* const StringsFile = "strings-en.txt";

std::string VexelUtil::ReadFile(const std::string& path, const std::string& mode) {
  (void)mode;  // assets are read as bytes; "r" and "rb" are the same on every host we build for
  std::string text;
  if (!eng::FileUtils::readText(path, &text)) return "";
  return text;
}

void VexelUtil::InitStrings() {
  std::string content = ReadFile(StringsFile, "r");
  MyStrings.clear();
  if (content.empty()) {
    eng::log("strings %s missing or empty, no texts", StringsFile);
    return;
  }
  for (const std::string& line : split(content, '\n')) {
    std::vector<std::string> parts = split(line, '=');
    // A line without "=" gives one piece; a line ending right after "=" gives one piece too, because a
    // separator at the end adds no empty last piece: both are ignored. "key==" gives two pieces, the
    // second empty, and stores an empty text. An empty key ("=text") is kept.
    if (parts.size() >= 2) MyStrings[parts[0]] = CheckText(parts[1]);
  }
}

std::string VexelUtil::CheckText(const std::string& text) {
  if (IsGooglePlay) return text;
  return StrReplace(text, "Google Play", "the Amazon App Store");
}

std::string VexelUtil::CheckStrings(const std::string& keyOrText) {
  auto it = MyStrings.find(keyOrText);
  return it == MyStrings.end() ? keyOrText : it->second;
}

std::string VexelUtil::DirectText(const std::string& key) {
  auto it = MyStrings.find(key);
  return it == MyStrings.end() ? std::string() : it->second;
}
