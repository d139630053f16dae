// Lobby pictures: the backdrop behind the room carousel, the game's logo, the free-coins and settings
// buttons, the prize ribbon of a room panel, the tip bar, and the waiting panel's boxes, empty seat and
// "VS".
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/Draw.h"

namespace assetgen::gfx {
namespace {

// A small fixed-seed generator, so every run draws the same picture.
class Random {
 public:
  explicit Random(unsigned seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
  }
  double Range(double a, double b) { return a + (b - a) * Next(); }

 private:
  unsigned long long state_;
};

// ---- Backdrop ------------------------------------------------------------------------------------

// The lobby's backdrop (covers the screen; the logo and then the room panels sit on its middle): a
// bright sky gradient, a soft sunburst from behind the panels, drifting light and a few faint letter
// tiles far in the background. Designed on the reference screen (1536 x 2731) but stored at 3/4 of it,
// 1152 x 2048, within the 2048-pixel texture limit of older phones; its soft content loses nothing.
bool Backdrop(const std::string& out) {
  const int W = 1536, H = 2731;
  const double stored = 0.75;
  auto scaled = [stored](Canvas& canvas) { cairo_scale(canvas.cr(), stored, stored); };
  Canvas c(static_cast<int>(std::lround(W * stored)), static_cast<int>(std::lround(H * stored)));
  scaled(c);
  cairo_t* cr = c.cr();
  FillVertical(cr, [](cairo_t* k) { cairo_rectangle(k, 0, 0, W, H); }, 0, H,
               {{0, Color::Hex(0x2BB6F2)},
                {0.45, Color::Hex(0x1E86D8)},
                {0.8, Color::Hex(0x2358B8)},
                {1, Color::Hex(0x2A3F98)}});
  const double cx = W / 2.0, cy = H * 0.46;
  // Sunburst: soft rays that fade towards the middle and the edges.
  {
    Canvas rays(c.width(), c.height());
    scaled(rays);
    cairo_t* r = rays.cr();
    const int n = 18;
    for (int i = 0; i < n; ++i) {
      double a0 = (i + 0.1) * 2 * M_PI / n, a1 = (i + 0.55) * 2 * M_PI / n;
      cairo_move_to(r, cx, cy);
      cairo_line_to(r, cx + 3000 * std::cos(a0), cy + 3000 * std::sin(a0));
      cairo_line_to(r, cx + 3000 * std::cos(a1), cy + 3000 * std::sin(a1));
      cairo_close_path(r);
    }
    cairo_pattern_t* burst = RadialGradient(
        cx, cy, 0, 1600,
        {{0, Color::Grey(1, 0)}, {0.12, Color::Grey(1, 0.1)}, {0.5, Color::Grey(1, 0.09)}, {1, Color::Grey(1, 0.02)}});
    cairo_set_source(r, burst);
    cairo_fill(r);
    cairo_pattern_destroy(burst);
    Blur(rays.surface(), 8 * stored);
    c.Paint(rays);
  }
  cairo_pattern_t* glow =
      RadialGradient(cx, cy, 0, 900, {{0, Color::Hex(0xBFF0FF, 0.45)}, {1, Color::Hex(0xBFF0FF, 0)}});
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  // Faint tiles and bokeh, blurred together on their own layer.
  Canvas far(c.width(), c.height());
  scaled(far);
  Random rnd(2026);
  const char* letters = "GLYPHRAIDERSWORDQUEST";
  std::vector<std::array<double, 3>> placed;
  for (int i = 0, tries = 0; i < 16 && tries < 2000; ++tries) {
    double x = rnd.Range(60, W - 60), y = rnd.Range(80, H - 80), s = rnd.Range(110, 190), a = rnd.Range(-0.5, 0.5);
    // Keep tiles apart so none overlaps another.
    bool clear = true;
    for (const auto& p : placed)
      if (std::hypot(p[0] - x, p[1] - y) < (p[2] + s) * 0.85) clear = false;
    if (!clear) continue;
    placed.push_back({x, y, s});
    ++i;
    cairo_t* f = far.cr();
    cairo_save(f);
    cairo_translate(f, x, y);
    cairo_rotate(f, a);
    RoundedRect(f, -s / 2, -s / 2, s, s, s * 0.2);
    SetColor(f, Color::Grey(1, 0.14));
    cairo_fill(f);
    TextPath(f, fonts::LatoBlack, s * 0.6, std::string(1, letters[(i - 1) % 21]), 0, 0, 0.5, 0.5);
    SetColor(f, Color::Hex(0x12407A, 0.16));
    cairo_fill(f);
    cairo_restore(f);
  }
  for (int i = 0; i < 26; ++i) {
    double x = rnd.Range(0, W), y = rnd.Range(0, H), r = rnd.Range(20, 90);
    FillColor(
        far.cr(), [=](cairo_t* k) { Circle(k, x, y, r); }, Color::Grey(1, rnd.Range(0.05, 0.14)));
  }
  Blur(far.surface(), 10 * stored);
  c.Paint(far);
  // A soft vignette at the very bottom, so the tip bar and the lower panel edge sit on a calmer field.
  FillVertical(cr, [](cairo_t* k) { cairo_rectangle(k, 0, H * 0.82, W, H * 0.18); }, H * 0.82, H,
               {{0, Color::Hex(0x1A2A70, 0)}, {1, Color::Hex(0x1A2A70, 0.45)}});
  return WriteJpeg(c.surface(), out + "gfx/backdrop.jpg", 90);
}

// ---- Logo ----------------------------------------------------------------------------------------

// A letter tile of the logo: cream, bevelled, tilted.
void LogoTile(Canvas& c, double x, double y, double s, double angle, char letter) {
  cairo_t* cr = c.cr();
  auto tile = [=](double dy) {
    return [=](cairo_t* k) {
      cairo_save(k);
      cairo_translate(k, x, y + dy);
      cairo_rotate(k, angle);
      RoundedRect(k, -s / 2, -s / 2, s, s, s * 0.2);
      cairo_restore(k);
    };
  };
  SoftShadow(c, tile(s * 0.05), 0, s * 0.05, s * 0.1, Color::Hex(0x0A1A40, 0.55));
  // A dark outline around tile and lip, like the lettering below.
  StrokeColor(
      cr,
      [&](cairo_t* k) {
        tile(0)(k);
        tile(s * 0.06)(k);
      },
      Color::Hex(0x2A1257), s * 0.07);
  FillColor(cr, tile(s * 0.06), Color::Hex(0xD2A95E));
  FillVertical(cr, tile(0), y - s * 0.6, y + s * 0.6,
               {{0, Color::Hex(0xFFFEF6)}, {0.55, Color::Hex(0xFDF0D2)}, {1, Color::Hex(0xF2D9A6)}});
  Highlight(cr, tile(0), y - s * 0.6, y, 0.55);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  TextPath(cr, fonts::LatoBlack, s * 0.7, std::string(1, letter), 0, s * 0.035, 0.5, 0.5);
  SetColor(cr, Color::Hex(0xB88A46, 0.6));
  cairo_fill(cr);
  TextPath(cr, fonts::LatoBlack, s * 0.7, std::string(1, letter), 0, 0, 0.5, 0.5);
  cairo_pattern_t* ink = VerticalGradient(-s * 0.35, s * 0.35, {{0, Color::Hex(0x6A3CC8)}, {1, Color::Hex(0x3A1A86)}});
  cairo_set_source(cr, ink);
  cairo_fill(cr);
  cairo_pattern_destroy(ink);
  cairo_restore(cr);
}

// The game's name as a logo (drawn 0.85 x the width, centred on the lobby): "GLYPH" on tilted board
// tiles over "Raiders" in bold script with a double outline.
bool Logo(const std::string& out) {
  const int W = 1306, H = 700;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  // A soft light behind the whole logo.
  cairo_pattern_t* glow =
      RadialGradient(W / 2.0, 350 / 0.5, 0, 600, {{0, Color::Grey(1, 0.4)}, {1, Color::Grey(1, 0)}});
  cairo_save(cr);
  cairo_scale(cr, 1, 0.5);
  cairo_set_source(cr, glow);
  cairo_arc(cr, W / 2.0, 350 / 0.5, 600, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(glow);
  const char* word = "GLYPH";
  const double s = 196, step = 214, y = 168;
  const double angles[] = {-0.1, 0.06, -0.04, 0.08, -0.07};
  const double lift[] = {10, -8, 6, -10, 8};
  for (int i = 0; i < 5; ++i) LogoTile(c, W / 2.0 + (i - 2) * step, y + lift[i], s, angles[i], word[i]);
  // "Raiders": white outer stroke with its shadow, dark inner stroke, warm gradient fill, glaze.
  const std::string text = "Raiders";
  const double size = 330, tx = W / 2.0, ty = 480;
  Shape letters = [&](cairo_t* k) { TextPath(k, fonts::Lobster, size, text, tx, ty, 0.5, 0.5, 4); };
  Box ink = TextInk(fonts::Lobster, size, text, 4);
  double top = ty - ink.h / 2, bottom = ty + ink.h / 2;
  SoftShadow(
      c,
      [&](cairo_t* k) {
        letters(k);
        cairo_set_line_width(k, 64);
        cairo_set_line_join(k, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(k);
      },
      0, 14, 20, Color::Hex(0x0A1A40, 0.55));
  auto stroke = [&](const Color& col, double width) {
    cairo_save(cr);
    cairo_new_path(cr);
    letters(cr);
    SetColor(cr, col);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  };
  stroke(Color::Grey(1), 60);
  stroke(Color::Hex(0x2A1257), 30);
  // The dark stroke's lower edge, pushed down, gives the lettering depth.
  cairo_save(cr);
  cairo_translate(cr, 0, 10);
  FillColor(cr, letters, Color::Hex(0x8A2A10));
  cairo_restore(cr);
  FillVertical(cr, letters, top, bottom,
               {{0, Color::Hex(0xFFF6B0)},
                {0.4, Color::Hex(0xFFCF2E)},
                {0.75, Color::Hex(0xFF8A1A)},
                {1, Color::Hex(0xF0561A)}});
  Highlight(cr, letters, top, top + ink.h * 0.45, 0.5);
  // Sparkles.
  for (auto [sx, sy, r] :
       std::vector<std::array<double, 3>>{{118, 96, 30}, {1196, 300, 24}, {1130, 62, 16}, {212, 610, 18}})
    FillColor(
        cr, [=](cairo_t* k) { Star(k, sx, sy, r, r * 0.2, 4, -90, 0); }, Color::Grey(1, 0.95));
  return SavePicture(c, out, "gfx/logo.png");
}

// ---- Buttons -------------------------------------------------------------------------------------

RaisedStyle ColouredButton(unsigned top, unsigned mid, unsigned bottom, unsigned lip) {
  RaisedStyle st;
  st.body = {{0, Color::Hex(top)}, {0.5, Color::Hex(mid)}, {1, Color::Hex(bottom)}};
  st.lip = Color::Hex(lip);
  st.lipDepth = 10;
  st.rim = Color::Grey(1, 0.45);
  st.rimWidth = 3;
  st.innerShade = Color::Grey(0, 0.12);
  st.innerShadeBlur = 14;
  st.shadow = Color::Grey(0, 0.4);
  st.shadowDy = 6;
  st.shadowBlur = 12;
  st.glaze = 0.45;
  st.glazeEnd = 0.48;
  return st;
}

// The hourly free-coins button (520 wide): its labels are written on the left part (centred 40 left of
// the button's centre), a pile of coins with a gift ribbon fills the right.
bool FreeCoins(const std::string& out) {
  const int W = 520, H = 170;
  Canvas c(W, H);
  DrawRaised(
      c, [](cairo_t* k) { RoundedRect(k, 8, 8, W - 16, 140, 46); }, 8, 148,
      ColouredButton(0xA6EE5C, 0x5CC426, 0x3A9A14, 0x2A7010));
  // A round well for the icon.
  Shape well = [](cairo_t* k) { Circle(k, 438, 78, 58); };
  FillVertical(c.cr(), well, 20, 136, {{0, Color::Hex(0x2E8A10, 0.9)}, {1, Color::Hex(0x5CC426, 0.6)}});
  InnerShade(c, well, 10, Color::Grey(0, 0.35));
  // Three coins stacked with a small clock face: coins that come back every hour.
  cairo_t* cr = c.cr();
  auto coin = [&](double x, double y, double r) {
    Shape d = [=](cairo_t* k) { Circle(k, x, y, r); };
    SoftShadow(c, d, 0, 3, 5, Color::Grey(0, 0.35));
    FillColor(
        cr, [=](cairo_t* k) { Circle(k, x, y + 3, r); }, Color::Hex(0xA8650A));
    FillVertical(cr, d, y - r, y + r,
                 {{0, Color::Hex(0xFFF3A6)}, {0.5, Color::Hex(0xFFC93A)}, {1, Color::Hex(0xE29B12)}});
    FillColor(
        cr, [=](cairo_t* k) { Star(k, x, y, r * 0.48, r * 0.22, 5, -90, 0.25); }, Color::Hex(0xFFF6C8));
    StrokeColor(cr, d, Color::Hex(0x8A5200, 0.5), 1.5);
  };
  coin(414, 96, 30);
  coin(456, 92, 28);
  coin(434, 62, 30);
  // The hour badge.
  Shape badge = [](cairo_t* k) { Circle(k, 476, 46, 22); };
  SoftShadow(c, badge, 0, 2, 4, Color::Grey(0, 0.4));
  FillColor(cr, badge, Color::Grey(1));
  FillColor(
      cr, [](cairo_t* k) { Circle(k, 476, 46, 17); }, Color::Hex(0xE8F6FF));
  StrokeColor(
      cr,
      [](cairo_t* k) {
        cairo_move_to(k, 476, 34);
        cairo_line_to(k, 476, 46);
        cairo_line_to(k, 485, 51);
      },
      Color::Hex(0x2C6FB8), 4);
  return SavePicture(c, out, "gfx/btn_free_coins.png");
}

// A gear with n teeth centred at (cx, cy).
void Gear(cairo_t* cr, double cx, double cy, double r, int teeth) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < teeth * 4; ++i) {
    double a = (i - 0.5) * 2 * M_PI / (teeth * 4);
    double rr = (i % 4 == 0 || i % 4 == 1) ? r : r * 0.78;
    cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, cx, cy, r * 0.36, 2 * M_PI, 0);
  cairo_close_path(cr);
}

bool Settings(const std::string& out) {
  const int S = 180;
  Canvas c(S, S);
  DrawRaised(
      c, [](cairo_t* k) { RoundedRect(k, 10, 10, 160, 148, 46); }, 10, 158,
      ColouredButton(0x8FB0E0, 0x5A7DB8, 0x3D5C94, 0x2A416E));
  cairo_t* cr = c.cr();
  Shape gear = [](cairo_t* k) { Gear(k, 90, 84, 50, 8); };
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  Canvas sh(S, S);
  cairo_set_fill_rule(sh.cr(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_translate(sh.cr(), 0, 4);
  FillColor(sh.cr(), gear, Color::Grey(0, 0.4));
  Blur(sh.surface(), 6);
  c.Paint(sh);
  FillVertical(cr, gear, 34, 134, {{0, Color::Grey(1)}, {1, Color::Hex(0xDCE6F5)}});
  return SavePicture(c, out, "gfx/btn_settings.png");
}

// ---- Room panel and waiting panel ----------------------------------------------------------------

// The prize ribbon on a room panel (0.794 x the panel width): the amount "Prize: ..." is written centred
// at 0.75 of its height, so the ribbon's band lies there; coins crown its middle.
bool Prizes(const std::string& out) {
  const int W = 1097, H = 330;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  const double y0 = 185, y1 = 308, tail = 150, bow = 10;
  const double h = y1 - y0, drop = 18;
  auto tailShape = [=](bool left) {
    return [=](cairo_t* k) {
      double s = left ? 1 : -1, xe = left ? 6.0 : W - 6.0;
      cairo_new_sub_path(k);
      cairo_move_to(k, xe + s * tail * 1.2, y0 + 30);
      cairo_line_to(k, xe, y0 + 30);
      cairo_line_to(k, xe + s * 38, (y0 + 30 + y1 + drop) / 2);
      cairo_line_to(k, xe, y1 + drop);
      cairo_line_to(k, xe + s * tail * 1.2, y1 + drop);
      cairo_close_path(k);
    };
  };
  Shape band = [=](cairo_t* k) {
    // The band bows up a little in the middle.
    cairo_new_sub_path(k);
    cairo_move_to(k, tail, y0);
    cairo_curve_to(k, W * 0.35, y0 - bow, W * 0.65, y0 - bow, W - tail, y0);
    cairo_line_to(k, W - tail, y1);
    cairo_curve_to(k, W * 0.65, y1 - bow, W * 0.35, y1 - bow, tail, y1);
    cairo_close_path(k);
  };
  Shape all = [&](cairo_t* k) {
    tailShape(true)(k);
    tailShape(false)(k);
    band(k);
  };
  SoftShadow(c, all, 0, 5, 10, Color::Grey(0, 0.45));
  for (bool left : {true, false})
    FillVertical(cr, tailShape(left), y0 + 30, y1 + drop, {{0, Color::Hex(0xC0182C)}, {1, Color::Hex(0x86101E)}});
  // Folds where the band meets the tails.
  for (bool left : {true, false}) {
    double s = left ? 1 : -1, x = left ? tail : W - tail;
    FillColor(
        cr,
        [=](cairo_t* k) {
          cairo_move_to(k, x, y1);
          cairo_line_to(k, x - s * 30, y1 + drop);
          cairo_line_to(k, x, y1 + drop);
          cairo_close_path(k);
        },
        Color::Hex(0x5A0812));
  }
  FillVertical(cr, band, y0 - bow, y1,
               {{0, Color::Hex(0xFF5A5A)}, {0.5, Color::Hex(0xE42536)}, {1, Color::Hex(0xB01428)}});
  // Gold edges along the band.
  cairo_save(cr);
  band(cr);
  cairo_clip(cr);
  StrokeColor(cr, band, Color::Hex(0xFFD25A), 14);
  StrokeColor(cr, band, Color::Hex(0xFFF1A8, 0.8), 3);
  cairo_restore(cr);
  Highlight(cr, band, y0 - bow, y0 + h * 0.5, 0.3);
  // Coins fanned over the top of the band, with a glow.
  const double coinY = 118;
  cairo_pattern_t* glow =
      RadialGradient(W / 2.0, coinY, 0, 112, {{0, Color::Hex(0xFFF0A0, 0.75)}, {1, Color::Hex(0xFFF0A0, 0)}});
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  auto coin = [&](double x, double y, double r, double tilt) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, tilt);
    Shape d = [=](cairo_t* k) { Circle(k, 0, 0, r); };
    FillColor(
        cr, [=](cairo_t* k) { Circle(k, 0, r * 0.08, r); }, Color::Hex(0xA8650A));
    FillVertical(cr, d, -r, r, {{0, Color::Hex(0xFFF3A6)}, {0.5, Color::Hex(0xFFC93A)}, {1, Color::Hex(0xE29B12)}});
    FillVertical(cr, [=](cairo_t* k) { Circle(k, 0, 0, r * 0.74); }, -r, r,
                 {{0, Color::Hex(0xE29B12)}, {1, Color::Hex(0xFFD95C)}});
    FillColor(
        cr, [=](cairo_t* k) { Star(k, 0, 0, r * 0.45, r * 0.2, 5, -90, 0.25); }, Color::Hex(0xFFF6C8));
    StrokeColor(cr, d, Color::Hex(0x8A5200, 0.5), 2);
    cairo_restore(cr);
  };
  Canvas coinShadow(W, H);
  FillColor(
      coinShadow.cr(),
      [&](cairo_t* k) {
        Circle(k, W / 2.0 - 92, coinY + 24, 50);
        Circle(k, W / 2.0 + 92, coinY + 24, 50);
        Circle(k, W / 2.0, coinY + 4, 62);
      },
      Color::Grey(0, 0.45));
  Blur(coinShadow.surface(), 14);
  c.Paint(coinShadow, 0, 8);
  coin(W / 2.0 - 92, coinY + 20, 50, -0.3);
  coin(W / 2.0 + 92, coinY + 20, 50, 0.3);
  coin(W / 2.0, coinY, 62, 0);
  for (auto [sx, sy, r] : std::vector<std::array<double, 3>>{{W / 2.0 - 170, 72, 18}, {W / 2.0 + 160, 56, 14}})
    FillColor(
        cr, [=](cairo_t* k) { Star(k, sx, sy, r, r * 0.2, 4, -90, 0); }, Color::Grey(1, 0.95));
  return SavePicture(c, out, "gfx/prizes.png");
}

// The tip bar: a soft-edged dark pill, stretched by the game to the tip's size and shown translucent.
bool TipBar(const std::string& out) {
  const int W = 1229, H = 95;
  Canvas c(W, H);
  Canvas pill(W, H);
  FillColor(
      pill.cr(), [](cairo_t* k) { Pill(k, 10, 10, W - 20, H - 20); }, Color::Hex(0x06122A));
  Blur(pill.surface(), 10);
  c.Paint(pill);
  return SavePicture(c, out, "gfx/bg_tip.png");
}

// The frame behind the two player boxes (stretched a little wider and taller than the pair).
bool BoxFrame(const std::string& out) {
  const int W = 1393, H = 772;
  Canvas c(W, H);
  Shape frame = [](cairo_t* k) { RoundedRect(k, 10, 10, W - 20, H - 24, 60); };
  SoftShadow(c, frame, 0, 8, 24, Color::Grey(0, 0.35));
  FillVertical(c.cr(), frame, 10, H - 14, {{0, Color::Hex(0x0E2142, 0.55)}, {1, Color::Hex(0x0A1830, 0.7)}});
  StrokeColor(
      c.cr(), [](cairo_t* k) { RoundedRect(k, 12, 12, W - 24, H - 28, 58); }, Color::Grey(1, 0.28), 4);
  return SavePicture(c, out, "gfx/box.png");
}

constexpr int kBoxW = 668, kBoxH = 735;
// The avatar sits 0.1 x the box width above its centre, 0.73 x the width wide.
constexpr double kSeatY = kBoxH / 2.0 - 0.1 * kBoxW, kSeatR = 0.73 * kBoxW / 2;

// A player's box: a glassy card with a light pool where the avatar stands and a band for the name.
bool PlayerBox(const std::string& out) {
  Canvas c(kBoxW, kBoxH);
  cairo_t* cr = c.cr();
  Shape card = [](cairo_t* k) { RoundedRect(k, 8, 8, kBoxW - 16, kBoxH - 20, 48); };
  SoftShadow(c, card, 0, 6, 14, Color::Grey(0, 0.4));
  FillVertical(cr, card, 8, kBoxH - 12,
               {{0, Color::Hex(0x2A5A9A)}, {0.6, Color::Hex(0x1A3A6E)}, {1, Color::Hex(0x112A52)}});
  cairo_save(cr);
  card(cr);
  cairo_clip(cr);
  cairo_pattern_t* pool =
      RadialGradient(kBoxW / 2.0, kSeatY, 0, kSeatR * 1.25,
                     {{0, Color::Hex(0x9AD8FF, 0.5)}, {0.7, Color::Hex(0x6AB8F0, 0.18)}, {1, Color::Hex(0x6AB8F0, 0)}});
  cairo_set_source(cr, pool);
  cairo_paint(cr);
  cairo_pattern_destroy(pool);
  FillVertical(cr, [](cairo_t* k) { cairo_rectangle(k, 0, kBoxH - 118, kBoxW, 118); }, kBoxH - 118, kBoxH,
               {{0, Color::Hex(0x081A36, 0.55)}, {1, Color::Hex(0x081A36, 0.75)}});
  FillColor(
      cr, [](cairo_t* k) { cairo_rectangle(k, 0, kBoxH - 120, kBoxW, 3); }, Color::Grey(1, 0.2));
  cairo_restore(cr);
  Highlight(
      cr, [](cairo_t* k) { RoundedRect(k, 16, 14, kBoxW - 32, 160, 40); }, 14, 170, 0.16);
  StrokeColor(
      cr, [](cairo_t* k) { RoundedRect(k, 9.5, 9.5, kBoxW - 19, kBoxH - 23, 46.5); }, Color::Grey(1, 0.4), 3);
  return SavePicture(c, out, "gfx/player_box.png");
}

// The empty seat shown over a box until a player arrives: a dashed ring where the avatar will be, with
// a question mark.
bool PlayerUnknown(const std::string& out) {
  Canvas c(kBoxW, kBoxH);
  cairo_t* cr = c.cr();
  const double cx = kBoxW / 2.0, cy = kSeatY, r = kSeatR - 14;
  FillColor(
      cr, [=](cairo_t* k) { Circle(k, cx, cy, r); }, Color::Hex(0x0A1A36, 0.35));
  cairo_save(cr);
  double dash[] = {34, 22};
  cairo_set_dash(cr, dash, 2, 0);
  StrokeColor(
      cr, [=](cairo_t* k) { cairo_arc(k, cx, cy, r, 0, 2 * M_PI); }, Color::Grey(1, 0.55), 9);
  cairo_restore(cr);
  TextStyle q;
  q.font = fonts::LatoBlack;
  q.size = 300;
  q.fill = {{0, Color::Grey(1, 0.95)}, {1, Color::Hex(0xC8DDF5, 0.95)}};
  q.shadowDy = 8;
  q.shadowBlur = 14;
  q.shadowColor = Color::Grey(0, 0.4);
  DrawText(c, q, "?", cx, cy, 0.5, 0.5);
  // Three dots where the name will go.
  for (int i = -1; i <= 1; ++i)
    FillColor(
        cr, [=](cairo_t* k) { Circle(k, cx + i * 40, kBoxH / 2.0 + 0.47 * kBoxW, 11); }, Color::Grey(1, 0.45));
  return SavePicture(c, out, "gfx/player_unknown.png");
}

// "VS" between the two boxes (0.37 x a box's width).
bool Versus(const std::string& out) {
  const int W = 247, H = 210;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  // A jagged burst behind the letters.
  Shape burst = [](cairo_t* k) { Star(k, W / 2.0, H / 2.0, 104, 74, 12, -90, 0.15); };
  SoftShadow(c, burst, 0, 6, 12, Color::Grey(0, 0.45));
  FillVertical(cr, burst, 0, H, {{0, Color::Hex(0xFF8A3A)}, {0.5, Color::Hex(0xE8322A)}, {1, Color::Hex(0xA8141E)}});
  StrokeColor(cr, burst, Color::Hex(0xFFE27A), 6);
  Highlight(cr, burst, 0, H * 0.5, 0.3);
  cairo_save(cr);
  // Slanted letters.
  cairo_matrix_t skew;
  cairo_matrix_init(&skew, 1, 0, -0.18, 1, 0.18 * H / 2, 0);
  cairo_transform(cr, &skew);
  TextStyle st;
  st.font = fonts::LatoBlack;
  st.size = 118;
  st.spacing = -4;
  st.fill = {{0, Color::Hex(0xFFFFFF)}, {0.5, Color::Hex(0xFFF1A0)}, {1, Color::Hex(0xFFC21F)}};
  st.outline = 16;
  st.outlineColor = Color::Hex(0x4A0610);
  st.glaze = 0.3;
  DrawText(c, st, "VS", W / 2.0, H / 2.0 + 2, 0.5, 0.5);
  cairo_restore(cr);
  return SavePicture(c, out, "gfx/vs.png");
}

}  // namespace

bool Lobby(const std::string& out) {
  bool ok = true;
  ok = Backdrop(out) && ok;
  ok = Logo(out) && ok;
  ok = FreeCoins(out) && ok;
  ok = Settings(out) && ok;
  ok = Prizes(out) && ok;
  ok = TipBar(out) && ok;
  ok = BoxFrame(out) && ok;
  ok = PlayerBox(out) && ok;
  ok = PlayerUnknown(out) && ok;
  ok = Versus(out) && ok;
  return ok;
}

}  // namespace assetgen::gfx
