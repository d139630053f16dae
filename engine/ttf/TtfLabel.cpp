/*
 * Turns a string, font file, size, width and alignment into one texture and draws it as a single
 * quad. The setters and create store their values and then call render, which replaces the texture
 * and takes the bitmap's size as the content size. draw only reads that result. The label holds
 * one reference to the texture, taken in render and given back by the next render or the
 * destructor.
 */
#include "engine/ttf/TtfLabel.h"

#include <cmath>

#include "engine/ttf/TtfRaster.h"

namespace eng {

TtfLabel* TtfLabel::create(const std::string& text, const std::string& fontFile, float fontSize, float width,
                           TextAlignment alignment) {
  TtfLabel* label = new TtfLabel();
  label->text_ = text;
  label->fontFile_ = fontFile;
  label->fontSize_ = fontSize;
  label->width_ = width;
  label->alignment_ = alignment;
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->render();
  label->autorelease();
  return label;
}

TtfLabel::~TtfLabel() {
  if (texture_) texture_->release();
}

void TtfLabel::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  render();
}

void TtfLabel::setFontFile(const std::string& fontFile) {
  if (fontFile == fontFile_) return;
  fontFile_ = fontFile;
  render();
}

void TtfLabel::setFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  render();
}

void TtfLabel::setWidth(float width) {
  if (width == width_) return;
  width_ = width;
  render();
}

void TtfLabel::setAlignment(TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  render();
}

void TtfLabel::render() {
  // Counts passes, including those that end without a texture.
  ++renders_;
  if (texture_) {
    texture_->release();
    texture_ = nullptr;
  }
  TtfAlign align = alignment_ == TextAlignment::Center  ? TtfAlign::Center
                   : alignment_ == TextAlignment::Right ? TtfAlign::Right
                                                        : TtfAlign::Left;
  TtfBitmap bitmap;
  // A width of 99.6 becomes 100; one that rounds to 0, such as 0.3, turns wrapping off just as 0
  // does.
  int lineWidth = width_ > 0 ? static_cast<int>(std::lround(width_)) : 0;
  hasFont_ = TtfRaster::Render(fontFile_, fontSize_, text_, lineWidth, align, &bitmap);
  lines_ = bitmap.lines;
  if (!hasFont_ || bitmap.width == 0 || bitmap.height == 0) {
    setContentSize(Size(float(bitmap.width), float(bitmap.height)));  // zero for a bad font or no text
    return;
  }
  texture_ = Texture::createWithData(bitmap.width, bitmap.height, bitmap.rgba.data());
  if (texture_) texture_->retain();
  setContentSize(Size(float(bitmap.width), float(bitmap.height)));
}

void TtfLabel::draw(DrawContext& ctx, const AffineTransform& world) {
  // render leaves no texture for an unusable font or empty text, so there is no quad to ask for.
  if (!texture_ || contentSize_.width <= 0 || contentSize_.height <= 0) return;
  Quad* q = ctx.allocQuads(1, texture_->getId(), blend_, programId());
  // The picture's first row is its top: the quad's bottom edge samples v = 1.
  fillQuad(q, world, Rect(0, 0, contentSize_.width, contentSize_.height), 0, 1, 1, 0, premultipliedColor());
}

}  // namespace eng
