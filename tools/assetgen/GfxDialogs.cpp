// Dialog, store, results and menu pictures: the two dialog boxes and their buttons, the close button,
// the store's frame, the results prize box and record ribbon, the header band and back button of the
// profile, statistics and settings screens, the settings card, the name field and the one white pixel.
#include <cmath>
#include <string>

#include "tools/assetgen/Draw.h"

namespace assetgen::gfx {
namespace {

// ---- Dialog boxes --------------------------------------------------------------------------------

// A dialog box (0.88 x the width): a light frame around a deep blue panel, with a darker band at the top
// behind the yellow title. The layout places the title at `titleAt` of the height.
bool DialogBox(const std::string& out, const std::string& name, int W, int H, double bandEnd) {
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  const double m = 14;
  Shape frame = [=](cairo_t* k) { RoundedRect(k, m, m, W - 2 * m, H - 2 * m - 10, 70); };
  Shape panel = [=](cairo_t* k) { RoundedRect(k, m + 16, m + 16, W - 2 * m - 32, H - 2 * m - 42, 56); };
  SoftShadow(c, frame, 0, 12, 30, Color::Grey(0, 0.5));
  // The frame: light blue-white metal, with a darker lip below.
  FillColor(
      cr, [=](cairo_t* k) { RoundedRect(k, m, m + 10, W - 2 * m, H - 2 * m - 10, 70); }, Color::Hex(0x5A8FC8));
  FillVertical(cr, frame, m, H - m,
               {{0, Color::Hex(0xF4FAFF)}, {0.5, Color::Hex(0xCFE3F7)}, {1, Color::Hex(0x9CC0E6)}});
  FillVertical(cr, panel, m + 16, H - m - 26,
               {{0, Color::Hex(0x3C8EDB)}, {0.5, Color::Hex(0x2A6FC0)}, {1, Color::Hex(0x1E56A0)}});
  // The title band, and a soft light in the body behind the text.
  cairo_save(cr);
  panel(cr);
  cairo_clip(cr);
  cairo_save(cr);
  cairo_translate(cr, W / 2.0, H * (bandEnd + 0.25));
  cairo_scale(cr, 1, 0.55);
  cairo_pattern_t* light =
      RadialGradient(0, 0, 0, W * 0.5, {{0, Color::Hex(0x7FC4FF, 0.35)}, {1, Color::Hex(0x7FC4FF, 0)}});
  cairo_set_source(cr, light);
  cairo_arc(cr, 0, 0, W * 0.5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
  cairo_restore(cr);
  FillVertical(cr, [=](cairo_t* k) { cairo_rectangle(k, 0, 0, W, bandEnd * H); }, 0, bandEnd * H,
               {{0, Color::Hex(0x163F7E, 0.85)}, {1, Color::Hex(0x1A4A8E, 0.85)}});
  FillVertical(cr, [=](cairo_t* k) { cairo_rectangle(k, 0, bandEnd * H, W, 6); }, bandEnd * H, bandEnd * H + 6,
               {{0, Color::Hex(0x7FC0FF, 0.7)}, {1, Color::Hex(0x7FC0FF, 0)}});
  cairo_restore(cr);
  InnerShade(c, panel, 26, Color::Hex(0x061D45, 0.55));
  Highlight(
      cr, [=](cairo_t* k) { RoundedRect(k, m + 24, m + 22, W - 2 * m - 48, bandEnd * H * 0.6, 48); }, m + 22,
      m + 22 + bandEnd * H * 0.6, 0.14);
  StrokeColor(
      cr, [=](cairo_t* k) { RoundedRect(k, m + 2, m + 2, W - 2 * m - 4, H - 2 * m - 14, 68); }, Color::Grey(1, 0.9), 3);
  return SavePicture(c, out, "gfx/" + name);
}

// ---- Buttons -------------------------------------------------------------------------------------

constexpr int kBtnW = 541, kBtnH = 180;
constexpr double kFaceTop = 8, kFaceH = 146, kLip = 11;

Shape ButtonFace() {
  return [](cairo_t* k) { RoundedRect(k, 10, kFaceTop, kBtnW - 20, kFaceH, 48); };
}

bool DialogButton(const std::string& out, const std::string& name, const Stops& body, const Color& lip) {
  Canvas c(kBtnW, kBtnH);
  RaisedStyle st;
  st.body = body;
  st.lip = lip;
  st.lipDepth = kLip;
  st.rim = Color::Grey(1, 0.5);
  st.rimWidth = 3;
  st.innerShade = Color::Grey(0, 0.12);
  st.innerShadeBlur = 16;
  st.shadow = Color::Grey(0, 0.42);
  st.shadowDy = 6;
  st.shadowBlur = 12;
  st.glaze = 0.45;
  st.glazeEnd = 0.48;
  DrawRaised(c, ButtonFace(), kFaceTop, kFaceTop + kFaceH, st);
  return SavePicture(c, out, "gfx/" + name);
}

// Shown at low opacity over a pressed dialog button: a dark, soft-edged copy of the button's shape.
bool ButtonPress(const std::string& out) {
  Canvas c(kBtnW, kBtnH);
  Canvas shade(kBtnW, kBtnH);
  FillColor(
      shade.cr(), [](cairo_t* k) { RoundedRect(k, 10, kFaceTop, kBtnW - 20, kFaceH + kLip, 48); }, Color::Grey(0));
  Blur(shade.surface(), 3);
  c.Paint(shade);
  return SavePicture(c, out, "gfx/button2_press.png");
}

bool Close(const std::string& out) {
  const int S = 105;
  Canvas c(S, S);
  RaisedStyle st;
  st.body = {{0, Color::Hex(0xFF7A6E)}, {0.5, Color::Hex(0xEE3B36)}, {1, Color::Hex(0xC0202A)}};
  st.lip = Color::Hex(0x8A0E18);
  st.lipDepth = 6;
  st.rim = Color::Grey(1, 0.8);
  st.rimWidth = 4;
  st.shadow = Color::Grey(0, 0.45);
  st.shadowDy = 4;
  st.shadowBlur = 8;
  st.glaze = 0.5;
  DrawRaised(
      c, [](cairo_t* k) { Circle(k, S / 2.0, 48, 42); }, 6, 90, st);
  Shape cross = [](cairo_t* k) {
    cairo_move_to(k, S / 2.0 - 15, 33);
    cairo_line_to(k, S / 2.0 + 15, 63);
    cairo_move_to(k, S / 2.0 + 15, 33);
    cairo_line_to(k, S / 2.0 - 15, 63);
  };
  StrokeColor(
      c.cr(),
      [&](cairo_t* k) {
        cairo_translate(k, 0, 3);
        cross(k);
      },
      Color::Hex(0x7A0A12, 0.5), 12);
  StrokeColor(c.cr(), cross, Color::Grey(1), 12);
  return SavePicture(c, out, "gfx/close.png");
}

// ---- Store ---------------------------------------------------------------------------------------

// The store's frame (0.92 x the width, stretched to the list's height; tinted deep blue by the game).
// Its shading stays in its top and bottom bands so the vertical stretch does not show.
bool StoreFrame(const std::string& out) {
  const int W = 1413, H = 1600;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape frame = [](cairo_t* k) { RoundedRect(k, 16, 14, W - 32, H - 44, 70); };
  SoftShadow(c, frame, 0, 12, 30, Color::Grey(0, 0.5));
  FillColor(
      cr, [](cairo_t* k) { RoundedRect(k, 16, 26, W - 32, H - 44, 70); }, Color::Grey(0.5));
  FillVertical(cr, frame, 14, H - 30,
               {{0, Color::Grey(1)}, {0.08, Color::Grey(0.93)}, {0.92, Color::Grey(0.88)}, {1, Color::Grey(0.8)}});
  InnerShade(c, frame, 30, Color::Grey(0, 0.18));
  Highlight(
      cr, [](cairo_t* k) { RoundedRect(k, 30, 24, W - 60, 140, 56); }, 24, 170, 0.3);
  StrokeColor(
      cr, [](cairo_t* k) { RoundedRect(k, 18, 16, W - 36, H - 48, 68); }, Color::Grey(1, 0.85), 4);
  return SavePicture(c, out, "gfx/store_frame.png");
}

// ---- Results -------------------------------------------------------------------------------------

// The results screen's prize box (0.8 x the width): "Prize:" at its top left, the amount and the coins
// or chest across its lower part.
bool PrizeBox(const std::string& out) {
  const int W = 1229, H = 420;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape box = [](cairo_t* k) { RoundedRect(k, 12, 10, W - 24, H - 30, 56); };
  SoftShadow(c, box, 0, 8, 22, Color::Grey(0, 0.4));
  FillVertical(cr, box, 10, H - 20,
               {{0, Color::Hex(0xFFE27A)}, {0.5, Color::Hex(0xF5B82E)}, {1, Color::Hex(0xC8860E)}});
  Shape inner = [](cairo_t* k) { RoundedRect(k, 26, 24, W - 52, H - 58, 44); };
  FillVertical(cr, inner, 24, H - 34, {{0, Color::Hex(0x1F3F73, 0.92)}, {1, Color::Hex(0x10264C, 0.95)}});
  InnerShade(c, inner, 22, Color::Grey(0, 0.5));
  // A soft light where the prize picture stands.
  cairo_save(cr);
  inner(cr);
  cairo_clip(cr);
  cairo_pattern_t* glow = RadialGradient(W * 0.5 + W * 0.25, H * 0.6, 0, 260,
                                         {{0, Color::Hex(0x6FB6FF, 0.35)}, {1, Color::Hex(0x6FB6FF, 0)}});
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_restore(cr);
  Highlight(
      cr, [](cairo_t* k) { RoundedRect(k, 30, 28, W - 60, 90, 40); }, 28, 120, 0.12);
  StrokeColor(
      cr, [](cairo_t* k) { RoundedRect(k, 13.5, 11.5, W - 27, H - 33, 54.5); }, Color::Hex(0xFFF6C8, 0.9), 3);
  return SavePicture(c, out, "gfx/box_short.png");
}

// "NEW RECORD!" as a small ribbon (230 wide) beside a statistic bar.
bool NewRecord(const std::string& out) {
  const int W = 230, H = 110;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape ribbon = [](cairo_t* k) {
    cairo_new_sub_path(k);
    cairo_move_to(k, 8, 18);
    cairo_line_to(k, W - 8, 18);
    cairo_line_to(k, W - 24, 55);
    cairo_line_to(k, W - 8, 92);
    cairo_line_to(k, 8, 92);
    cairo_line_to(k, 24, 55);
    cairo_close_path(k);
  };
  SoftShadow(c, ribbon, 0, 4, 8, Color::Grey(0, 0.45));
  FillVertical(cr, ribbon, 18, 92, {{0, Color::Hex(0xFF6A5A)}, {0.5, Color::Hex(0xE8262E)}, {1, Color::Hex(0xB0121E)}});
  StrokeColor(
      cr,
      [](cairo_t* k) {
        cairo_move_to(k, 14, 25);
        cairo_line_to(k, W - 14, 25);
        cairo_move_to(k, 14, 85);
        cairo_line_to(k, W - 14, 85);
      },
      Color::Hex(0xFFD25A), 3);
  Highlight(cr, ribbon, 18, 55, 0.35);
  TextStyle st;
  st.font = fonts::LatoBlack;
  st.size = 30;
  st.spacing = 2;
  st.fill = {{0, Color::Grey(1)}, {1, Color::Hex(0xFFF0B0)}};
  st.outline = 6;
  st.outlineColor = Color::Hex(0x6A0810);
  DrawText(c, st, "NEW", W / 2.0, 41, 0.5, 0.5);
  st.size = 34;
  st.spacing = 0.5;
  DrawText(c, st, "RECORD!", W / 2.0, 70, 0.5, 0.5);
  return SavePicture(c, out, "gfx/new_record.png");
}

// ---- Menus ---------------------------------------------------------------------------------------

// The header band of the profile, statistics and settings screens (stretched to the width x 420): a
// bright blue band with a gentle wave along its bottom and a soft shadow below.
bool TopBand(const std::string& out) {
  const int W = 1536, H = 420;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape band = [](cairo_t* k) {
    cairo_new_sub_path(k);
    cairo_move_to(k, 0, 0);
    cairo_line_to(k, W, 0);
    cairo_line_to(k, W, 372);
    cairo_curve_to(k, W * 0.75, 410, W * 0.25, 340, 0, 384);
    cairo_close_path(k);
  };
  SoftShadow(c, band, 0, 10, 22, Color::Grey(0, 0.35));
  FillVertical(cr, band, 0, 400, {{0, Color::Hex(0x3CC4F5)}, {0.6, Color::Hex(0x14A2E0)}, {1, Color::Hex(0x0A86C4)}});
  // Soft diagonal stripes.
  cairo_save(cr);
  band(cr);
  cairo_clip(cr);
  for (int i = -10; i < 40; ++i) {
    double x = i * 90.0;
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x + 40, 0);
    cairo_line_to(cr, x + 40 - 420, 420);
    cairo_line_to(cr, x - 420, 420);
    cairo_close_path(cr);
  }
  SetColor(cr, Color::Grey(1, 0.05));
  cairo_fill(cr);
  cairo_restore(cr);
  // A light line along the wave.
  StrokeColor(
      cr,
      [](cairo_t* k) {
        cairo_move_to(k, W, 370);
        cairo_curve_to(k, W * 0.75, 408, W * 0.25, 338, 0, 382);
      },
      Color::Grey(1, 0.35), 4);
  Highlight(cr, band, 0, 200, 0.12);
  return SavePicture(c, out, "gfx/bg_top.png");
}

// The back button with the game's icon (drawn at 0.55): a white arrow and a letter tile.
bool BackAndIcon(const std::string& out) {
  const int W = 390, H = 220;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape arrow = [](cairo_t* k) {
    cairo_move_to(k, 100, 58);
    cairo_line_to(k, 46, 110);
    cairo_line_to(k, 100, 162);
  };
  StrokeColor(
      cr,
      [&](cairo_t* k) {
        cairo_translate(k, 0, 5);
        arrow(k);
      },
      Color::Grey(0, 0.25), 30);
  StrokeColor(cr, arrow, Color::Grey(1), 30);
  // The icon: a tile with a "G" in the logo's colours.
  const double x = 160, y = 14, s = 190;
  Shape tile = [=](cairo_t* k) { RoundedRect(k, x, y, s, s - 6, 44); };
  SoftShadow(c, tile, 0, 8, 14, Color::Grey(0, 0.4));
  FillColor(
      cr, [=](cairo_t* k) { RoundedRect(k, x, y + 8, s, s - 6, 44); }, Color::Hex(0xD2A95E));
  FillVertical(cr, tile, y, y + s,
               {{0, Color::Hex(0xFFFEF6)}, {0.55, Color::Hex(0xFDF0D2)}, {1, Color::Hex(0xF2D9A6)}});
  Highlight(cr, tile, y, y + s * 0.5, 0.5);
  TextPath(cr, fonts::LatoBlack, 140, "G", x + s / 2, y + s / 2 + 4, 0.5, 0.5);
  SetColor(cr, Color::Hex(0xB88A46, 0.6));
  cairo_fill(cr);
  TextPath(cr, fonts::LatoBlack, 140, "G", x + s / 2, y + s / 2 - 2, 0.5, 0.5);
  cairo_pattern_t* ink = VerticalGradient(y + 40, y + s - 40, {{0, Color::Hex(0x6A3CC8)}, {1, Color::Hex(0x3A1A86)}});
  cairo_set_source(cr, ink);
  cairo_fill(cr);
  cairo_pattern_destroy(ink);
  // A small orange badge in the tile's corner, as on the logo's lettering.
  FillColor(
      cr, [=](cairo_t* k) { Star(k, x + s - 26, y + 28, 20, 9, 5, -90, 0.2); }, Color::Hex(0xFF9A1F));
  return SavePicture(c, out, "gfx/back_and_icon.png");
}

// A settings entry's card (stretched to width - 100 by 270): white, rounded, with a soft shadow; the
// title is written in black and the description in grey from its left.
bool SettingCard(const std::string& out) {
  const int W = 1436, H = 270;
  Canvas c(W, H);
  Shape card = [](cairo_t* k) { RoundedRect(k, 10, 8, W - 20, H - 24, 40); };
  SoftShadow(c, card, 0, 6, 14, Color::Grey(0, 0.35));
  FillVertical(c.cr(), card, 8, H - 16, {{0, Color::Hex(0xFFFFFF)}, {1, Color::Hex(0xEDF2F7)}});
  StrokeColor(
      c.cr(), [](cairo_t* k) { RoundedRect(k, 11, 9, W - 22, H - 26, 39); }, Color::Hex(0xFFFFFF), 2);
  StrokeColor(c.cr(), card, Color::Hex(0xB8C6D6, 0.6), 1.5);
  return SavePicture(c, out, "gfx/bg_setting.png");
}

// The player-name field (700 wide): a white inset field with a pencil at its right end.
bool TextBox(const std::string& out) {
  const int W = 700, H = 130;
  Canvas c(W, H);
  cairo_t* cr = c.cr();
  Shape field = [](cairo_t* k) { RoundedRect(k, 8, 10, W - 16, H - 24, 34); };
  SoftShadow(c, field, 0, 3, 8, Color::Grey(1, 0.45));
  FillVertical(cr, field, 10, H - 14, {{0, Color::Hex(0xF1F4F8)}, {1, Color::Hex(0xFFFFFF)}});
  InnerShade(c, field, 12, Color::Hex(0x2A3A55, 0.35), 0, 4);
  StrokeColor(cr, field, Color::Hex(0x8FA3BD), 3);
  // The pencil.
  cairo_save(cr);
  cairo_translate(cr, W - 62, H / 2.0 - 2);
  cairo_rotate(cr, -M_PI / 4);
  FillColor(
      cr, [](cairo_t* k) { RoundedRect(k, -8, -26, 16, 40, 3); }, Color::Hex(0xF5A623));
  FillColor(
      cr, [](cairo_t* k) { RoundedRect(k, -8, -32, 16, 9, 3); }, Color::Hex(0xE86A8E));
  FillColor(
      cr,
      [](cairo_t* k) {
        cairo_move_to(k, -8, 14);
        cairo_line_to(k, 8, 14);
        cairo_line_to(k, 0, 30);
        cairo_close_path(k);
      },
      Color::Hex(0xF3D9B1));
  FillColor(
      cr,
      [](cairo_t* k) {
        cairo_move_to(k, -3, 24);
        cairo_line_to(k, 3, 24);
        cairo_line_to(k, 0, 30);
        cairo_close_path(k);
      },
      Color::Hex(0x444444));
  cairo_restore(cr);
  return SavePicture(c, out, "gfx/textbox.png");
}

bool Pixel(const std::string& out) {
  Canvas c(1, 1);
  SetColor(c.cr(), Color::Grey(1));
  cairo_paint(c.cr());
  return SavePicture(c, out, "gfx/pixel.png");
}

}  // namespace

bool Dialogs(const std::string& out) {
  bool ok = true;
  // Title band ends: the general dialog's title sits at 0.15 of its height, the extra-time dialog's at
  // 0.12 with its badge starting at 0.255.
  ok = DialogBox(out, "dialog_box.png", 1352, 950, 0.27) && ok;
  ok = DialogBox(out, "dialog_box2.png", 1352, 1300, 0.22) && ok;
  ok = DialogButton(out, "button2.png",
                    {{0, Color::Hex(0xA6EE5C)}, {0.5, Color::Hex(0x5CC426)}, {1, Color::Hex(0x3A9A14)}},
                    Color::Hex(0x2A7010)) &&
       ok;
  ok = DialogButton(out, "button3.png",
                    {{0, Color::Hex(0xB4C3D6)}, {0.5, Color::Hex(0x8A9DB6)}, {1, Color::Hex(0x6C809C)}},
                    Color::Hex(0x4C5E78)) &&
       ok;
  ok = ButtonPress(out) && ok;
  ok = Close(out) && ok;
  ok = StoreFrame(out) && ok;
  ok = PrizeBox(out) && ok;
  ok = NewRecord(out) && ok;
  ok = TopBand(out) && ok;
  ok = BackAndIcon(out) && ok;
  ok = SettingCard(out) && ok;
  ok = TextBox(out) && ok;
  ok = Pixel(out) && ok;
  return ok;
}

}  // namespace assetgen::gfx
