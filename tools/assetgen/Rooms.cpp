// The ten rooms' pictures: rooms/ID_room.png (the lobby's room panel), rooms/ID_title.png (the city's
// name as title lettering) and rooms/ID_bg.jpg (the game screen's background), for ID 1 to 10.
//
// Every picture is a stylised view of the room's city drawn in the room's colour: a sky gradient with
// a soft sun and clouds, a hazy far skyline, the city's landmarks as shaded silhouettes in front, and
// calm water (or sand) below in which the skyline is reflected, blurred. Each city is one composition
// function that places landmarks by name on a stage measured in percent of the picture's width, so
// the same composition serves the panel and the background.
//
// Sizes, for the reference screen 1536 px wide:
// - the lobby draws a panel 0.9 x 1536 = 1382 px wide and 1.2432 times as high (1718 px); it writes the
//   city's title over 10 to 22 % of the height, hangs the prize banner from 24 %, and writes three
//   text lines and a preview board over the lowest quarter. The composition keeps those areas calm:
//   sky above, water below, landmarks between about 40 % and 74 %.
// - the title is drawn 0.115 x 1718 = 198 px high on the panel and half the screen wide (768 px) while
//   a room is entered; lettered 360 px high, the common names meet that width at about their own size.
// - the game background covers a portrait screen; it is drawn at half size, blurred and dimmed so that
//   the board reads on it, and scaled up to 1080 x 1920 (it is soft, so nothing is lost by the scale).
#include "tools/assetgen/AssetGen.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPanelW = 1382, kPanelH = 1718;  // 0.9 x 1536 wide, aspect 1 : 1.2432
constexpr int kPanelMargin = 10;               // transparent edge so overlapping panels stay apart
constexpr double kPanelRadius = 46;
constexpr double kPanelHorizon = 0.74;   // fraction of the height where the city stands
constexpr int kBgW = 1080, kBgH = 1920;  // game background (JPEG)
constexpr int kBgDrawScale = 2;          // drawn at half size, then scaled up
constexpr double kBgHorizon = 0.78;
constexpr double kBgZoom = 1.3;  // landmarks larger than on the panel, cropped at the sides
constexpr int kJpegQuality = 85;
constexpr int kTitleH = 360;  // title lettering height
constexpr const char* kTitleFont = "/usr/share/fonts/opentype/lobster/lobster.otf";

// ---------------------------------------------------------------------------------------------
// Colours and a deterministic generator.

struct Rgb {
  double r, g, b;
};
Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
const Rgb kWhite{1, 1, 1}, kBlack{0, 0, 0};
Rgb Shade(Rgb c, double t) { return Mix(c, kBlack, t); }
Rgb Tint(Rgb c, double t) { return Mix(c, kWhite, t); }
void Set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Chance(double p) { return Real(0, 1) < p; }
};

// ---------------------------------------------------------------------------------------------
// Pixel helpers: a box blur (three passes approximate a Gaussian), a fade towards a colour and the
// JPEG writer.

void BlurPass(uint32_t* px, int w, int h, int stride, int r, bool horizontal) {
  int n = horizontal ? w : h, lines = horizontal ? h : w;
  std::vector<uint32_t> line(n);
  for (int l = 0; l < lines; ++l) {
    uint32_t* base = horizontal ? px + l * stride : px + l;
    int step = horizontal ? 1 : stride;
    for (int i = 0; i < n; ++i) line[i] = base[i * step];
    uint32_t sum[4] = {0, 0, 0, 0};
    auto add = [&](uint32_t v, int sign) {
      for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((v >> (8 * c)) & 255);
    };
    for (int i = -r; i <= r; ++i) add(line[std::clamp(i, 0, n - 1)], 1);
    int div = 2 * r + 1;
    for (int i = 0; i < n; ++i) {
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= (sum[c] / div) << (8 * c);
      base[i * step] = v;
      add(line[std::clamp(i + r + 1, 0, n - 1)], 1);
      add(line[std::clamp(i - r, 0, n - 1)], -1);
    }
  }
}

void Blur(cairo_surface_t* s, int radius) {
  if (radius < 1) return;
  cairo_surface_flush(s);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s) / 4;
  for (int pass = 0; pass < 3; ++pass) {
    BlurPass(px, w, h, stride, radius, true);
    BlurPass(px, w, h, stride, radius, false);
  }
  cairo_surface_mark_dirty(s);
}

// Paints src onto cr softened: src is reduced by `factor`, blurred there by `radius` reduced pixels and
// scaled back up with a bilinear filter. Soft layers need no detail, so this costs a fraction of a
// full-size blur and looks the same.
void PaintSoft(cairo_t* cr, cairo_surface_t* src, int factor, int radius, double alpha) {
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  int sw = (w + factor - 1) / factor, sh = (h + factor - 1) / factor;
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  cairo_t* sc = cairo_create(small);
  cairo_scale(sc, 1.0 / factor, 1.0 / factor);
  cairo_set_source_surface(sc, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_GOOD);
  cairo_paint(sc);
  cairo_destroy(sc);
  Blur(small, radius);
  cairo_save(cr);
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, small, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(small);
}

bool WriteJpeg(cairo_surface_t* s, const std::string& path) {
  if (!assetgen::MakeParentDirs(path)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen: rooms: cannot write %s\n", path.c_str());
    return false;
  }
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(w * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* src = reinterpret_cast<const uint32_t*>(data + cinfo.next_scanline * stride);
    for (int x = 0; x < w; ++x) {  // an opaque surface: no alpha to undo
      row[x * 3] = (src[x] >> 16) & 255;
      row[x * 3 + 1] = (src[x] >> 8) & 255;
      row[x * 3 + 2] = src[x] & 255;
    }
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&cinfo, &rp, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  bool ok = std::fclose(f) == 0;
  if (!ok) std::fprintf(stderr, "assetgen: rooms: cannot write %s\n", path.c_str());
  return ok;
}

bool WritePng(cairo_surface_t* s, const std::string& path) {
  bool ok = assetgen::MakeParentDirs(path) && cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  if (!ok) std::fprintf(stderr, "assetgen: rooms: cannot write %s\n", path.c_str());
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The stage: the city's ground line at `hy` pixels from the top; one unit is one percent of the width
// times the view's zoom. Landmarks are placed by x in units (0 to 100 span the width at zoom 1, and a
// larger zoom crops around 50) and drawn upwards from the ground line.

struct Palette {
  Rgb main, accent;
  Rgb skyTop, skyLow, glow;
  Rgb far, mid, hero, near;
  Rgb waterTop, waterLow;
  Rgb light;  // lit windows and highlights
};

struct Stage {
  cairo_t* cr = nullptr;
  double W = 0, H = 0, hy = 0, u = 0;
  Palette pal;
  Rng rng{1};
  Rgb color{};  // colour of the layer being drawn

  double X(double x) const { return W / 2 + (x - 50) * u; }
  double Y(double h) const { return hy - h * u; }
  void Move(double x, double h) { cairo_move_to(cr, X(x), Y(h)); }
  void Line(double x, double h) { cairo_line_to(cr, X(x), Y(h)); }
  void Curve(double x1, double h1, double x2, double h2, double x3, double h3) {
    cairo_curve_to(cr, X(x1), Y(h1), X(x2), Y(h2), X(x3), Y(h3));
  }
  void Rect(double x0, double x1, double h0, double h1) {
    cairo_rectangle(cr, X(x0), Y(h1), (x1 - x0) * u, (h1 - h0) * u);
  }
  void Poly(std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto& p : pts) {
      first ? Move(p.first, p.second) : Line(p.first, p.second);
      first = false;
    }
    cairo_close_path(cr);
  }
  void Ellipse(double cx, double ch, double rx, double rh) {
    cairo_save(cr);
    cairo_translate(cr, X(cx), Y(ch));
    cairo_scale(cr, rx * u, rh * u);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }
  // Upper half of an ellipse standing on height h0.
  void Dome(double cx, double rx, double h0, double rh) {
    cairo_save(cr);
    cairo_translate(cr, X(cx), Y(h0));
    cairo_scale(cr, rx * u, rh * u);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
  }
  // An arch-topped hole (for even-odd fills): from h0 up to h1 where the round top begins.
  void Arch(double cx, double hw, double h0, double h1) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, X(cx - hw), Y(h0));
    cairo_line_to(cr, X(cx - hw), Y(h1));
    cairo_save(cr);
    cairo_translate(cr, X(cx), Y(h1));
    cairo_scale(cr, hw * u, hw * u);
    cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
    cairo_restore(cr);
    cairo_line_to(cr, X(cx + hw), Y(h0));
    cairo_close_path(cr);
  }

  // Fills the current path in the layer colour with a soft vertical gradient (lighter at the top)
  // and a lit left edge, which gives the flat silhouettes a little volume.
  void Fill(double topH, double botH = 0, bool evenOdd = false) {
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, Y(topH), 0, Y(botH));
    Rgb a = Tint(color, 0.12), b = Shade(color, 0.06);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
  void FillFlat(Rgb c, double a = 1.0, bool evenOdd = false) {
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    Set(cr, c, a);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
  void Stroke(Rgb c, double width, double a = 1.0) {
    cairo_set_line_width(cr, width * u);
    Set(cr, c, a);
    cairo_stroke(cr);
  }
  // A light band on the left side of a shape, as if the sun stood to the left.
  void Lit(double x0, double x1, double h0, double h1, double a = 0.16) {
    Rect(x0, x1, h0, h1);
    FillFlat(kWhite, a);
  }
  // Rows of windows; some lit, some dark, chosen by the stage's generator.
  void Windows(double x0, double x1, double h0, double h1, double ww, double wh, double gx, double gh,
               double lit = 0.55) {
    for (double h = h0 + gh; h + wh < h1; h += wh + gh)
      for (double x = x0 + gx; x + ww <= x1 - gx * 0.5; x += ww + gx) {
        if (rng.Chance(lit)) {
          Rect(x, x + ww, h, h + wh);
        }
      }
    FillFlat(pal.light, 0.55);
  }
};

// ---------------------------------------------------------------------------------------------
// Landmarks and city furniture. Sizes are in units; k scales a landmark.

void GenericTowers(Stage& s, double x0, double x1, double hmin, double hmax, double wmin, double wmax, bool windows,
                   int roofStyle = 0) {
  for (double x = x0; x < x1;) {
    double w = s.rng.Real(wmin, wmax), h = s.rng.Real(hmin, hmax);
    double r = roofStyle == 2 ? s.rng.Real(0, 1) : 0;
    s.Rect(x, x + w, 0, h);
    if (roofStyle == 1 || r > 0.75) {  // a setback with an antenna
      s.Rect(x + w * 0.2, x + w * 0.8, h, h + w * 0.5);
      s.Rect(x + w * 0.47, x + w * 0.53, h + w * 0.5, h + w * 1.3);
    } else if (r > 0.58) {  // a slim pyramid cap with a spire
      s.Poly({{x + w * 0.12, h}, {x + w / 2, h + w * 0.8}, {x + w * 0.88, h}});
      s.Rect(x + w * 0.47, x + w * 0.53, h + w * 0.6, h + w * 1.3);
    } else if (r > 0.42) {  // a rounded modern crown
      s.Dome(x + w / 2, w / 2, h, w * 0.45);
    } else if (r > 0.28) {  // a slanted top
      s.Poly({{x, h}, {x, h + w * 0.45}, {x + w, h}});
    }
    s.Fill(hmax + wmax, 0);
    if (windows && w > 2.0) s.Windows(x, x + w, 0.5, h - 0.6, std::max(0.35, w * 0.12), 0.55, w * 0.1, 0.6, 0.45);
    x += w + s.rng.Real(-0.5, 0.4);
  }
}

// Low houses with pitched or mansard roofs and chimneys (Paris, Rome, Rio).
void Rooftops(Stage& s, double x0, double x1, double hmin, double hmax, bool mansard) {
  for (double x = x0; x < x1;) {
    double w = s.rng.Real(4, 8), h = s.rng.Real(hmin, hmax);
    s.Rect(x, x + w, 0, h);
    if (mansard) {
      s.Poly({{x - 0.2, h}, {x + 0.8, h + 2.6}, {x + w - 0.8, h + 2.6}, {x + w + 0.2, h}});
      for (double c = x + 1.2; c < x + w - 1; c += 2.2) s.Rect(c, c + 0.7, h + 2.4, h + 3.6);
    } else {
      s.Poly({{x - 0.3, h}, {x + w / 2, h + w * 0.22}, {x + w + 0.3, h}});
    }
    s.Fill(hmax + 3, 0);
    s.Windows(x, x + w, 0.8, h - 0.3, 0.7, 1.1, 0.8, 1.0, 0.5);
    x += w + s.rng.Real(0.0, 0.6);
  }
}

void Palm(Stage& s, double x, double k, double lean) {
  // A curved, tapering trunk and a crown of arched fronds that droop towards their tips.
  double topX = x + lean * k * 4, topH = 15 * k;
  s.Move(x - 0.6 * k, 0);
  s.Curve(x - 0.5 * k, topH * 0.45, topX - 0.4 * k + lean * k, topH * 0.8, topX - 0.28 * k, topH);
  s.Line(topX + 0.28 * k, topH);
  s.Curve(topX + 0.4 * k + lean * k, topH * 0.8, x + 0.5 * k, topH * 0.45, x + 0.6 * k, 0);
  cairo_close_path(s.cr);
  const double fronds[][3] = {// direction (degrees from the right), length, droop
                              {-18, 6.2, 2.6}, {12, 6.6, 2.2},  {48, 5.2, 1.2}, {85, 3.6, 0.3},
                              {128, 5.4, 1.3}, {165, 6.6, 2.2}, {196, 6.0, 2.6}};
  for (auto& f : fronds) {
    double a = f[0] * M_PI / 180, len = f[1] * k, droop = f[2] * k;
    double tx = topX + std::cos(a) * len, th = topH + std::sin(a) * len * 0.75 - droop;
    double mx = topX + std::cos(a) * len * 0.5, mh = topH + std::sin(a) * len * 0.5 + 0.9 * k;
    double nx = -std::sin(a), nh = std::cos(a);  // unit normal, for the leaf's width
    double wdt = 0.75 * k;
    s.Move(topX, topH);
    s.Curve(mx + nx * wdt, mh + std::fabs(nh) * wdt + 0.6 * k, tx - std::cos(a) * len * 0.15, th + 0.8 * k, tx, th);
    s.Curve(tx - std::cos(a) * len * 0.3, th + 0.1 * k, mx - nx * wdt, mh - std::fabs(nh) * wdt, topX, topH - 0.4 * k);
    cairo_close_path(s.cr);
  }
  s.Ellipse(topX, topH - 0.2 * k, 0.9 * k, 0.7 * k);  // coconuts
  s.Fill(topH + 4 * k, 0);
}

void Cypress(Stage& s, double x, double k) {
  s.Move(x, 16 * k);
  s.Curve(x + 2.2 * k, 12 * k, x + 2.0 * k, 3 * k, x + 0.9 * k, 0);
  s.Line(x - 0.9 * k, 0);
  s.Curve(x - 2.0 * k, 3 * k, x - 2.2 * k, 12 * k, x, 16 * k);
  cairo_close_path(s.cr);
  s.Fill(16 * k, 0);
}

void StonePine(Stage& s, double x, double k) {
  s.Move(x - 0.5 * k, 0);
  s.Line(x - 0.3 * k, 9 * k);
  s.Line(x + 0.3 * k, 9 * k);
  s.Line(x + 0.5 * k, 0);
  cairo_close_path(s.cr);
  s.Ellipse(x - 2.5 * k, 10.5 * k, 4.5 * k, 1.9 * k);
  s.Ellipse(x + 2.5 * k, 10.8 * k, 4.8 * k, 2.1 * k);
  s.Ellipse(x, 11.8 * k, 4.6 * k, 1.9 * k);
  s.Fill(14 * k, 0);
}

void RoundTrees(Stage& s, double x0, double x1, double k) {
  // A row of park trees of different sizes, each a round crown of three lobes on a short trunk.
  for (double x = x0; x < x1; x += s.rng.Real(2.8, 4.2) * k) {
    double h = s.rng.Real(3.2, 5.0) * k, r = s.rng.Real(1.5, 2.2) * k;
    s.Rect(x - 0.22 * k, x + 0.22 * k, 0, h - r);
    s.Ellipse(x, h - r * 0.2, r, r * 0.95);
    s.Ellipse(x - r * 0.6, h - r * 0.7, r * 0.7, r * 0.6);
    s.Ellipse(x + r * 0.6, h - r * 0.65, r * 0.72, r * 0.6);
  }
  s.Fill(6 * k, 0);
}

void Clouds(Stage& s, double x, double h, double k, double alpha) {
  // A long flat-bottomed cloud of overlapping puffs, white on top and tinted by the sky below.
  cairo_t* cr = s.cr;
  cairo_push_group(cr);
  s.Ellipse(x, h, 9 * k, 1.8 * k);
  s.Ellipse(x - 4.5 * k, h + 1.2 * k, 3.6 * k, 2.6 * k);
  s.Ellipse(x - 0.5 * k, h + 2.2 * k, 4.4 * k, 3.8 * k);
  s.Ellipse(x + 3.6 * k, h + 1.6 * k, 3.4 * k, 2.8 * k);
  s.Ellipse(x + 6.8 * k, h + 0.6 * k, 2.6 * k, 1.8 * k);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, s.Y(h + 6 * k), 0, s.Y(h - 1.8 * k));
  Rgb under = Mix(kWhite, s.pal.skyLow, 0.45);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 0.55, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, under.r, under.g, under.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

// London.
void BigBen(Stage& s, double x, double k) {
  double w = 3.0 * k;
  s.Rect(x - w, x + w, 0, 34 * k);                           // shaft
  s.Rect(x - w - 0.5 * k, x + w + 0.5 * k, 34 * k, 41 * k);  // clock stage
  s.Rect(x - w - 0.8 * k, x + w + 0.8 * k, 41 * k, 42 * k);
  s.Rect(x - w + 0.2 * k, x + w - 0.2 * k, 42 * k, 46 * k);  // belfry
  s.Poly({{x - w - 0.3 * k, 46 * k}, {x + w + 0.3 * k, 46 * k}, {x + 1.2 * k, 51 * k}, {x - 1.2 * k, 51 * k}});
  s.Poly({{x - 1.0 * k, 51 * k}, {x + 1.0 * k, 51 * k}, {x, 58 * k}});  // spire
  for (int i = -1; i <= 1; i += 2) {
    s.Poly({{x + i * (w + 0.5 * k), 41 * k}, {x + i * (w - 0.3 * k), 41 * k}, {x + i * (w + 0.1 * k), 44.5 * k}});
    s.Poly({{x + i * (w + 0.3 * k), 46 * k}, {x + i * (w - 0.5 * k), 46 * k}, {x + i * (w - 0.1 * k), 49.5 * k}});
  }
  s.Fill(58 * k, 0);
  s.Lit(x - w, x - w + 1.0 * k, 0, 34 * k);
  for (double h = 4 * k; h < 32 * k; h += 3.2 * k) s.Rect(x - 1.4 * k, x + 1.4 * k, h, h + 1.6 * k);
  s.FillFlat(Shade(s.color, 0.2), 0.5);
  // The clock face, lit.
  s.Ellipse(x, 37.5 * k, 2.5 * k, 2.5 * k);
  s.FillFlat(Tint(s.pal.light, 0.3));
  cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
  s.Move(x, 37.5 * k);
  s.Line(x, 39.3 * k);
  s.Move(x, 37.5 * k);
  s.Line(x + 1.3 * k, 37.0 * k);
  s.Stroke(Shade(s.color, 0.3), 0.35 * k);
}

void Parliament(Stage& s, double x0, double x1, double k) {
  s.Rect(x0, x1, 0, 9 * k);
  for (double x = x0 + 0.5 * k; x < x1 - 0.5 * k; x += 2.4 * k) {
    s.Rect(x - 0.25 * k, x + 0.25 * k, 9 * k, 10.5 * k);
    s.Poly({{x - 0.35 * k, 10.5 * k}, {x + 0.35 * k, 10.5 * k}, {x, 11.8 * k}});
  }
  double mid = (x0 + x1) / 2;
  s.Rect(mid - 1.5 * k, mid + 1.5 * k, 9 * k, 16 * k);  // central tower
  s.Poly({{mid - 1.5 * k, 16 * k}, {mid + 1.5 * k, 16 * k}, {mid, 21 * k}});
  s.Rect(x0 + 0.5 * k, x0 + 6 * k, 9 * k, 26 * k);  // Victoria tower
  for (int i = 0; i < 4; ++i) {
    double px = x0 + 0.5 * k + i * 1.83 * k;
    s.Rect(px - 0.3 * k, px + 0.3 * k, 26 * k, 28 * k);
    s.Poly({{px - 0.4 * k, 28 * k}, {px + 0.4 * k, 28 * k}, {px, 29.5 * k}});
  }
  s.Fill(29 * k, 0);
  s.Windows(x0 + 6 * k, x1, 1, 8 * k, 0.4 * k, 2.2 * k, 0.9 * k, 1.2 * k, 0.7);
}

void LondonEye(Stage& s, double x, double k) {
  double R = 15 * k, ch = 17 * k;
  cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
  cairo_new_sub_path(s.cr);
  cairo_arc(s.cr, s.X(x), s.Y(ch), R * s.u, 0, 2 * M_PI);
  s.Stroke(s.color, 0.7 * k);
  cairo_new_sub_path(s.cr);
  cairo_arc(s.cr, s.X(x), s.Y(ch), (R - 1.2 * k) * s.u, 0, 2 * M_PI);
  s.Stroke(s.color, 0.25 * k);
  for (int i = 0; i < 16; ++i) {
    double a = i * M_PI / 8;
    s.Move(x, ch);
    s.Line(x + std::cos(a) * (R - 1.2 * k), ch + std::sin(a) * (R - 1.2 * k));
  }
  s.Stroke(s.color, 0.12 * k, 0.9);
  for (int i = 0; i < 32; ++i) {
    double a = i * M_PI / 16;
    s.Ellipse(x + std::cos(a) * (R + 0.5 * k), ch + std::sin(a) * (R + 0.5 * k), 0.6 * k, 0.45 * k);
  }
  s.FillFlat(s.color);
  s.Poly({{x - 0.4 * k, ch},
          {x + 0.4 * k, ch},
          {x + 5.5 * k, 0},
          {x + 4.3 * k, 0},
          {x, ch - 4 * k},
          {x - 4.3 * k, 0},
          {x - 5.5 * k, 0}});
  s.Ellipse(x, ch, 1.2 * k, 1.2 * k);
  s.FillFlat(s.color);
}

void Shard(Stage& s, double x, double k) {
  s.Poly({{x - 4.5 * k, 0},
          {x + 4.5 * k, 0},
          {x + 0.6 * k, 40 * k},
          {x + 0.2 * k, 42 * k},
          {x - 0.1 * k, 40.5 * k},
          {x - 0.5 * k, 43 * k},
          {x - 0.9 * k, 40 * k}});
  s.Fill(43 * k, 0);
  s.Poly({{x - 4.5 * k, 0}, {x - 2.5 * k, 0}, {x - 0.6 * k, 38 * k}, {x - 0.9 * k, 40 * k}});
  s.FillFlat(kWhite, 0.14);
}

void StPauls(Stage& s, double x, double k) {
  s.Rect(x - 8 * k, x + 8 * k, 0, 8 * k);
  s.Rect(x - 4.5 * k, x + 4.5 * k, 8 * k, 12 * k);  // drum
  s.Dome(x, 4.2 * k, 12 * k, 5.5 * k);
  s.Rect(x - 0.7 * k, x + 0.7 * k, 17 * k, 20 * k);  // lantern
  s.Poly({{x - 0.8 * k, 20 * k}, {x + 0.8 * k, 20 * k}, {x, 21.8 * k}});
  for (int i = -1; i <= 1; i += 2) {  // west towers
    double tx = x + i * 6.5 * k;
    s.Rect(tx - 1.2 * k, tx + 1.2 * k, 8 * k, 13 * k);
    s.Dome(tx, 1.2 * k, 13 * k, 2.2 * k);
  }
  s.Fill(22 * k, 0);
}

void Gherkin(Stage& s, double x, double k) {
  s.Move(x - 3 * k, 0);
  s.Curve(x - 3.6 * k, 10 * k, x - 2.4 * k, 19 * k, x, 22 * k);
  s.Curve(x + 2.4 * k, 19 * k, x + 3.6 * k, 10 * k, x + 3 * k, 0);
  cairo_close_path(s.cr);
  s.Fill(22 * k, 0);
}

void TowerBridge(Stage& s, double x, double k) {
  for (int i = -1; i <= 1; i += 2) {
    double tx = x + i * 7 * k;
    s.Rect(tx - 2.2 * k, tx + 2.2 * k, 0, 20 * k);
    s.Poly({{tx - 2.4 * k, 20 * k}, {tx + 2.4 * k, 20 * k}, {tx, 25 * k}});
    for (int j = -1; j <= 1; j += 2) {
      s.Rect(tx + j * 2.0 * k - 0.35 * k, tx + j * 2.0 * k + 0.35 * k, 20 * k, 22.5 * k);
      s.Poly({{tx + j * 2.0 * k - 0.45 * k, 22.5 * k},
              {tx + j * 2.0 * k + 0.45 * k, 22.5 * k},
              {tx + j * 2.0 * k, 24 * k}});
    }
  }
  s.Rect(x - 5 * k, x + 5 * k, 16.5 * k, 18 * k);  // high walkway
  s.Rect(x - 16 * k, x + 16 * k, 4 * k, 5.2 * k);  // road deck
  s.Fill(25 * k, 0);
  for (int i = -1; i <= 1; i += 2) {
    s.Move(x + i * 9.2 * k, 17 * k);
    s.Curve(x + i * 12 * k, 9 * k, x + i * 14 * k, 6 * k, x + i * 16 * k, 5.2 * k);
  }
  s.Stroke(s.color, 0.5 * k);
  for (int i = -1; i <= 1; i += 2) {
    double tx = x + i * 7 * k;
    s.Arch(tx, 0.8 * k, 8 * k, 13 * k);
  }
  s.FillFlat(s.pal.light, 0.35);
}

// Paris.
void Eiffel(Stage& s, double x, double k) {
  // Half-width as a function of height: a concave taper from the splayed legs to the needle.
  auto hw = [&](double h) { return 0.5 * k + 10.0 * k * std::pow(1 - h / (54 * k), 2.5); };
  cairo_t* cr = s.cr;
  s.Move(x - hw(0), 0);
  for (double h = 0; h <= 48 * k; h += 0.5 * k) s.Line(x - hw(h), h);
  s.Line(x - 0.35 * k, 48 * k);
  s.Line(x - 0.12 * k, 55 * k);
  s.Line(x + 0.12 * k, 55 * k);
  s.Line(x + 0.35 * k, 48 * k);
  for (double h = 48 * k; h >= 0; h -= 0.5 * k) s.Line(x + hw(h), h);
  cairo_close_path(cr);
  // The great arch between the legs and the smaller opening above the first platform.
  cairo_new_sub_path(cr);
  s.Move(x - hw(0) + 2.6 * k, 0);
  s.Curve(x - hw(0) + 3.6 * k, 4.5 * k, x - 2.4 * k, 6.6 * k, x, 6.8 * k);
  s.Curve(x + 2.4 * k, 6.6 * k, x + hw(0) - 3.6 * k, 4.5 * k, x + hw(0) - 2.6 * k, 0);
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  s.Move(x - hw(10 * k) + 1.4 * k, 10 * k);
  s.Line(x - hw(19 * k) + 0.7 * k, 19 * k);
  s.Line(x + hw(19 * k) - 0.7 * k, 19 * k);
  s.Line(x + hw(10 * k) - 1.4 * k, 10 * k);
  cairo_close_path(cr);
  s.Fill(55 * k, 0, true);
  // Platforms.
  s.Rect(x - hw(8 * k) - 0.5 * k, x + hw(8 * k) + 0.5 * k, 8.2 * k, 10 * k);
  s.Rect(x - hw(19 * k) - 0.4 * k, x + hw(19 * k) + 0.4 * k, 19 * k, 20.4 * k);
  s.Rect(x - 0.9 * k, x + 0.9 * k, 45 * k, 47.5 * k);
  s.Fill(48 * k, 0);
  // A light lattice hint.
  cairo_save(cr);
  s.Move(x - hw(20 * k), 20 * k);
  for (double h = 20 * k; h <= 45 * k; h += 0.5 * k) s.Line(x - hw(h), h);
  for (double h = 45 * k; h >= 20 * k; h -= 0.5 * k) s.Line(x + hw(h), h);
  cairo_close_path(cr);
  cairo_clip(cr);
  for (double h = 20 * k; h < 45 * k; h += 2.2 * k) {
    s.Move(x - 4 * k, h);
    s.Line(x + 4 * k, h + 2.2 * k);
    s.Move(x + 4 * k, h);
    s.Line(x - 4 * k, h + 2.2 * k);
  }
  s.Stroke(s.pal.light, 0.12 * k, 0.35);
  cairo_restore(cr);
}

void ArcTriomphe(Stage& s, double x, double k) {
  s.Rect(x - 5 * k, x + 5 * k, 0, 10 * k);
  s.Rect(x - 5.4 * k, x + 5.4 * k, 10 * k, 11 * k);
  s.Rect(x - 5 * k, x + 5 * k, 11 * k, 13 * k);
  s.Arch(x, 1.9 * k, 0, 5.8 * k);
  s.Fill(13 * k, 0, true);
}

void SacreCoeur(Stage& s, double x, double k) {
  s.Move(x - 16 * k, 0);  // the hill of Montmartre
  s.Curve(x - 8 * k, 6 * k, x + 8 * k, 6 * k, x + 16 * k, 0);
  cairo_close_path(s.cr);
  s.Rect(x - 4 * k, x + 4 * k, 4.5 * k, 9 * k);
  s.Rect(x - 1.6 * k, x + 1.6 * k, 9 * k, 11 * k);
  s.Move(x - 1.6 * k, 11 * k);
  s.Curve(x - 1.6 * k, 14 * k, x, 15 * k, x, 16.5 * k);
  s.Curve(x, 15 * k, x + 1.6 * k, 14 * k, x + 1.6 * k, 11 * k);
  cairo_close_path(s.cr);
  for (int i = -1; i <= 1; i += 2) {
    double dx = x + i * 3.2 * k;
    s.Move(dx - 0.9 * k, 9 * k);
    s.Curve(dx - 0.9 * k, 10.8 * k, dx, 11.2 * k, dx, 12.4 * k);
    s.Curve(dx, 11.2 * k, dx + 0.9 * k, 10.8 * k, dx + 0.9 * k, 9 * k);
    cairo_close_path(s.cr);
  }
  s.Fill(16 * k, 0);
}

// New York.
void EmpireState(Stage& s, double x, double k) {
  s.Rect(x - 5 * k, x + 5 * k, 0, 8 * k);
  s.Rect(x - 3.8 * k, x + 3.8 * k, 8 * k, 30 * k);
  s.Rect(x - 2.8 * k, x + 2.8 * k, 30 * k, 34 * k);
  s.Rect(x - 1.8 * k, x + 1.8 * k, 34 * k, 37 * k);
  s.Rect(x - 1.0 * k, x + 1.0 * k, 37 * k, 40 * k);
  s.Poly({{x - 0.6 * k, 40 * k}, {x + 0.6 * k, 40 * k}, {x + 0.15 * k, 47 * k}, {x - 0.15 * k, 47 * k}});
  s.Fill(47 * k, 0);
  s.Lit(x - 3.8 * k, x - 2.6 * k, 8 * k, 30 * k);
  s.Windows(x - 3.6 * k, x + 3.6 * k, 9 * k, 29.5 * k, 0.35 * k, 0.6 * k, 0.55 * k, 0.7 * k, 0.5);
}

void Chrysler(Stage& s, double x, double k) {
  s.Rect(x - 3.4 * k, x + 3.4 * k, 0, 27 * k);
  // The stacked arches of the crown.
  for (int i = 0; i < 5; ++i) {
    double w = (2.8 - i * 0.5) * k, h = (27 + i * 2.1) * k;
    s.Dome(x, w, h, w * 1.25);
  }
  s.Poly({{x - 0.5 * k, 36 * k}, {x + 0.5 * k, 36 * k}, {x, 44 * k}});
  s.Fill(44 * k, 0);
  for (int i = 0; i < 4; ++i) {  // the crown's triangular windows
    double w = (2.4 - i * 0.5) * k, h = (27.5 + i * 2.1) * k;
    for (double dx = -w * 0.6; dx <= w * 0.61; dx += w * 0.6)
      s.Poly({{x + dx - 0.18 * k, h}, {x + dx + 0.18 * k, h}, {x + dx, h + 0.8 * k}});
  }
  s.FillFlat(s.pal.light, 0.8);
  s.Windows(x - 3.2 * k, x + 3.2 * k, 1 * k, 26.5 * k, 0.35 * k, 0.6 * k, 0.6 * k, 0.7 * k, 0.45);
}

void OneWtc(Stage& s, double x, double k) {
  s.Poly({{x - 3.6 * k, 0},
          {x + 3.6 * k, 0},
          {x + 3.6 * k, 4 * k},
          {x + 1.7 * k, 38 * k},
          {x - 1.7 * k, 38 * k},
          {x - 3.6 * k, 4 * k}});
  s.Rect(x - 0.2 * k, x + 0.2 * k, 38 * k, 46 * k);
  s.Fill(46 * k, 0);
  s.Poly({{x - 3.6 * k, 4 * k}, {x, 4 * k}, {x, 38 * k}, {x - 1.7 * k, 38 * k}});
  s.FillFlat(kWhite, 0.14);
}

void Liberty(Stage& s, double x, double k) {
  s.Poly({{x - 3 * k, 0},
          {x + 3 * k, 0},
          {x + 2.2 * k, 3 * k},
          {x + 1.6 * k, 3 * k},
          {x + 1.6 * k, 7 * k},
          {x - 1.6 * k, 7 * k},
          {x - 1.6 * k, 3 * k},
          {x - 2.2 * k, 3 * k}});
  // The robed figure, the raised arm with the torch and the crown.
  s.Move(x - 1.3 * k, 7 * k);
  s.Curve(x - 1.5 * k, 10 * k, x - 1.2 * k, 13 * k, x - 0.9 * k, 15 * k);
  s.Line(x - 0.6 * k, 16.5 * k);
  s.Line(x + 0.5 * k, 16.5 * k);
  s.Line(x + 0.8 * k, 15.5 * k);
  s.Line(x + 1.0 * k, 19.5 * k);
  s.Line(x + 1.6 * k, 19.5 * k);
  s.Line(x + 1.3 * k, 14.5 * k);
  s.Curve(x + 1.4 * k, 12 * k, x + 1.5 * k, 9 * k, x + 1.3 * k, 7 * k);
  cairo_close_path(s.cr);
  s.Ellipse(x - 0.05 * k, 17.3 * k, 0.75 * k, 0.9 * k);
  s.Poly({{x + 0.85 * k, 19.5 * k}, {x + 1.75 * k, 19.5 * k}, {x + 1.3 * k, 21.3 * k}});
  for (int i = 0; i < 5; ++i) {
    double a = M_PI * (0.15 + 0.7 * i / 4.0);
    s.Poly({{x - 0.05 * k + std::cos(a) * 0.5 * k, 17.8 * k + std::sin(a) * 0.4 * k},
            {x - 0.05 * k + std::cos(a) * 1.6 * k, 17.8 * k + std::sin(a) * 1.5 * k},
            {x - 0.05 * k + std::cos(a + 0.15) * 0.5 * k, 17.8 * k + std::sin(a + 0.15) * 0.4 * k}});
  }
  s.Fill(21 * k, 0);
  s.Ellipse(x + 1.3 * k, 21.4 * k, 0.5 * k, 0.6 * k);
  s.FillFlat(Tint(s.pal.light, 0.4));
}

// Dubai.
void BurjKhalifa(Stage& s, double x, double k) {
  // Stepped wings around a central spine, each step narrower and higher.
  const double steps[][2] = {{4.2, 10}, {3.4, 19}, {2.6, 27}, {1.9, 34}, {1.3, 40}, {0.8, 45}, {0.5, 49}};
  double prevH = 0;
  for (auto& st : steps) {
    s.Rect(x - st[0] * k, x + st[0] * k * 0.8, prevH, st[1] * k);
    prevH = st[1] * k - 0.5 * k;
  }
  s.Poly({{x - 0.4 * k, 49 * k}, {x + 0.3 * k, 49 * k}, {x, 62 * k}});
  s.Fill(62 * k, 0);
  s.Rect(x - 4.2 * k, x - 3.4 * k, 0, 10 * k);
  s.Rect(x - 3.4 * k, x - 2.6 * k, 9.5 * k, 19 * k);
  s.Rect(x - 2.6 * k, x - 1.9 * k, 18.5 * k, 27 * k);
  s.FillFlat(kWhite, 0.14);
  s.Rect(x - 0.15 * k, x + 0.15 * k, 2 * k, 47 * k);
  s.FillFlat(s.pal.light, 0.45);
}

void BurjAlArab(Stage& s, double x, double k) {
  s.Move(x - 3.5 * k, 0);
  s.Line(x - 3.5 * k, 24 * k);                                    // the mast side
  s.Curve(x + 1 * k, 22 * k, x + 6 * k, 12 * k, x + 6.5 * k, 0);  // the sail
  cairo_close_path(s.cr);
  s.Rect(x - 4.0 * k, x - 3.2 * k, 0, 27 * k);
  s.Rect(x - 4.0 * k, x - 1.0 * k, 16 * k, 16.6 * k);  // helipad
  s.Fill(27 * k, 0);
  s.Move(x - 2.8 * k, 2 * k);
  s.Line(x - 2.8 * k, 21 * k);
  s.Curve(x + 0.5 * k, 19 * k, x + 4.5 * k, 10 * k, x + 5.2 * k, 2 * k);
  s.Stroke(s.pal.light, 0.22 * k, 0.5);
}

void Dunes(Stage& s, double x0, double x1, double h, double wave) {
  s.Move(x0, 0);
  for (double x = x0; x <= x1; x += 1) s.Line(x, h + wave * std::sin(x * 0.09) + wave * 0.5 * std::sin(x * 0.23 + 1));
  s.Line(x1, 0);
  cairo_close_path(s.cr);
  s.Fill(h + wave * 1.5, 0);
}

// Las Vegas.
void Stratosphere(Stage& s, double x, double k) {
  s.Poly({{x - 1.6 * k, 0}, {x + 1.6 * k, 0}, {x + 0.8 * k, 36 * k}, {x - 0.8 * k, 36 * k}});
  s.Rect(x - 3.0 * k, x + 3.0 * k, 36 * k, 37.5 * k);
  s.Rect(x - 3.4 * k, x + 3.4 * k, 37.5 * k, 40 * k);
  s.Rect(x - 2.6 * k, x + 2.6 * k, 40 * k, 41.5 * k);
  s.Poly({{x - 0.5 * k, 41.5 * k}, {x + 0.5 * k, 41.5 * k}, {x + 0.1 * k, 49 * k}, {x - 0.1 * k, 49 * k}});
  s.Fill(49 * k, 0);
  s.Rect(x - 3.4 * k, x + 3.4 * k, 38.3 * k, 39.2 * k);
  s.FillFlat(s.pal.light, 0.8);
}

void Pyramid(Stage& s, double x, double k, bool beam) {
  s.Poly({{x - 11 * k, 0}, {x + 11 * k, 0}, {x, 14 * k}});
  s.Fill(14 * k, 0);
  s.Poly({{x, 14 * k}, {x + 11 * k, 0}, {x + 3.5 * k, 0}});
  s.FillFlat(kBlack, 0.12);
  s.Poly({{x, 14 * k}, {x - 11 * k, 0}, {x - 7 * k, 0}});
  s.FillFlat(kWhite, 0.12);
  if (beam) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, s.Y(14 * k), 0, 0);
    Rgb c = Tint(s.pal.light, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0.0);
    s.Poly({{x - 0.25 * k, 14 * k}, {x + 0.25 * k, 14 * k}, {x + 0.7 * k, 80 * k}, {x - 0.7 * k, 80 * k}});
    cairo_set_source(s.cr, p);
    cairo_fill(s.cr);
    cairo_pattern_destroy(p);
  }
}

void HotelY(Stage& s, double x, double k, int floors) {
  double h = floors * 1.0 * k;
  s.Rect(x - 3 * k, x + 3 * k, 0, h);
  s.Rect(x - 4.5 * k, x - 2.5 * k, 0, h * 0.85);
  s.Rect(x + 2.5 * k, x + 4.5 * k, 0, h * 0.85);
  s.Rect(x - 1.5 * k, x + 1.5 * k, h, h + 2 * k);
  s.Fill(h + 2 * k, 0);
  s.Windows(x - 4.4 * k, x + 4.4 * k, 1 * k, h * 0.84, 0.35 * k, 0.45 * k, 0.45 * k, 0.5 * k, 0.6);
  s.Rect(x - 1.3 * k, x + 1.3 * k, h + 0.4 * k, h + 1.6 * k);  // the lit sign on the roof
  s.FillFlat(Tint(s.pal.accent, 0.5), 0.9);
}

void VegasSign(Stage& s, double x, double k) {
  // The famous roadside welcome sign: a diamond board with a star on top, on two posts.
  cairo_t* cr = s.cr;
  s.Rect(x - 2.2 * k, x - 1.6 * k, 0, 6 * k);
  s.Rect(x + 1.6 * k, x + 2.2 * k, 0, 6 * k);
  s.FillFlat(s.pal.near);
  s.Poly({{x - 6 * k, 9 * k}, {x, 13 * k}, {x + 6 * k, 9 * k}, {x, 5 * k}});
  s.FillFlat(Tint(s.pal.light, 0.6));
  s.Poly({{x - 5.2 * k, 9 * k}, {x, 12.4 * k}, {x + 5.2 * k, 9 * k}, {x, 5.6 * k}});
  s.FillFlat(s.pal.accent);
  for (int i = 0; i < 5; ++i) {  // letter-size dots across the board
    s.Ellipse(x - 2.6 * k + i * 1.3 * k, 9.2 * k, 0.45 * k, 0.55 * k);
  }
  s.FillFlat(kWhite, 0.95);
  // A five-point star.
  cairo_new_sub_path(cr);
  for (int i = 0; i < 10; ++i) {
    double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2 ? 0.55 : 1.3) * k;
    double px = x + std::cos(a) * r, ph = 14.2 * k - std::sin(a) * r;
    i == 0 ? s.Move(px, ph) : s.Line(px, ph);
  }
  cairo_close_path(cr);
  s.FillFlat(Hex(0xFFD84A));
}

// Rome.
void Colosseum(Stage& s, double x, double k) {
  // The outer wall as a wide band, its top broken down on the right side.
  double w = 18 * k;
  auto wall = [&] {
    s.Move(x - w, 0);
    s.Curve(x - w - 0.8 * k, 6 * k, x - w, 12 * k, x - w + 1 * k, 15 * k);
    s.Line(x + 2 * k, 15 * k);
    s.Line(x + 4 * k, 12.5 * k);
    s.Line(x + 8 * k, 11.5 * k);
    s.Line(x + 11 * k, 9 * k);
    s.Line(x + w - 1 * k, 8.5 * k);
    s.Curve(x + w, 6 * k, x + w + 0.5 * k, 3 * k, x + w, 0);
    cairo_close_path(s.cr);
  };
  wall();
  s.Fill(15 * k, 0);
  cairo_save(s.cr);
  wall();
  cairo_clip(s.cr);
  // Three tiers of dark arches (shadowed openings), the cornices between them and the attic's
  // small windows.
  auto topAt = [&](double ax) { return ax > x + 11 * k ? 8 * k : ax > x + 4 * k ? 11 * k : 14.5 * k; };
  const double tiers[][2] = {{0.6, 3.6}, {4.6, 7.6}, {8.6, 11.2}};
  for (auto& t : tiers)
    for (double ax = x - w + 1.6 * k; ax < x + w - 1.2 * k; ax += 2.3 * k)
      if (t[1] * k + 0.8 * k <= topAt(ax)) s.Arch(ax, 0.7 * k, t[0] * k, t[1] * k);
  for (double ax = x - w + 2 * k; ax < x + 1.5 * k; ax += 2.3 * k)
    s.Rect(ax - 0.35 * k, ax + 0.35 * k, 12.6 * k, 13.6 * k);
  s.FillFlat(Shade(s.color, 0.3));
  for (int t = 1; t < 3; ++t) s.Rect(x - w - 1, x + w + 1, (t * 4) * k, (t * 4 + 0.5) * k);
  s.Rect(x - w - 1, x + 2 * k, 12 * k, 12.4 * k);
  s.FillFlat(Tint(s.color, 0.25), 0.7);
  s.Lit(x - w - 1, x - w + 2.2 * k, 0, 15 * k, 0.12);
  cairo_restore(s.cr);
}

void StPeters(Stage& s, double x, double k) {
  s.Rect(x - 10 * k, x + 10 * k, 0, 9 * k);
  s.Poly({{x - 3 * k, 9 * k}, {x + 3 * k, 9 * k}, {x, 11 * k}});
  s.Rect(x - 4.5 * k, x + 4.5 * k, 9 * k, 15 * k);  // drum
  s.Move(x - 4.2 * k, 15 * k);
  s.Curve(x - 4.2 * k, 20 * k, x - 1.5 * k, 22 * k, x, 22.3 * k);
  s.Curve(x + 1.5 * k, 22 * k, x + 4.2 * k, 20 * k, x + 4.2 * k, 15 * k);
  cairo_close_path(s.cr);
  s.Rect(x - 0.8 * k, x + 0.8 * k, 22 * k, 25 * k);
  s.Poly({{x - 0.9 * k, 25 * k}, {x + 0.9 * k, 25 * k}, {x, 27 * k}});
  s.Rect(x - 0.12 * k, x + 0.12 * k, 27 * k, 28.6 * k);
  s.Rect(x - 0.5 * k, x + 0.5 * k, 27.8 * k, 28.1 * k);
  s.Fill(28 * k, 0);
  for (double cx = x - 3.6 * k; cx <= x + 3.7 * k; cx += 1.2 * k) s.Rect(cx - 0.2 * k, cx + 0.2 * k, 10 * k, 14 * k);
  s.FillFlat(s.pal.light, 0.3);
}

// Bangkok.
void Prang(Stage& s, double x, double k) {
  // A corn-cob tower on stepped terraces: its profile swells above the base and narrows to a spire,
  // and every tier juts out a little, which gives the silhouette its ornate, notched edge.
  s.Poly({{x - 8 * k, 0},
          {x + 8 * k, 0},
          {x + 8 * k, 1.2 * k},
          {x + 6.6 * k, 1.2 * k},
          {x + 6.6 * k, 2.6 * k},
          {x + 5.3 * k, 2.6 * k},
          {x + 5.3 * k, 4 * k},
          {x - 5.3 * k, 4 * k},
          {x - 5.3 * k, 2.6 * k},
          {x - 6.6 * k, 2.6 * k},
          {x - 6.6 * k, 1.2 * k},
          {x - 8 * k, 1.2 * k}});
  const double base = 4, top = 31, tier = 2.6;
  auto hw = [&](double h) {  // half-width in units of k at height h (units of k)
    double t = (h - base) / (top - base);
    double body = 3.6 * std::sin(M_PI * (0.32 + 0.68 * t)) * std::pow(1 - t, 0.35) + 0.35;
    double f = std::fmod(h - base, tier) / tier;
    return body + (f < 0.22 && t < 0.92 ? 0.35 : 0.0);
  };
  s.Move(x - hw(base) * k, base * k);
  for (double h = base; h <= top; h += 0.1) s.Line(x - hw(h) * k, h * k);
  s.Line(x - 0.2 * k, (top + 1) * k);
  s.Line(x - 0.08 * k, (top + 6) * k);  // the spire
  s.Line(x + 0.08 * k, (top + 6) * k);
  s.Line(x + 0.2 * k, (top + 1) * k);
  for (double h = top; h >= base; h -= 0.1) s.Line(x + hw(h) * k, h * k);
  cairo_close_path(s.cr);
  s.Fill((top + 6) * k, 0);
  for (double h = base + tier * 0.22; h < top - 2; h += tier) {  // the lit lips of the tiers
    double w = hw(h - 0.05);
    s.Rect(x - w * k, x + w * k, h * k - 0.25 * k, h * k);
  }
  s.FillFlat(s.pal.light, 0.4);
  s.Move(x - hw(base + 0.5) * k + 0.3 * k, (base + 0.5) * k);  // the lit left flank
  for (double h = base + 0.5; h <= top - 3; h += 0.2) s.Line(x - hw(h) * k + 0.3 * k, h * k);
  for (double h = top - 3; h >= base + 0.5; h -= 0.2) s.Line(x - hw(h) * k * 0.55, h * k);
  cairo_close_path(s.cr);
  s.FillFlat(kWhite, 0.12);
}

void ThaiRoof(Stage& s, double x, double k) {
  // Three stacked steep roofs with the curled finials at their ridges.
  s.Rect(x - 7 * k, x + 7 * k, 0, 4 * k);
  for (int i = 0; i < 3; ++i) {
    double w = (9 - i * 2.2) * k, h0 = (4 + i * 2.0) * k, h1 = h0 + (4.5 - i * 0.6) * k;
    s.Poly({{x - w, h0}, {x + w, h0}, {x + w * 0.25, h1}, {x - w * 0.25, h1}});
    for (int j = -1; j <= 1; j += 2) {
      s.Move(x + j * w, h0);
      s.Curve(x + j * (w + 0.6 * k), h0 + 0.4 * k, x + j * (w + 0.9 * k), h0 + 1.2 * k, x + j * (w + 0.6 * k),
              h0 + 1.8 * k);
      s.Line(x + j * (w - 0.3 * k), h0 + 0.3 * k);
      cairo_close_path(s.cr);
    }
  }
  double top = (4 + 2 * 2.0 + 3.3) * k;
  for (int j = -1; j <= 1; j += 2) {
    s.Move(x + j * 0.5 * k, top);
    s.Curve(x + j * 0.7 * k, top + 1.4 * k, x + j * 1.6 * k, top + 2.0 * k, x + j * 1.4 * k, top + 2.8 * k);
    s.Line(x + j * 1.0 * k, top + 2.4 * k);
    s.Line(x, top);
    cairo_close_path(s.cr);
  }
  s.Fill(top + 3 * k, 0);
  s.Windows(x - 6.5 * k, x + 6.5 * k, 0.5 * k, 3.6 * k, 0.6 * k, 2.2 * k, 1.0 * k, 0.5 * k, 0.8);
}

void Chedi(Stage& s, double x, double k) {
  s.Rect(x - 3 * k, x + 3 * k, 0, 1.5 * k);
  s.Move(x - 2.8 * k, 1.5 * k);
  s.Curve(x - 3.0 * k, 5 * k, x - 1.2 * k, 6.5 * k, x - 0.6 * k, 7.5 * k);
  s.Line(x - 0.1 * k, 15 * k);
  s.Line(x + 0.1 * k, 15 * k);
  s.Line(x + 0.6 * k, 7.5 * k);
  s.Curve(x + 1.2 * k, 6.5 * k, x + 3.0 * k, 5 * k, x + 2.8 * k, 1.5 * k);
  cairo_close_path(s.cr);
  s.Fill(15 * k, 0);
  for (double h = 8.5 * k; h < 14 * k; h += 1.2 * k) {
    double hw = 0.6 * k * (1 - (h - 7.5 * k) / (7.5 * k)) + 0.2 * k;
    s.Rect(x - hw, x + hw, h, h + 0.3 * k);
  }
  s.FillFlat(s.pal.light, 0.5);
}

void LongtailBoat(Stage& s, double x, double k) {
  s.Move(x - 6 * k, 1.2 * k);
  s.Curve(x - 3 * k, -0.4 * k, x + 3 * k, -0.4 * k, x + 5 * k, 0.6 * k);
  s.Line(x + 6.5 * k, 2.6 * k);
  s.Line(x + 5.6 * k, 1.4 * k);
  s.Curve(x + 2 * k, 0.9 * k, x - 2 * k, 1.1 * k, x - 6 * k, 1.2 * k);
  cairo_close_path(s.cr);
  s.Rect(x - 3 * k, x + 2 * k, 1.0 * k, 2.0 * k);
  s.Poly({{x - 3.4 * k, 2.0 * k}, {x + 2.4 * k, 2.0 * k}, {x + 1.6 * k, 2.6 * k}, {x - 2.6 * k, 2.6 * k}});
  s.FillFlat(s.pal.near);
}

// Cairo.
void Sphinx(Stage& s, double x, double k) {
  // Lying lion body facing left: long paws, the upright chest, the head with its spreading headdress,
  // the flat back and the rounded haunch.
  s.Move(x - 8 * k, 0);
  s.Line(x - 8 * k, 0.9 * k);  // tips of the paws
  s.Line(x - 4.6 * k, 1.1 * k);
  s.Curve(x - 4.3 * k, 2.0 * k, x - 4.2 * k, 2.8 * k, x - 4.0 * k, 3.4 * k);  // chest
  s.Line(x - 4.4 * k, 4.2 * k);                                               // headdress flap, front
  s.Line(x - 4.3 * k, 5.2 * k);                                               // chin
  s.Line(x - 4.6 * k, 5.6 * k);
  s.Line(x - 4.6 * k, 6.9 * k);                                               // face
  s.Curve(x - 4.4 * k, 7.8 * k, x - 3.2 * k, 8.2 * k, x - 2.6 * k, 7.9 * k);  // crown of the head
  s.Line(x - 2.1 * k, 6.6 * k);
  s.Line(x - 1.6 * k, 4.6 * k);  // headdress flap, back
  s.Line(x - 1.2 * k, 4.3 * k);
  s.Curve(x + 1.5 * k, 4.4 * k, x + 4.5 * k, 4.4 * k, x + 5.5 * k, 3.8 * k);  // back
  s.Curve(x + 6.6 * k, 3.6 * k, x + 7.2 * k, 2.4 * k, x + 7.2 * k, 1.4 * k);  // haunch
  s.Line(x + 7.6 * k, 0);
  cairo_close_path(s.cr);
  s.Fill(8 * k, 0);
  s.Move(x - 4.6 * k, 6.9 * k);  // the lit face and headdress front
  s.Curve(x - 4.4 * k, 7.8 * k, x - 3.2 * k, 8.2 * k, x - 2.6 * k, 7.9 * k);
  s.Line(x - 3.4 * k, 5.0 * k);
  s.Line(x - 4.3 * k, 5.2 * k);
  s.Line(x - 4.6 * k, 5.6 * k);
  cairo_close_path(s.cr);
  s.FillFlat(kWhite, 0.14);
}

void Minaret(Stage& s, double x, double k) {
  s.Rect(x - 0.55 * k, x + 0.55 * k, 0, 18 * k);
  s.Rect(x - 0.85 * k, x + 0.85 * k, 11 * k, 11.6 * k);
  s.Rect(x - 0.85 * k, x + 0.85 * k, 15.5 * k, 16 * k);
  s.Poly({{x - 0.55 * k, 18 * k}, {x + 0.55 * k, 18 * k}, {x, 21.5 * k}});
}

void Mosque(Stage& s, double x, double k) {
  s.Rect(x - 7 * k, x + 7 * k, 0, 5 * k);
  s.Dome(x, 4.5 * k, 5 * k, 5 * k);
  s.Rect(x - 0.15 * k, x + 0.15 * k, 9.8 * k, 11.5 * k);
  for (int i = -1; i <= 1; i += 2) s.Dome(x + i * 5 * k, 2 * k, 5 * k, 2.2 * k);
  Minaret(s, x - 8 * k, k);
  Minaret(s, x + 8 * k, k);
  s.Fill(21 * k, 0);
}

// Tokyo.
void Fuji(Stage& s, double x, double k, Rgb snow) {
  s.Move(x - 40 * k, 0);
  s.Curve(x - 20 * k, 6 * k, x - 8 * k, 16 * k, x - 3 * k, 21 * k);
  s.Line(x + 3 * k, 21 * k);
  s.Curve(x + 8 * k, 16 * k, x + 20 * k, 6 * k, x + 40 * k, 0);
  cairo_close_path(s.cr);
  s.Fill(21 * k, 0);
  // The snow cap with a ragged lower edge.
  s.Move(x - 3 * k, 21 * k);
  s.Line(x + 3 * k, 21 * k);
  s.Curve(x + 5 * k, 19 * k, x + 6.5 * k, 17.5 * k, x + 7.5 * k, 16.4 * k);
  const double rag[][2] = {{6, 15.2},    {4.8, 16.2},  {3.5, 14.6},  {2.2, 16.0},  {0.8, 14.2}, {-0.6, 15.8},
                           {-2.0, 14.4}, {-3.4, 16.1}, {-4.8, 15.0}, {-6.2, 16.2}, {-7.5, 16.4}};
  for (auto& p : rag) s.Line(x + p[0] * k, p[1] * k);
  s.Curve(x - 6.5 * k, 17.5 * k, x - 5 * k, 19 * k, x - 3 * k, 21 * k);
  cairo_close_path(s.cr);
  s.FillFlat(snow, 0.95);
}

void TokyoTower(Stage& s, double x, double k) {
  auto hw = [&](double h) { return 0.35 * k + 6.5 * k * std::pow(1 - h / (40 * k), 2.6); };
  s.Move(x - hw(0), 0);
  for (double h = 0; h <= 34 * k; h += 0.5 * k) s.Line(x - hw(h), h);
  s.Line(x - 0.25 * k, 34 * k);
  s.Line(x - 0.08 * k, 42 * k);
  s.Line(x + 0.08 * k, 42 * k);
  s.Line(x + 0.25 * k, 34 * k);
  for (double h = 34 * k; h >= 0; h -= 0.5 * k) s.Line(x + hw(h), h);
  cairo_close_path(s.cr);
  cairo_new_sub_path(s.cr);
  s.Move(x - hw(0) + 1.8 * k, 0);
  s.Curve(x - hw(0) + 2.6 * k, 3 * k, x - 1.5 * k, 4.5 * k, x, 4.6 * k);
  s.Curve(x + 1.5 * k, 4.5 * k, x + hw(0) - 2.6 * k, 3 * k, x + hw(0) - 1.8 * k, 0);
  cairo_close_path(s.cr);
  s.Fill(42 * k, 0, true);
  s.Rect(x - hw(14 * k) - 0.8 * k, x + hw(14 * k) + 0.8 * k, 14 * k, 16.5 * k);  // main deck
  s.Rect(x - hw(26 * k) - 0.5 * k, x + hw(26 * k) + 0.5 * k, 26 * k, 27.5 * k);  // top deck
  s.Fill(28 * k, 0);
  // The white bands of the red-and-white livery.
  cairo_save(s.cr);
  s.Move(x - hw(0), 0);
  for (double h = 0; h <= 34 * k; h += 0.5 * k) s.Line(x - hw(h), h);
  for (double h = 34 * k; h >= 0; h -= 0.5 * k) s.Line(x + hw(h), h);
  cairo_close_path(s.cr);
  cairo_clip(s.cr);
  for (double h = 19 * k; h < 34 * k; h += 5 * k) s.Rect(x - 5 * k, x + 5 * k, h, h + 2.2 * k);
  s.FillFlat(Tint(s.pal.light, 0.5), 0.45);
  cairo_restore(s.cr);
}

void Skytree(Stage& s, double x, double k) {
  s.Poly({{x - 2.6 * k, 0},
          {x + 2.6 * k, 0},
          {x + 0.8 * k, 30 * k},
          {x + 0.6 * k, 42 * k},
          {x - 0.6 * k, 42 * k},
          {x - 0.8 * k, 30 * k}});
  s.Rect(x - 1.8 * k, x + 1.8 * k, 30 * k, 33 * k);
  s.Rect(x - 1.3 * k, x + 1.3 * k, 42 * k, 43.5 * k);
  s.Poly({{x - 0.45 * k, 43.5 * k}, {x + 0.45 * k, 43.5 * k}, {x + 0.1 * k, 53 * k}, {x - 0.1 * k, 53 * k}});
  s.Fill(53 * k, 0);
  s.Rect(x - 1.8 * k, x + 1.8 * k, 31 * k, 31.8 * k);
  s.Rect(x - 1.3 * k, x + 1.3 * k, 42.5 * k, 43 * k);
  s.FillFlat(s.pal.light, 0.8);
}

void Pagoda(Stage& s, double x, double k) {
  for (int i = 0; i < 5; ++i) {
    double h0 = i * 4.2 * k, w = (4.8 - i * 0.45) * k, body = w * 0.55;
    s.Rect(x - body, x + body, h0, h0 + 3 * k);
    s.Move(x - w - 1.2 * k, h0 + 3.6 * k);
    s.Curve(x - w * 0.5, h0 + 2.6 * k, x - body * 0.8, h0 + 4.2 * k, x, h0 + 4.4 * k);
    s.Curve(x + body * 0.8, h0 + 4.2 * k, x + w * 0.5, h0 + 2.6 * k, x + w + 1.2 * k, h0 + 3.6 * k);
    s.Line(x + w * 0.9, h0 + 2.6 * k);
    s.Line(x - w * 0.9, h0 + 2.6 * k);
    cairo_close_path(s.cr);
  }
  s.Rect(x - 0.2 * k, x + 0.2 * k, 21 * k, 26 * k);
  for (double h = 22 * k; h < 25.5 * k; h += 0.8 * k) s.Rect(x - 0.5 * k, x + 0.5 * k, h, h + 0.3 * k);
  s.Fill(26 * k, 0);
}

void CherryTree(Stage& s, double x, double k, Rgb blossom) {
  s.Move(x - 0.6 * k, 0);
  s.Curve(x - 0.3 * k, 3 * k, x - 1.5 * k, 5 * k, x - 3 * k, 6.5 * k);
  s.Line(x - 2.6 * k, 7 * k);
  s.Curve(x - 1 * k, 6 * k, x, 5 * k, x + 0.2 * k, 4.5 * k);
  s.Curve(x + 1 * k, 6 * k, x + 2.5 * k, 6.5 * k, x + 3.2 * k, 7 * k);
  s.Line(x + 3.4 * k, 6.6 * k);
  s.Curve(x + 2 * k, 5.6 * k, x + 0.8 * k, 3 * k, x + 0.6 * k, 0);
  cairo_close_path(s.cr);
  s.FillFlat(s.pal.near);
  Rng& r = s.rng;
  for (int i = 0; i < 22; ++i) {
    double a = r.Real(0, 2 * M_PI), d = r.Real(0, 1);
    s.Ellipse(x + std::cos(a) * d * 5.5 * k, 8 * k + std::sin(a) * d * 2.6 * k, r.Real(1.2, 2.0) * k,
              r.Real(1.0, 1.6) * k);
  }
  s.FillFlat(blossom);
  for (int i = 0; i < 10; ++i) {
    double a = r.Real(0, 2 * M_PI), d = r.Real(0, 1);
    s.Ellipse(x + std::cos(a) * d * 4.5 * k - 0.5 * k, 8.8 * k + std::sin(a) * d * 2 * k, r.Real(0.8, 1.3) * k,
              r.Real(0.6, 1.0) * k);
  }
  s.FillFlat(Tint(blossom, 0.45));
}

// Rio de Janeiro.
void SugarLoaf(Stage& s, double x, double k) {
  s.Move(x - 10 * k, 0);
  s.Curve(x - 9 * k, 12 * k, x - 5 * k, 21 * k, x - 0.5 * k, 22 * k);
  s.Curve(x + 3.5 * k, 22 * k, x + 6 * k, 12 * k, x + 8 * k, 0);
  cairo_close_path(s.cr);
  s.Move(x - 22 * k, 0);  // the lower Urca hill beside it
  s.Curve(x - 20 * k, 6 * k, x - 15 * k, 9 * k, x - 12 * k, 9 * k);
  s.Curve(x - 10 * k, 9 * k, x - 8 * k, 5 * k, x - 6 * k, 0);
  cairo_close_path(s.cr);
  s.Fill(22 * k, 0);
  s.Move(x - 10 * k, 0);
  s.Curve(x - 9 * k, 12 * k, x - 5 * k, 21 * k, x - 0.5 * k, 22 * k);
  s.Curve(x - 3.5 * k, 18 * k, x - 6 * k, 10 * k, x - 6.5 * k, 0);
  cairo_close_path(s.cr);
  s.FillFlat(kWhite, 0.12);
  // The cable car line from the small hill to the summit, with one car on it.
  s.Move(x - 12 * k, 9 * k);
  s.Curve(x - 8 * k, 12 * k, x - 4 * k, 17 * k, x - 0.8 * k, 22 * k);
  s.Stroke(Shade(s.color, 0.3), 0.12 * k, 0.8);
  s.Rect(x - 7.2 * k, x - 6.0 * k, 12.2 * k, 13.0 * k);
  s.FillFlat(s.pal.accent);
}

void Corcovado(Stage& s, double x, double k) {
  // A long forested ridge rising to a granite peak with a rounded top, the statue with open arms on it.
  s.Move(x - 30 * k, 0);
  s.Curve(x - 22 * k, 4 * k, x - 16 * k, 8 * k, x - 12 * k, 11 * k);
  s.Curve(x - 9 * k, 13 * k, x - 7.5 * k, 17 * k, x - 6 * k, 21 * k);
  s.Curve(x - 4.8 * k, 24.5 * k, x - 3.2 * k, 26.6 * k, x - 1.6 * k, 27 * k);
  s.Line(x + 1.4 * k, 27 * k);
  s.Curve(x + 3.2 * k, 26.4 * k, x + 4.2 * k, 22 * k, x + 5.4 * k, 17 * k);
  s.Curve(x + 7 * k, 11 * k, x + 12 * k, 6 * k, x + 24 * k, 0);
  cairo_close_path(s.cr);
  s.Fill(28 * k, 0);
  s.Move(x - 1.6 * k, 27 * k);
  s.Curve(x - 3.2 * k, 26.6 * k, x - 4.8 * k, 24.5 * k, x - 6 * k, 21 * k);
  s.Curve(x - 4.0 * k, 20 * k, x - 2.0 * k, 23 * k, x - 0.6 * k, 26.8 * k);
  cairo_close_path(s.cr);
  s.FillFlat(kWhite, 0.14);
  double b = 26.8 * k;
  s.Rect(x - 0.8 * k, x + 0.8 * k, b - 0.2 * k, b + 1.0 * k);  // plinth
  s.Poly({{x - 0.5 * k, b + 1.0 * k},
          {x + 0.5 * k, b + 1.0 * k},
          {x + 0.45 * k, b + 4.4 * k},
          {x - 0.45 * k, b + 4.4 * k}});
  s.Move(x - 2.8 * k, b + 4.5 * k);  // arms, thicker at the shoulders
  s.Line(x + 2.8 * k, b + 4.5 * k);
  s.Line(x + 2.8 * k, b + 4.2 * k);
  s.Line(x + 0.5 * k, b + 3.8 * k);
  s.Line(x - 0.5 * k, b + 3.8 * k);
  s.Line(x - 2.8 * k, b + 4.2 * k);
  cairo_close_path(s.cr);
  s.Ellipse(x, b + 5.0 * k, 0.4 * k, 0.5 * k);
  s.FillFlat(s.color);
}

// A strip of beach along the waterline with a line of surf, in front of the shore's buildings.
void Shore(Stage& s, double x0, double x1, Rgb sand) {
  s.Move(x0, -0.2);
  s.Line(x0, 0.9);
  s.Curve(x0 + (x1 - x0) * 0.3, 1.6, x0 + (x1 - x0) * 0.7, 1.4, x1, 0.7);
  s.Line(x1, -0.2);
  cairo_close_path(s.cr);
  s.FillFlat(sand);
  s.Move(x0, 0.15);
  s.Curve(x0 + (x1 - x0) * 0.3, 0.35, x0 + (x1 - x0) * 0.7, 0.3, x1, 0.15);
  s.Stroke(kWhite, 0.25, 0.8);
}

void Mountains(Stage& s, double x0, double x1, double h, double seed) {
  s.Move(x0, 0);
  for (double x = x0; x <= x1; x += 0.8)
    s.Line(x, h * (0.55 + 0.3 * std::sin(x * 0.07 + seed) + 0.15 * std::sin(x * 0.21 + seed * 2)));
  s.Line(x1, 0);
  cairo_close_path(s.cr);
  s.Fill(h, 0);
}

// ---------------------------------------------------------------------------------------------
// The ten cities.

enum class Ground { Water, Sand };

struct City {
  const char* id;
  const char* name;
  uint32_t color, color2;
  uint32_t warm;      // the glow near the horizon
  double sunX, sunH;  // sun position (units; sunH above the ground line)
  bool stars;         // a dusk sky with a few stars
  Ground ground;
  double warmth;  // how far the sky near the horizon leans from the room colour to the glow
  // Layers from far to near; each draws with s.color already set to the layer's colour.
  std::function<void(Stage&)> far, mid, hero, near;
};

Palette MakePalette(const City& c) {
  Palette p;
  p.main = Hex(c.color);
  p.accent = Hex(c.color2);
  Rgb warm = Hex(c.warm);
  p.skyTop = Shade(p.main, 0.06);
  p.skyLow = Tint(Mix(p.main, warm, c.warmth), 0.55);
  p.glow = Tint(warm, 0.6);
  p.far = Mix(p.skyLow, p.main, 0.38);
  p.mid = Mix(p.skyLow, p.main, 0.72);
  p.hero = Shade(p.main, 0.2);
  p.near = Shade(p.main, 0.46);
  p.waterTop = Mix(Shade(p.main, 0.2), p.skyLow, 0.3);
  p.waterLow = Shade(p.main, 0.5);
  p.light = Tint(warm, 0.35);
  return p;
}

const std::vector<City>& Cities() {
  static const std::vector<City> cities = {
      {"1", "London", 0x4EA9D8, 0x59A8C3, 0xFFE0A0, 78, 30, false, Ground::Water, 0.45,
       [](Stage& s) {
         GenericTowers(s, 0, 100, 4, 11, 3, 6, false, 2);
         StPauls(s, 64, 1.0);
         Gherkin(s, 80, 0.9);
       },
       [](Stage& s) {
         Shard(s, 90, 1.0);
         GenericTowers(s, 40, 70, 3, 9, 3, 5, true);
         LondonEye(s, 68, 1.05);
       },
       [](Stage& s) {
         Parliament(s, 2, 40, 1.0);
         BigBen(s, 40, 1.0);
       },
       [](Stage& s) { TowerBridge(s, 93, 0.55); }},
      {"2", "Paris", 0x59A8C3, 0x87BC75, 0xFFD3A8, 24, 34, false, Ground::Water, 0.45,
       [](Stage& s) {
         SacreCoeur(s, 20, 1.0);
         GenericTowers(s, 78, 100, 5, 12, 2.5, 4, false);
       },
       [](Stage& s) { Rooftops(s, -2, 102, 5, 8, true); },
       [](Stage& s) {
         Eiffel(s, 50, 1.0);
         ArcTriomphe(s, 84, 1.0);
       },
       [](Stage& s) {
         RoundTrees(s, -2, 30, 1.0);
         RoundTrees(s, 70, 102, 1.0);
       }},
      {"3", "New York", 0xF44343, 0xD97F51, 0xFFD08A, 82, 28, false, Ground::Water, 0.45,
       [](Stage& s) { GenericTowers(s, -2, 102, 10, 24, 3, 6, false, 2); },
       [](Stage& s) {
         GenericTowers(s, 20, 90, 6, 18, 3.5, 6, true, 2);
         OneWtc(s, 78, 1.0);
       },
       [](Stage& s) {
         EmpireState(s, 45, 1.0);
         Chrysler(s, 62, 0.9);
       },
       [](Stage& s) {
         Liberty(s, 12, 1.1);
         GenericTowers(s, 88, 104, 3, 6, 3, 5, true);
       }},
      {"4", "Dubai", 0xD4AE5B, 0x66B9BA, 0xFFE6B0, 22, 26, false, Ground::Water, 0.45,
       [](Stage& s) {
         Dunes(s, -2, 102, 4, 1.5);
         GenericTowers(s, 55, 100, 6, 16, 2.5, 4.5, false, 2);
       },
       [](Stage& s) { GenericTowers(s, 25, 88, 6, 20, 3, 5, true, 2); },
       [](Stage& s) {
         BurjKhalifa(s, 44, 1.0);
         BurjAlArab(s, 80, 1.0);
       },
       [](Stage& s) {
         Palm(s, 6, 1.0, 0.3);
         Palm(s, 13, 0.8, -0.2);
         Palm(s, 95, 0.9, -0.3);
       }},
      {"5", "Las Vegas", 0xA086CA, 0xA086CA, 0xFFB7A0, 50, 6, true, Ground::Water, 0.45,
       [](Stage& s) { Mountains(s, -2, 102, 10, 1.0); },
       [](Stage& s) {
         GenericTowers(s, 20, 100, 5, 14, 3, 5, true, 2);
         HotelY(s, 30, 1.0, 22);
         HotelY(s, 42, 0.8, 17);
         HotelY(s, 78, 1.0, 19);
         HotelY(s, 94, 0.8, 24);
       },
       [](Stage& s) {
         Stratosphere(s, 14, 1.0);
         Pyramid(s, 55, 1.0, true);
       },
       [](Stage& s) {
         VegasSign(s, 86, 1.0);
         Palm(s, 70, 0.7, 0.2);
         Palm(s, 98, 0.8, -0.3);
       }},
      {"6", "Rome", 0x64862A, 0x64862A, 0xFFD9A0, 70, 30, false, Ground::Water, 0.8,
       [](Stage& s) { Mountains(s, -2, 102, 8, 2.5); },
       [](Stage& s) {
         Rooftops(s, -2, 102, 4, 7, false);
         StPeters(s, 80, 1.0);
       },
       [](Stage& s) { Colosseum(s, 36, 1.1); },
       [](Stage& s) {
         Cypress(s, 4, 1.0);
         Cypress(s, 60, 0.8);
         StonePine(s, 66, 1.0);
         StonePine(s, 94, 1.1);
       }},
      {"7", "Bangkok", 0xF4A550, 0xF4A550, 0xFFE2A0, 30, 22, false, Ground::Water, 0.45,
       [](Stage& s) { GenericTowers(s, -2, 102, 8, 20, 3, 5, false, 2); },
       [](Stage& s) {
         Chedi(s, 90, 1.1);
         Chedi(s, 8, 1.0);
         Prang(s, 22, 0.55);
         Prang(s, 58, 0.55);
       },
       [](Stage& s) {
         Prang(s, 40, 1.1);
         ThaiRoof(s, 76, 1.0);
       },
       [](Stage& s) {
         Palm(s, 96, 0.9, -0.3);
         LongtailBoat(s, 66, 1.0);
       }},
      {"8", "Cairo", 0xC17E77, 0xC17E77, 0xFFD7A0, 82, 34, false, Ground::Sand, 0.45,
       [](Stage& s) { GenericTowers(s, 64, 102, 4, 10, 3, 5, false); },
       [](Stage& s) {
         Pyramid(s, 60, 1.3, false);
         Mosque(s, 88, 1.0);
       },
       [](Stage& s) {
         Pyramid(s, 30, 2.0, false);
         Pyramid(s, 6, 1.1, false);
         Sphinx(s, 58, 1.5);
       },
       [](Stage& s) {
         Palm(s, 76, 0.9, -0.2);
         Palm(s, 99, 1.0, -0.3);
       }},
      {"9", "Tokyo", 0x7D95EF, 0x7D95EF, 0xFFC8D8, 80, 36, false, Ground::Water, 0.45,
       [](Stage& s) {
         s.color = Mix(s.pal.far, s.pal.mid, 0.45);
         Fuji(s, 50, 1.7, Tint(s.pal.skyLow, 0.75));
       },
       [](Stage& s) { GenericTowers(s, -2, 102, 5, 15, 3, 5.5, true, 2); },
       [](Stage& s) {
         TokyoTower(s, 30, 1.0);
         Skytree(s, 72, 1.0);
       },
       [](Stage& s) {
         Pagoda(s, 92, 0.9);
         CherryTree(s, 6, 1.2, Hex(0xF7A8C4));
         CherryTree(s, 52, 0.9, Hex(0xF7A8C4));
       }},
      {"10", "Rio de Janeiro", 0xB286CA, 0xB286CA, 0xFFC9A0, 52, 30, false, Ground::Water, 0.45,
       [](Stage& s) { Mountains(s, -2, 102, 12, 4.0); },
       [](Stage& s) {
         Corcovado(s, 26, 1.1);
         GenericTowers(s, 8, 70, 3, 7.5, 2.2, 3.6, true);
       },
       [](Stage& s) {
         SugarLoaf(s, 82, 1.1);
         Shore(s, -2, 72, Mix(Tint(s.pal.main, 0.45), Hex(0xF6DDA8), 0.5));
       },
       [](Stage& s) {
         Palm(s, 4, 1.0, 0.3);
         Palm(s, 12, 0.8, -0.2);
         Palm(s, 64, 0.7, 0.2);
       }},
  };
  return cities;
}

// ---------------------------------------------------------------------------------------------
// One view of a city: sky, sun, clouds, the four layers, the ground with the reflection.

void DrawSky(cairo_t* cr, const Stage& st, const City& city, Rng& rng) {
  const Palette& p = st.pal;
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, st.hy);
  Rgb mid = Mix(p.skyTop, p.skyLow, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0, p.skyTop.r, p.skyTop.g, p.skyTop.b);
  cairo_pattern_add_color_stop_rgb(g, 0.55, mid.r, mid.g, mid.b);
  cairo_pattern_add_color_stop_rgb(g, 1, p.skyLow.r, p.skyLow.g, p.skyLow.b);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);

  if (city.stars) {
    for (int i = 0; i < 60; ++i) {
      double x = rng.Real(0, st.W), y = rng.Real(0, st.hy * 0.55), r = rng.Real(0.08, 0.22) * st.u;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      Set(cr, kWhite, rng.Real(0.35, 0.8) * (1 - y / (st.hy * 0.55)));
      cairo_fill(cr);
    }
  }
  // Sun: a broad glow and a soft disc.
  double sx = st.X(city.sunX), sy = st.Y(city.sunH);
  cairo_pattern_t* glow = cairo_pattern_create_radial(sx, sy, 0, sx, sy, 40 * st.u);
  cairo_pattern_add_color_stop_rgba(glow, 0, p.glow.r, p.glow.g, p.glow.b, 0.75);
  cairo_pattern_add_color_stop_rgba(glow, 0.25, p.glow.r, p.glow.g, p.glow.b, 0.3);
  cairo_pattern_add_color_stop_rgba(glow, 1, p.glow.r, p.glow.g, p.glow.b, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_new_sub_path(cr);
  cairo_arc(cr, sx, sy, 6.5 * st.u, 0, 2 * M_PI);
  Rgb disc = Tint(p.glow, 0.55);
  Set(cr, disc, 0.95);
  cairo_fill(cr);
}

void DrawClouds(Stage& st, Rng& rng) {
  // A few soft clouds high up and near the horizon; few enough to keep the sky calm. They are drawn
  // on a layer of their own and blurred a little, so that they read as vapour rather than cut-outs.
  const double spots[][2] = {{10, 0}, {76, 0}, {36, 1}, {94, 1}, {56, 2}};
  double skyUnits = st.hy / st.u;
  cairo_t* cr = st.cr;
  cairo_surface_t* layer =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(st.W), static_cast<int>(st.hy));
  st.cr = cairo_create(layer);
  for (auto& sp : spots) {
    double x = sp[0] + rng.Real(-9, 9);
    double h = sp[1] == 0   ? skyUnits * rng.Real(0.8, 0.9)
               : sp[1] == 1 ? skyUnits * rng.Real(0.36, 0.46)
                            : skyUnits * rng.Real(0.6, 0.68);
    double k = sp[1] == 0 ? rng.Real(1.0, 1.3) : rng.Real(0.7, 1.0);
    Clouds(st, x, h, k, sp[1] == 0 ? 0.7 : 0.45);
  }
  cairo_destroy(st.cr);
  st.cr = cr;
  PaintSoft(cr, layer, 2, std::max(1, static_cast<int>(0.06 * st.u)), 1.0);
  cairo_surface_destroy(layer);
}

// A small loose flock of gulls on the side away from the sun, between the prize banner and the skyline.
void DrawBirds(Stage& st, const City& city, Rng& rng) {
  double skyUnits = st.hy / st.u;
  double cx = city.sunX > 50 ? rng.Real(18, 34) : rng.Real(66, 82);
  double ch = skyUnits * rng.Real(0.5, 0.56);
  cairo_set_line_cap(st.cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 4; ++i) {
    double x = cx + rng.Real(-6, 6), h = ch + rng.Real(-3, 3), k = rng.Real(0.6, 1.0);
    st.Move(x - 1.4 * k, h + 0.5 * k);
    st.Curve(x - 0.9 * k, h + 0.9 * k, x - 0.4 * k, h + 0.6 * k, x, h);
    st.Curve(x + 0.4 * k, h + 0.6 * k, x + 0.9 * k, h + 0.9 * k, x + 1.4 * k, h + 0.5 * k);
    st.Stroke(st.pal.near, 0.22 * k, 0.55);
  }
}

void DrawLayer(Stage& st, const std::function<void(Stage&)>& fn, Rgb color, uint64_t seed) {
  if (!fn) return;
  st.color = color;
  st.rng = Rng(seed);
  fn(st);
}

// Draws the whole view into cr, a W x H surface, with the ground line at `horizon` of the height.
void DrawCity(cairo_t* cr, const City& city, double W, double H, double horizon, double zoom) {
  Stage st;
  st.cr = cr;
  st.W = W;
  st.H = H;
  st.hy = std::round(H * horizon);
  st.u = W / 100.0 * zoom;
  st.pal = MakePalette(city);
  const Palette& p = st.pal;
  Rng rng(std::stoi(city.id) * 7919);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  DrawSky(cr, st, city, rng);
  DrawClouds(st, rng);
  if (!city.stars) DrawBirds(st, city, rng);

  // The skyline goes onto its own layer so it can be mirrored into the water.
  cairo_surface_t* sky =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(st.hy) + 2);
  cairo_t* sc = cairo_create(sky);
  cairo_set_line_join(sc, CAIRO_LINE_JOIN_ROUND);
  st.cr = sc;
  uint64_t seed = std::stoi(city.id) * 104729ull;
  // Far layer: hazy, then softened by a blur of its own.
  cairo_surface_t* farSurf =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(st.hy) + 2);
  st.cr = cairo_create(farSurf);
  cairo_set_line_join(st.cr, CAIRO_LINE_JOIN_ROUND);
  DrawLayer(st, city.far, p.far, seed + 1);
  cairo_destroy(st.cr);
  st.cr = sc;
  PaintSoft(sc, farSurf, 2, std::max(1, static_cast<int>(0.06 * st.u)), 0.9);
  cairo_surface_destroy(farSurf);
  DrawLayer(st, city.mid, p.mid, seed + 2);
  DrawLayer(st, city.hero, p.hero, seed + 3);
  DrawLayer(st, city.near, p.near, seed + 4);
  cairo_destroy(sc);
  st.cr = cr;

  // Ground below the horizon.
  cairo_rectangle(cr, 0, st.hy, W, H - st.hy);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, st.hy, 0, H);
  Rgb top = p.waterTop, low = p.waterLow;
  if (city.ground == Ground::Sand) {
    top = Mix(Tint(p.main, 0.25), Hex(0xE8C48A), 0.35);
    low = Shade(Mix(p.main, Hex(0xC8964E), 0.3), 0.45);
  }
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, low.r, low.g, low.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  if (city.ground != Ground::Sand) {
    // The skyline's reflection: mirrored, blurred, faint; then sun glitter and ripples.
    // The mirrored skyline fades out with distance from the shore: it is softened onto its own
    // layer, then masked by a gradient while painting.
    cairo_surface_t* refl =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(st.hy) + 2);
    cairo_t* rc = cairo_create(refl);
    PaintSoft(rc, sky, 4, std::max(1, static_cast<int>(0.1 * st.u)), 1.0);
    cairo_destroy(rc);
    cairo_save(cr);
    cairo_rectangle(cr, 0, st.hy, W, H - st.hy);
    cairo_clip(cr);
    cairo_translate(cr, 0, 2 * st.hy);
    cairo_scale(cr, 1, -1);
    cairo_set_source_surface(cr, refl, 0, 0);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, st.hy, 0, st.hy - (H - st.hy));
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0.0);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    cairo_restore(cr);
    cairo_surface_destroy(refl);

    double sx = st.X(city.sunX);
    for (int i = 0; i < 26; ++i) {
      double y = st.hy + (H - st.hy) * std::pow(rng.Real(0.02, 1), 1.6);
      double near = (y - st.hy) / (H - st.hy);
      double len = (rng.Real(2, 9) + near * 6) * st.u;
      bool glitter = rng.Chance(0.45);
      double x = glitter ? sx + rng.Real(-3, 3) * st.u * (1 + near * 2) : rng.Real(0, W);
      cairo_rectangle(cr, x - len / 2, y, len, std::max(1.0, 0.22 * st.u * (0.6 + near)));
      Set(cr, glitter ? p.glow : Tint(p.waterTop, 0.5), glitter ? 0.45 * (1 - near * 0.6) : 0.18);
      cairo_fill(cr);
    }
  } else {
    // Sand: soft dune ridges.
    for (int i = 0; i < 4; ++i) {
      double y0 = st.hy + (H - st.hy) * (0.12 + i * 0.22);
      cairo_move_to(cr, 0, y0);
      for (double x = 0; x <= W; x += st.u) cairo_line_to(cr, x, y0 + std::sin(x / st.u * 0.08 + i * 1.7) * 2.2 * st.u);
      cairo_line_to(cr, W, H);
      cairo_line_to(cr, 0, H);
      cairo_close_path(cr);
      Set(cr, kBlack, 0.06);
      cairo_fill(cr);
    }
  }
  // The skyline itself over its reflection; a faint haze line where it meets the ground.
  cairo_set_source_surface(cr, sky, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(sky);
  cairo_rectangle(cr, 0, st.hy - 0.3 * st.u, W, 0.6 * st.u);
  Set(cr, p.light, 0.25);
  cairo_fill(cr);
}

// ---------------------------------------------------------------------------------------------
// The three pictures of a room.

bool WritePanel(const City& city, const std::string& path) {
  cairo_surface_t* art = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPanelW, kPanelH);
  cairo_t* cr = cairo_create(art);
  DrawCity(cr, city, kPanelW, kPanelH, kPanelHorizon, 1.0);
  // Darken the lowest part gently, under the lobby's three text lines and the preview board.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, kPanelH * 0.72, 0, kPanelH);
  cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.28);
  cairo_rectangle(cr, 0, kPanelH * 0.72, kPanelW, kPanelH * 0.28);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_destroy(cr);

  // The card: rounded corners, a light inner rim and a thin darker edge.
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPanelW, kPanelH);
  cr = cairo_create(out);
  auto card = [&](double inset) {
    double x0 = kPanelMargin + inset, y0 = kPanelMargin + inset;
    double x1 = kPanelW - kPanelMargin - inset, y1 = kPanelH - kPanelMargin - inset, r = kPanelRadius - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
  };
  card(0);
  cairo_save(cr);
  cairo_clip(cr);
  cairo_set_source_surface(cr, art, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  Rgb edge = Shade(Hex(city.color), 0.55);
  card(1.5);
  cairo_set_line_width(cr, 3);
  Set(cr, edge, 0.7);
  cairo_stroke(cr);
  card(6);
  cairo_set_line_width(cr, 4);
  Set(cr, kWhite, 0.35);
  cairo_stroke(cr);
  cairo_destroy(cr);
  bool ok = WritePng(out, path);
  cairo_surface_destroy(out);
  cairo_surface_destroy(art);
  return ok;
}

bool WriteBackground(const City& city, const std::string& path) {
  int w = kBgW / kBgDrawScale, h = kBgH / kBgDrawScale;
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(small);
  // The landmarks sit larger here, cropped at the sides: a portrait screen is narrow for a skyline.
  DrawCity(cr, city, w, h, kBgHorizon, kBgZoom);
  cairo_destroy(cr);
  Blur(small, 2);
  cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBgW, kBgH);
  cr = cairo_create(big);
  cairo_scale(cr, kBgDrawScale, kBgDrawScale);
  cairo_set_source_surface(cr, small, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_identity_matrix(cr);
  // Quieten it: a wash of the room colour lowers the contrast, and a soft vignette frames the board.
  Rgb wash = Mix(Hex(city.color), kWhite, 0.15);
  Set(cr, wash, 0.28);
  cairo_paint(cr);
  cairo_pattern_t* v =
      cairo_pattern_create_radial(kBgW / 2.0, kBgH * 0.5, kBgW * 0.3, kBgW / 2.0, kBgH * 0.5, kBgH * 0.75);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.3);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  cairo_destroy(cr);
  bool ok = WriteJpeg(big, path);
  cairo_surface_destroy(big);
  cairo_surface_destroy(small);
  return ok;
}

// The title: the city's name in a rounded script face, white with a soft top-to-bottom tint, a thick
// outline in the room's dark shade and a drop shadow. All titles share one height and one baseline
// so that the lobby, which scales them to a fixed height, shows every name at the same letter size.
bool WriteTitle(const City& city, cairo_font_face_t* face, const std::string& path) {
  const double size = kTitleH * 0.62, baseline = kTitleH * 0.68, outline = kTitleH * 0.06, pad = kTitleH * 0.12;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* pc = cairo_create(probe);
  cairo_set_font_face(pc, face);
  cairo_set_font_size(pc, size);
  cairo_text_extents_t ext;
  cairo_text_extents(pc, city.name, &ext);
  cairo_destroy(pc);
  cairo_surface_destroy(probe);

  int w = static_cast<int>(std::ceil(ext.width + 2 * pad + 2 * outline));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, kTitleH);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  double x = pad + outline - ext.x_bearing;
  Rgb main = Hex(city.color), dark = Shade(main, 0.55);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  cairo_move_to(cr, x, baseline + outline * 0.9);  // drop shadow
  cairo_text_path(cr, city.name);
  cairo_set_line_width(cr, outline * 2);
  Set(cr, kBlack, 0.3);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);

  cairo_move_to(cr, x, baseline);
  cairo_text_path(cr, city.name);
  cairo_set_line_width(cr, outline * 2);
  Set(cr, dark);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, baseline - size * 0.75, 0, baseline + size * 0.2);
  Rgb lo = Tint(main, 0.7);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 0.55, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_destroy(cr);
  bool ok = WritePng(s, path);
  cairo_surface_destroy(s);
  return ok;
}

cairo_font_face_t* LoadTitleFace(FT_Library lib) {
  FT_Face ft = nullptr;
  if (FT_New_Face(lib, kTitleFont, 0, &ft) != 0) {
    std::fprintf(stderr, "assetgen: rooms: cannot load the title font %s\n", kTitleFont);
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  static const cairo_user_data_key_t key{};
  if (cairo_font_face_set_user_data(face, &key, ft, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    FT_Done_Face(ft);
    return nullptr;
  }
  return face;
}

bool GenRooms(const std::string& outDir) {
  // The library stays open for the rest of the run: cairo's font cache may still hold the face after
  // it is released here, and the face is closed (by its user data) only when cairo lets it go.
  static FT_Library lib = nullptr;
  if (!lib && FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "assetgen: rooms: FreeType did not start\n");
    return false;
  }
  cairo_font_face_t* face = LoadTitleFace(lib);
  bool ok = face != nullptr;
  for (const City& city : Cities()) {
    std::string stem = outDir + "rooms/" + city.id;
    ok = WritePanel(city, stem + "_room.png") && ok;
    ok = WriteBackground(city, stem + "_bg.jpg") && ok;
    if (face) ok = WriteTitle(city, face, stem + "_title.png") && ok;
  }
  if (face) cairo_font_face_destroy(face);
  return ok;
}

}  // namespace

ASSETGEN_REGISTER(rooms, GenRooms, 20);
