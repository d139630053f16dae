// Board pictures: the letter tiles in their three looks, the bonus ring and corner patch, and the
// connectors of a traced path. All share one 400-pixel canvas: the board draws a tile at 1.11 x the cell,
// so the cell is 360 pixels of this canvas and the visible tile face (328) leaves a gap between tiles.
#include <string>

#include "tools/assetgen/Draw.h"

namespace assetgen::gfx {
namespace {

constexpr int kTile = 400;
// The face of a tile; the lip below it gives the bevel.
constexpr double kFaceX = 36, kFaceY = 32, kFaceW = 328, kFaceH = 324, kFaceR = 64, kLip = 10;

Shape TileFace() {
  return [](cairo_t* cr) { RoundedRect(cr, kFaceX, kFaceY, kFaceW, kFaceH, kFaceR); };
}

struct TileLook {
  Stops body;
  Color lip;
  Color shade;
  Color glow;  // alpha 0: no glow
};

bool Tile(const std::string& out, const std::string& name, const TileLook& look) {
  Canvas c(kTile, kTile);
  if (look.glow.a > 0) SoftShadow(c, TileFace(), 0, kLip / 2, 34, look.glow);
  RaisedStyle st;
  st.body = look.body;
  st.lip = look.lip;
  st.lipDepth = kLip;
  st.rim = Color::Grey(1, 0.75);
  st.rimWidth = 3;
  st.innerShade = look.shade;
  st.innerShadeBlur = 22;
  st.shadow = Color::Grey(0, 0.38);
  st.shadowDy = 9;
  st.shadowBlur = 20;
  st.glaze = 0.6;
  st.glazeEnd = 0.42;
  DrawRaised(c, TileFace(), kFaceY, kFaceY + kFaceH, st);
  return SavePicture(c, out, "gfx/" + name);
}

// A ring just outside the tile face; it lies under the tile, so only its outer band shows. White, so the
// bonus colour tints it.
bool TileOutline(const std::string& out) {
  Canvas c(kTile, kTile);
  Shape ring = [](cairo_t* cr) {
    RoundedRect(cr, kFaceX - 17, kFaceY - 17, kFaceW + 34, kFaceH + kLip + 34, kFaceR + 17);
  };
  SoftShadow(c, ring, 0, 0, 16, Color::Grey(1, 0.55));
  FillVertical(c.cr(), ring, kFaceY - 17, kFaceY + kFaceH + kLip + 17,
               {{0, Color::Grey(1)}, {0.5, Color::Grey(0.93)}, {1, Color::Grey(0.78)}});
  StrokeColor(c.cr(), ring, Color::Grey(1, 0.9), 3);
  return SavePicture(c, out, "gfx/tile_outline.png");
}

// The corner patch where the bonus name ("DL", "TW") is written: the board centres the name at
// (-0.39, +0.425) cells from the tile centre, that is (60, 47) on this canvas, straddling the face's
// top-left corner like a sticker.
constexpr double kPatchX = 10, kPatchY = 14, kPatchW = 104, kPatchH = 66;

Shape Patch() {
  return [](cairo_t* cr) { RoundedRect(cr, kPatchX, kPatchY, kPatchW, kPatchH, 26); };
}

bool BonusColor(const std::string& out) {
  Canvas c(kTile, kTile);
  RaisedStyle st;
  st.body = {{0, Color::Grey(1)}, {0.55, Color::Grey(0.9)}, {1, Color::Grey(0.74)}};
  st.lip = Color::Grey(0.52);
  st.lipDepth = 5;
  st.shadow = Color::Grey(0, 0.35);
  st.shadowDy = 4;
  st.shadowBlur = 8;
  DrawRaised(c, Patch(), kPatchY, kPatchY + kPatchH, st);
  return SavePicture(c, out, "gfx/tile_bonus_color.png");
}

// Drawn untinted over the coloured patch: a white sticker edge and a glaze, so the patch reads as a
// glossy label on any bonus colour.
bool BonusOutline(const std::string& out) {
  Canvas c(kTile, kTile);
  Shape lipped = [](cairo_t* cr) { RoundedRect(cr, kPatchX - 1.5, kPatchY - 1.5, kPatchW + 3, kPatchH + 8, 27); };
  StrokeColor(c.cr(), lipped, Color::Grey(0, 0.22), 2);
  StrokeColor(c.cr(), Patch(), Color::Grey(1, 0.95), 4);
  Shape glazeArea = [](cairo_t* cr) { RoundedRect(cr, kPatchX + 6, kPatchY + 5, kPatchW - 12, kPatchH * 0.45, 18); };
  Highlight(c.cr(), glazeArea, kPatchY + 5, kPatchY + kPatchH * 0.5, 0.55);
  return SavePicture(c, out, "gfx/tile_bonus_outline.png");
}

// A rounded bar about one cell long, drawn across the gap between two neighbouring tiles (under them).
bool Connector(const std::string& out) {
  Canvas c(400, 120);
  Shape bar = [](cairo_t* cr) { Pill(cr, 14, 22, 372, 76); };
  SoftShadow(c, bar, 0, 5, 12, Color::Grey(0, 0.3));
  FillVertical(c.cr(), bar, 22, 98, {{0, Color::Grey(1)}, {0.45, Color::Grey(0.95)}, {1, Color::Grey(0.72)}});
  Highlight(
      c.cr(), [](cairo_t* cr) { Pill(cr, 30, 28, 340, 30); }, 28, 60, 0.7);
  StrokeColor(c.cr(), bar, Color::Grey(0.62, 0.8), 3);
  return SavePicture(c, out, "gfx/connector.png");
}

// An arrow pointing right (the board rotates it), drawn over the tiles between two hint squares; short
// enough to leave the letters readable, with a dark edge so it reads on cream tiles.
bool ConnectorArrow(const std::string& out) {
  Canvas c(400, 180);
  Shape arrow = [](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 72, 68);
    cairo_line_to(cr, 226, 68);
    cairo_line_to(cr, 226, 32);
    cairo_line_to(cr, 330, 90);
    cairo_line_to(cr, 226, 148);
    cairo_line_to(cr, 226, 112);
    cairo_line_to(cr, 72, 112);
    cairo_close_path(cr);
  };
  cairo_t* cr = c.cr();
  SoftShadow(
      c,
      [&](cairo_t* m) {
        arrow(m);
        cairo_set_line_width(m, 22);
        cairo_set_line_join(m, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(m);
      },
      0, 7, 14, Color::Grey(0, 0.45));
  cairo_save(cr);
  arrow(cr);
  SetColor(cr, Color::Grey(0.42));
  cairo_set_line_width(cr, 22);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_save(cr);
  arrow(cr);
  cairo_set_line_width(cr, 6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, Color::Grey(0.97));
  cairo_stroke(cr);
  cairo_restore(cr);
  FillVertical(cr, arrow, 32, 148, {{0, Color::Grey(1)}, {0.5, Color::Grey(0.96)}, {1, Color::Grey(0.8)}});
  return SavePicture(c, out, "gfx/connector_arrow.png");
}

}  // namespace

bool Board(const std::string& out) {
  bool ok = true;
  ok = Tile(out, "tile.png",
            {{{0, Color::Hex(0xFFFEF7)}, {0.55, Color::Hex(0xFCF2DB)}, {1, Color::Hex(0xF2E0BA)}},
             Color::Hex(0xCDB27E),
             Color::Hex(0x9A7A3E, 0.2),
             {0, 0, 0, 0}}) &&
       ok;
  ok = Tile(out, "tile_selected.png",
            {{{0, Color::Hex(0xFFF9C9)}, {0.5, Color::Hex(0xFFE574)}, {1, Color::Hex(0xFFC93D)}},
             Color::Hex(0xDC9A16),
             Color::Hex(0xB36B00, 0.25),
             Color::Hex(0xFFE680, 0.95)}) &&
       ok;
  ok = Tile(out, "tile_start.png",
            {{{0, Color::Hex(0xEEFBFF)}, {0.5, Color::Hex(0xB5E8FC)}, {1, Color::Hex(0x7ECDF3)}},
             Color::Hex(0x3F98C8),
             Color::Hex(0x1E6D9A, 0.25),
             Color::Hex(0xA8F0FF, 0.95)}) &&
       ok;
  ok = TileOutline(out) && ok;
  ok = BonusColor(out) && ok;
  ok = BonusOutline(out) && ok;
  ok = Connector(out) && ok;
  ok = ConnectorArrow(out) && ok;
  return ok;
}

}  // namespace assetgen::gfx
