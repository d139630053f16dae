// TrueType text to pixels through FreeType: UTF-8 text in a font file at a pixel size, laid out in
// lines (explicit breaks, optional word wrap at a line width, left/centre/right alignment) and
// rasterised into a white, premultiplied RGBA picture whose alpha is the glyph coverage. Faces are
// cached per font file. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

enum class TtfAlign { Left, Center, Right };

struct TtfBitmap {
  int width = 0, height = 0;  // pixels; 0 x 0 for empty text
  std::vector<uint8_t> rgba;  // rows top-down, premultiplied
  int lines = 0;
};

class TtfRaster {
 public:
  // --- limits
  static constexpr int MaxSide = 4096;               // a picture wider or taller is cut to this
  static constexpr float MaxFontSize = 512.0f;       // pixel sizes above are refused
  static constexpr size_t MaxTextBytes = 64u << 10;  // longer text is cut at a character boundary
  static constexpr size_t MaxCachedFaces = 16;

  // --- rendering
  // Whether the font file can be used (loads and caches its face; logs once when it cannot).
  static bool HasFont(const std::string& fontPath);
  // Renders text; lineWidth > 0 wraps at spaces (a longer word stays whole) and sets the picture's width.
  // False (out emptied) when the font cannot be used or the size is out of range.
  [[nodiscard]] static bool Render(const std::string& fontPath, float size, const std::string& text, int lineWidth,
                                   TtfAlign align, TtfBitmap* out);
  static void ClearCache();
};

}  // namespace eng
