// Bitmap-font labels. A font is an AngelCode text .fnt file with its page pictures (loaded once,
// kept in the font cache). A label lays its text out in lines: explicit "\n" breaks, and with a
// line width, word wrap at spaces (a word longer than the width keeps a line of its own); lines are
// aligned left, centre or right against the widest line. Content size: the widest line by the
// width of its glyphs (advances, kerning, and the last glyph's ink), times the font's lineHeight
// per line. A missing or broken font gives an empty label of size zero after one log line.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

enum class TextAlignment { Left, Center, Right };

// --- a parsed font
class BMFont : public Ref {
 public:
  struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the page picture, origin top-left
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int page = 0;
  };
  // Parses .fnt text; false with a message in *error when the text is not a usable font.
  [[nodiscard]] static bool parse(const std::string& text, BMFont* out, std::string* error);
  // The font of a file, through the font cache; nullptr (one log line per file) on failure.
  static BMFont* get(const std::string& fntFile);
  static void purgeCache();
  ~BMFont() override;

  int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
  std::map<std::pair<uint32_t, uint32_t>, int> kerning;
  std::vector<std::string> pageFiles;  // relative to the .fnt's folder
  std::vector<Texture*> pages;         // retained; null where a page failed to load
  std::string file;

  const Glyph* glyph(uint32_t code) const;
  int kern(uint32_t first, uint32_t second) const;

  static constexpr int MaxPages = 16;
  static constexpr int MaxGlyphs = 65536;
};

// --- the label
class Label : public Node {
 public:
  // width 0: no wrapping. imageOffset moves every glyph (font units).
  static Label* create(const std::string& text, const std::string& fntFile, float width = 0,
                       TextAlignment alignment = TextAlignment::Left, Vec2 imageOffset = Vec2());
  ~Label() override;
  const char* kindName() const override { return "Label"; }

  void setString(const std::string& text);
  const std::string& getString() const override { return text_; }
  void setWidth(float width);
  float getWidth() const { return width_; }
  void setAlignment(TextAlignment alignment);
  TextAlignment getAlignment() const { return alignment_; }
  const std::string& getFntFile() const { return fntFile_; }
  bool hasFont() const { return font_ != nullptr; }
  int getLineCount() const { return lineCount_; }
  void setBlendFunc(BlendFunc blend) { blend_ = blend; }
  BlendFunc getBlendFunc() const { return blend_; }

  // Laid-out glyphs in node space (for inspection and tests): one per character with ink.
  struct Placed {
    uint32_t code;
    Rect rect;  // in node space, y up
    int line;
  };
  const std::vector<Placed>& getPlacedGlyphs() const { return placed_; }

  void draw(DrawContext& ctx, const AffineTransform& world) override;

 private:
  void layout();

  std::string text_, fntFile_;
  BMFont* font_ = nullptr;  // retained
  float width_ = 0;
  TextAlignment alignment_ = TextAlignment::Left;
  Vec2 imageOffset_;
  BlendFunc blend_;
  std::vector<Placed> placed_;
  std::vector<Rect> uv_;  // texture coordinates per placed glyph (u0, v0, u1, v1 as x, y, w, h)
  int lineCount_ = 0;
};

}  // namespace eng
