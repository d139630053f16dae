// TrueType labels in the browser through stb_truetype (Debian's libstb-dev), behind the same
// interface as the FreeType rasteriser and with the same layout (TextLayout). The metrics follow
// FreeType's for a scalable face at a pixel size: ascender rounded up, line height rounded, advances
// and kerning rounded to whole pixels as hinting does. Glyph shapes are unhinted, so text can differ
// from the desktop's by a pixel here and there.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/ttf/TextLayout.h"
#include "engine/ttf/TtfRaster.h"

namespace eng {
namespace {

struct Face {
  std::vector<uint8_t> bytes;  // stb_truetype reads the font from this memory for its whole life
  stbtt_fontinfo info{};
  bool usable = false;  // false: the file is unusable (remembered so it is logged once)
};

std::map<std::string, Face>& Faces() {
  static auto* faces = new std::map<std::string, Face>();
  return *faces;
}

const stbtt_fontinfo* FaceFor(const std::string& path) {
  auto& faces = Faces();
  auto it = faces.find(path);
  if (it != faces.end()) return it->second.usable ? &it->second.info : nullptr;
  if (faces.size() >= TtfRaster::MaxCachedFaces) faces.clear();
  Face& f = faces[path];
  if (!FileUtils::readFile(path, &f.bytes)) {
    log("ttf: cannot read font %s", FileUtils::fullPathForFilename(path).c_str());
    return nullptr;
  }
  int offset = stbtt_GetFontOffsetForIndex(f.bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f.info, f.bytes.data(), offset)) {
    f.bytes.clear();
    log("ttf: %s is not a usable font", FileUtils::fullPathForFilename(path).c_str());
    return nullptr;
  }
  f.usable = true;
  return &f.info;
}

// A face at one pixel size; lengths in 26.6 units like FreeType's so the shared layout reads them alike.
struct Sized {
  const stbtt_fontinfo* font;
  float scale;
  long Advance(int glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(font, glyph, &advance, &bearing);
    return std::lround(advance * scale) * 64;
  }
  long Kern(int previous, int glyph) const {
    return previous && glyph ? std::lround(stbtt_GetGlyphKernAdvance(font, previous, glyph) * scale) * 64 : 0;
  }
  long RunWidth(const std::u32string& run) const {
    long pen = 0;
    int previous = 0;
    for (char32_t cp : run) {
      int glyph = stbtt_FindGlyphIndex(font, int(cp));
      pen += Kern(previous, glyph) + Advance(glyph);
      previous = glyph;
    }
    return pen;
  }
};

}  // namespace

bool TtfRaster::HasFont(const std::string& fontPath) { return FaceFor(fontPath) != nullptr; }

bool TtfRaster::Render(const std::string& fontPath, float size, const std::string& text, int lineWidth, TtfAlign align,
                       TtfBitmap* out) {
  *out = TtfBitmap{};
  const stbtt_fontinfo* font = FaceFor(fontPath);
  if (!font) return false;
  if (!(size >= 1.0f && size <= MaxFontSize)) {
    log("ttf: size %g for %s refused", size, fontPath.c_str());
    return false;
  }
  Sized face{font, stbtt_ScaleForMappingEmToPixels(font, float(std::lround(size)))};
  if (text.empty()) return true;
  lineWidth = std::min(lineWidth, MaxSide);
  std::vector<std::u32string> lines =
      TextLayout::Lines(TextLayout::DecodeUtf8(text, MaxTextBytes), lineWidth,
                        [&face](const std::u32string& run) { return face.RunWidth(run); });
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(font, &ascent, &descent, &gap);
  const int lineHeight = int(std::lround((ascent - descent + gap) * face.scale));
  const int ascender = int(std::ceil(ascent * face.scale));
  std::vector<long> widths;
  long widest = 0;
  for (const auto& line : lines) {
    widths.push_back(face.RunWidth(line));
    widest = std::max(widest, widths.back());
  }
  int width = lineWidth > 0 ? lineWidth : int((widest + 63) >> 6);
  int height = lineHeight * int(lines.size());
  width = std::clamp(width, 0, MaxSide);
  height = std::clamp(height, 0, MaxSide);
  out->lines = int(lines.size());
  out->width = width;
  out->height = height;
  if (width == 0 || height == 0) return true;
  std::vector<uint8_t> coverage(size_t(width) * height, 0);
  std::vector<uint8_t> glyphPixels;
  for (size_t li = 0; li < lines.size(); ++li) {
    long pen = 0;  // 26.6
    long room = long(width) * 64 - widths[li];
    if (align == TtfAlign::Center) pen = std::max(0L, room / 2);
    if (align == TtfAlign::Right) pen = std::max(0L, room);
    const int baseline = int(li) * lineHeight + ascender;
    int previous = 0;
    for (char32_t cp : lines[li]) {
      int glyph = stbtt_FindGlyphIndex(font, int(cp));
      pen += face.Kern(previous, glyph);
      previous = glyph;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBox(font, glyph, face.scale, face.scale, &x0, &y0, &x1, &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0 && gw <= MaxSide && gh <= MaxSide) {
        glyphPixels.assign(size_t(gw) * gh, 0);
        stbtt_MakeGlyphBitmap(font, glyphPixels.data(), gw, gh, gw, face.scale, face.scale, glyph);
        const int left = int((pen + 32) >> 6) + x0, top = baseline + y0;
        for (int r = 0; r < gh; ++r) {
          int y = top + r;
          if (y < 0 || y >= height) continue;
          for (int c = 0; c < gw; ++c) {
            int x = left + c;
            if (x < 0 || x >= width) continue;
            uint8_t& dst = coverage[size_t(y) * width + x];
            dst = std::max(dst, glyphPixels[size_t(r) * gw + c]);
          }
        }
      }
      pen += face.Advance(glyph);
    }
  }
  out->rgba = TextLayout::CoverageToRgba(coverage);
  return true;
}

void TtfRaster::ClearCache() { Faces().clear(); }

}  // namespace eng
