// A small Cairo drawing kit for the generated pictures: canvases, colours, rounded shapes, vertical
// gradients, top highlights, soft (blurred) shadows and glows, text with outlines in the system's free
// fonts, and PNG / JPEG writers. Every picture generator of assetgen draws with it.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

// ---- Colours -------------------------------------------------------------------------------------

// A straight-alpha colour with components 0..1.
struct Color {
  double r = 0, g = 0, b = 0, a = 1;
  // From 0xRRGGBB.
  static Color Hex(unsigned rgb, double alpha = 1.0);
  static Color Grey(double v, double alpha = 1.0) { return {v, v, v, alpha}; }
  // Channel-wise mix towards o by t (alpha included).
  Color Mix(const Color& o, double t) const;
  Color Alpha(double alpha) const { return {r, g, b, alpha}; }
  Color Lighter(double t) const { return Mix(Color{1, 1, 1, a}, t); }
  Color Darker(double t) const { return Mix(Color{0, 0, 0, a}, t); }
};

void SetColor(cairo_t* cr, const Color& c);

// ---- Canvas --------------------------------------------------------------------------------------

// A transparent ARGB32 image with its drawing context.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Paints another canvas onto this one at pixel (x, y), whatever this one's transformation, with an opacity.
  void Paint(const Canvas& other, double x = 0, double y = 0, double alpha = 1.0) const;

 private:
  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A shape is a function that adds a path to the context (without filling it).
using Shape = std::function<void(cairo_t*)>;

// ---- Shapes --------------------------------------------------------------------------------------

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
// A rounded rectangle whose radius is half its height.
void Pill(cairo_t* cr, double x, double y, double w, double h);
void Circle(cairo_t* cr, double cx, double cy, double radius);
// A five-pointed (or n-pointed) star centred at (cx, cy) with rounded tips.
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5, double rotationDeg = -90,
          double roundness = 0.0);

// ---- Fills and effects ---------------------------------------------------------------------------

using Stops = std::vector<std::pair<double, Color>>;
// A linear gradient from y0 (offset 0) to y1 (offset 1); the caller destroys it.
cairo_pattern_t* VerticalGradient(double y0, double y1, const Stops& stops);
cairo_pattern_t* RadialGradient(double cx, double cy, double r0, double r1, const Stops& stops);
// Fills the shape with a vertical gradient.
void FillVertical(cairo_t* cr, const Shape& shape, double y0, double y1, const Stops& stops);
void FillColor(cairo_t* cr, const Shape& shape, const Color& c);
// Strokes the shape's outline with a line of the given width.
void StrokeColor(cairo_t* cr, const Shape& shape, const Color& c, double width);
// A white glaze over the top part of the shape: fades from alpha at yTop to 0 at yBottom, clipped to the
// shape.
void Highlight(cairo_t* cr, const Shape& shape, double yTop, double yBottom, double alpha);
// Blurs an ARGB32 or A8 surface in place (three box passes approximating a Gaussian of sigma `radius`/2).
void Blur(cairo_surface_t* surface, double radius);
// A soft shadow of the shape painted under whatever is drawn next: the shape's silhouette moved by
// (dx, dy), blurred by `blur` and painted in colour c.
void SoftShadow(Canvas& canvas, const Shape& shape, double dx, double dy, double blur, const Color& c);
// A soft inner shade along the shape's edges (darker rim), clipped to the shape.
void InnerShade(Canvas& canvas, const Shape& shape, double blur, const Color& c, double dx = 0, double dy = 0);

// A raised, glossy piece of interface (a button, a panel): soft drop shadow, a darker lip below the face
// that gives it depth, a vertical body gradient, an inner shade and rim along its edge, and a glaze on its
// upper part. `top` and `bottom` are the face's vertical extent.
struct RaisedStyle {
  Stops body{{0, Color::Grey(1)}, {1, Color::Grey(0.85)}};
  Color lip = Color::Grey(0.6);
  double lipDepth = 0;
  Color rim = Color::Grey(1, 0.6);
  double rimWidth = 0;  // width of the rim inside the face's edge
  Color innerShade = Color::Grey(0, 0.25);
  double innerShadeBlur = 0;
  Color shadow = Color::Grey(0, 0.35);
  double shadowDy = 0, shadowBlur = 0;
  double glaze = 0, glazeEnd = 0.5;  // glaze alpha at the top, fading out at glazeEnd of the face height
};
void DrawRaised(Canvas& canvas, const Shape& face, double top, double bottom, const RaisedStyle& style);

// Writes the canvas as outDir + relPath ("gfx/tile.png"), creating folders.
[[nodiscard]] bool SavePicture(const Canvas& canvas, const std::string& outDir, const std::string& relPath);

// ---- Text ----------------------------------------------------------------------------------------

// Font files of the system's free fonts.
namespace fonts {
extern const char* LatoBlack;
extern const char* LatoHeavy;
extern const char* LatoBold;
extern const char* RobotoBold;
extern const char* RobotoBlack;
extern const char* Lobster;
}  // namespace fonts

// False once any font file failed to open in this run: the pictures drawn since lack their text.
bool FontsOk();

// Adds the text's outline path, kerned, with extra letter spacing (in pixels), so that its ink box is
// anchored at (x, y) by (ax, ay) in 0..1 of the box (0,0 top-left). Returns false when the font fails.
bool TextPath(cairo_t* cr, const std::string& fontFile, double size, const std::string& text, double x, double y,
              double ax = 0.5, double ay = 0.5, double spacing = 0);
// The ink box (x, y, w, h) of the text placed at the origin.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};
Box TextInk(const std::string& fontFile, double size, const std::string& text, double spacing = 0);

// A text drawn in the game's display style: outline (drawn first, round joins), vertical-gradient fill,
// optional soft shadow below and a glaze on the upper half.
struct TextStyle {
  std::string font;
  double size = 100;
  double spacing = 0;
  Stops fill{{0, Color::Grey(1)}, {1, Color::Grey(1)}};
  double outline = 0;  // full stroke width in pixels (half of it shows outside the letters)
  Color outlineColor{0, 0, 0, 1};
  double shadowDy = 0, shadowBlur = 0;
  Color shadowColor{0, 0, 0, 0.35};
  double glaze = 0;  // alpha of the top highlight
};
void DrawText(Canvas& canvas, const TextStyle& style, const std::string& text, double x, double y, double ax = 0.5,
              double ay = 0.5);

// ---- Files ---------------------------------------------------------------------------------------

// Writes a straight-alpha PNG (creating folders); logs and returns false on failure.
[[nodiscard]] bool WritePng(cairo_surface_t* surface, const std::string& path);
// Writes an opaque JPEG (alpha ignored, drawn over black) at the given quality.
[[nodiscard]] bool WriteJpeg(cairo_surface_t* surface, const std::string& path, int quality = 90);
// Reads a PNG or JPEG into an ARGB32 surface; nullptr (logged) on failure. The caller destroys it.
cairo_surface_t* ReadImage(const std::string& path);

}  // namespace assetgen
