// The drawing kit. Cairo draws vectors and text (through FreeType faces of the system's free fonts);
// blur and shadows are done here on Cairo's pixel buffers, since Cairo has no filters of its own.
#include "tools/assetgen/Draw.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include "tools/assetgen/AssetGen.h"

namespace assetgen {

// ---- Colours -------------------------------------------------------------------------------------

Color Color::Hex(unsigned rgb, double alpha) {
  // The three bytes are scaled to 0..1, so 0xFF8000 gives r = 1, g = 128/255 (about 0.502) and b =
  // 0. Bits above the lowest 24 are masked away; opacity comes from alpha alone.
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// t is not clamped: 0 returns this colour, 1 returns o, and values outside that range extrapolate.
// Grey 0.2 mixed towards white by 0.25 becomes 0.4. Lighter and Darker pass a target with this
// colour's own alpha, so they leave the opacity as it was.
Color Color::Mix(const Color& o, double t) const {
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

void SetColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// ---- Canvas --------------------------------------------------------------------------------------

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  // Members initialise in the order the class declares them, so surface_ has to stay ahead of cr_,
  // which is created from it.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_BEST);
}

// The canvas owns both handles and drops them here, which is why copying is deleted: a copy would
// release them a second time. Pointers obtained from cr() or surface() are borrowed and end with
// the canvas unless a reference was taken.
Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::Paint(const Canvas& other, double x, double y, double alpha) const {
  cairo_save(cr_);
  // With the identity matrix x and y are plain pixels. It has to be set before the source, because
  // Cairo fixes a source to the transformation in force when it is set. A clip on this canvas
  // still applies.
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, other.surface(), x, y);
  cairo_paint_with_alpha(cr_, alpha);
  cairo_restore(cr_);
}

// ---- Shapes --------------------------------------------------------------------------------------

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // The radius is limited to half the shorter side so that opposite corners cannot overlap: a 100
  // by 40 box asked for radius 30 gets 20.
  double r = std::min({radius, w / 2, h / 2});
  // Starting a new sub-path keeps the first arc from being joined by a line to whatever point the
  // context was at. The arcs then run clockwise on screen from the top right; Cairo draws the
  // straight sides between them, and closing the path adds the top one.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

// Half of the shorter side is used, so a shape taller than it is wide gets its round ends at top
// and bottom.
void Pill(cairo_t* cr, double x, double y, double w, double h) { RoundedRect(cr, x, y, w, h, std::min(w, h) / 2); }

void Circle(cairo_t* cr, double cx, double cy, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotationDeg,
          double roundness) {
  // Corners are rounded by replacing each vertex with a quadratic-like curve through its neighbours'
  // points at `roundness` of the way along the edges.
  int n = points * 2;
  // Vertices alternate between tips (even index, outer radius) and notches (odd index, inner
  // radius). Five points make ten vertices 36 degrees apart; since y grows downwards, a rotation
  // of -90 puts the first tip straight up.
  std::vector<std::pair<double, double>> v(n);
  for (int i = 0; i < n; ++i) {
    double a = (rotationDeg + 180.0 * i / points) * M_PI / 180.0;
    double r = (i % 2 == 0) ? outer : inner;
    v[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
  }
  auto lerp = [](std::pair<double, double> p, std::pair<double, double> q, double t) {
    return std::pair<double, double>{p.first + (q.first - p.first) * t, p.second + (q.second - p.second) * t};
  };
  cairo_new_sub_path(cr);
  if (roundness <= 0) {
    for (int i = 0; i < n; ++i) cairo_line_to(cr, v[i].first, v[i].second);
  } else {
    for (int i = 0; i < n; ++i) {
      auto prev = v[(i + n - 1) % n], cur = v[i], next = v[(i + 1) % n];
      // Notches are rounded less than tips. One edge loses t at its tip end and 0.6 t at its notch
      // end, so the two cuts stay clear of each other up to a roundness of 0.625.
      double t = (i % 2 == 0) ? roundness : roundness * 0.6;
      auto a = lerp(cur, prev, t), b = lerp(cur, next, t);
      cairo_line_to(cr, a.first, a.second);
      // Both control points sit on the vertex itself, so the curve leaves and arrives along the
      // two edges and bends smoothly between a and b. The line before it draws what remains of the
      // straight edge.
      cairo_curve_to(cr, cur.first, cur.second, cur.first, cur.second, b.first, b.second);
    }
  }
  cairo_close_path(cr);
}

// ---- Fills and effects ---------------------------------------------------------------------------

static void AddStops(cairo_pattern_t* p, const Stops& stops) {
  for (const auto& [at, c] : stops) cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
}

cairo_pattern_t* VerticalGradient(double y0, double y1, const Stops& stops) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  AddStops(p, stops);
  return p;
}

// Both circles share a centre, so offset 0 lies at radius r0 and offset 1 at r1. As with
// VerticalGradient, the caller owns the pattern and destroys it.
cairo_pattern_t* RadialGradient(double cx, double cy, double r0, double r1, const Stops& stops) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
  AddStops(p, stops);
  return p;
}

void FillVertical(cairo_t* cr, const Shape& shape, double y0, double y1, const Stops& stops) {
  cairo_save(cr);
  // The current path is not part of what cairo_save keeps, so one left over by earlier drawing
  // would be filled together with the shape.
  cairo_new_path(cr);
  shape(cr);
  cairo_pattern_t* p = VerticalGradient(y0, y1, stops);
  // The gradient is tied to the transformation in force here, after the shape has run. A shape
  // that translates or scales must therefore restore the context before it returns, or the
  // gradient would move with it.
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so dropping ours before the restore is
  // fine.
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

void FillColor(cairo_t* cr, const Shape& shape, const Color& c) {
  cairo_save(cr);
  cairo_new_path(cr);
  shape(cr);
  SetColor(cr, c);
  cairo_fill(cr);
  cairo_restore(cr);
}

void StrokeColor(cairo_t* cr, const Shape& shape, const Color& c, double width) {
  cairo_save(cr);
  cairo_new_path(cr);
  shape(cr);
  SetColor(cr, c);
  // The line is centred on the path, so half of the width falls on either side of the edge.
  // DrawRaised counts on this for its rim.
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Highlight(cairo_t* cr, const Shape& shape, double yTop, double yBottom, double alpha) {
  cairo_save(cr);
  cairo_new_path(cr);
  shape(cr);
  cairo_clip(cr);
  // Beyond its ends a Cairo gradient continues with the end colour: above yTop the glaze keeps its
  // full alpha, and below yBottom it stays at 0. The paint can therefore cover the whole clip
  // without leaving a visible edge.
  cairo_pattern_t* p = VerticalGradient(yTop, yBottom, {{0, Color::Grey(1, alpha)}, {1, Color::Grey(1, 0)}});
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// One box pass of half-width r along rows (horizontal) or columns, on C bytes per pixel. Each line is
// copied out first, so the running sum reads the unblurred values while the line is rewritten.
template <int C>
static void BoxPass(unsigned char* data, int w, int h, int stride, int r, bool horizontal) {
  // The same loop serves both directions: len counts the pixels along a line, lines says how many
  // there are, and step is the distance in bytes between neighbours on it. Columns step by stride
  // rather than by w * C because rows may be padded.
  const int len = horizontal ? w : h, lines = horizontal ? h : w, div = 2 * r + 1;
  const size_t step = horizontal ? C : static_cast<size_t>(stride);
  std::vector<unsigned char> line(static_cast<size_t>(len) * C);
  for (int l = 0; l < lines; ++l) {
    unsigned char* first = horizontal ? data + static_cast<size_t>(l) * stride : data + static_cast<size_t>(l) * C;
    if (horizontal) {
      std::memcpy(line.data(), first, line.size());
    } else {
      for (int i = 0; i < len; ++i)
        for (int c = 0; c < C; ++c) line[static_cast<size_t>(i) * C + c] = first[i * step + c];
    }
    int sum[C] = {};
    // Pixels beyond the edge count as transparent.
    for (int i = 0; i <= std::min(r, len - 1); ++i)
      for (int c = 0; c < C; ++c) sum[c] += line[static_cast<size_t>(i) * C + c];
    // For pixel i the sum covers i - r to i + r. After writing, the next pixel on the right enters
    // and the leftmost leaves, so the cost does not grow with r. With r = 1, the row 0 0 90 0 0
    // becomes 0 30 30 30 0.
    for (int i = 0; i < len; ++i) {
      unsigned char* px = first + i * step;
      // Adding div / 2 rounds to nearest. The divisor stays 2r + 1 at the borders too, which makes
      // the picture fade there. The four channels get the same treatment, so premultiplied colours
      // remain no larger than their alpha.
      for (int c = 0; c < C; ++c) px[c] = static_cast<unsigned char>((sum[c] + div / 2) / div);
      int add = i + r + 1, sub = i - r;
      if (add < len)
        for (int c = 0; c < C; ++c) sum[c] += line[static_cast<size_t>(add) * C + c];
      if (sub >= 0)
        for (int c = 0; c < C; ++c) sum[c] -= line[static_cast<size_t>(sub) * C + c];
    }
  }
}

void Blur(cairo_surface_t* surface, double radius) {
  // Below this the surface is left as it is, so a shadow with blur 0 keeps a crisp edge.
  if (radius < 0.5) return;
  // Cairo must finish pending drawing before the pixels are touched directly, and must be told
  // afterwards that they changed, hence the mark_dirty at the end.
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Formats other than A8 are handled as four bytes per pixel.
  bool alphaOnly = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8;
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Three box passes of half-width r give a near-Gaussian of sigma about r; `radius` reads as 2 sigma.
  double sigma = radius / 2.0;
  // Three boxes of width 2r + 1 have a combined variance of ((2r + 1)^2 - 1) / 4; setting that
  // equal to sigma squared and solving for r gives this formula. A radius of 10 means sigma 5,
  // then (10.05 - 1) / 2 = 4.52, rounded to r = 5. The minimum of 1 keeps small radii from
  // rounding to no blur.
  int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  for (int pass = 0; pass < 3; ++pass) {
    for (bool horizontal : {true, false}) {
      if (alphaOnly)
        BoxPass<1>(data, w, h, stride, r, horizontal);
      else
        BoxPass<4>(data, w, h, stride, r, horizontal);
    }
  }
  cairo_surface_mark_dirty(surface);
}

void SoftShadow(Canvas& canvas, const Shape& shape, double dx, double dy, double blur, const Color& c) {
  // The mask is drawn without the canvas's transformation and then painted through it, so the
  // offset and blur scale with the canvas's units. What falls outside a width by height area
  // starting at the origin is cut off.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, canvas.width(), canvas.height());
  cairo_t* m = cairo_create(mask);
  cairo_translate(m, dx, dy);
  shape(m);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_fill(m);
  cairo_destroy(m);
  Blur(mask, blur);
  cairo_t* cr = canvas.cr();
  cairo_save(cr);
  SetColor(cr, c);
  // The mask supplies the coverage and c the colour, so the alpha of c sets the strength of the
  // shadow.
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

void InnerShade(Canvas& canvas, const Shape& shape, double blur, const Color& c, double dx, double dy) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, canvas.width(), canvas.height());
  cairo_t* m = cairo_create(mask);
  // The mask starts out fully opaque and the shape is cut out of it. Blurring then lets the
  // surrounding opacity leak inwards over the edge, and that leak is the shade.
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_paint(m);
  cairo_translate(m, dx, dy);
  shape(m);
  cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
  cairo_fill(m);
  cairo_destroy(m);
  Blur(mask, blur);
  cairo_t* cr = canvas.cr();
  cairo_save(cr);
  cairo_new_path(cr);
  shape(cr);
  // Without the clip, the opaque part of the mask outside the shape would be painted over the
  // canvas.
  cairo_clip(cr);
  SetColor(cr, c);
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

void DrawRaised(Canvas& canvas, const Shape& face, double top, double bottom, const RaisedStyle& st) {
  cairo_t* cr = canvas.cr();
  // Face and lowered face go into a single path, so the shadow mask is one silhouette and their
  // overlap is not darkened twice. The path keeps the lowered copy after the translation is
  // restored.
  Shape withLip = [&](cairo_t* c) {
    face(c);
    if (st.lipDepth > 0) {
      cairo_save(c);
      cairo_translate(c, 0, st.lipDepth);
      face(c);
      cairo_restore(c);
    }
  };
  // Layers are painted from back to front: shadow, lip, body, inner shade, rim, glaze. The body
  // covers the lip except for the strip of lipDepth pixels that shows below the face.
  if (st.shadowBlur > 0 || st.shadowDy != 0) SoftShadow(canvas, withLip, 0, st.shadowDy, st.shadowBlur, st.shadow);
  if (st.lipDepth > 0) {
    Shape lip = [&](cairo_t* c) {
      cairo_save(c);
      cairo_translate(c, 0, st.lipDepth);
      face(c);
      cairo_restore(c);
    };
    FillColor(cr, lip, st.lip);
  }
  FillVertical(cr, face, top, bottom, st.body);
  // Moving the cut-out up by a quarter of the blur makes the shade heavier along the bottom edge
  // and lighter along the top; a blur of 20 moves it by 5.
  if (st.innerShadeBlur > 0) InnerShade(canvas, face, st.innerShadeBlur, st.innerShade, 0, -st.innerShadeBlur * 0.25);
  if (st.rimWidth > 0) {
    cairo_save(cr);
    cairo_new_path(cr);
    face(cr);
    cairo_clip(cr);
    // Half of the stroke lies outside the face and is clipped away, so doubling the width leaves
    // rimWidth visible inside: 3 is stroked as 6.
    StrokeColor(cr, face, st.rim, st.rimWidth * 2);
    cairo_restore(cr);
  }
  // glazeEnd is a fraction of the face height: for a face from 10 to 110 and the default 0.5, the
  // glaze reaches zero at 60.
  if (st.glaze > 0) Highlight(cr, face, top, top + (bottom - top) * st.glazeEnd, st.glaze);
}

bool SavePicture(const Canvas& canvas, const std::string& outDir, const std::string& relPath) {
  // The two parts are joined as they are, so outDir has to end with a slash.
  return WritePng(canvas.surface(), outDir + relPath);
}

// ---- Text ----------------------------------------------------------------------------------------

namespace fonts {
const char* LatoBlack = "/usr/share/fonts/truetype/lato/Lato-Black.ttf";
const char* LatoHeavy = "/usr/share/fonts/truetype/lato/Lato-Heavy.ttf";
const char* LatoBold = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
const char* RobotoBold = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf";
const char* RobotoBlack = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf";
const char* Lobster = "/usr/share/fonts/opentype/lobster/lobster.otf";
}  // namespace fonts

namespace {
// Set by GetFont and not reset afterwards, so FontsOk gives a useful answer once the drawing is
// done, not before it.
bool FontFailed = false;

struct LoadedFont {
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
};

// Faces live for the whole run: Cairo keeps using the FreeType face it was made from.
LoadedFont* GetFont(const std::string& file) {
  static FT_Library library = nullptr;
  static std::map<std::string, LoadedFont> loaded;
  auto it = loaded.find(file);
  // Failures are remembered as well: an entry with a null face returns nullptr at once, so a bad
  // file is reported a single time however often its text is drawn.
  if (it != loaded.end()) return it->second.face ? &it->second : nullptr;
  // The entry is created before loading so that a failure leaves its mark. Adding to a std::map
  // does not move existing entries, so pointers returned earlier stay valid.
  LoadedFont& f = loaded[file];
  if (!library && FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "assetgen: FreeType does not start\n");
    FontFailed = true;
    return nullptr;
  }
  if (FT_New_Face(library, file.c_str(), 0, &f.face) != 0) {
    std::fprintf(stderr, "assetgen: cannot open font %s\n", file.c_str());
    f.face = nullptr;
    FontFailed = true;
    return nullptr;
  }
  f.cairoFace = cairo_ft_font_face_create_for_ft_face(f.face, 0);
  return &f;
}

// Decodes UTF-8 into code points; malformed bytes read as '?'.
std::vector<unsigned> Utf8(const std::string& s) {
  std::vector<unsigned> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of bytes that follow: 0 for ASCII, 1 for 110xxxxx, 2 for
    // 1110xxxx, 3 for 11110xxx, and -1 for a byte that cannot start a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string also becomes '?', and decoding resumes one byte
    // further on. The added 1 lets an ASCII byte in last position through.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1, C3 & 1F gives 3,
    // and 3 << 6 joined with 29 gives E9, the letter é.
    unsigned cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

void SetFont(cairo_t* cr, LoadedFont* f, double size) {
  cairo_set_font_face(cr, f->cairoFace);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  // Without hinting, outlines and advances scale evenly instead of snapping to pixels. This lets
  // TextInk measure on a separate surface and still agree with what TextPath draws.
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

// Lays the glyphs out from the origin with kerning from the font's kern table and extra spacing.
std::vector<cairo_glyph_t> Layout(cairo_t* cr, LoadedFont* f, double size, const std::string& text, double spacing) {
  std::vector<cairo_glyph_t> glyphs;
  // Kerning is read in font units and scaled here: at size 100 with 2000 units per em, a kern of
  // -40 moves the glyph by -2.
  double x = 0, unit = size / f->face->units_per_EM;
  FT_UInt prev = 0;
  for (unsigned cp : Utf8(text)) {
    FT_UInt gi = FT_Get_Char_Index(f->face, cp);
    // Index 0 stands for both the start of the text and a character the font lacks, so no kerning
    // is applied next to either.
    if (prev && gi && FT_HAS_KERNING(f->face)) {
      FT_Vector k;
      if (FT_Get_Kerning(f->face, prev, gi, FT_KERNING_UNSCALED, &k) == 0) x += k.x * unit;
    }
    cairo_glyph_t g{gi, x, 0};
    cairo_text_extents_t e;
    cairo_glyph_extents(cr, &g, 1, &e);
    glyphs.push_back(g);
    // The spacing is added after the last glyph too, but this changes nothing, since just the
    // glyph positions are returned.
    x += e.x_advance + spacing;
    prev = gi;
  }
  return glyphs;
}
}  // namespace

bool FontsOk() { return !FontFailed; }

bool TextPath(cairo_t* cr, const std::string& fontFile, double size, const std::string& text, double x, double y,
              double ax, double ay, double spacing) {
  LoadedFont* f = GetFont(fontFile);
  if (!f) return false;
  cairo_save(cr);
  SetFont(cr, f, size);
  std::vector<cairo_glyph_t> glyphs = Layout(cr, f, size, text, spacing);
  cairo_text_extents_t e;
  cairo_glyph_extents(cr, glyphs.data(), static_cast<int>(glyphs.size()), &e);
  // Subtracting the bearing anchors the visible ink rather than the pen position. With x = 200, ax
  // = 0.5, a bearing of 3 and a width of 100, ox is 147 and the ink runs from 150 to 250.
  double ox = x - e.x_bearing - ax * e.width, oy = y - e.y_bearing - ay * e.height;
  for (auto& g : glyphs) {
    g.x += ox;
    g.y += oy;
  }
  cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(cr);  // the path survives save/restore
  return true;
}

Box TextInk(const std::string& fontFile, double size, const std::string& text, double spacing) {
  LoadedFont* f = GetFont(fontFile);
  if (!f) return {};
  // Nothing is drawn here; Cairo just needs a context to measure with, so one pixel is enough.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  SetFont(cr, f, size);
  std::vector<cairo_glyph_t> glyphs = Layout(cr, f, size, text, spacing);
  cairo_text_extents_t e;
  cairo_glyph_extents(cr, glyphs.data(), static_cast<int>(glyphs.size()), &e);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return {e.x_bearing, e.y_bearing, e.width, e.height};
}

void DrawText(Canvas& canvas, const TextStyle& st, const std::string& text, double x, double y, double ax, double ay) {
  cairo_t* cr = canvas.cr();
  // If the font fails, the box is zero and TextPath adds no path, so the fills below draw nothing.
  // DrawText does not report this itself; FontsOk does.
  Box ink = TextInk(st.font, st.size, text, st.spacing);
  // This is the same anchoring that TextPath applies, so the gradient spans exactly the ink
  // height: y = 100, ay = 0.5 and a height of 70 give 65 to 135.
  double top = y - ay * ink.h, bottom = top + ink.h;
  Shape letters = [&](cairo_t* c) { TextPath(c, st.font, st.size, text, x, y, ax, ay, st.spacing); };
  if (st.shadowBlur > 0 || st.shadowDy != 0) {
    // The shadow falls from the outlined silhouette, so stroke it into the mask as well.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, canvas.width(), canvas.height());
    cairo_t* m = cairo_create(mask);
    cairo_translate(m, 0, st.shadowDy);
    letters(m);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_set_line_width(m, std::max(st.outline, 0.0));
    cairo_set_line_join(m, CAIRO_LINE_JOIN_ROUND);
    // The path is kept for the stroke that follows. Both are fully opaque, so fill and outline
    // merge into one silhouette in the mask.
    cairo_fill_preserve(m);
    if (st.outline > 0) cairo_stroke(m);
    cairo_destroy(m);
    Blur(mask, st.shadowBlur);
    cairo_save(cr);
    SetColor(cr, st.shadowColor);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
  }
  // The outline goes down before the gradient fill, which then covers the half of the stroke that
  // lies inside the letters. An outline of 8 therefore shows as 4 pixels around them.
  if (st.outline > 0) {
    cairo_save(cr);
    cairo_new_path(cr);
    letters(cr);
    SetColor(cr, st.outlineColor);
    cairo_set_line_width(cr, st.outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  FillVertical(cr, letters, top, bottom, st.fill);
  if (st.glaze > 0) Highlight(cr, letters, top, top + ink.h * 0.55, st.glaze);
}

// ---- Files ---------------------------------------------------------------------------------------

bool WritePng(cairo_surface_t* surface, const std::string& path) {
  if (!MakeParentDirs(path)) return false;
  cairo_surface_flush(surface);
  cairo_status_t st = cairo_surface_write_to_png(surface, path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(st));
    return false;
  }
  return true;
}

bool WriteJpeg(cairo_surface_t* surface, const std::string& path, int quality) {
  if (!MakeParentDirs(path)) return false;
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. Quality and optimised
  // coding come afterwards because this call would overwrite them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    // ARGB32 is native-endian 32-bit words, premultiplied: the colour over black is the stored value.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // The alpha byte is dropped: half-transparent white is stored as 0x80808080 and comes out as
      // grey 128.
      row[x * 3 + 0] = (px[x] >> 16) & 0xFF;
      row[x * 3 + 1] = (px[x] >> 8) & 0xFF;
      row[x * 3 + 2] = px[x] & 0xFF;
    }
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&c, &rp, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Closing flushes what is still buffered, so a full disk may show up no earlier than here.
  bool ok = std::fclose(f) == 0;
  if (!ok) std::fprintf(stderr, "assetgen: cannot finish %s\n", path.c_str());
  return ok;
}

cairo_surface_t* ReadImage(const std::string& path) {
  auto endsWith = [&](const char* tail) {
    size_t n = std::strlen(tail);
    return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
  };
  // The ending alone, compared case-sensitively, selects the decoder; other names are read as PNG.
  bool jpeg = endsWith(".jpg") || endsWith(".jpeg");
  if (!jpeg) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // On failure Cairo returns a surface in an error state rather than null, so the status is
    // checked and the surface still has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "assetgen: cannot read %s: %s\n", path.c_str(),
                   cairo_status_to_string(cairo_surface_status(s)));
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return nullptr;
  }
  // libjpeg's default error handler exits the program: a damaged file must only fail this read, so its
  // errors jump back here instead.
  struct ErrorJump {
    // This has to remain the first member: libjpeg hands back a pointer to it, and error_exit
    // casts that pointer to the whole ErrorJump to reach the jump buffer.
    jpeg_error_mgr mgr;
    jmp_buf back;
  };
  // Zeroed so that the clean-up after a jump can destroy it even when creation itself failed.
  jpeg_decompress_struct d{};
  ErrorJump err;
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->back, 1); };
  err.mgr.output_message = [](j_common_ptr) {};
  // Declared ahead of setjmp so that a jump does not skip its destructor; it is released by the
  // normal return.
  std::vector<unsigned char> row;
  // Assigned after setjmp and read after a jump, so it must be volatile for its value to be
  // reliable there.
  cairo_surface_t* volatile s = nullptr;
  if (setjmp(err.back)) {
    char message[JMSG_LENGTH_MAX];
    err.mgr.format_message(reinterpret_cast<j_common_ptr>(&d), message);
    std::fprintf(stderr, "assetgen: cannot read %s: %s\n", path.c_str(), message);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    if (s) cairo_surface_destroy(s);
    return nullptr;
  }
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // jpeg_read_header picks a default output space and jpeg_start_decompress acts on it, so the
  // override belongs between the two. It makes a row three bytes per pixel for greyscale files as
  // well.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  int w = static_cast<int>(d.output_width), h = static_cast<int>(d.output_height);
  s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  row.resize(static_cast<size_t>(w) * 3);
  while (d.output_scanline < d.output_height) {
    // The row number is taken before the read, because jpeg_read_scanlines advances
    // output_scanline; that advance is also what ends the loop.
    int y = static_cast<int>(d.output_scanline);
    JSAMPROW rp = row.data();
    jpeg_read_scanlines(&d, &rp, 1);
    uint32_t* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      px[x] = 0xFF000000u | (static_cast<uint32_t>(row[x * 3]) << 16) | (static_cast<uint32_t>(row[x * 3 + 1]) << 8) |
              row[x * 3 + 2];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace assetgen
