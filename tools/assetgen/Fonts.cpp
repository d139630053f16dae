// Bitmap fonts (fonts_bm/*.fnt in the AngelCode text format, one PNG page each) and the TrueType font
// (fonts/MuseoSans_700.ttf), rasterised with FreeType from Debian's free fonts.
//
// Glyphs are white so that a label's colour tints them; the outline and shadow variants bake a dark edge
// or a soft drop shadow around that white fill, which the tint darkens further but never lightens.
// Labels scale a font by its native size (a scale of 1 draws it as rasterised), so the native sizes below
// are the ones the layouts were designed around: the text fonts at 100 px, where the largest labels a
// 1080-wide screen draws (a scale of about 1) are not magnified. The board letters and the letter values
// are scaled to the cell instead, so their size is chosen for crispness on the largest cells.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetgen/AssetGen.h"

namespace assetgen {

bool ReadTextTableSource(std::string* content);  // Texts.cpp

namespace {

const char* const kLatoBold = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
const char* const kLatoBlack = "/usr/share/fonts/truetype/lato/Lato-Black.ttf";
const char* const kRobotoBold = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf";
const char* const kLobster = "/usr/share/fonts/opentype/lobster/lobster.otf";

enum class Style { Plain, Outline, Shadow };

struct FontSpec {
  const char* name;  // fonts_bm/<name>.fnt and fonts_bm/<name>.png
  const char* file;
  int pixelSize;
  Style style;
  bool centreCaps;  // baseline placed so capitals and digits sit in the middle of the line
  float lineEm;     // line height in ems; 0: the face's own (ascender, descender and line gap)
};

// Limits and looks, in one place.
const int kSpacing = 2;                              // transparent pixels between glyphs on a page
const int kMaxPage = 2048;                           // largest page side (every GL ES 2.0 device we target handles it)
const int kOutlineRadius = 7;                        // px at 100 px: about 1.7 screen pixels on the small level labels
const int kOutlineAdvance = kOutlineRadius * 3 / 2;  // extra advance per outlined letter
const uint8_t kOutlineRgb[3] = {34, 38, 52};
const int kShadowOffset = 6;  // px right and down
const int kShadowBlur = 2;    // box-blur radius of the shadow
const float kShadowAlpha = 0.6f;

const FontSpec kFonts[] = {
    {"MuseoSans_700", kLatoBold, 100, Style::Plain, false, 0},
    {"MuseoSans_700_outline", kLatoBold, 100, Style::Outline, true, 0},  // level numbers on badges
    {"MuseoSans_700_shadow", kLatoBold, 100, Style::Shadow, false, 0},
    {"MuseoSans_900", kLatoBlack, 100, Style::Plain, false, 0},
    // Board letters, centred on their tiles. The board scales a letter by its line height, so a line of
    // one em (instead of Lato's 1.2) makes the capitals fill about 45 % of a cell rather than 37 %.
    {"MuseoSans_900_Big", kLatoBlack, 160, Style::Plain, true, 1.0f},
    {"Obelix", kLobster, 100, Style::Plain, false, 0},
    {"roboto_bold", kRobotoBold, 64, Style::Plain, true, 0},  // letter values
};

// One glyph as a straight-alpha RGBA image with its placement relative to the pen on the baseline.
struct Glyph {
  uint32_t codepoint = 0;
  int width = 0, height = 0;
  int left = 0, top = 0;  // image's left edge right of the pen, top edge above the baseline
  int advance = 0;
  std::vector<uint8_t> rgba;
  int x = 0, y = 0;  // place on the page
};

// A coverage bitmap (one byte per pixel) positioned like a glyph.
struct Coverage {
  int width = 0, height = 0, left = 0, top = 0;
  std::vector<uint8_t> a;
};

bool Render(FT_Glyph glyph, Coverage* out) {
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
    FT_Done_Glyph(glyph);  // left untouched on failure
    return false;
  }
  auto* bm = reinterpret_cast<FT_BitmapGlyph>(glyph);
  out->width = static_cast<int>(bm->bitmap.width);
  out->height = static_cast<int>(bm->bitmap.rows);
  out->left = bm->left;
  out->top = bm->top;
  out->a.assign(static_cast<size_t>(out->width) * out->height, 0);
  for (int y = 0; y < out->height; ++y) {
    const uint8_t* row = bm->bitmap.buffer + static_cast<ptrdiff_t>(y) * bm->bitmap.pitch;
    std::copy(row, row + out->width, out->a.begin() + static_cast<ptrdiff_t>(y) * out->width);
  }
  FT_Done_Glyph(glyph);
  return true;
}

// Paints a coverage layer of one colour under what the glyph image already holds ("over" in straight
// alpha, the new layer underneath). The image spans the rectangle given by its left/top/width/height.
void PaintUnder(Glyph* g, const Coverage& c, int dx, int dy, const uint8_t rgb[3], float alpha) {
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      int gx = c.left + dx + x - g->left, gy = g->top - (c.top - dy) + y;
      if (gx < 0 || gy < 0 || gx >= g->width || gy >= g->height) continue;
      float under = c.a[static_cast<size_t>(y) * c.width + x] / 255.0f * alpha;
      uint8_t* p = &g->rgba[(static_cast<size_t>(gy) * g->width + gx) * 4];
      float over = p[3] / 255.0f;
      float outA = over + under * (1 - over);
      if (outA <= 0) continue;
      for (int k = 0; k < 3; ++k) {
        float v = (p[k] * over + rgb[k] * under * (1 - over)) / outA;
        p[k] = static_cast<uint8_t>(std::lround(v));
      }
      p[3] = static_cast<uint8_t>(std::lround(outA * 255));
    }
  }
}

Coverage BoxBlur(const Coverage& c, int r) {
  Coverage out;
  if (c.width == 0 || c.height == 0) return out;
  out.width = c.width + 2 * r;
  out.height = c.height + 2 * r;
  out.left = c.left - r;
  out.top = c.top + r;
  std::vector<int> tmp(static_cast<size_t>(out.width) * c.height, 0);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sum = 0;
      for (int k = -r; k <= r; ++k) {
        int sx = x - r + k;
        if (sx >= 0 && sx < c.width) sum += c.a[static_cast<size_t>(y) * c.width + sx];
      }
      tmp[static_cast<size_t>(y) * out.width + x] = sum;
    }
  }
  out.a.assign(static_cast<size_t>(out.width) * out.height, 0);
  int n = (2 * r + 1) * (2 * r + 1);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sum = 0;
      for (int k = -r; k <= r; ++k) {
        int sy = y - r + k;
        if (sy >= 0 && sy < c.height) sum += tmp[static_cast<size_t>(sy) * out.width + x];
      }
      out.a[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>((sum + n / 2) / n);
    }
  }
  return out;
}

// Starts a glyph image covering every given layer (each with its own offset).
void Frame(Glyph* g, const std::vector<std::pair<const Coverage*, std::pair<int, int>>>& layers) {
  int x0 = 1 << 30, x1 = -(1 << 30), y0 = 1 << 30, y1 = -(1 << 30);  // y up from the baseline
  for (const auto& [c, d] : layers) {
    if (c->width == 0 || c->height == 0) continue;
    x0 = std::min(x0, c->left + d.first);
    x1 = std::max(x1, c->left + d.first + c->width);
    y1 = std::max(y1, c->top - d.second);
    y0 = std::min(y0, c->top - d.second - c->height);
  }
  if (x1 <= x0 || y1 <= y0) {
    g->width = g->height = 0;
    return;
  }
  g->left = x0;
  g->top = y1;
  g->width = x1 - x0;
  g->height = y1 - y0;
  g->rgba.assign(static_cast<size_t>(g->width) * g->height * 4, 0);
}

struct FaceFacts {
  std::string family;
  int lineHeight = 0, base = 0;
};

bool RasteriseFont(FT_Library lib, const FontSpec& spec, const std::vector<uint32_t>& chars, FaceFacts* facts,
                   std::vector<Glyph>* glyphs, std::vector<std::pair<std::pair<uint32_t, uint32_t>, int>>* kerning) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, spec.file, 0, &face) != 0) {
    std::fprintf(stderr, "assetgen fonts: cannot open %s for %s\n", spec.file, spec.name);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, spec.pixelSize);
  facts->family = std::string(face->family_name ? face->family_name : "") +
                  (face->style_name ? std::string(" ") + face->style_name : "");
  int ascender = static_cast<int>(std::lround(face->size->metrics.ascender / 64.0));
  int descender = static_cast<int>(std::lround(-face->size->metrics.descender / 64.0));
  int height = static_cast<int>(std::lround(face->size->metrics.height / 64.0));
  if (spec.lineEm > 0) height = static_cast<int>(std::lround(spec.lineEm * spec.pixelSize));
  int grow = spec.style == Style::Outline ? kOutlineRadius : 0;
  facts->lineHeight = height + 2 * grow + (spec.style == Style::Shadow ? kShadowOffset : 0);
  // Labels are centred on their line box, so the face's line gap is split above and below the glyphs
  // instead of hanging under them; faces used for single capitals and numbers centre the cap height.
  facts->base = ascender + std::max(0, height - ascender - descender) / 2 + grow;
  if (spec.centreCaps && FT_Load_Char(face, 'H', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    int cap = static_cast<int>(std::lround(face->glyph->metrics.horiBearingY / 64.0));
    facts->base = (facts->lineHeight + cap) / 2;
  }

  FT_Stroker stroker = nullptr;
  if (spec.style == Style::Outline) {
    FT_Stroker_New(lib, &stroker);
    FT_Stroker_Set(stroker, kOutlineRadius * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
  }
  static const uint8_t kWhite[3] = {255, 255, 255};
  static const uint8_t kBlack[3] = {0, 0, 0};
  bool ok = true;
  for (uint32_t cp : chars) {
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) {
      std::fprintf(stderr, "assetgen fonts: %s has no glyph for U+%04X\n", spec.file, cp);
      ok = false;
      continue;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Get_Glyph(face->glyph, &glyph) != 0) {
      std::fprintf(stderr, "assetgen fonts: cannot load U+%04X of %s\n", cp, spec.file);
      ok = false;
      continue;
    }
    Glyph g;
    g.codepoint = cp;
    g.advance = static_cast<int>(std::lround(face->glyph->advance.x / 64.0));
    Coverage fill;
    FT_Glyph border = nullptr;
    if (stroker) FT_Glyph_Copy(glyph, &border);
    Render(glyph, &fill);  // consumes glyph
    if (spec.style == Style::Plain) {
      Frame(&g, {{&fill, {0, 0}}});
      PaintUnder(&g, fill, 0, 0, kWhite, 1.0f);
    } else if (spec.style == Style::Outline) {
      Coverage edge;
      FT_Glyph_StrokeBorder(&border, stroker, 0, 1);
      Render(border, &edge);
      Frame(&g, {{&fill, {0, 0}}, {&edge, {0, 0}}});
      PaintUnder(&g, fill, 0, 0, kWhite, 1.0f);
      PaintUnder(&g, edge, 0, 0, kOutlineRgb, 1.0f);
      // The edge reaches kOutlineRadius beyond the ink on both sides, so the advance grows. By 1.5 radii
      // rather than 2: neighbouring edges may overlap each other (dark on dark), but an edge never reaches
      // the next letter's white fill unless kerning pulls a pair closer than half a radius, and the
      // letters do not look spaced out.
      g.left += kOutlineAdvance / 2;
      g.advance += kOutlineAdvance;
    } else {
      Coverage soft = BoxBlur(fill, kShadowBlur);
      Frame(&g, {{&fill, {0, 0}}, {&soft, {kShadowOffset, kShadowOffset}}});
      PaintUnder(&g, fill, 0, 0, kWhite, 1.0f);
      PaintUnder(&g, soft, kShadowOffset, kShadowOffset, kBlack, kShadowAlpha);
    }
    glyphs->push_back(std::move(g));
  }
  if (stroker) FT_Stroker_Done(stroker);

  if (FT_HAS_KERNING(face)) {
    for (uint32_t a : chars) {
      for (uint32_t b : chars) {
        FT_Vector k{};
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_UNFITTED, &k) !=
            0) {
          continue;
        }
        int amount = static_cast<int>(std::lround(k.x / 64.0));
        if (amount != 0) kerning->push_back({{a, b}, amount});
      }
    }
  }
  FT_Done_Face(face);
  return ok;
}

int NextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Shelf packing, tallest first; the page is the narrowest power-of-two width whose power-of-two height
// does not exceed it. Returns false when even the largest page is too small.
bool Pack(std::vector<Glyph>* glyphs, int* pageW, int* pageH) {
  std::vector<Glyph*> order;
  for (auto& g : *glyphs) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
  for (int w = 128; w <= kMaxPage; w <<= 1) {
    int x = kSpacing, y = kSpacing, shelf = 0;
    bool fits = true;
    for (Glyph* g : order) {
      if (g->width == 0) {
        g->x = g->y = 0;
        continue;
      }
      if (g->width + 2 * kSpacing > w) {
        fits = false;
        break;
      }
      if (x + g->width + kSpacing > w) {
        x = kSpacing;
        y += shelf + kSpacing;
        shelf = 0;
      }
      g->x = x;
      g->y = y;
      x += g->width + kSpacing;
      shelf = std::max(shelf, g->height);
    }
    int h = NextPow2(y + shelf + kSpacing);
    if (fits && h <= w) {
      *pageW = w;
      *pageH = h;
      return true;
    }
  }
  return false;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  if (!MakeParentDirs(path)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen fonts: cannot write %s\n", path.c_str());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::fprintf(stderr, "assetgen fonts: PNG encoding of %s failed\n", path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * w * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool WriteFont(const std::string& outDir, const FontSpec& spec, const FaceFacts& facts, std::vector<Glyph>& glyphs,
               const std::vector<std::pair<std::pair<uint32_t, uint32_t>, int>>& kerning) {
  int pw = 0, ph = 0;
  if (!Pack(&glyphs, &pw, &ph)) {
    std::fprintf(stderr, "assetgen fonts: %s does not fit a %d page\n", spec.name, kMaxPage);
    return false;
  }
  std::vector<uint8_t> page(static_cast<size_t>(pw) * ph * 4, 0);
  for (const Glyph& g : glyphs) {
    for (int y = 0; y < g.height; ++y) {
      std::copy_n(&g.rgba[static_cast<size_t>(y) * g.width * 4], static_cast<size_t>(g.width) * 4,
                  &page[(static_cast<size_t>(g.y + y) * pw + g.x) * 4]);
    }
  }
  std::string png = std::string(spec.name) + ".png";
  if (!WritePng(outDir + "fonts_bm/" + png, pw, ph, page)) return false;

  std::ostringstream fnt;
  fnt << "info face=\"" << facts.family << "\" size=" << spec.pixelSize
      << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << kSpacing
      << "," << kSpacing << " outline=" << (spec.style == Style::Outline ? kOutlineRadius : 0) << "\n";
  fnt << "common lineHeight=" << facts.lineHeight << " base=" << facts.base << " scaleW=" << pw << " scaleH=" << ph
      << " pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n";
  fnt << "page id=0 file=\"" << png << "\"\n";
  fnt << "chars count=" << glyphs.size() << "\n";
  for (const Glyph& g : glyphs) {
    fnt << "char id=" << g.codepoint << " x=" << g.x << " y=" << g.y << " width=" << g.width << " height=" << g.height
        << " xoffset=" << (g.width ? g.left : 0) << " yoffset=" << (g.height ? facts.base - g.top : 0)
        << " xadvance=" << g.advance << " page=0 chnl=15\n";
  }
  fnt << "kernings count=" << kerning.size() << "\n";
  for (const auto& [pair, amount] : kerning) {
    fnt << "kerning first=" << pair.first << " second=" << pair.second << " amount=" << amount << "\n";
  }
  std::string path = outDir + "fonts_bm/" + spec.name + ".fnt";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << fnt.str();
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen fonts: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// ASCII 32..126 and every code point the text table uses (its UTF-8 decoded; keys included, harmlessly).
bool CharacterSet(std::vector<uint32_t>* chars) {
  std::string table;
  if (!ReadTextTableSource(&table)) return false;
  std::set<uint32_t> set;
  for (uint32_t c = 32; c <= 126; ++c) set.insert(c);
  for (size_t i = 0; i < table.size();) {
    unsigned char c = static_cast<unsigned char>(table[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= table.size()) {
      std::fprintf(stderr, "assetgen fonts: the text table is not UTF-8 at byte %zu\n", i);
      return false;
    }
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(table[i + k]) & 0x3F);
    if (cp >= 32 && cp != 0x7F) set.insert(cp);
    i += extra + 1;
  }
  // "|" is a line break, never drawn, but a label handed raw text may still show it; it stays in the set.
  chars->assign(set.begin(), set.end());
  return true;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in || !MakeParentDirs(to)) {
    std::fprintf(stderr, "assetgen fonts: cannot read %s\n", from.c_str());
    return false;
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen fonts: cannot write %s\n", to.c_str());
    return false;
  }
  return true;
}

struct BuiltFont {
  const FontSpec* spec;
  FaceFacts facts;
  std::vector<Glyph> glyphs;
  std::vector<std::pair<std::pair<uint32_t, uint32_t>, int>> kerning;
};

// Lays a line of ASCII text out the way a label does (offsets, advances, kerning) onto an opaque canvas,
// so the review sheet shows the metrics as well as the glyph images.
void DrawSample(std::vector<uint8_t>* canvas, int cw, int ch, const BuiltFont& f, const std::string& text, int x, int y,
                const uint8_t tint[3]) {
  uint32_t prev = 0;
  for (unsigned char c : text) {
    auto g = std::find_if(f.glyphs.begin(), f.glyphs.end(), [&](const Glyph& gl) { return gl.codepoint == c; });
    if (g == f.glyphs.end()) continue;
    for (const auto& [pair, amount] : f.kerning) {
      if (pair.first == prev && pair.second == c) x += amount;
    }
    int gx0 = x + g->left, gy0 = y + f.facts.base - g->top;
    for (int gy = 0; gy < g->height; ++gy) {
      for (int gx = 0; gx < g->width; ++gx) {
        int px = gx0 + gx, py = gy0 + gy;
        if (px < 0 || py < 0 || px >= cw || py >= ch) continue;
        const uint8_t* s = &g->rgba[(static_cast<size_t>(gy) * g->width + gx) * 4];
        uint8_t* d = &(*canvas)[(static_cast<size_t>(py) * cw + px) * 4];
        float a = s[3] / 255.0f;
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<uint8_t>(std::lround(s[k] * tint[k] / 255.0f * a + d[k] * (1 - a)));
      }
    }
    x += g->advance;
    prev = c;
  }
}

bool WriteReview(const std::string& outDir, const std::vector<BuiltFont>& fonts) {
  const int cw = 2300, pad = 24;
  int ch = pad;
  for (const auto& f : fonts) ch += f.facts.lineHeight + pad;
  std::vector<uint8_t> canvas(static_cast<size_t>(cw) * ch * 4);
  for (size_t i = 0; i < canvas.size(); i += 4) {
    canvas[i] = 0x1B;
    canvas[i + 1] = 0x4F;
    canvas[i + 2] = 0x72;
    canvas[i + 3] = 255;
  }
  static const uint8_t kWhite[3] = {255, 255, 255}, kYellow[3] = {0xEE, 0xE1, 0x77};
  int y = pad;
  for (const auto& f : fonts) {
    for (int x = 0; x < cw; ++x) {  // the line box's top edge, to judge vertical placement
      uint8_t* d = &canvas[(static_cast<size_t>(y) * cw + x) * 4];
      d[0] = d[1] = d[2] = 0x50;
    }
    DrawSample(&canvas, cw, ch, fonts.back(), f.spec->name, pad, y, kYellow);  // names in the last, small font
    DrawSample(&canvas, cw, ch, f, "AVATAR Wave 0123456789 +25 Great! Quiz", 740, y, kWhite);
    y += f.facts.lineHeight + pad;
  }
  return WritePng(outDir + "review/fonts.png", cw, ch, canvas);
}

bool GenFonts(const std::string& outDir) {
  std::vector<uint32_t> chars;
  if (!CharacterSet(&chars)) return false;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "assetgen fonts: FreeType does not start\n");
    return false;
  }
  bool ok = true;
  std::vector<BuiltFont> fonts;
  for (const FontSpec& spec : kFonts) {
    BuiltFont f{&spec, {}, {}, {}};
    ok = RasteriseFont(lib, spec, chars, &f.facts, &f.glyphs, &f.kerning) &&
         WriteFont(outDir, spec, f.facts, f.glyphs, f.kerning) && ok;
    fonts.push_back(std::move(f));
  }
  FT_Done_FreeType(lib);
  ok = WriteReview(outDir, fonts) && ok;
  return CopyFile(kLatoBold, outDir + "fonts/MuseoSans_700.ttf") && ok;
}

}  // namespace
}  // namespace assetgen

ASSETGEN_REGISTER(fonts, assetgen::GenFonts, 20);
