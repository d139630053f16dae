/*
 * Makes an offscreen target and shows its colour texture through a flipped child sprite. The
 * fields are filled only once the renderer has granted both ids, so after a refusal target_ stays
 * 0 and begin and end do nothing. begun_ pairs each beginTarget with one endTarget.
 */
#include "engine/RenderTexture.h"

#include "engine/Director.h"
#include "engine/Log.h"

namespace eng {

RenderTexture* RenderTexture::create(int width, int height) {
  auto* rt = new RenderTexture();
  rt->setAnchorPoint(Vec2(0.5f, 0.5f));
  rt->autorelease();
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
    log("render texture: size %dx%d refused", width, height);
    return rt;
  }
  Renderer* r = Director::getInstance()->getRenderer();
  TextureId colour = 0;
  TargetId target = r->CreateTarget(width, height, &colour);
  if (!target || !colour) {
    log("render texture: the renderer refused a %dx%d target", width, height);
    return rt;
  }
  rt->renderer_ = r;
  rt->target_ = target;
  rt->texture_ = Texture::createBorrowed(colour, width, height);
  // This reference is dropped in the destructor; the sprite retains its own.
  rt->texture_->retain();
  rt->setContentSize(Size(float(width), float(height)));
  // The target's rows are stored y-up; the sprite flips them back.
  rt->sprite_ = Sprite::createWithTexture(rt->texture_);
  rt->sprite_->setFlipY(true);
  // The sprite is anchored at its centre: for 200x100 it sits at (100, 50) and covers the node
  // exactly.
  rt->sprite_->setPosition(float(width) / 2, float(height) / 2);
  rt->addChild(rt->sprite_);
  return rt;
}

RenderTexture::~RenderTexture() {
  if (begun_) end();
  if (texture_) texture_->release();
  // The id means something only to the renderer that issued it, so it is not passed to a
  // replacement.
  if (target_ && renderer_ == Director::getInstance()->getRenderer()) renderer_->DeleteTarget(target_);
}

void RenderTexture::begin() {
  if (!target_ || begun_) return;
  begun_ = true;
  Director::getInstance()->getDrawContext()->beginTarget(target_);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  begin();
  // Without an open target the clear would wipe whatever is being drawn to, such as the screen.
  if (begun_) Director::getInstance()->getDrawContext()->clear(r, g, b, a);
}

void RenderTexture::clear(float r, float g, float b, float a) {
  beginWithClear(r, g, b, a);
  end();
}

void RenderTexture::end() {
  if (!begun_) return;
  begun_ = false;
  Director::getInstance()->getDrawContext()->endTarget();
}

}  // namespace eng
