// The "contact" review: every picture under gfx/, rooms/ and avatars/ of the output on labelled grids
// over a checkerboard (so transparency shows), written to review/contact_sheet*.png. Pictures that the
// game tints are shown a second time tinted with a colour the game uses, since their own white and grey
// says little about how they look on screen. A mock board (review/board_preview.png) shows the tile
// pictures together the way the game screen lays them out.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/assetgen/AssetGen.h"
#include "tools/assetgen/Draw.h"

namespace assetgen {
namespace {

// Sheet layout limits: thumbnails fit a square cell; a sheet holds at most kMaxRows rows, so no sheet
// grows past about 4000 pixels.
constexpr int kCell = 300, kLabel = 64, kPad = 24, kColumns = 8, kMaxRows = 9;

// Tints the game gives these pictures (one representative each).
const std::map<std::string, unsigned>& SampleTints() {
  static const std::map<std::string, unsigned> tints = {
      {"button.png", 0x59A8C3},       {"button_wide.png", 0x0189CA},  {"pause_frame.png", 0x0D6172},
      {"store_frame.png", 0x1F6789},  {"connector.png", 0xFFA108},    {"connector_arrow.png", 0xFFDF08},
      {"tile_outline.png", 0x7588FF}, {"tile_bonus_color.png", 0xFA1CD3}, {"bar_outer.png", 0x000000},
      {"clock.png", 0xE03A24},
  };
  return tints;
}

std::vector<std::string> ListPictures(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    auto ends = [&](const char* t) {
      std::string s = t;
      return n.size() > s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".png") || ends(".jpg")) names.push_back(n);
  }
  closedir(d);
  // Natural order, so star_2 comes before star_10 and m2 before m10.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
        size_t ei = i, ej = j;
        while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
        while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
        long va = std::stol(a.substr(i, ei - i)), vb = std::stol(b.substr(j, ej - j));
        if (va != vb) return va < vb;
        i = ei;
        j = ej;
      } else {
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
      }
    }
    return a.size() < b.size();
  });
  return names;
}

// Multiplies the colour channels by the tint, as the engine's sprite colour does.
cairo_surface_t* Tinted(cairo_surface_t* src, unsigned rgb) {
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(t);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(t);
  unsigned char* data = cairo_image_surface_get_data(t);
  int stride = cairo_image_surface_get_stride(t);
  unsigned tr = (rgb >> 16) & 0xFF, tg = (rgb >> 8) & 0xFF, tb = rgb & 0xFF;
  for (int y = 0; y < h; ++y) {
    uint32_t* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[x];
      uint32_t r = ((p >> 16) & 0xFF) * tr / 255, g = ((p >> 8) & 0xFF) * tg / 255, b = (p & 0xFF) * tb / 255;
      px[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(t);
  return t;
}

struct Item {
  std::string label, detail;
  cairo_surface_t* image;  // owned
};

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

bool WriteSheets(const std::string& out, const std::string& base, const std::string& title, std::vector<Item>& items) {
  bool ok = true;
  int perSheet = kColumns * kMaxRows;
  int sheets = static_cast<int>((items.size() + perSheet - 1) / perSheet);
  for (int s = 0; s < sheets; ++s) {
    int first = s * perSheet, count = std::min<int>(perSheet, static_cast<int>(items.size()) - first);
    int rows = (count + kColumns - 1) / kColumns;
    int cw = kCell + kPad, ch = kCell + kLabel + kPad;
    int W = kColumns * cw + kPad, H = 110 + rows * ch + kPad;
    Canvas c(W, H);
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
    cairo_paint(cr);
    std::string heading = title + (sheets > 1 ? "  (" + std::to_string(s + 1) + "/" + std::to_string(sheets) + ")" : "");
    DrawText(c, {fonts::LatoBlack, 54, 0, {{0, Color::Grey(1)}, {1, Color::Grey(0.9)}}}, heading, kPad, 55, 0, 0.5);
    for (int k = 0; k < count; ++k) {
      Item& it = items[first + k];
      double x = kPad + (k % kColumns) * cw, y = 110 + (k / kColumns) * ch;
      Checker(cr, x, y, kCell, kCell);
      int iw = cairo_image_surface_get_width(it.image), ih = cairo_image_surface_get_height(it.image);
      double sc = std::min({1.0, static_cast<double>(kCell) / iw, static_cast<double>(kCell) / ih});
      // A one-pixel or very thin picture would vanish: show it at least 8 pixels wide and high.
      double dw = std::max(iw * sc, 8.0), dh = std::max(ih * sc, 8.0);
      cairo_save(cr);
      cairo_translate(cr, x + (kCell - dw) / 2, y + (kCell - dh) / 2);
      cairo_scale(cr, dw / iw, dh / ih);
      cairo_set_source_surface(cr, it.image, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
      DrawText(c, {fonts::LatoBold, 24, 0, {{0, Color::Grey(1)}, {1, Color::Grey(1)}}}, it.label, x, y + kCell + 8, 0, 0);
      DrawText(c, {fonts::LatoBold, 20, 0, {{0, Color::Grey(0.7)}, {1, Color::Grey(0.7)}}}, it.detail, x, y + kCell + 40,
               0, 0);
    }
    std::string name = base + (s == 0 ? "" : "_" + std::to_string(s + 1)) + ".png";
    ok = WritePng(c.surface(), out + "review/" + name) && ok;
  }
  return ok;
}

// A 4 x 4 board laid out as the game screen draws it (cell 365 on the reference screen), with a traced
// path, the hint arrow, bonus tiles and the three tile looks, over the first room's background.
bool BoardPreview(const std::string& out) {
  const double cell = 300, tileW = cell * 1.11;
  const int n = 4;
  const double margin = 60, size = n * cell + 2 * margin;
  Canvas c(static_cast<int>(size), static_cast<int>(size));
  cairo_t* cr = c.cr();
  cairo_surface_t* bg = access((out + "rooms/1_bg.jpg").c_str(), R_OK) == 0 ? ReadImage(out + "rooms/1_bg.jpg") : nullptr;
  if (bg) {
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
    return std::pair<double, double>{margin + (col + 0.5) * cell, margin + (row + 0.5) * cell};
  };
  auto sprite = [&](const std::string& name, double x, double y, double angleDeg, unsigned tint) {
    cairo_surface_t* s = pics[name];
    cairo_surface_t* t = tint == 0xFFFFFF ? nullptr : Tinted(s, tint);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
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
  const char* letters = "WINLDNSOZERQKMTP";
  const char* values[] = {"4", "1", "1", "1", "2", "1", "1", "1", "10", "1", "1", "10", "5", "3", "1", "3"};
  // Path W-I-N then diagonal to S (squares 0, 1, 2, 6); hint start on square 11.
  std::map<int, std::string> look = {{0, "tile_selected"}, {1, "tile_selected"}, {2, "tile_selected"},
                                     {6, "tile_selected"}, {11, "tile_start"}};
  std::map<int, std::pair<unsigned, std::string>> bonus = {{5, {0x19A608, "DL"}}, {9, {0x7588FF, "TL"}},
                                                           {12, {0xEBBD00, "DW"}}, {15, {0xFA1CD3, "TW"}}};
  int path[] = {0, 1, 2, 6};
  for (int i = 0; i + 1 < 4; ++i) {
    auto [ax, ay] = centre(path[i] % n, path[i] / n);
    auto [bx, by] = centre(path[i + 1] % n, path[i + 1] / n);
    sprite("connector", (ax + bx) / 2, (ay + by) / 2, std::atan2(by - ay, bx - ax) * 180 / M_PI, 0xFFA108);
  }
  for (int i = 0; i < n * n; ++i) {
    auto [x, y] = centre(i % n, i / n);
    auto b = bonus.find(i);
    if (b != bonus.end()) sprite("tile_outline", x, y, 0, b->second.first);
    sprite(look.count(i) ? look[i] : "tile", x, y, 0, 0xFFFFFF);
    bool onPath = look.count(i) && look[i] == "tile_selected";
    Color lc = onPath ? Color::Hex(0xE23030) : Color::Hex(0x444444);
    TextStyle letter{fonts::LatoBlack, cell * 0.62, 0, {{0, lc}, {1, lc}}};
    DrawText(c, letter, std::string(1, letters[i]), x - 0.01 * cell, y, 0.5, 0.5);
    Color vc = Color::Hex(0x333333, 160 / 255.0);
    DrawText(c, {fonts::RobotoBold, cell * 0.16, 0, {{0, vc}, {1, vc}}}, values[i], x + 0.31 * cell,
             y - 0.28 * cell, 0.5, 0.5);
    if (b != bonus.end()) {
      sprite("tile_bonus_color", x, y, 0, b->second.first);
      sprite("tile_bonus_outline", x, y, 0, 0xFFFFFF);
      DrawText(c, {fonts::LatoBold, cell * 0.13, 0, {{0, Color::Grey(1)}, {1, Color::Grey(1)}}}, b->second.second,
               x - 0.39 * cell, y - 0.425 * cell, 0.5, 0.5);
    }
  }
  // The hint arrow into square 11 from square 10.
  auto [ax, ay] = centre(2, 2);
  auto [bx, by] = centre(3, 2);
  sprite("connector_arrow", (ax + bx) / 2, (ay + by) / 2, 0, 0xFFDF08);
  for (auto& [k, v] : pics) cairo_surface_destroy(v);
  return WritePng(c.surface(), out + "review/board_preview.png");
}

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
        items.push_back({name, std::string("tinted ") + hex, Tinted(img, tint->second)});
      } else {
        items.push_back({name, size, img});
      }
    }
    if (!items.empty()) ok = WriteSheets(out, f.sheet, f.title, items) && ok;
    for (Item& it : items) cairo_surface_destroy(it.image);
  }
  if (!ListPictures(out + "gfx").empty()) ok = BoardPreview(out) && ok;
  return ok;
}

}  // namespace
}  // namespace assetgen

ASSETGEN_REGISTER(contact, assetgen::GenContact, 100);
