// Top bar and economy pictures: the coin frame in three pieces, coins (one, a heap, a treasure chest),
// the progress bar's frame and fills, the nine level badges and the lobby's player panel.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/Draw.h"

namespace assetgen::gfx {
namespace {

// ---- Coins ---------------------------------------------------------------------------------------

const Color kGoldLight = Color::Hex(0xFFF3A6), kGold = Color::Hex(0xFFC93A), kGoldDeep = Color::Hex(0xE29B12),
            kGoldDark = Color::Hex(0xA8650A);

// A gold coin seen face-on, centred at (cx, cy) with radius r.
void CoinFace(Canvas& c, double cx, double cy, double r, bool shadow = true) {
  cairo_t* cr = c.cr();
  Shape disc = [=](cairo_t* k) { Circle(k, cx, cy, r); };
  if (shadow) SoftShadow(c, disc, 0, r * 0.08, r * 0.16, Color::Grey(0, 0.4));
  // The edge: a darker disc under the face, a little lower, gives the coin its thickness.
  FillColor(
      cr, [=](cairo_t* k) { Circle(k, cx, cy + r * 0.05, r); }, kGoldDark);
  FillVertical(cr, disc, cy - r, cy + r, {{0, kGoldLight}, {0.45, kGold}, {1, kGoldDeep}});
  Shape inner = [=](cairo_t* k) { Circle(k, cx, cy, r * 0.76); };
  FillVertical(cr, inner, cy - r * 0.76, cy + r * 0.76, {{0, kGoldDeep}, {1, Color::Hex(0xFFD95C)}});
  FillVertical(cr, [=](cairo_t* k) { Circle(k, cx, cy + r * 0.03, r * 0.7); }, cy - r * 0.7, cy + r * 0.7,
               {{0, kGold}, {1, kGoldDeep}});
  // An embossed star: a dark copy below, the light one above.
  FillColor(
      cr, [=](cairo_t* k) { Star(k, cx, cy + r * 0.06, r * 0.46, r * 0.21, 5, -90, 0.25); },
      Color::Hex(0x9A5A06, 0.75));
  FillVertical(cr, [=](cairo_t* k) { Star(k, cx, cy, r * 0.46, r * 0.21, 5, -90, 0.25); }, cy - r * 0.46, cy + r * 0.4,
               {{0, Color::Hex(0xFFFBE0)}, {1, Color::Hex(0xFFD45A)}});
  StrokeColor(cr, disc, Color::Hex(0x8A5200, 0.5), 2);
  Highlight(
      cr,
      [=](cairo_t* k) {
        cairo_save(k);
        cairo_translate(k, cx - r * 0.25, cy - r * 0.45);
        cairo_rotate(k, -0.5);
        cairo_scale(k, 1, 0.45);
        Circle(k, 0, 0, r * 0.5);
        cairo_restore(k);
      },
      cy - r, cy - r * 0.2, 0.75);
}

// A coin lying at an angle (an ellipse with its edge showing): for heaps.
void CoinTilted(Canvas& c, double cx, double cy, double r, double squash, double edge) {
  cairo_t* cr = c.cr();
  auto ellipse = [=](double dy) {
    return [=](cairo_t* k) {
      cairo_save(k);
      cairo_translate(k, cx, cy + dy);
      cairo_scale(k, 1, squash);
      Circle(k, 0, 0, r);
      cairo_restore(k);
    };
  };
  Shape side = [=](cairo_t* k) {
    cairo_new_sub_path(k);
    cairo_rectangle(k, cx - r, cy, 2 * r, edge);
    ellipse(edge)(k);
  };
  FillVertical(cr, side, cy, cy + edge + r * squash, {{0, kGoldDeep}, {1, kGoldDark}});
  FillVertical(cr, ellipse(0), cy - r * squash, cy + r * squash, {{0, kGoldLight}, {0.5, kGold}, {1, kGoldDeep}});
  FillVertical(cr,
               [=](cairo_t* k) {
                 cairo_save(k);
                 cairo_translate(k, cx, cy);
                 cairo_scale(k, 1, squash);
                 Circle(k, 0, 0, r * 0.72);
                 cairo_restore(k);
               },
               cy - r * squash, cy + r * squash, {{0, kGoldDeep}, {1, Color::Hex(0xFFD85A)}});
  StrokeColor(cr, ellipse(0), Color::Hex(0x8A5200, 0.45), 1.5);
}

bool Coin(const std::string& out) {
  Canvas c(150, 150);
  CoinFace(c, 75, 72, 64);
  return SavePicture(c, out, "gfx/coin.png");
}

// A heap of coins with a few standing up in front (the results screen's prize when not first).
void CoinHeap(Canvas& c, double cx, double base, double width, unsigned seed, int rows = 6, double rise = 0.42) {
  // Rows of lying coins, narrower as they rise; positions jitter by a fixed seed.
  unsigned state = seed;
  auto rnd = [&]() {
    state = state * 1103515245u + 12345u;
    return ((state >> 16) & 0x7FFF) / 32767.0;
  };
  const double r = width * 0.12;
  for (int row = 0; row < rows; ++row) {
    double rowW = width * (1.0 - row * (0.8 / rows));
    int n = std::max(1, static_cast<int>(rowW / (r * 1.25)));
    double y = base - r * 0.35 - row * r * rise;
    for (int i = 0; i < n; ++i) {
      double x = cx - rowW / 2 + r + (rowW - 2 * r) * (n == 1 ? 0.5 : static_cast<double>(i) / (n - 1));
      CoinTilted(c, x + (rnd() - 0.5) * r * 0.4, y + (rnd() - 0.5) * r * 0.2, r, 0.42, r * 0.16);
    }
  }
}

bool Coins(const std::string& out) {
  const int W = 400, H = 320;
  Canvas c(W, H);
  Shape ground = [](cairo_t* k) {
    cairo_save(k);
    cairo_translate(k, W / 2.0, 282);
    cairo_scale(k, 1, 0.18);
    Circle(k, 0, 0, 170);
    cairo_restore(k);
  };
  SoftShadow(c, ground, 0, 0, 24, Color::Grey(0, 0.35));
  CoinHeap(c, W / 2.0, 292, 340, 7, 8, 0.62);
  CoinFace(c, 96, 240, 46);
  CoinFace(c, 304, 246, 42);
  CoinTilted(c, 200, 112, 40, 0.42, 7);
  return SavePicture(c, out, "gfx/coins.png");
}

// An open treasure chest overflowing with coins, in a warm glow (the winner's prize).
bool Treasure(const std::string& out) {
  const int W = 400, H = 320;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  // Glow.
  cairo_pattern_t* glow =
      RadialGradient(W / 2.0, 130, 10, 190, {{0, Color::Hex(0xFFF2A8, 0.85)}, {1, Color::Hex(0xFFE27A, 0)}});
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  const double x0 = 70, x1 = 330, bodyTop = 178, bodyBottom = 300;
  const Color wood = Color::Hex(0xB0622A), woodDark = Color::Hex(0x6E3414), band = Color::Hex(0xF2C14A);
  // The lid, open behind the coins.
  Shape lid = [=](cairo_t* k) {
    cairo_new_sub_path(k);
    cairo_move_to(k, x0 + 8, bodyTop - 10);
    cairo_line_to(k, x0 - 6, 70);
    cairo_curve_to(k, x0 + 20, 20, x1 - 20, 20, x1 + 6, 70);
    cairo_line_to(k, x1 - 8, bodyTop - 10);
    cairo_close_path(k);
  };
  SoftShadow(c, lid, 0, 6, 14, Color::Grey(0, 0.35));
  FillVertical(cr, lid, 30, bodyTop, {{0, wood.Lighter(0.15)}, {1, woodDark}});
  FillVertical(cr,
               [=](cairo_t* k) {
                 cairo_new_sub_path(k);
                 cairo_move_to(k, x0 + 22, bodyTop - 14);
                 cairo_line_to(k, x0 + 12, 80);
                 cairo_curve_to(k, x0 + 34, 44, x1 - 34, 44, x1 - 12, 80);
                 cairo_line_to(k, x1 - 22, bodyTop - 14);
                 cairo_close_path(k);
               },
               40, bodyTop, {{0, Color::Hex(0x5A2A10)}, {1, Color::Hex(0x3A180A)}});
  for (double bx : {x0 + 40.0, x1 - 40.0})
    FillVertical(cr,
                 [=](cairo_t* k) {
                   cairo_new_sub_path(k);
                   cairo_move_to(k, bx - 14, bodyTop - 10);
                   cairo_line_to(k, bx - 14 - (bx < W / 2 ? 8 : -8), 44);
                   cairo_line_to(k, bx + 14 - (bx < W / 2 ? 8 : -8), 40);
                   cairo_line_to(k, bx + 14, bodyTop - 10);
                   cairo_close_path(k);
                 },
                 40, bodyTop, {{0, band.Lighter(0.3)}, {1, band.Darker(0.25)}});
  // Coins heaped above the rim.
  CoinHeap(c, W / 2.0, bodyTop + 14, 250, 11);
  CoinFace(c, 150, 140, 30, false);
  CoinFace(c, 250, 134, 28, false);
  // A few gems.
  auto gem = [&](double gx, double gy, double s, unsigned col) {
    Shape g = [=](cairo_t* k) {
      cairo_new_sub_path(k);
      cairo_move_to(k, gx, gy - s);
      cairo_line_to(k, gx + s * 0.9, gy - s * 0.2);
      cairo_line_to(k, gx, gy + s);
      cairo_line_to(k, gx - s * 0.9, gy - s * 0.2);
      cairo_close_path(k);
    };
    FillVertical(cr, g, gy - s, gy + s,
                 {{0, Color::Hex(col).Lighter(0.55)}, {0.5, Color::Hex(col)}, {1, Color::Hex(col).Darker(0.35)}});
    FillColor(
        cr,
        [=](cairo_t* k) {
          cairo_move_to(k, gx, gy - s);
          cairo_line_to(k, gx + s * 0.9, gy - s * 0.2);
          cairo_line_to(k, gx, gy - s * 0.1);
          cairo_close_path(k);
        },
        Color::Grey(1, 0.45));
  };
  gem(196, 118, 20, 0xE0245E);
  gem(112, 168, 15, 0x2E9BFF);
  gem(292, 166, 16, 0x35C24B);
  // The body of the chest.
  Shape body = [=](cairo_t* k) { RoundedRect(k, x0, bodyTop, x1 - x0, bodyBottom - bodyTop, 14); };
  SoftShadow(c, body, 0, 8, 14, Color::Grey(0, 0.45));
  FillVertical(cr, body, bodyTop, bodyBottom, {{0, wood.Lighter(0.12)}, {1, woodDark}});
  // Planks.
  for (double y : {bodyTop + 42.0, bodyTop + 84.0})
    FillColor(
        cr, [=](cairo_t* k) { cairo_rectangle(k, x0 + 4, y, x1 - x0 - 8, 4); }, Color::Hex(0x4A2008, 0.5));
  // Gold bands and rim.
  FillVertical(cr, [=](cairo_t* k) { RoundedRect(k, x0 - 6, bodyTop - 8, x1 - x0 + 12, 24, 8); }, bodyTop - 8,
               bodyTop + 16, {{0, band.Lighter(0.4)}, {1, band.Darker(0.3)}});
  for (double bx : {x0 + 40.0, x1 - 40.0})
    FillVertical(cr, [=](cairo_t* k) { cairo_rectangle(k, bx - 14, bodyTop + 16, 28, bodyBottom - bodyTop - 16); },
                 bodyTop, bodyBottom, {{0, band.Lighter(0.3)}, {1, band.Darker(0.3)}});
  // The lock plate.
  Shape lock = [=](cairo_t* k) { RoundedRect(k, W / 2.0 - 26, bodyTop + 8, 52, 60, 12); };
  FillVertical(cr, lock, bodyTop + 8, bodyTop + 68, {{0, band.Lighter(0.45)}, {1, band.Darker(0.3)}});
  StrokeColor(cr, lock, Color::Hex(0x8A5200, 0.7), 2);
  FillColor(
      cr,
      [=](cairo_t* k) {
        Circle(k, W / 2.0, bodyTop + 32, 8);
        cairo_rectangle(k, W / 2.0 - 4, bodyTop + 34, 8, 18);
      },
      Color::Hex(0x3A1A05));
  StrokeColor(cr, body, Color::Hex(0x3A1A05, 0.6), 3);
  Highlight(
      cr, [=](cairo_t* k) { RoundedRect(k, x0 + 6, bodyTop + 18, x1 - x0 - 12, 40, 8); }, bodyTop + 18, bodyTop + 60,
      0.18);
  // Sparkles.
  for (auto [sx, sy, s] : std::vector<std::array<double, 3>>{{92, 92, 16}, {318, 108, 12}, {236, 70, 10}}) {
    FillColor(
        cr, [=](cairo_t* k) { Star(k, sx, sy, s, s * 0.22, 4, -90, 0); }, Color::Grey(1, 0.95));
  }
  return SavePicture(c, out, "gfx/treasure.png");
}

// ---- Coin frame ----------------------------------------------------------------------------------

// The top bar's coin amount frame, joined by the game from three pieces (left 100 with the coin, a
// one-pixel middle stretched under the amount, a 50-pixel right end); drawn once wide and cut so the
// pieces meet without a seam. The amount is written in light grey-blue from x = 120.
bool CoinFrame(const std::string& out) {
  const int W = 400, H = 94;
  Canvas frame(W, H);
  Shape pill = [](cairo_t* k) { Pill(k, 36, 17, W - 40, 62); };
  FillVertical(frame.cr(), pill, 17, 79,
               {{0, Color::Hex(0x213A60, 0.86)}, {0.5, Color::Hex(0x15294A, 0.88)}, {1, Color::Hex(0x0E1D38, 0.9)}});
  InnerShade(frame, pill, 10, Color::Grey(0, 0.4));
  StrokeColor(
      frame.cr(), [](cairo_t* k) { Pill(k, 37.5, 18.5, W - 43, 59); }, Color::Grey(1, 0.3), 3);
  Highlight(
      frame.cr(), [](cairo_t* k) { Pill(k, 50, 21, W - 68, 22); }, 21, 44, 0.14);
  bool ok = true;
  {
    Canvas left(100, H);
    left.Paint(frame);
    CoinFace(left, 46, 46, 41);
    ok = SavePicture(left, out, "gfx/coin_frame_left.png") && ok;
  }
  {
    Canvas mid(1, H);
    mid.Paint(frame, -W / 2.0, 0);
    ok = SavePicture(mid, out, "gfx/coin_frame_mid.png") && ok;
  }
  {
    Canvas right(50, H);
    right.Paint(frame, -(W - 50.0), 0);
    ok = SavePicture(right, out, "gfx/coin_frame_right.png") && ok;
  }
  return ok;
}

// ---- Progress bar --------------------------------------------------------------------------------

constexpr int kBarW = 400, kBarH = 60;

// The frame is a translucent white track: the game tints it black, so it reads as a dark groove.
bool BarOuter(const std::string& out) {
  Canvas c(kBarW, kBarH);
  Shape track = [](cairo_t* k) { Pill(k, 3, 5, kBarW - 6, kBarH - 10); };
  FillColor(c.cr(), track, Color::Grey(1, 0.55));
  InnerShade(c, track, 10, Color::Grey(1, 0.45), 0, 3);
  StrokeColor(
      c.cr(), [](cairo_t* k) { Pill(k, 4.5, 6.5, kBarW - 9, kBarH - 13); }, Color::Grey(1, 0.9), 3);
  return SavePicture(c, out, "gfx/bar_outer.png");
}

// The fill, inset in the track; the shader shows it from the left edge to the progress fraction.
bool BarInner(const std::string& out, const std::string& name, const Stops& body, const Color& edge) {
  Canvas c(kBarW, kBarH);
  Shape fill = [](cairo_t* k) { Pill(k, 9, 11, kBarW - 18, kBarH - 22); };
  FillVertical(c.cr(), fill, 11, kBarH - 11, body);
  StrokeColor(c.cr(), fill, edge, 2);
  Highlight(
      c.cr(), [](cairo_t* k) { Pill(k, 18, 14, kBarW - 36, 14); }, 14, 28, 0.7);
  return SavePicture(c, out, "gfx/" + name);
}

// ---- Level badges --------------------------------------------------------------------------------

struct Band {
  unsigned main, plate, accent;
};

// One badge per level band, rising in splendour: a plain star; a ring; a medallion; sparkles; a burst
// of rays; wings; a gem; a crown. The level number is written over the star's centre in white.
bool LevelBadge(const std::string& out, int band, const Band& b) {
  const int S = 180;
  const double cx = 90, cy = band >= 9 ? 98 : 92, R = band >= 7 ? 54 : 62;
  Canvas c(S, S);
  cairo_t* cr = c.cr();
  Color main = Color::Hex(b.main), plate = Color::Hex(b.plate), accent = Color::Hex(b.accent);
  if (band >= 6) {
    // Rays.
    cairo_save(cr);
    int n = band >= 8 ? 16 : 12;
    for (int i = 0; i < n; ++i) {
      double a0 = (i - 0.22) * 2 * M_PI / n, a1 = (i + 0.22) * 2 * M_PI / n;
      cairo_move_to(cr, cx, cy);
      cairo_line_to(cr, cx + 90 * std::cos(a0), cy + 90 * std::sin(a0));
      cairo_line_to(cr, cx + 90 * std::cos(a1), cy + 90 * std::sin(a1));
      cairo_close_path(cr);
    }
    cairo_pattern_t* rays = RadialGradient(cx, cy, 30, 90, {{0, accent.Alpha(0.95)}, {1, accent.Alpha(0)}});
    cairo_set_source(cr, rays);
    cairo_fill(cr);
    cairo_pattern_destroy(rays);
    cairo_restore(cr);
  }
  if (band >= 7) {
    // Wings: three tapered feathers on each side, the upper ones longer and raised.
    for (int side = -1; side <= 1; side += 2) {
      for (int f = 2; f >= 0; --f) {
        const double len = 50 - f * 8, angle = -0.55 + f * 0.38;
        Shape feather = [=](cairo_t* k) {
          cairo_save(k);
          cairo_translate(k, cx + side * 46, cy - 6 + f * 14);
          cairo_scale(k, side, 1);
          cairo_rotate(k, angle);
          cairo_new_sub_path(k);
          cairo_move_to(k, -6, -12);
          cairo_curve_to(k, len * 0.45, -15, len * 0.85, -9, len, 0);
          cairo_curve_to(k, len * 0.85, 9, len * 0.45, 15, -6, 12);
          cairo_close_path(k);
          cairo_restore(k);
        };
        SoftShadow(c, feather, 0, 2, 4, Color::Grey(0, 0.3));
        FillVertical(cr, feather, cy - 40, cy + 40, {{0, accent.Lighter(0.65)}, {1, accent.Darker(0.05)}});
        StrokeColor(cr, feather, accent.Darker(0.45), 2);
      }
    }
  }
  if (band >= 2 && band <= 3) {
    // A ring behind the star.
    Shape ring = [=](cairo_t* k) { Circle(k, cx, cy, 70); };
    SoftShadow(c, ring, 0, 3, 6, Color::Grey(0, 0.3));
    StrokeColor(cr, ring, main.Darker(0.3), 12);
    StrokeColor(cr, ring, main.Lighter(0.35), 5);
  }
  if (band >= 4) {
    // A medallion with a metal rim.
    double pr = band >= 7 ? 60 : 70;
    Shape disc = [=](cairo_t* k) { Circle(k, cx, cy, pr); };
    SoftShadow(c, disc, 0, 4, 8, Color::Grey(0, 0.4));
    Color rim = band == 5 ? Color::Hex(0xD9E2E0) : Color::Hex(0xFFD25A);
    FillVertical(cr, disc, cy - pr, cy + pr, {{0, rim.Lighter(0.5)}, {0.5, rim}, {1, rim.Darker(0.35)}});
    FillVertical(cr, [=](cairo_t* k) { Circle(k, cx, cy, pr - 8); }, cy - pr, cy + pr,
                 {{0, plate.Lighter(0.25)}, {1, plate.Darker(0.25)}});
    InnerShade(
        c, [=](cairo_t* k) { Circle(k, cx, cy, pr - 8); }, 10, Color::Grey(0, 0.45));
  }
  // The star.
  Shape star = [=](cairo_t* k) { Star(k, cx, cy + 2, R, R * 0.58, 5, -90, 0.3); };
  if (band < 4) SoftShadow(c, star, 0, 4, 8, Color::Grey(0, 0.4));
  FillColor(
      cr, [=](cairo_t* k) { Star(k, cx, cy + 6, R, R * 0.58, 5, -90, 0.3); }, main.Darker(0.45));
  FillVertical(cr, star, cy - R, cy + R, {{0, main.Lighter(0.45)}, {0.5, main}, {1, main.Darker(0.2)}});
  // A bevel: the inner star a touch darker so the rim reads as raised.
  FillVertical(cr, [=](cairo_t* k) { Star(k, cx, cy + 4, R * 0.78, R * 0.45, 5, -90, 0.3); }, cy - R, cy + R,
               {{0, main.Darker(0.12)}, {1, main.Lighter(0.08)}});
  StrokeColor(cr, star, main.Darker(0.5).Alpha(0.7), 2.5);
  Highlight(cr, star, cy - R, cy + R * 0.1, 0.55);
  if (band >= 5) {
    // Sparkles.
    for (auto [sx, sy, s] : std::vector<std::array<double, 3>>{{34, 40, 12}, {150, 46, 9}, {146, 150, 8}}) {
      if (band >= 9 && sy < 60) continue;
      FillColor(
          cr, [=](cairo_t* k) { Star(k, sx, sy, s, s * 0.2, 4, -90, 0); }, Color::Grey(1, 0.95));
    }
  }
  if (band >= 8) {
    // A gem under the star's lower points.
    Shape gem = [=](cairo_t* k) {
      cairo_new_sub_path(k);
      cairo_move_to(k, cx, cy + R * 0.78);
      cairo_line_to(k, cx + 16, cy + R * 0.98);
      cairo_line_to(k, cx, cy + R * 1.3);
      cairo_line_to(k, cx - 16, cy + R * 0.98);
      cairo_close_path(k);
    };
    FillVertical(cr, gem, cy + R * 0.78, cy + R * 1.3,
                 {{0, Color::Hex(0xBFF3FF)}, {0.5, Color::Hex(0x39B6F0)}, {1, Color::Hex(0x1566A8)}});
    StrokeColor(cr, gem, Color::Hex(0x0B3C66, 0.7), 2);
  }
  if (band >= 9) {
    // A crown over the top point.
    Shape crown = [=](cairo_t* k) {
      double y0 = 6, y1 = 40, w = 60;
      cairo_new_sub_path(k);
      cairo_move_to(k, cx - w / 2, y1);
      cairo_line_to(k, cx - w / 2 - 4, y0 + 8);
      cairo_line_to(k, cx - w / 4, y0 + 20);
      cairo_line_to(k, cx, y0);
      cairo_line_to(k, cx + w / 4, y0 + 20);
      cairo_line_to(k, cx + w / 2 + 4, y0 + 8);
      cairo_line_to(k, cx + w / 2, y1);
      cairo_close_path(k);
    };
    SoftShadow(c, crown, 0, 3, 5, Color::Grey(0, 0.45));
    FillVertical(cr, crown, 6, 40, {{0, Color::Hex(0xFFF3A6)}, {0.5, Color::Hex(0xFFC93A)}, {1, Color::Hex(0xC07A0A)}});
    StrokeColor(cr, crown, Color::Hex(0x7A4200, 0.8), 2);
    for (double gx : {-18.0, 0.0, 18.0})
      FillColor(
          cr, [=](cairo_t* k) { Circle(k, cx + gx, 32, gx == 0 ? 5 : 4); },
          gx == 0 ? Color::Hex(0x2E9BFF) : Color::Hex(0xE0245E));
  }
  return SavePicture(c, out, "gfx/star_" + std::to_string(band) + ".png");
}

// ---- Lobby player panel --------------------------------------------------------------------------

// The lobby's player panel (850 wide, centred 50 above the bar's row): the XP bar and star across its
// upper part, the name under them, and a round socket on the right for the avatar.
bool AvatarPanel(const std::string& out) {
  const int W = 850, H = 210;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape panel = [](cairo_t* k) { RoundedRect(k, 12, 20, W - 110, H - 40, 60); };
  Shape socket = [](cairo_t* k) { Circle(k, 690, 105, 96); };
  Shape both = [&](cairo_t* k) {
    panel(k);
    socket(k);
  };
  SoftShadow(c, both, 0, 6, 16, Color::Grey(0, 0.35));
  FillVertical(cr, panel, 20, H - 20,
               {{0, Color::Hex(0x244A80, 0.72)}, {0.6, Color::Hex(0x163058, 0.78)}, {1, Color::Hex(0x0F2344, 0.82)}});
  StrokeColor(
      cr, [](cairo_t* k) { RoundedRect(k, 13.5, 21.5, W - 113, H - 43, 58.5); }, Color::Grey(1, 0.35), 3);
  Highlight(
      cr, [](cairo_t* k) { RoundedRect(k, 24, 26, W - 250, 60, 40); }, 26, 90, 0.14);
  // The socket: a gold ring around the avatar.
  FillVertical(cr, socket, 9, 201, {{0, Color::Hex(0xFFF0A0)}, {0.5, Color::Hex(0xF5BF3A)}, {1, Color::Hex(0xB97A0C)}});
  FillVertical(cr, [](cairo_t* k) { Circle(k, 690, 105, 84); }, 21, 189,
               {{0, Color::Hex(0x0E2142)}, {1, Color::Hex(0x244A80)}});
  InnerShade(
      c, [](cairo_t* k) { Circle(k, 690, 105, 84); }, 12, Color::Grey(0, 0.5));
  Highlight(
      cr,
      [](cairo_t* k) {
        cairo_save(k);
        cairo_translate(k, 690, 42);
        cairo_scale(k, 1, 0.4);
        Circle(k, 0, 0, 70);
        cairo_restore(k);
      },
      14, 70, 0.5);
  return SavePicture(c, out, "gfx/bg_avatar.png");
}

}  // namespace

bool Economy(const std::string& out) {
  bool ok = true;
  ok = Coin(out) && ok;
  ok = Coins(out) && ok;
  ok = Treasure(out) && ok;
  ok = CoinFrame(out) && ok;
  ok = BarOuter(out) && ok;
  ok = BarInner(out, "bar_inner_green.png",
                {{0, Color::Hex(0xB8F56A)}, {0.45, Color::Hex(0x6BD12A)}, {1, Color::Hex(0x3B9A12)}},
                Color::Hex(0x256B08, 0.7)) &&
       ok;
  ok = BarInner(out, "bar_inner_orange.png",
                {{0, Color::Hex(0xFFDA7A)}, {0.45, Color::Hex(0xFFA126)}, {1, Color::Hex(0xE06D06)}},
                Color::Hex(0x9A4600, 0.7)) &&
       ok;
  // Main colour of each band from the level table; plate and accent chosen to suit it.
  const Band bands[9] = {
      {0xC5AA6B, 0x000000, 0x000000}, {0xE69A73, 0x000000, 0x000000}, {0xB5BAB5, 0x000000, 0x000000},
      {0xFFD25A, 0x2B4C9B, 0x000000}, {0x94AEA4, 0x1F4D4A, 0x000000}, {0xF972F9, 0x5A1E8C, 0xFFB8FF},
      {0x4BB2FD, 0x123C7A, 0xBFE6FF}, {0x7BD708, 0x1E5A12, 0xFFE27A}, {0xDE2021, 0x5A0A10, 0xFFD25A}};
  for (int i = 0; i < 9; ++i) ok = LevelBadge(out, i + 1, bands[i]) && ok;
  ok = AvatarPanel(out) && ok;
  return ok;
}

}  // namespace assetgen::gfx
