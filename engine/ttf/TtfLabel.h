// The TrueType label: text in a font file at a pixel size, drawn from a texture that is rendered
// again only when the text, font, size, width or alignment changes. Colour and opacity tint it like
// any node. A missing or unusable font gives an empty label of size zero after one log line.
#pragma once

#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

class TtfLabel : public Node {
 public:
  // width 0: one line per explicit break, no wrapping; otherwise wraps at spaces within width pixels.
  static TtfLabel* create(const std::string& text, const std::string& fontFile, float fontSize, float width = 0,
                          TextAlignment alignment = TextAlignment::Left);  // autoreleased
  ~TtfLabel() override;
  const char* kindName() const override { return "TtfLabel"; }

  // --- content (each change renders the texture again)
  void setString(const std::string& text);
  const std::string& getString() const override { return text_; }
  void setFontFile(const std::string& fontFile);
  const std::string& getFontFile() const { return fontFile_; }
  void setFontSize(float size);
  float getFontSize() const { return fontSize_; }
  void setWidth(float width);
  float getWidth() const { return width_; }
  void setAlignment(TextAlignment alignment);
  TextAlignment getAlignment() const { return alignment_; }

  // --- state
  bool hasFont() const { return hasFont_; }
  int getLineCount() const { return lines_; }
  Texture* getTexture() const { return texture_; }
  int getRenderCount() const { return renders_; }  // times the texture was made (inspection, tests)
  void setBlendFunc(BlendFunc blend) { blend_ = blend; }
  BlendFunc getBlendFunc() const { return blend_; }

  void draw(DrawContext& ctx, const AffineTransform& world) override;

 private:
  void render();

  std::string text_, fontFile_;
  float fontSize_ = 0, width_ = 0;
  TextAlignment alignment_ = TextAlignment::Left;
  Texture* texture_ = nullptr;  // retained
  BlendFunc blend_;
  bool hasFont_ = false;
  int lines_ = 0, renders_ = 0;
};

}  // namespace eng
