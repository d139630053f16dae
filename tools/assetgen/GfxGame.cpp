// Game screen pictures: player panels, the prize banner, the clock, the tool buttons and their icons,
// the word bar in three slices, the score bubble, the pause frame, the end-of-time banner, the extra-time
// badge and the tutorial's band and skip button. Each is drawn at the size the game screen draws it on
// the reference screen (1536 x 2731).
#include <cmath>
#include <functional>
#include <string>

#include "tools/assetgen/Draw.h"

namespace assetgen::gfx {
namespace {

// The shared raised-button look, in white and greys: the game tints it with the room's button colour.
RaisedStyle TintedButtonStyle() {
  RaisedStyle st;
  st.body = {{0, Color::Grey(1)}, {0.5, Color::Grey(0.93)}, {1, Color::Grey(0.8)}};
  st.lip = Color::Grey(0.55);
  st.lipDepth = 10;
  st.rim = Color::Grey(1, 0.7);
  st.rimWidth = 3;
  st.innerShade = Color::Grey(0, 0.12);
  st.innerShadeBlur = 14;
  st.shadow = Color::Grey(0, 0.4);
  st.shadowDy = 6;
  st.shadowBlur = 12;
  st.glaze = 0.55;
  st.glazeEnd = 0.48;
  return st;
}

// The face of the 170-pixel square button and of the wide one (same height).
constexpr double kBtnTop = 8, kBtnFaceH = 140, kBtnRadius = 42;

bool Buttons(const std::string& out) {
  bool ok = true;
  {
    Canvas c(170, 170);
    DrawRaised(
        c, [](cairo_t* cr) { RoundedRect(cr, 10, kBtnTop, 150, kBtnFaceH, kBtnRadius); }, kBtnTop, kBtnTop + kBtnFaceH,
        TintedButtonStyle());
    ok = SavePicture(c, out, "gfx/button.png") && ok;
  }
  {
    Canvas c(510, 170);
    DrawRaised(
        c, [](cairo_t* cr) { RoundedRect(cr, 10, kBtnTop, 490, kBtnFaceH, kBtnRadius); }, kBtnTop, kBtnTop + kBtnFaceH,
        TintedButtonStyle());
    ok = SavePicture(c, out, "gfx/button_wide.png") && ok;
  }
  // The icons sit on the button's face, whose centre is above the picture's centre by half the lip.
  const double cx = 85, cy = kBtnTop + kBtnFaceH / 2;
  // An icon is painted twice: once blurred and dark, moved down, as its shadow; then in white.
  using Painter = std::function<void(cairo_t*, const Color&)>;
  auto icon = [&](const std::string& name, const Painter& paint) {
    Canvas c(170, 170);
    Canvas sh(170, 170);
    cairo_translate(sh.cr(), 0, 4);
    paint(sh.cr(), Color::Grey(0, 0.35));
    Blur(sh.surface(), 6);
    c.Paint(sh);
    paint(c.cr(), Color::Grey(1));
    return SavePicture(c, out, "gfx/" + name);
  };
  ok = icon("btn_pause.png",
            [&](cairo_t* cr, const Color& col) {
              FillColor(
                  cr,
                  [&](cairo_t* k) {
                    RoundedRect(k, cx - 27, cy - 34, 19, 68, 8);
                    RoundedRect(k, cx + 8, cy - 34, 19, 68, 8);
                  },
                  col);
            }) &&
       ok;
  ok = icon("btn_spin.png",
            [&](cairo_t* cr, const Color& col) {
              // A clockwise turn: an open ring whose end carries the arrow head, like the board's quarter turn.
              const double r = 31, gap = -M_PI * 0.3, a0 = gap + 0.42, a1 = gap - 0.62 + 2 * M_PI;
              StrokeColor(
                  cr, [&](cairo_t* k) { cairo_arc(k, cx, cy, r, a0, a1); }, col, 14);
              double px = cx + r * std::cos(a1), py = cy + r * std::sin(a1);
              double tx = -std::sin(a1), ty = std::cos(a1), nx = std::cos(a1), ny = std::sin(a1);
              FillColor(
                  cr,
                  [&](cairo_t* k) {
                    cairo_move_to(k, px + tx * 24, py + ty * 24);
                    cairo_line_to(k, px + nx * 20 - tx * 4, py + ny * 20 - ty * 4);
                    cairo_line_to(k, px - nx * 20 - tx * 4, py - ny * 20 - ty * 4);
                    cairo_close_path(k);
                  },
                  col);
              StrokeColor(
                  cr,
                  [&](cairo_t* k) {
                    cairo_move_to(k, px + tx * 24, py + ty * 24);
                    cairo_line_to(k, px + nx * 20 - tx * 4, py + ny * 20 - ty * 4);
                    cairo_line_to(k, px - nx * 20 - tx * 4, py - ny * 20 - ty * 4);
                    cairo_close_path(k);
                  },
                  col, 5);
            }) &&
       ok;
  return ok;
}

bool ScoreBubble(const std::string& out) {
  Canvas c(120, 120);
  Shape disc = [](cairo_t* cr) { Circle(cr, 60, 57, 52); };
  SoftShadow(c, disc, 0, 4, 8, Color::Grey(0, 0.4));
  FillColor(
      c.cr(), [](cairo_t* cr) { Circle(cr, 60, 57, 55); }, Color::Grey(1));
  FillVertical(c.cr(), disc, 5, 109,
               {{0, Color::Hex(0xFF7A66)}, {0.5, Color::Hex(0xEC3431)}, {1, Color::Hex(0xB8151D)}});
  InnerShade(c, disc, 10, Color::Hex(0x6A0008, 0.35));
  Highlight(
      c.cr(),
      [](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, 60, 36);
        cairo_scale(cr, 1, 0.6);
        Circle(cr, 0, 0, 38);
        cairo_restore(cr);
      },
      14, 56, 0.7);
  return SavePicture(c, out, "gfx/circle_red.png");
}

// The word bar: one pill drawn wide, then cut into a left cap, a thin middle (stretched by the game) and
// a right cap, so the three join without a seam.
bool WordBar(const std::string& out) {
  const int W = 600, H = 250, cap = 125, mid = 8;
  Canvas c(W, H);
  Shape bar = [](cairo_t* cr) { Pill(cr, 22, 40, W - 44, 170); };
  SoftShadow(c, bar, 0, 8, 18, Color::Grey(0, 0.3));
  FillVertical(c.cr(), bar, 40, 210,
               {{0, Color::Hex(0x1D3A66, 0.78)}, {0.55, Color::Hex(0x132A4E, 0.8)}, {1, Color::Hex(0x0C1E3A, 0.84)}});
  Highlight(
      c.cr(), [](cairo_t* cr) { Pill(cr, 40, 46, W - 80, 70); }, 46, 116, 0.16);
  StrokeColor(
      c.cr(), [](cairo_t* cr) { Pill(cr, 24, 42, W - 48, 166); }, Color::Grey(1, 0.38), 3);
  bool ok = true;
  auto slice = [&](const std::string& name, int x0, int w) {
    Canvas s(w, H);
    s.Paint(c, -x0, 0);
    return SavePicture(s, out, "gfx/" + name);
  };
  ok = slice("bg_word_l.png", 0, cap) && ok;
  ok = slice("bg_word_c.png", W / 2 - mid / 2, mid) && ok;
  ok = slice("bg_word_r.png", W - cap, cap) && ok;
  return ok;
}

// A player's panel (stretched to 0.35 x width by 450): a glassy dark card for the avatar and the white
// score, and a light band at the bottom where the name is written in dark grey.
bool PlayerPanel(const std::string& out) {
  const int W = 538, H = 450;
  Canvas c(W, H);
  Shape card = [](cairo_t* cr) { RoundedRect(cr, 8, 6, W - 16, H - 20, 50); };
  SoftShadow(c, card, 0, 6, 16, Color::Grey(0, 0.35));
  FillVertical(c.cr(), card, 6, H - 14,
               {{0, Color::Hex(0x22467A, 0.62)}, {0.7, Color::Hex(0x142D55, 0.72)}, {1, Color::Hex(0x0E2142, 0.78)}});
  cairo_t* cr = c.cr();
  cairo_save(cr);
  card(cr);
  cairo_clip(cr);
  FillVertical(cr, [](cairo_t* k) { cairo_rectangle(k, 0, 332, W, H); }, 332, H - 14,
               {{0, Color::Hex(0xFFFFFF, 0.94)}, {1, Color::Hex(0xE6ECF3, 0.94)}});
  FillColor(
      cr, [](cairo_t* k) { cairo_rectangle(k, 0, 328, W, 4); }, Color::Grey(1, 0.5));
  cairo_restore(cr);
  Highlight(
      cr, [](cairo_t* k) { RoundedRect(k, 14, 12, W - 28, 150, 44); }, 12, 150, 0.16);
  StrokeColor(
      cr, [](cairo_t* k) { RoundedRect(k, 9.5, 7.5, W - 19, H - 23, 48.5); }, Color::Grey(1, 0.45), 3);
  return SavePicture(c, out, "gfx/bg_player.png");
}

// A trophy cup centred at (cx, top..top+h), gold.
void Trophy(Canvas& c, double cx, double top, double h) {
  double w = h * 0.9;
  Shape cup = [=](cairo_t* cr) {
    double y0 = top, y1 = top + h * 0.55;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx - w * 0.36, y0);
    cairo_line_to(cr, cx + w * 0.36, y0);
    cairo_curve_to(cr, cx + w * 0.36, y1, cx + w * 0.12, y1 + h * 0.08, cx + w * 0.07, y1 + h * 0.1);
    cairo_line_to(cr, cx + w * 0.07, top + h * 0.78);
    cairo_line_to(cr, cx + w * 0.22, top + h * 0.86);
    cairo_line_to(cr, cx - w * 0.22, top + h * 0.86);
    cairo_line_to(cr, cx - w * 0.07, top + h * 0.78);
    cairo_line_to(cr, cx - w * 0.07, y1 + h * 0.1);
    cairo_curve_to(cr, cx - w * 0.12, y1 + h * 0.08, cx - w * 0.36, y1, cx - w * 0.36, y0);
    cairo_close_path(cr);
    RoundedRect(cr, cx - w * 0.28, top + h * 0.86, w * 0.56, h * 0.14, h * 0.03);
  };
  Shape handles = [=](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx - w * 0.36, top + h * 0.2, h * 0.15, M_PI * 0.5, M_PI * 1.5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + w * 0.36, top + h * 0.2, h * 0.15, -M_PI * 0.5, M_PI * 0.5);
  };
  cairo_t* cr = c.cr();
  SoftShadow(c, cup, 0, h * 0.04, h * 0.08, Color::Grey(0, 0.4));
  cairo_save(cr);
  handles(cr);
  cairo_set_line_width(cr, h * 0.07);
  SetColor(cr, Color::Hex(0xE0A21C));
  cairo_stroke(cr);
  cairo_restore(cr);
  FillVertical(cr, cup, top, top + h,
               {{0, Color::Hex(0xFFF1A0)},
                {0.35, Color::Hex(0xFFCF3A)},
                {0.7, Color::Hex(0xE9A112)},
                {1, Color::Hex(0xB87508)}});
  StrokeColor(cr, cup, Color::Hex(0x8A5200, 0.6), 2);
  Highlight(
      cr, [=](cairo_t* k) { RoundedRect(k, cx - w * 0.26, top + h * 0.04, w * 0.16, h * 0.4, w * 0.08); }, top,
      top + h * 0.45, 0.75);
  // A star on the cup.
  FillColor(
      cr, [=](cairo_t* k) { Star(k, cx, top + h * 0.26, h * 0.12, h * 0.055, 5, -90, 0.2); },
      Color::Hex(0xFFF8D0, 0.95));
}

// The prize banner hanging from the top centre (320 wide); the prize amount is written in yellow at 270
// below its top, the clock sits below it.
bool Prize(const std::string& out) {
  const int W = 320, H = 352;
  Canvas c(W, H);
  Shape banner = [](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 22, 0);
    cairo_line_to(cr, W - 22, 0);
    cairo_line_to(cr, W - 22, 330);
    cairo_line_to(cr, W / 2.0, 296);
    cairo_line_to(cr, 22, 330);
    cairo_close_path(cr);
  };
  Shape inner = [](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 34, 0);
    cairo_line_to(cr, W - 34, 0);
    cairo_line_to(cr, W - 34, 312);
    cairo_line_to(cr, W / 2.0, 282);
    cairo_line_to(cr, 34, 312);
    cairo_close_path(cr);
  };
  SoftShadow(c, banner, 0, 8, 16, Color::Grey(0, 0.45));
  FillVertical(c.cr(), banner, 0, 330, {{0, Color::Hex(0xF7D46A)}, {1, Color::Hex(0xC98A14)}});
  FillVertical(c.cr(), inner, 0, 312,
               {{0, Color::Hex(0x7A36B0)}, {0.6, Color::Hex(0x5A2189)}, {1, Color::Hex(0x43166A)}});
  InnerShade(c, inner, 18, Color::Grey(0, 0.35));
  // A soft light behind the trophy.
  cairo_t* cr = c.cr();
  cairo_save(cr);
  inner(cr);
  cairo_clip(cr);
  cairo_pattern_t* glow =
      RadialGradient(W / 2.0, 118, 0, 120, {{0, Color::Hex(0xFFE9A0, 0.55)}, {1, Color::Hex(0xFFE9A0, 0)}});
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_restore(cr);
  Trophy(c, W / 2.0, 44, 150);
  // The band behind the amount.
  FillColor(
      cr, [](cairo_t* k) { RoundedRect(k, 48, 232, W - 96, 76, 22); }, Color::Hex(0x2A0B45, 0.55));
  Highlight(
      cr, [](cairo_t* k) { RoundedRect(k, 40, 4, W - 80, 90, 10); }, 0, 100, 0.12);
  return SavePicture(c, out, "gfx/prize.png");
}

// A stopwatch in white: the game turns it red (E03A24) in the last ten seconds.
bool Clock(const std::string& out) {
  Canvas c(80, 80);
  cairo_t* cr = c.cr();
  const double cx = 40, cy = 45, r = 28;
  Shape body = [&](cairo_t* k) {
    Circle(k, cx, cy, r + 5);
    RoundedRect(k, cx - 7, 4, 14, 12, 3);
    cairo_save(k);
    cairo_translate(k, cx + 25, cy - 25);
    cairo_rotate(k, M_PI / 4);
    RoundedRect(k, -5, -6, 10, 12, 3);
    cairo_restore(k);
  };
  SoftShadow(c, body, 0, 2, 4, Color::Grey(0, 0.45));
  FillColor(cr, body, Color::Grey(1));
  FillVertical(cr, [&](cairo_t* k) { Circle(k, cx, cy, r - 1); }, cy - r, cy + r,
               {{0, Color::Grey(0.86)}, {1, Color::Grey(0.7)}});
  FillColor(
      cr, [&](cairo_t* k) { Circle(k, cx, cy, r - 5); }, Color::Grey(0.98));
  // A filled wedge for the time gone, and the hand.
  FillColor(
      cr,
      [&](cairo_t* k) {
        cairo_move_to(k, cx, cy);
        cairo_arc(k, cx, cy, r - 9, -M_PI / 2, 0);
        cairo_close_path(k);
      },
      Color::Grey(0.78));
  StrokeColor(
      cr,
      [&](cairo_t* k) {
        cairo_move_to(k, cx, cy);
        cairo_line_to(k, cx, cy - r + 9);
      },
      Color::Grey(0.35), 4);
  FillColor(
      cr, [&](cairo_t* k) { Circle(k, cx, cy, 4); }, Color::Grey(0.35));
  return SavePicture(c, out, "gfx/clock.png");
}

// The pause menu's frame (0.92 x width), tinted dark teal by the game; its title sits 135 below the
// top and its two white entries, as wide as the frame itself, span 285 to 765. So the body fills the
// picture's whole width (the entries meet its sides exactly) and its shadow falls only below.
bool PauseFrame(const std::string& out) {
  const int W = 1413, H = 900;
  Canvas c(W, H);
  RaisedStyle st;
  st.body = {{0, Color::Grey(1)}, {0.3, Color::Grey(0.94)}, {1, Color::Grey(0.78)}};
  st.lip = Color::Grey(0.5);
  st.lipDepth = 14;
  st.rim = Color::Grey(1, 0.8);
  st.rimWidth = 5;
  st.innerShade = Color::Grey(0, 0.15);
  st.innerShadeBlur = 30;
  st.shadow = Color::Grey(0, 0.45);
  st.shadowDy = 14;
  st.shadowBlur = 24;
  st.glaze = 0.25;
  st.glazeEnd = 0.22;
  DrawRaised(
      c, [](cairo_t* cr) { RoundedRect(cr, 0, 0, W, H - 46, 72); }, 0, H - 46, st);
  return SavePicture(c, out, "gfx/pause_frame.png");
}

// A ribbon with folded tails, drawn between x0 and x1 with its band from y0 to y1.
void Ribbon(Canvas& c, double x0, double x1, double y0, double y1, const Stops& band, const Color& tail,
            const Color& fold, double tailW) {
  cairo_t* cr = c.cr();
  double h = y1 - y0, drop = h * 0.28;
  // A tail hangs below each end of the band, its outer end notched; its inner part hides under the band.
  auto tailShape = [=](bool left) {
    return [=](cairo_t* k) {
      double s = left ? 1 : -1, xe = left ? x0 : x1;
      cairo_new_sub_path(k);
      cairo_move_to(k, xe + s * tailW * 1.1, y0 + drop);
      cairo_line_to(k, xe, y0 + drop);
      cairo_line_to(k, xe + s * tailW * 0.3, y0 + drop + h * 0.5);
      cairo_line_to(k, xe, y1 + drop);
      cairo_line_to(k, xe + s * tailW * 1.1, y1 + drop);
      cairo_close_path(k);
    };
  };
  auto foldShape = [=](bool left) {
    return [=](cairo_t* k) {
      double s = left ? 1 : -1, xe = left ? x0 + tailW * 0.55 : x1 - tailW * 0.55;
      cairo_new_sub_path(k);
      cairo_move_to(k, xe, y1);
      cairo_line_to(k, xe + s * tailW * 0.35, y1 + drop);
      cairo_line_to(k, xe + s * tailW * 0.35, y1);
      cairo_close_path(k);
    };
  };
  Shape bandShape = [=](cairo_t* k) { RoundedRect(k, x0 + tailW * 0.55, y0, x1 - x0 - tailW * 1.1, h, h * 0.12); };
  Shape all = [&](cairo_t* k) {
    tailShape(true)(k);
    tailShape(false)(k);
    bandShape(k);
  };
  SoftShadow(c, all, 0, h * 0.06, h * 0.12, Color::Grey(0, 0.45));
  FillVertical(cr, tailShape(true), y0 + drop, y1 + drop, {{0, tail}, {1, tail.Darker(0.25)}});
  FillVertical(cr, tailShape(false), y0 + drop, y1 + drop, {{0, tail}, {1, tail.Darker(0.25)}});
  FillColor(cr, foldShape(true), fold);
  FillColor(cr, foldShape(false), fold);
  FillVertical(cr, bandShape, y0, y1, band);
  InnerShade(c, bandShape, h * 0.12, Color::Grey(0, 0.25));
  Highlight(
      cr,
      [=](cairo_t* k) { RoundedRect(k, x0 + tailW * 0.6, y0 + h * 0.05, x1 - x0 - tailW * 1.2, h * 0.42, h * 0.1); },
      y0, y0 + h * 0.5, 0.35);
  StrokeColor(
      cr,
      [=](cairo_t* k) { RoundedRect(k, x0 + tailW * 0.55 + 6, y0 + 6, x1 - x0 - tailW * 1.1 - 12, h - 12, h * 0.1); },
      Color::Grey(1, 0.3), 3);
}

bool TimesUp(const std::string& out) {
  const int W = 1229, H = 380;
  Canvas c(W, H);
  Ribbon(c, 10, W - 10, 60, 290, {{0, Color::Hex(0xFF6E52)}, {0.5, Color::Hex(0xE7322F)}, {1, Color::Hex(0xB81A24)}},
         Color::Hex(0xB3202A), Color::Hex(0x6E0A12), 170);
  TextStyle st;
  st.font = fonts::LatoBlack;
  st.size = 168;
  st.spacing = 4;
  st.fill = {{0, Color::Hex(0xFFFFFF)}, {0.55, Color::Hex(0xFFF4C2)}, {1, Color::Hex(0xFFD54A)}};
  st.outline = 22;
  st.outlineColor = Color::Hex(0x6E0A12);
  st.shadowDy = 9;
  st.shadowBlur = 10;
  st.shadowColor = Color::Grey(0, 0.5);
  st.glaze = 0.3;
  DrawText(c, st, "TIME'S UP!", W / 2.0, 172, 0.5, 0.5);
  return SavePicture(c, out, "gfx/times_up.png");
}

// The "+30s" badge of the extra-time dialog (0.27 x the dialog's height, 351 pixels).
bool ExtraTime(const std::string& out) {
  const int S = 351;
  Canvas c(S, S);
  cairo_t* cr = c.cr();
  const double cx = S / 2.0, cy = 186, r = 128;
  // Rays behind the watch.
  cairo_save(cr);
  for (int i = 0; i < 16; ++i) {
    double a0 = i * M_PI / 8, a1 = a0 + M_PI / 16;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + 175 * std::cos(a0), cy + 175 * std::sin(a0));
    cairo_line_to(cr, cx + 175 * std::cos(a1), cy + 175 * std::sin(a1));
    cairo_close_path(cr);
  }
  cairo_pattern_t* rays =
      RadialGradient(cx, cy, 60, 175, {{0, Color::Hex(0xFFF3B0, 0.6)}, {1, Color::Hex(0xFFF3B0, 0)}});
  cairo_set_source(cr, rays);
  cairo_fill(cr);
  cairo_pattern_destroy(rays);
  cairo_restore(cr);
  Shape watch = [&](cairo_t* k) {
    Circle(k, cx, cy, r);
    RoundedRect(k, cx - 26, cy - r - 44, 52, 40, 12);
    RoundedRect(k, cx - 10, cy - r - 12, 20, 20, 4);
  };
  SoftShadow(c, watch, 0, 8, 16, Color::Grey(0, 0.45));
  FillVertical(cr, watch, cy - r - 44, cy + r,
               {{0, Color::Hex(0x6CC7FF)}, {0.5, Color::Hex(0x2E93E6)}, {1, Color::Hex(0x1A5FB8)}});
  FillVertical(cr, [&](cairo_t* k) { Circle(k, cx, cy, r - 20); }, cy - r, cy + r,
               {{0, Color::Hex(0xFFFFFF)}, {1, Color::Hex(0xDCE9F5)}});
  InnerShade(
      c, [&](cairo_t* k) { Circle(k, cx, cy, r - 20); }, 16, Color::Hex(0x0A3A7A, 0.35));
  // Ticks.
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    double r0 = i % 3 == 0 ? r - 44 : r - 36, r1 = r - 28;
    StrokeColor(
        cr,
        [&](cairo_t* k) {
          cairo_move_to(k, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
          cairo_line_to(k, cx + r1 * std::cos(a), cy + r1 * std::sin(a));
        },
        Color::Hex(0x8FB2D6), i % 3 == 0 ? 7 : 4);
  }
  Highlight(
      cr,
      [&](cairo_t* k) {
        cairo_save(k);
        cairo_translate(k, cx, cy - 60);
        cairo_scale(k, 1, 0.55);
        Circle(k, 0, 0, r - 30);
        cairo_restore(k);
      },
      cy - r, cy - 20, 0.5);
  TextStyle st;
  st.font = fonts::LatoBlack;
  st.size = 122;
  st.fill = {{0, Color::Hex(0xFFFBD6)}, {0.5, Color::Hex(0xFFE14D)}, {1, Color::Hex(0xFFA51F)}};
  st.outline = 20;
  st.outlineColor = Color::Hex(0x7A3A00);
  st.shadowDy = 7;
  st.shadowBlur = 8;
  st.shadowColor = Color::Grey(0, 0.45);
  st.glaze = 0.25;
  DrawText(c, st, "+30s", cx, cy + 8, 0.5, 0.5);
  return SavePicture(c, out, "gfx/extra_time.png");
}

// The tutorial's skip button (300 wide, shown faint).
bool Skip(const std::string& out) {
  const int W = 300, H = 120;
  Canvas c(W, H);
  Shape pill = [](cairo_t* cr) { Pill(cr, 8, 12, W - 16, 94); };
  SoftShadow(c, pill, 0, 4, 10, Color::Grey(0, 0.4));
  FillVertical(c.cr(), pill, 12, 106, {{0, Color::Hex(0x2C3E5C, 0.85)}, {1, Color::Hex(0x16233A, 0.9)}});
  StrokeColor(
      c.cr(), [](cairo_t* cr) { Pill(cr, 10, 14, W - 20, 90); }, Color::Grey(1, 0.85), 4);
  TextStyle st;
  st.font = fonts::LatoBlack;
  st.size = 50;
  st.spacing = 3;
  DrawText(c, st, "SKIP", 128, 59, 0.5, 0.5);
  // A double chevron.
  for (int i = 0; i < 2; ++i)
    StrokeColor(
        c.cr(),
        [&](cairo_t* k) {
          double x = 204 + i * 26;
          cairo_move_to(k, x, 42);
          cairo_line_to(k, x + 16, 59);
          cairo_line_to(k, x, 76);
        },
        Color::Grey(1), 8);
  return SavePicture(c, out, "gfx/skip.png");
}

// The full-width band behind the tutorial texts: a deep blue glass strip with light edges, fading out
// at its top and bottom.
bool TutorialBand(const std::string& out) {
  const int W = 1536, H = 480;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  FillVertical(cr, [](cairo_t* k) { cairo_rectangle(k, 0, 0, W, H); }, 0, H,
               {{0, Color::Hex(0x1B4F8C, 0)},
                {0.07, Color::Hex(0x1B4F8C, 0.92)},
                {0.5, Color::Hex(0x15447D, 0.94)},
                {0.93, Color::Hex(0x103766, 0.92)},
                {1, Color::Hex(0x103766, 0)}});
  for (double y : {0.075 * H, 0.925 * H})
    FillVertical(cr, [=](cairo_t* k) { cairo_rectangle(k, 0, y - 3, W, 6); }, y - 3, y + 3,
                 {{0, Color::Hex(0x9FD8FF, 0.0)}, {0.5, Color::Hex(0x9FD8FF, 0.85)}, {1, Color::Hex(0x9FD8FF, 0.0)}});
  Highlight(
      cr, [](cairo_t* k) { cairo_rectangle(k, 0, 0.08 * H, W, 0.3 * H); }, 0.08 * H, 0.38 * H, 0.1);
  return SavePicture(c, out, "gfx/bg_tutorial.png");
}

}  // namespace

bool GameScreen(const std::string& out) {
  bool ok = true;
  ok = Buttons(out) && ok;
  ok = ScoreBubble(out) && ok;
  ok = WordBar(out) && ok;
  ok = PlayerPanel(out) && ok;
  ok = Prize(out) && ok;
  ok = Clock(out) && ok;
  ok = PauseFrame(out) && ok;
  ok = TimesUp(out) && ok;
  ok = ExtraTime(out) && ok;
  ok = Skip(out) && ok;
  ok = TutorialBand(out) && ok;
  return ok;
}

}  // namespace assetgen::gfx
