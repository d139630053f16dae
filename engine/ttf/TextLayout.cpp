/*
 * Prepares label text and pixels without touching a font. DecodeUtf8 yields the code points that
 * Lines cuts into lines, with widths measured by the caller's function; CoverageToRgba separately
 * expands finished coverage into pixels.
 */
#include "engine/ttf/TextLayout.h"

#include <algorithm>

namespace eng {

// UTF-8 to code points; a malformed sequence becomes U+FFFD and decoding goes on after it.
std::vector<char32_t> TextLayout::DecodeUtf8(const std::string& text, size_t maxBytes) {
  static const char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};  // below: an overlong form
  std::vector<char32_t> out;
  const size_t n = std::min(text.size(), maxBytes);
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = extra > 0 && i + extra < n;
    // The mask keeps the lead byte's payload bits: E2 82 AC has extra 2, so E2 gives 2, then 82
    // makes 0x82 and AC makes 0x20AC.
    char32_t cp = ok ? (c & (0x3F >> extra)) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < kSmallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken lead byte survives;
      // the surrogate form ED A0 80 therefore gives three U+FFFD.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::vector<std::u32string> TextLayout::Lines(const std::vector<char32_t>& text, int lineWidth,
                                              const std::function<long(const std::u32string&)>& width) {
  std::vector<std::u32string> lines;
  std::u32string paragraph;
  auto wrap = [&](const std::u32string& p) {
    if (lineWidth <= 0) {
      lines.push_back(p);
      return;
    }
    // 26.6 units are 1/64 pixel, so a 100 pixel line allows 6400.
    const long limit = static_cast<long>(lineWidth) * 64;
    std::u32string line;
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(U' ', start);
      if (end == std::u32string::npos) end = p.size();
      std::u32string word = p.substr(start, end - start);
      std::u32string candidate = line.empty() ? word : line + U" " + word;
      // An empty line takes any word, which is how an overlong one stays whole.
      if (!line.empty() && width(candidate) > limit) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      // At the last word end is p.size(), so this passes it and stops the loop.
      start = end + 1;
    }
    lines.push_back(line);
  };
  for (char32_t cp : text) {
    if (cp == U'\n') {
      wrap(paragraph);
      paragraph.clear();
    } else if (cp != U'\r') {
      paragraph.push_back(cp);
    }
  }
  // The text after the last break is a paragraph too, so empty text gives one empty line.
  wrap(paragraph);
  return lines;
}

std::vector<uint8_t> TextLayout::CoverageToRgba(const std::vector<uint8_t>& coverage) {
  std::vector<uint8_t> rgba(coverage.size() * 4);
  for (size_t i = 0; i < coverage.size(); ++i) std::fill_n(rgba.begin() + i * 4, 4, coverage[i]);
  return rgba;
}

}  // namespace eng
