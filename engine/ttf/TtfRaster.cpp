/*
 * Lays text out in lines and rasterises it through FreeType into a coverage buffer, which becomes
 * RGBA at the end. Render takes the face from a cache keyed by path, sets its pixel size, measures
 * each line with RunWidth, then walks the glyphs again to draw them. Both walks must move the pen
 * by the same rules, or alignment would be off. A cached face keeps the last size set on it, so
 * the size is set before any measuring.
 */
#include "engine/ttf/TtfRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/ttf/TextLayout.h"

namespace eng {
namespace {

struct Face {
  std::vector<uint8_t> bytes;  // FreeType reads the face from this memory for its whole life
  FT_Face face = nullptr;      // nullptr: the file is unusable (remembered so it is logged once)
};

struct State {
  FT_Library library = nullptr;
  bool libraryFailed = false;
  std::map<std::string, Face> faces;
  ~State() { Clear(); }
  // Faces are closed before their bytes are freed and before the library ends, because
  // FT_Done_FreeType would itself destroy faces still open.
  void Clear() {
    for (auto& [path, f] : faces) {
      if (f.face) FT_Done_Face(f.face);
    }
    faces.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
  }
};

State& S() {
  static State state;
  return state;
}

// The returned pointer belongs to the cache and dies when the cache is emptied, so callers use it
// at once and do not keep it.
FT_Face FaceFor(const std::string& path) {
  State& s = S();
  auto it = s.faces.find(path);
  if (it != s.faces.end()) return it->second.face;
  if (!s.library && !s.libraryFailed) {
    if (FT_Init_FreeType(&s.library) != 0) {
      s.libraryFailed = true;
      s.library = nullptr;
      log("ttf: FreeType does not start");
    }
  }
  if (!s.library) return nullptr;
  // A full cache is emptied whole: with 16 entries held, a 17th path drops them all. Unusable
  // files count as entries too.
  if (s.faces.size() >= TtfRaster::MaxCachedFaces) {
    for (auto& [p, f] : s.faces) {
      if (f.face) FT_Done_Face(f.face);
    }
    s.faces.clear();
  }
  // The entry is made before the read, so a failure leaves a null face behind and later calls
  // return it without reading or logging again.
  Face& f = s.faces[path];
  if (!FileUtils::readFile(path, &f.bytes)) {
    log("ttf: cannot read font %s", FileUtils::fullPathForFilename(path).c_str());
    return nullptr;
  }
  if (FT_New_Memory_Face(s.library, f.bytes.data(), static_cast<FT_Long>(f.bytes.size()), 0, &f.face) != 0) {
    f.face = nullptr;
    f.bytes.clear();
    log("ttf: %s is not a usable font", FileUtils::fullPathForFilename(path).c_str());
    return nullptr;
  }
  return f.face;
}

// Width of a run of code points in 26.6 units, with kerning where the font has a kern table.
long RunWidth(FT_Face face, const std::u32string& run) {
  long pen = 0;
  FT_UInt previous = 0;
  bool kerning = FT_HAS_KERNING(face);
  for (char32_t cp : run) {
    FT_UInt glyph = FT_Get_Char_Index(face, cp);
    // Glyph 0 stands for a missing character; pairs with it are not kerned, nor is the first
    // glyph, where previous is still 0.
    if (kerning && previous && glyph) {
      FT_Vector delta;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x;
    previous = glyph;
  }
  return pen;
}

}  // namespace

bool TtfRaster::HasFont(const std::string& fontPath) { return FaceFor(fontPath) != nullptr; }

bool TtfRaster::Render(const std::string& fontPath, float size, const std::string& text, int lineWidth, TtfAlign align,
                       TtfBitmap* out) {
  *out = TtfBitmap{};
  FT_Face face = FaceFor(fontPath);
  if (!face) return false;
  // The negated range also refuses NaN.
  if (!(size >= 1.0f && size <= MaxFontSize)) {
    log("ttf: size %g for %s refused", size, fontPath.c_str());
    return false;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(size))) != 0) {
    log("ttf: %s has no size %g", fontPath.c_str(), size);
    return false;
  }
  if (text.empty()) return true;
  // Capped before the layout, so that lines wrap at the width the picture will really have.
  lineWidth = std::min(lineWidth, MaxSide);
  std::vector<std::u32string> lines =
      TextLayout::Lines(TextLayout::DecodeUtf8(text, MaxTextBytes), lineWidth,
                        [face](const std::u32string& run) { return RunWidth(face, run); });
  const FT_Size_Metrics& m = face->size->metrics;
  // Metrics are in 1/64 pixel; adding 63 rounds up, so 1100 units (17.19 pixels) give 18.
  const int lineHeight = static_cast<int>((m.height + 63) >> 6);
  const int ascender = static_cast<int>((m.ascender + 63) >> 6);
  std::vector<long> widths;
  long widest = 0;
  for (const auto& line : lines) {
    widths.push_back(RunWidth(face, line));
    widest = std::max(widest, widths.back());
  }
  int width = lineWidth > 0 ? lineWidth : static_cast<int>((widest + 63) >> 6);
  int height = lineHeight * static_cast<int>(lines.size());
  width = std::clamp(width, 0, MaxSide);
  height = std::clamp(height, 0, MaxSide);
  out->lines = static_cast<int>(lines.size());
  if (width == 0 || height == 0) {
    out->width = width;
    out->height = height;
    return true;
  }
  std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
  bool kerning = FT_HAS_KERNING(face);
  for (size_t li = 0; li < lines.size(); ++li) {
    long lw = widths[li];
    long pen = 0;  // 26.6
    // A 100 pixel picture and a 60 pixel line leave 6400 - 3840 = 2560 units, so centring starts
    // the pen at 1280, which is pixel 20. A line wider than the picture gives negative room and
    // starts at 0.
    long room = static_cast<long>(width) * 64 - lw;
    if (align == TtfAlign::Center) pen = std::max(0L, room / 2);
    if (align == TtfAlign::Right) pen = std::max(0L, room);
    const int baseline = static_cast<int>(li) * lineHeight + ascender;
    FT_UInt previous = 0;
    for (char32_t cp : lines[li]) {
      FT_UInt glyph = FT_Get_Char_Index(face, cp);
      if (kerning && previous && glyph) {
        FT_Vector delta;
        if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
      }
      previous = glyph;
      // A glyph that fails to load adds no advance, just as in RunWidth.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
      FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      int x0 = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
      int y0 = baseline - slot->bitmap_top;
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        for (unsigned r = 0; r < bm.rows; ++r) {
          int y = y0 + static_cast<int>(r);
          if (y < 0 || y >= height) continue;
          const uint8_t* src = bm.buffer + static_cast<long>(r) * bm.pitch;
          for (unsigned c = 0; c < bm.width; ++c) {
            int x = x0 + static_cast<int>(c);
            if (x < 0 || x >= width) continue;
            uint8_t& dst = coverage[static_cast<size_t>(y) * width + x];
            // The larger value wins where glyph boxes overlap, so a later glyph's empty pixels do
            // not erase an earlier one.
            dst = std::max(dst, src[c]);
          }
        }
      }
      pen += slot->advance.x;
    }
  }
  out->width = width;
  out->height = height;
  out->rgba = TextLayout::CoverageToRgba(coverage);
  return true;
}

void TtfRaster::ClearCache() { S().Clear(); }

}  // namespace eng
