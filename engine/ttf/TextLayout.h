// The font-independent half of TrueType labels, shared by the FreeType rasteriser (desktop) and the
// stb_truetype one (browser): UTF-8 to code points, lines cut at explicit breaks and wrapped at
// spaces to a width the caller measures, and coverage turned into a white premultiplied picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class TextLayout {
 public:
  // Code points of at most maxBytes of text; a malformed sequence becomes U+FFFD and decoding goes on.
  static std::vector<char32_t> DecodeUtf8(const std::string& text, size_t maxBytes);
  // Lines at '\n' ('\r' dropped); lineWidth > 0 wraps at spaces where width(run) (26.6 units) passes
  // lineWidth pixels, keeping a longer word whole.
  static std::vector<std::u32string> Lines(const std::vector<char32_t>& text, int lineWidth,
                                           const std::function<long(const std::u32string&)>& width);
  // One coverage byte per pixel to white premultiplied RGBA.
  static std::vector<uint8_t> CoverageToRgba(const std::vector<uint8_t>& coverage);
};

}  // namespace eng
