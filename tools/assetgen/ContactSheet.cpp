// The "contact" review: every picture under gfx/, rooms/ and avatars/ of the output on labelled grids
// over a checkerboard (so transparency shows), written to review/contact_sheet*.png. Pictures that the
// game tints are shown a second time tinted with a colour the game uses, since their own white and grey
// says little about how they look on screen. A mock board (review/board_preview.png) shows the tile
// pictures together, and mock screens (review/mock_*.png: game, extra time, pause, time up, tutorial,
// lobby, logo, store, dialog, waiting panel, results, profile, settings) place every picture the way
// the layout does on the reference screen, so they can be judged in context.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/assetgen/AssetGen.h"
#include "tools/assetgen/Draw.h"

namespace assetgen {
namespace {

// Sheet layout limits: thumbnails fit a square cell; a sheet holds at most kMaxRows rows, so no sheet
// grows past about 4000 pixels.
constexpr int kCell = 300, kLabel = 64, kPad = 24, kColumns = 8, kMaxRows = 10;

// Tints the game gives these pictures (one representative each).
const std::map<std::string, unsigned>& SampleTints() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // keys are bare file names. GenContact looks them up for gfx/ alone, and a picture with no entry
  // gets one cell instead of two.
  static const std::map<std::string, unsigned> tints = {
      {"button.png", 0x59A8C3},       {"button_wide.png", 0x0189CA},      {"pause_frame.png", 0x0D6172},
      {"store_frame.png", 0x1F6789},  {"connector.png", 0xFFA108},        {"connector_arrow.png", 0xFFDF08},
      {"tile_outline.png", 0x7588FF}, {"tile_bonus_color.png", 0xFA1CD3}, {"bar_outer.png", 0x000000},
      {"clock.png", 0xE03A24},
  };
  return tints;
}

// Returns bare file names, not paths. A directory that can't be opened gives an empty list, which
// GenContact treats as "nothing to show" for that folder, not as a failure.
std::vector<std::string> ListPictures(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // Case-sensitive suffix test. The strict size comparison drops a file called just ".png",
    // which would have no name to label.
    auto ends = [&](const char* t) {
      std::string s = t;
      return n.size() > s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".png") || ends(".jpg")) names.push_back(n);
  }
  closedir(d);
  // Natural order, so star_2 comes before star_10 and m2 before m10.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // The two cursors move separately because runs of digits with the same value can differ in
    // length, as in "a1" and "a01".
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      // The cast is required: std::isdigit is undefined for negative values, and a plain char
      // holding a non-ASCII byte may be negative.
      if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
        size_t ei = i, ej = j;
        while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
        while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
        long va = std::stol(a.substr(i, ei - i)), vb = std::stol(b.substr(j, ej - j));
        // Unequal numbers settle the order. Equal ones, such as 1 and 01, let both cursors step
        // past their runs, and the comparison goes on with what follows.
        if (va != vb) return va < vb;
        i = ei;
        j = ej;
      } else {
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
      }
    }
    // Reached when one name runs out with no difference found. The shorter goes first, so "a1.png"
    // comes before "a01.png".
    return a.size() < b.size();
  });
  return names;
}

// Multiplies the colour channels by the tint, as the engine's sprite colour does.
cairo_surface_t* Tinted(cairo_surface_t* src, unsigned rgb) {
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  // The copy is ARGB32 whatever the source format is, so the pixel loop can rely on 32-bit pixels,
  // and the source stays as it was. The caller owns the returned surface and must destroy it.
  cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(t);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo must finish its pending drawing before the pixels are touched directly. The mark_dirty
  // call after the loop is the other half of that contract.
  cairo_surface_flush(t);
  unsigned char* data = cairo_image_surface_get_data(t);
  int stride = cairo_image_surface_get_stride(t);
  unsigned tr = (rgb >> 16) & 0xFF, tg = (rgb >> 8) & 0xFF, tb = rgb & 0xFF;
  for (int y = 0; y < h; ++y) {
    uint32_t* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[x];
      // Cairo's pixels are premultiplied by alpha. Each channel is scaled by at most 255/255, so
      // none can rise above the alpha and the pixel stays valid. For example, 0x80404040 tinted
      // 0xFFA108 gives red 64, green 64 * 161 / 255 = 40 and blue 64 * 8 / 255 = 2, with alpha
      // still 128.
      uint32_t r = ((p >> 16) & 0xFF) * tr / 255, g = ((p >> 8) & 0xFF) * tg / 255, b = (p & 0xFF) * tb / 255;
      px[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(t);
  return t;
}

// One cell of a sheet. There is no destructor, so copying an Item while a vector grows copies just
// the pointer. GenContact destroys each image once, after the sheets are written.
struct Item {
  std::string label, detail;
  cairo_surface_t* image;  // owned
};

// Draws whole 16-pixel squares from the top left corner and lets the clip trim the overhang. A
// 300-pixel cell needs 19 squares a side, which is 304 pixels, so the last 4 are cut. The save and
// restore keep that clip away from the caller's later drawing.
void Checker(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  const double sq = 16;
  for (int j = 0; j * sq < h; ++j)
    for (int i = 0; i * sq < w; ++i) {
      double v = ((i + j) % 2) ? 0.78 : 0.9;
      cairo_set_source_rgb(cr, v, v, v);
      cairo_rectangle(cr, x + i * sq, y + j * sq, sq, sq);
      cairo_fill(cr);
    }
  cairo_restore(cr);
}

// Splits the items over as many sheets as they need and writes each one. It borrows the images and
// leaves them to the caller. An empty list writes nothing and returns true.
bool WriteSheets(const std::string& out, const std::string& base, const std::string& title, std::vector<Item>& items) {
  bool ok = true;
  int perSheet = kColumns * kMaxRows;
  // Rounds up: with 80 cells to a sheet, 81 items give (81 + 79) / 80 = 2 sheets.
  int sheets = static_cast<int>((items.size() + perSheet - 1) / perSheet);
  for (int s = 0; s < sheets; ++s) {
    int first = s * perSheet, count = std::min<int>(perSheet, static_cast<int>(items.size()) - first);
    int rows = (count + kColumns - 1) / kColumns;
    int cw = kCell + kPad, ch = kCell + kLabel + kPad;
    // The height follows the rows really used, so the last sheet can be shorter. The 110 pixels on
    // top hold the heading, which is centred at 55. A full sheet is 8 * 324 + 24 = 2616 wide and
    // 110 + 10 * 388 + 24 = 4014 high.
    int W = kColumns * cw + kPad, H = 110 + rows * ch + kPad;
    Canvas c(W, H);
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
    cairo_paint(cr);
    std::string heading =
        title + (sheets > 1 ? "  (" + std::to_string(s + 1) + "/" + std::to_string(sheets) + ")" : "");
    DrawText(c, {fonts::LatoBlack, 54, 0, {{0, Color::Grey(1)}, {1, Color::Grey(0.9)}}}, heading, kPad, 55, 0, 0.5);
    for (int k = 0; k < count; ++k) {
      Item& it = items[first + k];
      double x = kPad + (k % kColumns) * cw, y = 110 + (k / kColumns) * ch;
      Checker(cr, x, y, kCell, kCell);
      int iw = cairo_image_surface_get_width(it.image), ih = cairo_image_surface_get_height(it.image);
      // The 1.0 keeps small pictures at their own size instead of blowing them up. A 600 x 200
      // picture gets a scale of 0.5 and is shown at 300 x 100.
      double sc = std::min({1.0, static_cast<double>(kCell) / iw, static_cast<double>(kCell) / ih});
      // A one-pixel or very thin picture would vanish: show it at least 8 pixels wide and high.
      double dw = std::max(iw * sc, 8.0), dh = std::max(ih * sc, 8.0);
      cairo_save(cr);
      cairo_translate(cr, x + (kCell - dw) / 2, y + (kCell - dh) / 2);
      // Width and height are scaled separately because the 8-pixel minimum may have changed just
      // one of them. A 1 x 600 picture is drawn 8 wide and 300 high.
      cairo_scale(cr, dw / iw, dh / ih);
      cairo_set_source_surface(cr, it.image, 0, 0);
      // The filter belongs to the current source pattern, so it has to be set after the source; a
      // new source starts with the default again.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
      DrawText(c, {fonts::LatoBold, 24, 0, {{0, Color::Grey(1)}, {1, Color::Grey(1)}}}, it.label, x, y + kCell + 8, 0,
               0);
      DrawText(c, {fonts::LatoBold, 20, 0, {{0, Color::Grey(0.7)}, {1, Color::Grey(0.7)}}}, it.detail, x,
               y + kCell + 40, 0, 0);
    }
    // The first sheet has the plain base name and later ones count from 2: contact_sheet.png,
    // contact_sheet_2.png.
    std::string name = base + (s == 0 ? "" : "_" + std::to_string(s + 1)) + ".png";
    // The write stands before "&& ok", so a sheet that failed doesn't stop the following ones from
    // being written.
    ok = WritePng(c.surface(), out + "review/" + name) && ok;
  }
  return ok;
}

// A 4 x 4 board laid out as the game screen draws it (cell 365 on the reference screen), with a traced
// path, the hint arrow, bonus tiles and the three tile looks, over the first room's background.
bool BoardPreview(const std::string& out) {
  // Tiles are drawn 333 pixels wide on a 300-pixel grid, so neighbouring pictures overlap. The
  // other offsets and text sizes below are fractions of the cell, so they follow if it changes.
  const double cell = 300, tileW = cell * 1.11;
  const int n = 4;
  const double margin = 60, size = n * cell + 2 * margin;
  Canvas c(static_cast<int>(size), static_cast<int>(size));
  cairo_t* cr = c.cr();
  // The room background is optional: when the file isn't there, a plain colour is painted instead
  // and the preview still counts as a success.
  cairo_surface_t* bg =
      access((out + "rooms/1_bg.jpg").c_str(), R_OK) == 0 ? ReadImage(out + "rooms/1_bg.jpg") : nullptr;
  if (bg) {
    // The larger ratio makes the picture cover the board in both directions. What sticks out on
    // the other axis falls outside the canvas.
    double sc = std::max(size / cairo_image_surface_get_width(bg), size / cairo_image_surface_get_height(bg));
    cairo_save(cr);
    cairo_scale(cr, sc, sc);
    cairo_set_source_surface(cr, bg, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(bg);
  } else {
    cairo_set_source_rgb(cr, 0.3, 0.55, 0.75);
    cairo_paint(cr);
  }
  // All pictures are loaded before the first one is drawn, and here each of them is required. If
  // one fails, those loaded so far are released; the failed entry is in the map as null, hence the
  // check before destroying.
  std::map<std::string, cairo_surface_t*> pics;
  for (const char* p : {"tile", "tile_selected", "tile_start", "tile_outline", "tile_bonus_color", "tile_bonus_outline",
                        "connector", "connector_arrow"}) {
    pics[p] = ReadImage(out + "gfx/" + p + ".png");
    if (!pics[p]) {
      for (auto& [k, v] : pics)
        if (v) cairo_surface_destroy(v);
      return false;
    }
  }
  auto centre = [&](int col, int row) {
    // Gives the middle of a square in pixels. Column 3, row 2 lies at 60 + 3.5 * 300 = 1110 across
    // and 60 + 2.5 * 300 = 810 down.
    return std::pair<double, double>{margin + (col + 0.5) * cell, margin + (row + 0.5) * cell};
  };
  // Draws one picture centred on a point. The name must be one of those loaded above, because the
  // lookup would add a null entry for an unknown one. The tint 0xFFFFFF means "as it is" and saves
  // making a copy.
  auto sprite = [&](const std::string& name, double x, double y, double angleDeg, unsigned tint) {
    cairo_surface_t* s = pics[name];
    cairo_surface_t* t = tint == 0xFFFFFF ? nullptr : Tinted(s, tint);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // The scale comes from the width of tile.png for every piece, not from the piece's own width,
    // so outlines, bonus marks and connectors keep their size relative to the tile.
    double sc = tileW / cairo_image_surface_get_width(pics["tile"]);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angleDeg * M_PI / 180);
    cairo_scale(cr, sc, sc);
    cairo_set_source_surface(cr, t ? t : s, -w / 2.0, -h / 2.0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (t) cairo_surface_destroy(t);
  };
  // Letters and values run row by row and share their index: square 11 is "Q" with the value 10.
  // The maps below use the same numbering.
  const char* letters = "WINLDNSOZERQKMTP";
  const char* values[] = {"4", "1", "1", "1", "2", "1", "1", "1", "10", "1", "1", "10", "5", "3", "1", "3"};
  // Path W-I-N then diagonal to S (squares 0, 1, 2, 6); hint start on square 11.
  std::map<int, std::string> look = {
      {0, "tile_selected"}, {1, "tile_selected"}, {2, "tile_selected"}, {6, "tile_selected"}, {11, "tile_start"}};
  std::map<int, std::pair<unsigned, std::string>> bonus = {
      {5, {0x19A608, "DL"}}, {9, {0x7588FF, "TL"}}, {12, {0xEBBD00, "DW"}}, {15, {0xFA1CD3, "TW"}}};
  // The connectors come from this list, while the selected tiles and red letters come from `look`.
  // A change to the path has to be made in both.
  int path[] = {0, 1, 2, 6};
  for (int i = 0; i + 1 < 4; ++i) {
    auto [ax, ay] = centre(path[i] % n, path[i] / n);
    auto [bx, by] = centre(path[i + 1] % n, path[i + 1] / n);
    // A connector sits halfway between two square centres and is turned towards the next one: from
    // square 2 down to square 6 the angle is atan2(300, 0), or 90 degrees. Connectors are drawn
    // before the tiles, so the tiles cover their ends.
    sprite("connector", (ax + bx) / 2, (ay + by) / 2, std::atan2(by - ay, bx - ax) * 180 / M_PI, 0xFFA108);
  }
  for (int i = 0; i < n * n; ++i) {
    auto [x, y] = centre(i % n, i / n);
    auto b = bonus.find(i);
    // The outline goes under the tile and shows just where it reaches past the tile's edge or
    // through transparent parts. The tinted bonus piece and its untinted outline go on after the
    // tile and the letter.
    if (b != bonus.end()) sprite("tile_outline", x, y, 0, b->second.first);
    sprite(look.count(i) ? look[i] : "tile", x, y, 0, 0xFFFFFF);
    // Letters turn red on selected tiles alone. The hint's start tile on square 11 has its own
    // picture but keeps a grey letter.
    bool onPath = look.count(i) && look[i] == "tile_selected";
    Color lc = onPath ? Color::Hex(0xE23030) : Color::Hex(0x444444);
    TextStyle letter{fonts::LatoBlack, cell * 0.517, 0, {{0, lc}, {1, lc}}};
    // The board font's letters sit on its baseline: centre the capital's ink.
    DrawText(c, letter, std::string(1, letters[i]), x - 0.01 * cell, y, 0.5, 0.5);
    Color vc = Color::Hex(0x333333, 160 / 255.0);
    DrawText(c, {fonts::RobotoBold, cell * 0.137, 0, {{0, vc}, {1, vc}}}, values[i], x + 0.31 * cell, y - 0.28 * cell,
             0.5, 0.5);
    if (b != bonus.end()) {
      sprite("tile_bonus_color", x, y, 0, b->second.first);
      sprite("tile_bonus_outline", x, y, 0, 0xFFFFFF);
      DrawText(c, {fonts::LatoBold, cell * 0.11, 0, {{0, Color::Grey(1)}, {1, Color::Grey(1)}}}, b->second.second,
               x - 0.39 * cell, y - 0.425 * cell, 0.5, 0.5);
    }
  }
  // The hint arrow into square 11 from square 10.
  auto [ax, ay] = centre(2, 2);
  auto [bx, by] = centre(3, 2);
  // Drawn after the tiles, unlike the connectors, so the arrow lies on top of both squares. Its
  // middle is at 960, 810.
  sprite("connector_arrow", (ax + bx) / 2, (ay + by) / 2, 0, 0xFFDF08);
  for (auto& [k, v] : pics) cairo_surface_destroy(v);
  return WritePng(c.surface(), out + "review/board_preview.png");
}

// ---- Mock screens --------------------------------------------------------------------------------

// A mock of one screen at the reference size (1536 x 2731 with a 92-pixel status bar, MyScaleFull =
// MyScale = 1), assembled from the generated pictures the way the layout places them, so the pictures
// can be judged together. Positions are top-down; texts use the faces the bitmap fonts are made from
// (size 100 at scale 1), centred on their ink, which is close enough for review.
class Mock {
 public:
  // Fixed reference size. The screen functions below mix fractions of it with plain pixel numbers,
  // so changing it alone would pull the layouts apart.
  static constexpr int kW = 1536, kH = 2731;
  static constexpr double kStatus = 92;

  // `missing` is kept by reference and must outlive the mock. MockScreens passes the same set to
  // each screen, so a picture absent from several screens is counted once.
  Mock(const std::string& out, std::set<std::string>& missing) : out_(out), canvas_(kW, kH), missing_(missing) {
    cairo_set_source_rgb(canvas_.cr(), 0.2, 0.2, 0.25);
    cairo_paint(canvas_.cr());
  }
  ~Mock() {
    // The cache owns the surfaces that Pic handed out. Null entries stand for pictures that could
    // not be loaded.
    for (auto& [k, v] : cache_)
      if (v) cairo_surface_destroy(v);
  }
  // A copy would share the cached surfaces, and both destructors would release them.
  Mock(const Mock&) = delete;
  Mock& operator=(const Mock&) = delete;

  // Lets the screen functions set a clip around Sprite calls, which is how the partly filled bars
  // are made.
  Canvas& canvas() { return canvas_; }
  bool ok() const { return ok_; }

  // A picture by its path under the output; missing pictures are logged once and drawn as nothing.
  cairo_surface_t* Pic(const std::string& rel) {
    // Absent pictures are cached too, as null, so asking again neither touches the disk nor logs a
    // second time. The cache is per mock, so the next screen reports the picture anew.
    auto it = cache_.find(rel);
    if (it != cache_.end()) return it->second;
    std::string path = out_ + rel;
    cairo_surface_t* s = access(path.c_str(), R_OK) == 0 ? ReadImage(path) : nullptr;
    if (!s) {
      // A missing interface picture is a fault; rooms and avatars are absent when only some generators
      // ran, and the mocks are drawn without them.
      if (rel.rfind("gfx/", 0) == 0) {
        std::fprintf(stderr, "assetgen: contact: %s is missing\n", rel.c_str());
        ok_ = false;
      }
      // Collects absences of every kind, while ok_ falls for gfx/ alone. That is why a missing
      // room shows up in the final message without failing the run.
      missing_.insert(rel);
    }
    cache_[rel] = s;
    return s;
  }
  // A missing picture counts as 1 pixel wide, and H does the same for the height, so callers can
  // divide by the result without a check. The scale they get is meaningless, but Sprite then draws
  // nothing.
  double W(const std::string& rel) {
    cairo_surface_t* s = Pic(rel);
    return s ? cairo_image_surface_get_width(s) : 1;
  }
  double H(const std::string& rel) {
    cairo_surface_t* s = Pic(rel);
    return s ? cairo_image_surface_get_height(s) : 1;
  }

  // Places a picture so that the point ax, ay of it, given as fractions of its size, lands on x,
  // y. With 0, 0 that is the top left corner, with 0.5, 1 the middle of the bottom edge. Rotation
  // turns around the same point. sx and sy are scale factors, not sizes; SpriteW takes a width
  // instead.
  void Sprite(const std::string& rel, double x, double y, double sx, double sy, double ax = 0.5, double ay = 0.5,
              unsigned tint = 0xFFFFFF, double alpha = 1, double rotationDeg = 0) {
    cairo_surface_t* s = Pic(rel);
    if (!s) return;
    cairo_surface_t* t = tint == 0xFFFFFF ? nullptr : Tinted(s, tint);
    double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_t* cr = canvas_.cr();
    cairo_save(cr);
    // Cairo applies the last transformation to the picture first: it is scaled, then turned, then
    // moved. In another order an unevenly scaled picture would be skewed when turned.
    cairo_translate(cr, x, y);
    cairo_rotate(cr, rotationDeg * M_PI / 180);
    cairo_scale(cr, sx, sy);
    // Sampled like a clamped GL texture: edges repeat instead of fading into transparency, which matters
    // for stretched slices such as the word bar's middle.
    // Like the GPU, cut the quad's edges hard, so pieces laid edge to edge show no seam.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The clip is what limits the picture. With the pad mode below, the source goes on endlessly
    // in its edge colours, and the paint call would fill the entire canvas with them.
    cairo_rectangle(cr, -ax * w, -ay * h, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, t ? t : s, -ax * w, -ay * h);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    if (t) cairo_surface_destroy(t);
  }
  void SpriteW(const std::string& rel, double x, double y, double width, double ax = 0.5, double ay = 0.5,
               unsigned tint = 0xFFFFFF, double alpha = 1) {
    // One factor for both directions, so the height follows from the picture's own proportions.
    double sc = width / W(rel);
    Sprite(rel, x, y, sc, sc, ax, ay, tint, alpha);
  }
  void Cover(const std::string& rel) {
    // The larger ratio fills the screen both ways, and the centred picture loses the overhang
    // evenly on two opposite sides.
    double sc = std::max(kW / W(rel), kH / H(rel));
    Sprite(rel, kW / 2.0, kH / 2.0, sc, sc);
  }
  void Text(const std::string& text, const char* font, double scale, double x, double y, double ax, double ay,
            const Color& col, double shadow = 0, const Color& outline = {0, 0, 0, 0}) {
    if (text.empty()) return;
    // Scale 1 stands for a 100-pixel font. Both gradient stops get the same colour, which makes
    // the fill plain.
    TextStyle st{font, 100 * scale, 0, {{0, col}, {1, col}}};
    // A transparent outline colour, the default, means no outline. Otherwise its width is 12 % of
    // the font size, so it grows with the text.
    if (outline.a > 0) {
      st.outline = 100 * scale * 0.12;
      st.outlineColor = outline;
    }
    // The shadow is the same text in black at about 39 % opacity, moved right and down by `shadow`
    // pixels. It must be drawn first to lie under the text.
    if (shadow > 0) {
      TextStyle sh = st;
      sh.fill = {{0, Color::Grey(0, 100 / 255.0)}, {1, Color::Grey(0, 100 / 255.0)}};
      DrawText(canvas_, sh, text, x + shadow, y + shadow, ax, ay);
    }
    DrawText(canvas_, st, text, x, y, ax, ay);
  }
  // Width of the inked part, with the same size rule as Text. Frames that grow with their content
  // are sized from it, so both calls need the same font and scale.
  double TextW(const std::string& text, const char* font, double scale) { return TextInk(font, 100 * scale, text).w; }
  // Size and line height of one of the output's bitmap fonts (the values of its "info" and "common"
  // lines); the fallback when the font is missing.
  std::pair<double, double> FontMetrics(const std::string& name, double size, double lineHeight) {
    FILE* f = std::fopen((out_ + "fonts_bm/" + name + ".fnt").c_str(), "r");
    if (!f) return {size, lineHeight};
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
      std::string l = line;
      // Returns the number after the key, or -1 if the line doesn't have it. The space in front of
      // each key stops it matching the tail of a longer name.
      auto value = [&](const char* key) {
        size_t at = l.find(key);
        return at == std::string::npos ? -1.0 : std::atof(l.c_str() + at + std::strlen(key));
      };
      // Anything not above zero leaves the fallback in place, which covers a missing key as well
      // as a negative size.
      if (l.rfind("info ", 0) == 0 && value(" size=") > 0) size = value(" size=");
      if (l.rfind("common ", 0) == 0 && value(" lineHeight=") > 0) lineHeight = value(" lineHeight=");
    }
    std::fclose(f);
    return {size, lineHeight};
  }
  // x and y are the top left corner here, unlike Sprite, whose default is the centre.
  void Rect(double x, double y, double w, double h, const Color& c) {
    FillColor(
        canvas_.cr(), [=](cairo_t* k) { cairo_rectangle(k, x, y, w, h); }, c);
  }
  // The coin amount frame of the top bar, its right edge 40 from the screen edge, centred on y.
  void CoinFrame(const std::string& amount, double y) {
    // The frame grows leftwards from its fixed right edge. Text begins 120 from the left, so 45
    // remain on the right. For a text 200 wide, w is 365 and x0 is 1536 - 40 - 365 = 1131.
    double lw = TextW(amount, fonts::LatoBold, 0.4), w = lw + 165;
    double x0 = kW - 40 - w, top = y - 47;
    Sprite("gfx/coin_frame_left.png", x0, top, 1, 1, 0, 0);
    // The middle piece is given its width as a scale factor, which is right for a slice one pixel
    // wide. It fills the space between the first 100 and the last 50 pixels: for w = 365, from x0
    // + 100 over 215 pixels.
    Sprite("gfx/coin_frame_mid.png", x0 + 100, top, w - 150, 1, 0, 0);
    Sprite("gfx/coin_frame_right.png", x0 + w - 50, top, 1, 1, 0, 0);
    Text(amount, fonts::LatoBold, 0.4, x0 + 120, y + 2, 0, 0.5, Color::Hex(0x9EACBB));
  }
  // A player's avatar with its level badge, as the game draws it.
  void Avatar(const std::string& id, int level, double x, double y, double size, bool badge, bool right,
              double levelScale) {
    SpriteW("avatars/" + id + ".png", x, y, size);
    // The badge hangs on the upper left or upper right corner. For the game panels the avatar is
    // about 226 pixels and levelScale 0.75, which makes the badge 226 * 0.65 * 0.75, about 110
    // pixels.
    if (badge) Level(level, x + (right ? 0.34 : -0.34) * size, y - 0.37 * size, size * 0.65 * levelScale);
  }
  void Level(int level, double x, double y, double size) {
    // The first matching limit wins. Level 12 gives band 3, level 37 band 7, and from 56 upwards
    // it stays at 9. The band picks the star picture, so a new limit needs its own gfx/star_ file.
    int band = level <= 5    ? 1
               : level <= 10 ? 2
               : level <= 15 ? 3
               : level <= 20 ? 4
               : level <= 25 ? 5
               : level <= 35 ? 6
               : level <= 45 ? 7
               : level <= 55 ? 8
                             : 9;
    SpriteW("gfx/star_" + std::to_string(band) + ".png", x, y, size);
    // The scale is a fraction of the badge, so the font is 30 % of its size: 36 pixels on a badge
    // of 120.
    Text(std::to_string(level), fonts::LatoBold, size * 0.003, x + 0.01 * size, y + 0.01 * size, 0.5, 0.5,
         Color::Grey(1), 0, Color::Hex(0x1A1A1A));
  }
  // A board laid out as the board drawing does: tiles 1.11 x the cell, letters, values, bonus pieces.
  // `looks` maps square indexes to tile pictures; `path` gets connectors, `hint` arrows.
  void Board(double ax, double ay, double size, int cols, int rows, const std::string& shape,
             const std::string& letters, const std::string& types, bool bonus, const std::map<int, std::string>& looks,
             const std::vector<int>& path, const std::vector<int>& hint) {
    // One digit per letter from A on, with 0 standing for 10 because a single digit can't hold it.
    // The lookup subtracts 'A', so when values are shown the letters must be capitals from A to Z.
    static const char* kValues = "13321424185131130111144840";
    static const std::map<char, std::pair<unsigned, std::string>> kTypes = {
        {'1', {0x19A608, "DL"}}, {'2', {0x7588FF, "TL"}}, {'3', {0xEBBD00, "DW"}}, {'4', {0xFA1CD3, "TW"}}};
    // The longer side decides the cell, so a board that isn't square still fits into `size`; the
    // centring below then leaves equal space on both sides of the shorter one.
    double cell = size / std::max(cols, rows), tileScale = cell * 1.11 / W("gfx/tile.png");
    // The board scales its letter label to 0.62 of a cell high and its value label to 0.16.
    auto [bigSize, bigLine] = FontMetrics("MuseoSans_900_Big", 160, 192);
    auto [valueSize, valueLine] = FontMetrics("roboto_bold", 64, 75);
    // Centre of a square, counted row by row. On a 5 x 5 board square 8 is column 3 of row 1, so
    // it lies one cell right of the board's middle and one cell above it.
    auto centre = [&](int i) {
      int r = i / cols, c = i % cols;
      return std::pair<double, double>{ax + size / 2 - (cols * 0.5 - 0.5) * cell + c * cell,
                                       ay + size / 2 - (rows * 0.5 - 0.5) * cell + r * cell};
    };
    // Degrees from one square to the next. Since y grows downwards, a positive angle turns
    // clockwise on the screen, which is also how Sprite turns.
    auto angle = [&](int a, int b) {
      auto [x0, y0] = centre(a);
      auto [x1, y1] = centre(b);
      return std::atan2(y1 - y0, x1 - x0) * 180 / M_PI;
    };
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      auto [x0, y0] = centre(path[i]);
      auto [x1, y1] = centre(path[i + 1]);
      Sprite("gfx/connector.png", (x0 + x1) / 2, (y0 + y1) / 2, tileScale, tileScale, 0.5, 0.5, 0xFFA108, 1,
             angle(path[i], path[i + 1]));
    }
    for (int i = 0; i < cols * rows; ++i) {
      // Holes are skipped, yet they keep their place in `shape`, `letters` and `types`. `shape`
      // and `letters` need at least cols * rows characters; `types` may be shorter, and the rest
      // then counts as plain squares.
      if (shape[i] != '1') continue;
      auto [x, y] = centre(i);
      auto type = kTypes.find(i < static_cast<int>(types.size()) ? types[i] : '0');
      bool hasBonus = bonus && type != kTypes.end();
      if (hasBonus) Sprite("gfx/tile_outline.png", x, y, tileScale, tileScale, 0.5, 0.5, type->second.first);
      auto look = looks.find(i);
      Sprite(look == looks.end() ? "gfx/tile.png" : look->second, x, y, tileScale, tileScale);
      // The red letter comes from `path` and the tile picture from `looks`. A caller showing a
      // traced word has to fill in both.
      bool onPath = std::find(path.begin(), path.end(), i) != path.end();
      // Turns a line height into a font size. With the fallback metrics it is 0.62 / 192 * 160 =
      // 0.517 of a cell, the same as in BoardPreview. The division by 100 cancels the factor
      // inside Text.
      Text(std::string(1, letters[i]), fonts::LatoBlack, cell * 0.62 / bigLine * bigSize / 100, x - 0.01 * cell, y, 0.5,
           0.5, onPath ? Color::Hex(0xE23030) : Color::Hex(0x444444));
      if (bonus) {
        int v = kValues[letters[i] - 'A'] - '0';
        Text(std::to_string(v == 0 ? 10 : v), fonts::RobotoBold, cell * 0.16 / valueLine * valueSize / 100,
             x + 0.31 * cell, y - 0.28 * cell, 0.5, 0.5, Color::Hex(0x333333, 160 / 255.0));
      }
      if (hasBonus) {
        Sprite("gfx/tile_bonus_color.png", x, y, tileScale, tileScale, 0.5, 0.5, type->second.first);
        Sprite("gfx/tile_bonus_outline.png", x, y, tileScale, tileScale);
        Text(type->second.second, fonts::LatoBold, 0.0011 * cell, x - 0.39 * cell, y - 0.425 * cell, 0.5, 0.5,
             Color::Grey(1));
      }
    }
    for (size_t i = 0; i + 1 < hint.size(); ++i) {
      auto [x0, y0] = centre(hint[i]);
      auto [x1, y1] = centre(hint[i + 1]);
      // Arrows come after all the tiles and lie on top of them. The first has a tint of its own;
      // the others share the connectors' tint.
      Sprite("gfx/connector_arrow.png", (x0 + x1) / 2, (y0 + y1) / 2, tileScale, tileScale, 0.5, 0.5,
             i == 0 ? 0xFFDF08 : 0xFFA108, 1, angle(hint[i], hint[i + 1]));
    }
  }
  bool Save(const std::string& name) {
    // Written at half size: enough to judge, and small enough to view whole.
    Canvas half(kW / 2, kH / 2);
    cairo_scale(half.cr(), 0.5, 0.5);
    cairo_set_source_surface(half.cr(), canvas_.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(half.cr()), CAIRO_FILTER_GOOD);
    cairo_paint(half.cr());
    // The picture is written before ok_ is looked at, so a screen with missing interface pictures
    // can still be viewed although Save returns false.
    return WritePng(half.surface(), out_ + "review/" + name) && ok_;
  }

 private:
  std::string out_;
  Canvas canvas_;
  std::map<std::string, cairo_surface_t*> cache_;
  std::set<std::string>& missing_;
  bool ok_ = true;
};

// The game screen of Dubai (5 x 5 with holes and both bonus kinds) mid-game: a traced path, a shown
// word with its score, a praise text and the opponent's panel.
void MockGame(Mock& m, bool extraTime) {
  // These lines come to top = 132, wordY = 732 and toolY = 2581. MockTimesUp and MockTutorial
  // repeat the same numbers to find the board area, so they have to change together.
  const double W = Mock::kW, Hh = Mock::kH, top = 40 + Mock::kStatus, wordY = 640 + Mock::kStatus, toolY = Hh - 150;
  const unsigned color2 = 0x66B9BA;
  m.Cover("rooms/4_bg.jpg");
  // Player panels.
  const double pw = 0.35 * W, margin = 0.027 * W;
  const char* names[] = {"RaiderMan", "Jane"};
  const char* avatars[] = {"m6", "f21"};
  const int levels[] = {12, 37}, scores[] = {42, 27};
  for (int i = 0; i < 2; ++i) {
    // The second panel mirrors the first: it is measured from the right edge, and its avatar sits
    // at 0.75 of the width instead of 0.25.
    double x = i == 0 ? margin : W - margin - pw;
    m.Sprite("gfx/bg_player.png", x + pw / 2, top + 225, pw / m.W("gfx/bg_player.png"), 450 / m.H("gfx/bg_player.png"));
    m.Avatar(avatars[i], levels[i], x + (i == 0 ? 0.25 : 0.75) * pw, top + 165, 0.42 * pw, true, i == 1, 0.75);
    m.Text(std::to_string(scores[i]), fonts::LatoBold, 1.43, x + (i == 0 ? 0.7 : 0.3) * pw, top + 175, 0.5, 0.5,
           Color::Grey(1), 7);
    m.Text(names[i], fonts::LatoBold, 0.56, x + pw / 2, top + 380, 0.5, 0.5, Color::Hex(0x222222, 200 / 255.0));
  }
  m.SpriteW("gfx/prize.png", W / 2, top, 320, 0.5, 0);
  m.Text("5K", fonts::LatoBold, 0.5, W / 2, top + 270, 0.5, 0.5, Color::Hex(0xDDDE00));
  m.SpriteW("gfx/clock.png", W / 2 - 149, top + 400, 80, 0, 0.5);
  m.Text("0:42", fonts::LatoBold, 0.78, W / 2 - 35, top + 400, 0, 0.5, Color::Grey(1));
  // The board.
  const double boardTop = wordY + 60, boardBottom = toolY - 85;
  // The smaller limit wins. The width gives 0.95 * 1536 = 1459 and the free height 0.9 * (2496 -
  // 792) = 1534, so here the width decides.
  double s = std::min(0.95 * W, 0.9 * (boardBottom - boardTop));
  // Squares 4, 12 and 24 are holes; their letters are fillers that keep the indexes aligned. The
  // traced squares are listed twice, once for the tile pictures and once for the connectors.
  m.Board(W / 2 - s / 2, boardTop + (boardBottom - boardTop) / 2 - s / 2, s, 5, 5, "1111011111110111111111110",
          "RAIDSETNOXLMPQUCVBWGHKAYE", "0030010002000004000010300", true,
          {{0, "gfx/tile_selected.png"},
           {1, "gfx/tile_selected.png"},
           {2, "gfx/tile_selected.png"},
           {3, "gfx/tile_selected.png"},
           {8, "gfx/tile_selected.png"},
           {17, "gfx/tile_start.png"}},
          {0, 1, 2, 3, 8}, {16, 17, 18});
  // The word bar with the word and its score.
  std::string word = "RAIDS";
  double lw = m.TextW(word, fonts::LatoBold, 1.2), w = lw + 160;
  m.Sprite("gfx/bg_word_l.png", W / 2 - w / 2, wordY, 1, 1, 0, 0.5);
  // The ends keep their size and the middle is stretched between them. For a word 500 wide, w is
  // 660 and the middle 410, which leaves 125 for each end. The lower limit of 1 keeps the scale
  // positive for very short words.
  m.Sprite("gfx/bg_word_c.png", W / 2, wordY, std::max(w - 250, 1.0) / m.W("gfx/bg_word_c.png"), 1);
  m.Sprite("gfx/bg_word_r.png", W / 2 + w / 2, wordY, 1, 1, 1, 0.5);
  m.Text(word, fonts::LatoBold, 1.2, W / 2 + 5, wordY, 0.5, 0.5, Color::Grey(1));
  double half = 0.5 * (lw + 60);
  m.SpriteW("gfx/circle_red.png", W / 2 + half + 20, wordY - 100, 120);
  m.Text("12", fonts::LatoBold, 0.62, W / 2 + half + 23, wordY - 100, 0.5, 0.5, Color::Grey(1));
  m.Text("Great!", fonts::Lobster, 1, W / 2, wordY - 70, 0.5, 0.5, Color::Grey(1));
  // The tool row and the coins.
  double x = 110 + 85;
  for (const char* icon : {"gfx/btn_pause.png", "gfx/btn_spin.png"}) {
    m.SpriteW("gfx/button.png", x, toolY, 170, 0.5, 0.5, color2);
    m.SpriteW(icon, x, toolY, 170);
    x += 170 + 80;
  }
  // After the loop x is 695, where a third 170-pixel button would be centred. Its left edge would
  // be 610, and adding 170 puts the 510-pixel button at 865 with the same left edge.
  x += 170;
  m.SpriteW("gfx/button_wide.png", x, toolY, 510, 0.5, 0.5, color2);
  m.Text("HINT! (3)", fonts::LatoBold, 0.5, x, toolY, 0.5, 0.5, Color::Grey(1));
  m.CoinFrame("1 250", toolY);
  if (extraTime) {
    // The extra-time offer over the stopped game.
    m.Rect(0, 0, W, Hh, Color::Grey(0, 70 / 255.0));
    const double d = 0.88 * W, C = Hh / 2;
    m.SpriteW("gfx/dialog_box2.png", W / 2, C, d);
    // The height at which the dialog is really drawn. Everything inside is placed in fractions of
    // it from the centre C, so the contents follow the picture's proportions.
    double B = m.H("gfx/dialog_box2.png") * d / m.W("gfx/dialog_box2.png");
    m.Text("Extra Time!", fonts::LatoBlack, 0.85, W / 2, C - 0.38 * B, 0.5, 0.5, Color::Hex(0xEEE177));
    double y = C - 0.18 * B;
    m.SpriteW("gfx/extra_time.png", W / 2, y + 0.07 * B, 0.27 * B);
    y += 0.26 * B;
    m.Text("Out of time, but so close!", fonts::LatoBold, 0.55, W / 2, y, 0.5, 0.5, Color::Hex(0xCCCCCC));
    y += 0.06 * B;
    m.Text("Take 30 more seconds and 2 hints.", fonts::LatoBold, 0.55, W / 2, y, 0.5, 0.5, Color::Grey(1));
    y += 0.07 * B;
    m.Text("FREE", fonts::LatoBold, 0.65, W / 2, y, 0.5, 0.5, Color::Grey(1));
    double bw = 0.4 * d, gap = 0.01 * bw, by = C + 0.363 * B;
    const char* keys[] = {"NO THANKS", "GET TIME"};
    for (int j = 0; j < 2; ++j) {
      // Both cases come to half a button plus half the gap on either side of the middle: 270.3 +
      // 2.7 = 273 pixels. The two buttons are thus separated by exactly `gap`.
      double bx = W / 2 - (bw + gap / 2) / 2 * (j == 0 ? 1 : -1) - (j == 0 ? gap / 4 : -gap / 4);
      m.SpriteW(j == 0 ? "gfx/button3.png" : "gfx/button2.png", bx, by, bw);
      m.Text(keys[j], fonts::LatoBold, 0.5, bx, by, 0.5, 0.5, Color::Grey(1));
    }
  }
}

// The lobby with the rooms shown: the London panel centred between its neighbours, the controls and the
// common bar with the player's panel. With `store`, the coin store is open over it.
void MockLobby(Mock& m, bool store, bool dialog) {
  const double W = Mock::kW, Hh = Mock::kH, row = 120 + Mock::kStatus;
  m.Cover("gfx/backdrop.jpg");
  double pw = 0.9 * W, ph = 1.2432 * pw;
  // Shrinks the panel when it would take up too much of the height. At the reference size ph is
  // about 1719, or 63 % of the screen, so the branch is not taken.
  if (ph / Hh > 0.8) {
    ph = 0.75 * Hh;
    pw = ph / 1.2432;
  }
  // Neighbouring panels overlap by 1 % of the screen width. The centres are 1367 apart, so about
  // 92 pixels of each outer panel remain on the screen.
  double step = pw - 0.01 * W, y0 = (Hh - ph) / 2;
  struct RoomText {
    int id;
    const char* prize;
    const char* fee;
    const char* bonus;
    const char* hints;
    int cols, rows;
    const char* shape;
  };
  const RoomText rooms[] = {
      {1, "100", "50", "No bonus tiles", "Hints allowed", 4, 4, "1111111111111111"},
      {2, "200", "100", "Bonus letter tiles", "Hints allowed", 5, 5, "1111011111111111111101111"},
      {3, "1K", "500", "Bonus word tiles", "No hints allowed", 5, 5, "1101111111011101111111011"}};
  for (int i = 0; i < 3; ++i) {
    const RoomText& r = rooms[i];
    double cx = W / 2 + (i - 1) * step;
    std::string id = std::to_string(r.id);
    m.SpriteW("rooms/" + id + "_room.png", cx, y0 + ph / 2, pw);
    // The title pictures are brought to one height, whatever their own size, and keep their
    // proportions.
    double th = 0.115 * ph;
    m.Sprite("rooms/" + id + "_title.png", cx, y0 + 0.16 * ph, th / m.H("rooms/" + id + "_title.png"),
             th / m.H("rooms/" + id + "_title.png"));
    double prizesW = 0.794 * pw, prizesH = m.H("gfx/prizes.png") * prizesW / m.W("gfx/prizes.png");
    m.SpriteW("gfx/prizes.png", cx, y0 + 0.24 * ph, prizesW, 0.5, 0);
    m.Text(std::string("Prize: ") + r.prize, fonts::LatoBlack, 1.2, cx, y0 + 0.24 * ph + 0.75 * prizesH, 0.5, 0.5,
           Color::Grey(1), 10.5);
    // Measured up from the panel's bottom: the three lines are 120 apart, and the last is centred
    // 150 above the edge. The separators lie halfway between two lines, so none follows the third.
    double ly = y0 + ph - 390;
    const std::string lines[] = {std::string("Entry fee: ") + r.fee, r.bonus, r.hints};
    for (int k = 0; k < 3; ++k) {
      m.Text(lines[k], fonts::LatoBold, 0.48, cx, ly + 120 * k, 0.5, 0.5, Color::Grey(1), 4);
      if (k < 2) m.Rect(cx - 0.19 * pw, ly + 120 * k + 60 - 3, 0.38 * pw, 6, Color::Grey(1, 60 / 255.0));
    }
    double bs = 0.16 * ph, bx = cx - pw / 2 + 0.07 * pw, by = y0 + ph - 0.07 * pw - bs;
    m.Board(bx, by, bs, r.cols, r.rows, r.shape, "GLYPHRAIDERSWORDQUESTABCDE", "", false, {}, {}, {});
  }
  // Controls.
  m.SpriteW("gfx/btn_free_coins.png", 255, row, 520);
  m.Text("Free Coins", fonts::LatoBold, 0.4, 215, row + 6, 0.5, 1, Color::Grey(1), 3);
  m.Text("Collect Now!", fonts::LatoBold, 0.25, 215, row + 14, 0.5, 0, Color::Grey(1), 2);
  m.SpriteW("gfx/btn_settings.png", W - 125, row, 180);
  // Centres the button in the space between its neighbours: from 255 + 260 = 515, the right edge
  // of the coins button, to 1536 - 125 - 90 = 1321, the left edge of the settings button. That
  // gives 918.
  double hx = (515 + (W - 125 - 90)) / 2;
  m.SpriteW("gfx/button_wide.png", hx, row, 500, 0.5, 0.5, 0x0189CA);
  m.Text("GET HINTS! (20)", fonts::LatoBold, 0.43, hx, row, 0.5, 0.5, Color::Grey(1));
  // The common bar with the player's panel.
  const double h = Hh - 100, dx = 45, dy = -67;
  m.SpriteW("gfx/bg_avatar.png", 415, h - 50, 850);
  m.Text("RaiderMan", fonts::LatoBold, 0.4, 260 + dx, h + 2, 0.5, 0.5, Color::Grey(1));
  m.Avatar("m6", 12, 680, h - 50, 160, false, true, 1);
  m.Sprite("gfx/bar_outer.png", 240 + dx, h + dy, 400 / m.W("gfx/bar_outer.png"), 400 / m.W("gfx/bar_outer.png"), 0.5,
           0.5, 0x000000);
  {
    // The inner bar as the progress shader shows it: its left 60 %.
    cairo_t* cr = m.canvas().cr();
    cairo_save(cr);
    // The bar is 400 wide around x = 285, so it starts at 85 and the clip ends at 325. Clipping
    // the full-size picture keeps the shape of its left end, which scaling it down would squeeze.
    cairo_rectangle(cr, 240 + dx - 200, 0, 400 * 0.6, Hh);
    cairo_clip(cr);
    m.SpriteW("gfx/bar_inner_green.png", 240 + dx, h + dy, 400);
    // Without this the clip would stay on and cut off everything drawn afterwards.
    cairo_restore(cr);
  }
  m.Level(12, 440 + dx, h - 10 + dy, 120);
  m.CoinFrame("1 250", h);
  if (store) {
    m.Rect(0, 0, W, Hh, Color::Grey(0, 180 / 255.0));
    // The frame's height is built from its content, 640 plus five rows of 240 = 1840, and the
    // picture is stretched to it. Another row in the lists needs the 5 changed here and in the
    // loop.
    const double fw = 0.92 * W, r = 240, fh = 640 + 5 * r;
    m.Sprite("gfx/store_frame.png", W / 2, Hh / 2, fw / m.W("gfx/store_frame.png"), fh / m.H("gfx/store_frame.png"),
             0.5, 0.5, 0x1F6789);
    double ty = (Hh - fh) / 2 + 175;
    m.Text("MORE COINS!", fonts::LatoBold, 0.9, W / 2, ty, 0.5, 0.5, Color::Grey(1));
    m.SpriteW("gfx/close.png", W / 2 + fw / 2 - 110, ty, 105);
    double y = ty + 270;
    const char* amounts[] = {"3 000", "8 000", "20 000", "60 000", "140 000"};
    const char* prices[] = {"$0.99", "$1.99", "$4.99", "$9.99", "$19.99"};
    for (int k = 0; k < 5; ++k, y += r) {
      m.Rect(W / 2 - (fw - 100) / 2, y - r / 2, fw - 100, 2.5, Color::Grey(1, 45 / 255.0));
      m.Text(std::string(amounts[k]) + "  COINS", fonts::LatoBold, 0.7, W / 2 - (fw - 200) / 2, y, 0, 0.5,
             Color::Grey(1));
      m.Text(prices[k], fonts::LatoBold, 0.7, W / 2 + (fw - 200) / 2, y, 1, 0.5, Color::Grey(1));
    }
    // The loop has left y one row past the last price, so this is the line that closes the list at
    // the bottom. The note below it is placed from the same y.
    m.Rect(W / 2 - (fw - 100) / 2, y - r / 2, fw - 100, 2.5, Color::Grey(1, 45 / 255.0));
    m.Text("Your first purchase removes the ads.", fonts::LatoBold, 0.45, W / 2, y + 40, 0.5, 0.5,
           Color::Grey(1, 170 / 255.0));
  }
  if (dialog) {
    m.Rect(0, 0, W, Hh, Color::Grey(0, 70 / 255.0));
    const double d = 0.88 * W, C = Hh / 2;
    m.SpriteW("gfx/dialog_box.png", W / 2, C, d);
    double B = m.H("gfx/dialog_box.png") * d / m.W("gfx/dialog_box.png");
    m.Text("Enjoying the game?", fonts::LatoBlack, 0.7, W / 2, C - 0.35 * B, 0.5, 0.5, Color::Hex(0xEEE177));
    double y = C - 0.18 * B;
    for (const char* line : {"Would you rate it in the store?", "It takes a moment and helps a lot."}) {
      m.Text(line, fonts::LatoBold, 0.5, W / 2 - 0.365 * d, y, 0, 0, Color::Grey(1));
      y += 60 + 60;
    }
    double bw = 0.4 * d, by = C + 0.325 * B;
    const char* keys[] = {"NO THANKS", "SURE!"};
    for (int j = 0; j < 2; ++j) {
      double bx = W / 2 + (j == 0 ? -1 : 1) * (bw + 0.01 * bw) / 2;
      m.SpriteW(j == 0 ? "gfx/button3.png" : "gfx/button2.png", bx, by, bw);
      // The pressed picture is laid over the right button at about 31 % opacity and before the
      // label, which therefore stays clear.
      if (j == 1) m.SpriteW("gfx/button2_press.png", bx, by, bw, 0.5, 0.5, 0xFFFFFF, 80 / 255.0);
      m.Text(keys[j], fonts::LatoBold, 0.5, bx, by, 0.5, 0.5, Color::Grey(1));
    }
  }
}

// The results summary of a won game: score, position, the prize box with the chest, six statistic bars
// (two of them records) and the prompt.
void MockResults(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH, top = 90 + Mock::kStatus;
  m.Cover("rooms/2_bg.jpg");
  m.Sprite("gfx/bar_outer.png", 240, top, 1, 1, 0.5, 0.5, 0x000000);
  {
    cairo_t* cr = m.canvas().cr();
    cairo_save(cr);
    // The bar runs from 40 to 440; the clip lets 140 pixels of it through, a fill of 35 %.
    cairo_rectangle(cr, 40, 0, 400 * 0.35, Hh);
    cairo_clip(cr);
    m.SpriteW("gfx/bar_inner_green.png", 240, top, 400);
    cairo_restore(cr);
  }
  m.Level(7, 440, top - 10, 120);
  m.CoinFrame("1 350", top);
  double y1 = top + 200;
  m.Text("Score", fonts::LatoBold, 0.75, 0.3 * W - 40, y1 + 10, 1, 0.5, Color::Grey(1), 7);
  m.Text("42", fonts::LatoBold, 1.45, 0.3 * W, y1, 0, 0.5, Color::Grey(1), 7);
  m.Text("Position", fonts::LatoBold, 0.75, 0.8 * W - 40, y1 + 10, 1, 0.5, Color::Grey(1), 7);
  m.Text("1", fonts::LatoBold, 1.45, 0.8 * W, y1, 0, 0.5, Color::Grey(1), 7);
  m.Text("/2", fonts::LatoBold, 0.5, 0.8 * W + 79, y1 - 42 + 50, 0, 0.5, Color::Grey(1), 7);
  // The box hangs from y2 by its top edge. Its drawn height bh then sets the start of the
  // statistics, so a box picture with other proportions pushes them down or up.
  double y2 = y1 + 180, bw = 0.8 * W, bh = m.H("gfx/box_short.png") * bw / m.W("gfx/box_short.png");
  m.SpriteW("gfx/box_short.png", W / 2, y2, bw, 0.5, 0);
  m.Text("Prize:", fonts::LatoBold, 0.62, 0.1 * W + 80, y2 + 40, 0, 0, Color::Grey(1));
  m.Text("200", fonts::LatoBold, 1.65, 0.5 * W - 0.104 * W, y2 + 0.6 * bh, 0.5, 0.5, Color::Grey(1));
  m.SpriteW("gfx/treasure.png", 0.7 * W, y2 + 0.6 * bh, 0.256 * W);
  // Width of one statistic bar: two side margins of 140 and a gap of 180 leave (1536 - 460) / 2 =
  // 538.
  double b = (W - 2 * 140 - 180) / 2;
  const char* names[] = {"Words Found", "Best Word", "Longest Word", "Letters", "Score", "Average Word"};
  const int values[] = {9, 12, 6, 41, 42, 4}, bests[] = {12, 12, 8, 41, 60, 5};
  for (int k = 0; k < 6; ++k) {
    double x = 140 + b / 2 + (k % 2) * (180 + b), y = y2 + bh + 230 + (k / 2) * 300;
    m.Text(names[k], fonts::LatoBold, 0.54, x, y, 0.5, 0.5, Color::Grey(1), 7);
    m.SpriteW("gfx/bar_outer.png", x, y + 105, b, 0.5, 0.5, 0x000000, 60 / 255.0);
    // The larger of the value and the best is the full bar, so the fill can't pass the end, and
    // the 1 prevents a division by zero. The first bar shows 9 of 12, or 403.5 of 538 pixels.
    // `full` is a double, which keeps the fraction.
    double full = std::max({values[k], bests[k], 1});
    cairo_t* cr = m.canvas().cr();
    cairo_save(cr);
    cairo_rectangle(cr, x - b / 2, 0, b * values[k] / full, Hh);
    cairo_clip(cr);
    m.SpriteW("gfx/bar_inner_orange.png", x, y + 105, b);
    cairo_restore(cr);
    m.Text(std::to_string(values[k]), fonts::LatoBold, 0.4, x + 0.425 * b, y + 105, 1, 0.5, Color::Grey(1), 7);
    // Equalling the best counts as a record, since the best may already include this game. With
    // these numbers that is 12 of 12 and 41 of 41.
    if (values[k] >= bests[k]) m.SpriteW("gfx/new_record.png", x - b / 2, y + 80, 230);
  }
  m.Text("Tap to continue...", fonts::LatoBold, 0.8, W / 2, Hh - 120, 0.5, 0.5, Color::Grey(1));
}

// The screens with the header band: the profile's top (name field, stats button) over its tabs, and
// the settings cards.
void MockProfile(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH;
  m.Rect(0, 0, W, Hh - 1000, Color::Hex(0x00A2DE));
  m.Sprite("gfx/bg_top.png", 0, 0, W / m.W("gfx/bg_top.png"), 420 / m.H("gfx/bg_top.png"), 0, 0);
  m.Sprite("gfx/back_and_icon.png", 30, 175, 0.55, 0.55, 0, 0.5);
  m.Text("Profile", fonts::LatoBold, 0.6, W / 2, 175, 0.5, 0.5, Color::Grey(1));
  m.Text("Tap your name to change it, or pick a new face.", fonts::LatoBold, 0.5, W / 2, 560, 0.5, 1, Color::Grey(1));
  // Avatar 170, gap 40 and name field 700 make a row of 910, centred on the screen. The avatar's
  // centre is then 398 and the field's 873, with 313 pixels free on either side.
  double ax = (W - 910) / 2 + 85;
  m.Avatar("m6", 12, ax, 685, 170, false, true, 1);
  m.SpriteW("gfx/textbox.png", ax + 85 + 40 + 350, 685, 700);
  m.Text("RaiderMan", fonts::LatoBold, 0.55, ax + 85 + 40 + 350, 685, 0.5, 0.5, Color::Hex(0x444444));
  m.SpriteW("gfx/button2.png", W / 2, 885, 400);
  m.Text("MY STATS", fonts::LatoBold, 0.5, W / 2, 885, 0.5, 0.5, Color::Grey(1));
  double t = Hh - 1000;
  m.Rect(0, t, W, 160, Color::Hex(0x006B8F));
  m.Rect(0, t + 160, W, Hh - t - 160, Color::Hex(0x00475E));
  // The left tab is painted over the strip in the colour of the area below, so it joins with it
  // and reads as the chosen one.
  m.Rect(0, t, W / 2, 160, Color::Hex(0x00475E));
  m.Text("MALE", fonts::LatoBold, 0.35, W / 4, t + 80, 0.5, 0.5, Color::Grey(1));
  m.Text("FEMALE", fonts::LatoBold, 0.35, 3 * W / 4, t + 80, 0.5, 0.5, Color::Grey(1));
  // Six faces to a row, each in a square of 256. The pictures are numbered from 1, so k = 0 shows
  // m1.
  double c = W / 6;
  for (int k = 0; k < 24; ++k)
    m.SpriteW("avatars/m" + std::to_string(k + 1) + ".png", c / 2 + (k % 6) * c, t + 160 + c / 2 + 50 + (k / 6) * c,
              0.8 * c);
  m.Sprite("gfx/bar_outer.png", 240, 335, 1, 1, 0.5, 0.5, 0x000000);
  m.Level(12, 440, 325, 120);
  m.CoinFrame("1 250", 335);
}

void MockSettings(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH;
  m.Rect(0, 0, W, Hh, Color::Hex(0x00455E));
  m.Sprite("gfx/bg_top.png", 0, 0, W / m.W("gfx/bg_top.png"), 420 / m.H("gfx/bg_top.png"), 0, 0);
  m.Sprite("gfx/back_and_icon.png", 30, 175, 0.55, 0.55, 0, 0.5);
  m.Text("Settings", fonts::LatoBold, 0.6, W / 2, 175, 0.5, 0.5, Color::Grey(1));
  const char* titles[] = {"Sound Effects", "Profile", "Statistics", "Rate the Game", "Help"};
  const char* texts[] = {"On", "Change your name and face", "Your games in numbers", "Tell us what you think",
                         "How to play"};
  for (int k = 0; k < 5; ++k) {
    // Cards are 270 high and start every 280 pixels, which leaves a gap of 10. Both texts are
    // placed by fractions of the card's height.
    double top = 460 + 280 * k;
    m.Sprite("gfx/bg_setting.png", W / 2, top + 135, (W - 100) / m.W("gfx/bg_setting.png"),
             270 / m.H("gfx/bg_setting.png"));
    m.Text(titles[k], fonts::LatoBold, 0.55, 130, top + 0.35 * 270, 0, 0.5, Color::Grey(0));
    m.Text(texts[k], fonts::LatoBold, 0.45, 130, top + 0.67 * 270, 0, 0.5, Color::Hex(0x8B8B8B));
  }
  m.Sprite("gfx/bar_outer.png", 240, 335, 1, 1, 0.5, 0.5, 0x000000);
  m.Level(12, 440, 325, 120);
  m.CoinFrame("1 250", 335);
}

// The waiting panel: the room grown to fill the screen, the two player boxes (one empty), "VS" and a tip.
void MockWaiting(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH, T = 0.15 * Hh, s = 0.75;
  m.Cover("gfx/backdrop.jpg");
  // Covers the screen like Cover does, then 8 % more, which pushes the outer rim of the room
  // picture past the screen's edges.
  double sc = std::max(W / m.W("rooms/1_room.png"), Hh / m.H("rooms/1_room.png")) * 1.08;
  m.Sprite("rooms/1_room.png", W / 2, Hh / 2, sc, sc);
  double ts = 0.5 * W / m.W("rooms/1_title.png");
  m.Sprite("rooms/1_title.png", W / 2, 0.6 * T, ts, ts);
  // The same prize width as in the lobby, 0.794 of a panel that is 0.9 of the screen; the factor s
  // then shrinks the picture and its text alike.
  double pw = 0.794 * 0.9 * W, psc = pw / m.W("gfx/prizes.png"), ph = m.H("gfx/prizes.png") * psc;
  m.Sprite("gfx/prizes.png", W / 2, T, psc * s, psc * s, 0.5, 0);
  m.Text("Prize: 100", fonts::LatoBlack, 1.2 * s, W / 2, T + 0.75 * ph * s, 0.5, 0.5, Color::Grey(1), 10.5 * s);
  double F = ph * s + T + 80;
  m.Text("Entry fee: 50.  Waiting for Player...", fonts::LatoBold, 0.48, W / 2, F, 0.5, 0.5, Color::Grey(1), 4);
  // Two boxes of b with the gap g fill the screen between the margins: (1536 - 184.3 - 15.4) / 2 =
  // 668. Their centres are at 426 and 1110, mirrored about the middle.
  double mg = 0.06 * W, g = 0.01 * W, b = (W - 2 * mg - g) / 2, Y = F + 550;
  double bh = m.H("gfx/player_box.png") * b / m.W("gfx/player_box.png");
  // A little larger than the two player boxes together, 3 % in width and 5 % in height, and drawn
  // first, so a rim of it stays visible around them.
  m.Sprite("gfx/box.png", W / 2, Y, (W - 2 * mg) * 1.03 / m.W("gfx/box.png"), 1.05 * bh / m.H("gfx/box.png"));
  for (int i = 0; i < 2; ++i) {
    double cx = mg + b / 2 + i * (b + g);
    m.SpriteW("gfx/player_box.png", cx, Y, b);
    if (i == 0) {
      // The badge is switched off here because the next line draws the level itself, farther out
      // on the corner of the box.
      m.Avatar("m6", 12, cx, Y - 0.1 * b, 0.73 * b, false, false, 1);
      m.Level(12, cx - 0.3 * b, Y - 0.35 * b, 0.25 * b);
      m.Text("RaiderMan", fonts::LatoBold, 0.56, cx, Y + 0.47 * b, 0.5, 0.5, Color::Hex(0xB5BAB5));
    } else {
      m.SpriteW("gfx/player_unknown.png", cx, Y, b);
    }
  }
  m.SpriteW("gfx/vs.png", W / 2, Y - 0.1 * b, 0.37 * b);
  std::string tip = "This game has 124 possible words";
  double tw = m.TextW(tip, fonts::LatoBold, 0.44);
  // The background is sized from the measured text: 45 pixels to spare on either side and a fixed
  // height of 104. MockLogo lays out its tip the same way.
  m.Sprite("gfx/bg_tip.png", W / 2, Hh - 270, (tw + 90) / m.W("gfx/bg_tip.png"), (44 + 40 + 20) / m.H("gfx/bg_tip.png"),
           0.5, 0.5, 0xFFFFFF, 80 / 255.0);
  m.Text(tip, fonts::LatoBold, 0.44, W / 2, Hh - 270, 0.5, 0.5, Color::Grey(1, 220 / 255.0));
}

// The pause menu over the game, and the end of time with the banner dropping onto the board.
void MockPause(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH;
  // The whole game screen is drawn first, and the shade and the menu go over it, so changes to
  // MockGame appear here too.
  MockGame(m, false);
  m.Rect(0, 0, W, Hh, Color::Grey(0, 150 / 255.0));
  double fw = 0.92 * W, fh = m.H("gfx/pause_frame.png") * fw / m.W("gfx/pause_frame.png"), top = Hh / 2 - fh / 2;
  m.SpriteW("gfx/pause_frame.png", W / 2, Hh / 2, fw, 0.5, 0.5, 0x0D6172);
  m.Text("GAME PAUSED", fonts::LatoBold, 0.9, W / 2, top + 135, 0.5, 0.5, Color::Hex(0xFFDD4A));
  const char* entries[] = {"RESUME", "QUIT"};
  for (int k = 0; k < 2; ++k) {
    // Rows are 240 high with centres at top + 405 and top + 645, so the first ends at top + 525
    // just where the second begins. The thin line is drawn inside the bottom edge of each.
    double cy = top + 135 + 270 + 240 * k;
    m.Rect(W / 2 - fw / 2, cy - 120, fw, 240, Color::Grey(1));
    m.Text(entries[k], fonts::LatoBold, 0.7, W / 2, cy, 0.5, 0.5, Color::Hex(0x006C90));
    m.Rect(W / 2 - (fw - 100) / 2, cy + 120 - 2.5, fw - 100, 2.5, Color::Hex(0xD8D8D8));
  }
}

void MockTimesUp(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH;
  MockGame(m, false);
  const double boardTop = 640 + Mock::kStatus + 60, boardBottom = Hh - 150 - 85;
  // The middle of the board area, (792 + 2496) / 2 = 1644, is also where MockGame centres its
  // board.
  m.SpriteW("gfx/times_up.png", W / 2, (boardTop + boardBottom) / 2, 0.8 * W);
}

// The lobby as it opens: the logo over the backdrop and the first tip; the controls and the bar are
// still out of sight.
void MockLogo(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH;
  m.Cover("gfx/backdrop.jpg");
  m.SpriteW("gfx/logo.png", W / 2, Hh / 2, 0.85 * W);
  std::string tip = "Longer words score more points!";
  double tw = m.TextW(tip, fonts::LatoBold, 0.44);
  m.Sprite("gfx/bg_tip.png", W / 2, Hh - 270, (tw + 90) / m.W("gfx/bg_tip.png"), (44 + 40 + 20) / m.H("gfx/bg_tip.png"),
           0.5, 0.5, 0xFFFFFF, 80 / 255.0);
  m.Text(tip, fonts::LatoBold, 0.44, W / 2, Hh - 270, 0.5, 0.5, Color::Grey(1, 220 / 255.0));
}

// The first tutorial step: the dark shade, the band with the text and the faint skip button.
void MockTutorial(Mock& m) {
  const double W = Mock::kW, Hh = Mock::kH;
  m.Cover("rooms/1_bg.jpg");
  const double boardTop = 640 + Mock::kStatus + 60, boardBottom = Hh - 150 - 85;
  double s = std::min(0.95 * W, 0.9 * (boardBottom - boardTop));
  m.Board(W / 2 - s / 2, boardTop + (boardBottom - boardTop) / 2 - s / 2, s, 4, 4, "1111111111111111",
          "WINLDNSOZERQKMTP", "0000000000000000", true, {}, {}, {});
  // Comes after the board and before the band, so the board is dimmed to about a fifth of its
  // brightness while the text and the band keep their full colours.
  m.Rect(0, 0, W, Hh, Color::Grey(0, 200 / 255.0));
  m.SpriteW("gfx/bg_tutorial.png", W / 2, 0.2 * Hh, W);
  m.Text("Welcome, Raider! Words hide in this", fonts::LatoBold, 0.75, W / 2, 0.2 * Hh - 58, 0.5, 0.5, Color::Grey(1));
  m.Text("board. Let's find the first one together.", fonts::LatoBold, 0.75, W / 2, 0.2 * Hh + 58, 0.5, 0.5,
         Color::Grey(1));
  m.SpriteW("gfx/skip.png", W - 200, Hh - 100, 300, 0.5, 0.5, 0xFFFFFF, 100 / 255.0);
}

// Draws and saves each mock screen, carrying on after a failure so that one run reports all the
// problems. Rooms or avatars that are missing are summed up at the end and don't make it return
// false.
bool MockScreens(const std::string& out) {
  bool ok = true;
  std::set<std::string> missing;
  struct Screen {
    const char* file;
    // This pointer type fits the screens that need nothing but the mock. The game and the lobby
    // take extra flags, so they have blocks of their own below.
    void (*draw)(Mock&);
  };
  for (const Screen& sc : {Screen{"mock_results.png", MockResults}, Screen{"mock_profile.png", MockProfile},
                           Screen{"mock_settings.png", MockSettings}, Screen{"mock_waiting.png", MockWaiting},
                           Screen{"mock_pause.png", MockPause}, Screen{"mock_times_up.png", MockTimesUp},
                           Screen{"mock_tutorial.png", MockTutorial}, Screen{"mock_logo.png", MockLogo}}) {
    // A fresh mock for each screen gives a clean canvas and cache, and both are released at the
    // end of the pass, so the large canvases don't pile up.
    Mock m(out, missing);
    sc.draw(m);
    ok = m.Save(sc.file) && ok;
  }
  {
    Mock m(out, missing);
    MockGame(m, false);
    ok = m.Save("mock_game.png") && ok;
  }
  {
    Mock m(out, missing);
    MockGame(m, true);
    ok = m.Save("mock_extra_time.png") && ok;
  }
  {
    Mock m(out, missing);
    MockLobby(m, false, false);
    ok = m.Save("mock_lobby.png") && ok;
  }
  {
    Mock m(out, missing);
    MockLobby(m, true, false);
    ok = m.Save("mock_store.png") && ok;
  }
  {
    Mock m(out, missing);
    MockLobby(m, false, true);
    ok = m.Save("mock_dialog.png") && ok;
  }
  // The set is sorted, so "first" means first by name. It can hold gfx/ pictures too; those have
  // already turned ok false through Save.
  if (!missing.empty())
    std::printf("assetgen: contact: mock screens drawn without %zu missing pictures (first %s)\n", missing.size(),
                missing.begin()->c_str());
  return ok;
}

// `out` is joined directly with "gfx", "rooms" and so on, so it has to end with a slash. A failure
// in one step is remembered in ok, and the remaining steps still run.
bool GenContact(const std::string& out) {
  bool ok = true;
  struct Folder {
    const char* dir;
    const char* sheet;
    const char* title;
  };
  for (const Folder& f : {Folder{"gfx", "contact_sheet", "gfx/"}, Folder{"rooms", "contact_sheet_rooms", "rooms/"},
                          Folder{"avatars", "contact_sheet_avatars", "avatars/"}}) {
    std::vector<Item> items;
    for (const std::string& name : ListPictures(out + f.dir)) {
      cairo_surface_t* img = ReadImage(out + f.dir + "/" + name);
      // An unreadable picture fails the run but leaves the rest of its folder on the sheet.
      if (!img) {
        ok = false;
        continue;
      }
      int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
      std::string size = std::to_string(w) + " x " + std::to_string(h);
      auto tint = SampleTints().find(name);
      if (std::string(f.dir) == "gfx" && tint != SampleTints().end()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06X", tint->second);
        items.push_back({name, size, img});
        // Tinted returns a new surface, so the two cells own different images and the cleanup loop
        // destroys each of them once.
        items.push_back({name, std::string("tinted ") + hex, Tinted(img, tint->second)});
      } else {
        items.push_back({name, size, img});
      }
    }
    if (!items.empty()) ok = WriteSheets(out, f.sheet, f.title, items) && ok;
    // Has to wait until WriteSheets is done, because the items' images are drawn from there.
    for (Item& it : items) cairo_surface_destroy(it.image);
  }
  // Without any interface pictures, as when just rooms or avatars were generated, the preview and
  // the mocks are skipped. They would otherwise fail on their first missing gfx/ file.
  if (!ListPictures(out + "gfx").empty()) {
    ok = BoardPreview(out) && ok;
    ok = MockScreens(out) && ok;
  }
  return ok;
}

}  // namespace
}  // namespace assetgen

// GenContact reads its pictures back from the output directory, so whatever should appear on the
// sheets must have been written there before it runs.
ASSETGEN_REGISTER(contact, assetgen::GenContact, 100);
