#include "engine/Sprite.h"

#include "engine/Log.h"

namespace eng {

Sprite* Sprite::create() {
  auto* s = new Sprite();
  s->setAnchorPoint(Vec2(0.5f, 0.5f));
  s->autorelease();
  return s;
}

Sprite* Sprite::create(const std::string& file) {
  Sprite* s = create();
  s->fileName_ = file;  // kept even when the picture is missing, so the tree shows what was asked
  if (Texture* t = TextureCache::getInstance()->addImage(file)) s->setTexture(t);
  return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
  Sprite* s = create();
  if (texture) s->setTexture(texture);
  return s;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
  Sprite* s = createWithTexture(texture);
  if (texture) s->setTextureRect(rect);
  return s;
}

Sprite::~Sprite() {
  if (texture_) texture_->release();
}

bool Sprite::setTexture(const std::string& file) {
  Texture* t = TextureCache::getInstance()->addImage(file);
  if (!t) return false;
  setTexture(t);
  fileName_ = file;
  return true;
}

void Sprite::setTexture(Texture* texture) {
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
  if (texture) {
    fileName_ = texture->getFileName();
    setTextureRect(Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh())));
  } else {
    fileName_.clear();
    setTextureRect(Rect());
  }
}

void Sprite::setTextureRect(const Rect& rect) {
  rect_ = rect;
  setContentSize(rect.size);
}

void Sprite::draw(DrawContext& ctx, const AffineTransform& world) {
  if (!texture_ || contentSize_.width <= 0 || contentSize_.height <= 0) return;
  if (displayedOpacity_ == 0 && blend_ == BlendFunc()) return;  // leaves the target unchanged
  // A picture still decoding is not waited for while the sprite is wholly off the screen: a panel
  // that slides in starts moving at once, and its pictures are in by the time it shows.
  if (texture_->isDecoding() && !texture_->isDecoded() &&
      ctx.isOffScreen(world.applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height))))
    return;
  float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
  float u0 = rect_.getMinX() / tw, u1 = rect_.getMaxX() / tw;
  // Picture rows run top-down: the quad's bottom edge samples the rect's lower row.
  float vTop = rect_.getMinY() / th, vBottom = rect_.getMaxY() / th;
  if (flipX_) std::swap(u0, u1);
  if (flipY_) std::swap(vTop, vBottom);
  Quad* q = ctx.allocQuads(1, texture_->getId(), blend_, programId());
  fillQuad(q, world, Rect(0, 0, contentSize_.width, contentSize_.height), u0, vBottom, u1, vTop, premultipliedColor());
}

}  // namespace eng
