/*
 * Plays a change of scenes as a scene of its own, which holds references to both scenes and draws
 * them until its time is up. onEnter turns touches off, starts the incoming scene and schedules
 * tick; tick adds up elapsed_ and calls finish, which hands the incoming scene to the director.
 * onExit turns touches on again and shuts down the outgoing scene. The subclasses supply
 * drawScenes, which works from getProgress. An outgoing scene must be set before onEnter to be
 * told that it is leaving.
 */
#include "engine/Transition.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/RenderTexture.h"

namespace eng {
namespace {
const std::string TickKey = "#transition";

void DrawVeil(DrawContext& ctx, Color3B color, float alpha) {
  Director* d = Director::getInstance();
  // Rounded to the nearest step: alpha 0.5 gives 128. The colour is then premultiplied by it, so a
  // red of 200 becomes 200 * 128 / 255 = 100.
  uint8_t a = uint8_t(std::clamp(alpha, 0.f, 1.f) * 255 + 0.5f);
  if (a == 0) return;
  Quad q;
  float w = float(d->getWindowWidth()), h = float(d->getWindowHeight());
  const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
  for (int i = 0; i < 4; i++) {
    q.v[i].x = xs[i];
    q.v[i].y = ys[i];
    q.v[i].r = uint8_t(color.r * a / 255);
    q.v[i].g = uint8_t(color.g * a / 255);
    q.v[i].b = uint8_t(color.b * a / 255);
    q.v[i].a = a;
  }
  ctx.drawQuads(&q, 1, 0, BlendFunc(), 0);
}
}  // namespace

TransitionScene::~TransitionScene() {
  if (in_) in_->release();
  if (out_) out_->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* in) {
  Scene::init();
  // A negative duration counts as zero, which ends the transition at its first tick. The incoming
  // scene must not be null; both create functions turn that away beforehand.
  duration_ = std::max(0.f, duration);
  in_ = in;
  in_->retain();
  return true;
}

void TransitionScene::setOutScene(Scene* out) {
  // Retained before the old one is released, so setting the same scene again cannot free it in
  // between.
  if (out) out->retain();
  if (out_) out_->release();
  out_ = out;
}

// A zero duration reads as complete, which also avoids the division; 0.3 s into 1.2 s gives 0.25.
float TransitionScene::getProgress() const { return duration_ > 0 ? std::clamp(elapsed_ / duration_, 0.f, 1.f) : 1.f; }

void TransitionScene::onEnter() {
  Scene::onEnter();
  Director::getInstance()->getTouchDispatcher()->setEnabled(false);
  if (out_) out_->onExitTransitionDidStart();
  in_->onEnter();
  schedule([this](float dt) { tick(dt); }, TickKey);
}

void TransitionScene::tick(float dt) {
  if (finished_) return;
  elapsed_ += dt;
  if (elapsed_ >= duration_) finish();
}

void TransitionScene::finish() {
  // Set before the director is called, since onExit reads it to tell a completed transition, whose
  // incoming scene must keep running, from one replaced early.
  finished_ = true;
  unschedule(TickKey);
  Director::getInstance()->replaceScene(in_);
}

void TransitionScene::onExit() {
  Scene::onExit();
  Director::getInstance()->getTouchDispatcher()->setEnabled(true);
  if (out_ && out_->isRunning()) {
    out_->onExit();
    out_->cleanup();
  }
  if (!finished_ && in_->isRunning()) {  // replaced before the end: the incoming scene leaves too
    in_->onExit();
    in_->cleanup();
  }
}

void TransitionScene::cleanup() { Scene::cleanup(); }

void TransitionScene::visit(DrawContext& ctx, const AffineTransform& parentTransform) {
  if (!visible_) return;
  drawScenes(ctx, parentTransform);
}

// --- cross-fade
TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
  if (!scene) {
    log("transition: cross-fade without a scene");
    return nullptr;
  }
  auto* t = new TransitionCrossFade();
  t->initWithDuration(duration, scene);
  t->autorelease();
  return t;
}

TransitionCrossFade::~TransitionCrossFade() {
  if (outPicture_) outPicture_->release();
}

// The outgoing scene is drawn into a picture first and laid over the incoming one with falling
// opacity: fading the scene's nodes one by one would show them through each other.
void TransitionCrossFade::drawScenes(DrawContext& ctx, const AffineTransform& parent) {
  float p = getProgress();
  in_->visit(ctx, parent);
  if (!out_) return;
  Director* d = Director::getInstance();
  // Made at the first draw and kept for the later frames; the reference taken here is given back
  // in the destructor.
  if (!outPicture_) {
    outPicture_ = RenderTexture::create(d->getWindowWidth(), d->getWindowHeight());
    outPicture_->retain();
    outPicture_->setPosition(float(d->getWindowWidth()) / 2, float(d->getWindowHeight()) / 2);
  }
  if (!outPicture_->getSprite()) return;
  outPicture_->beginWithClear(0, 0, 0, 0);
  // Drawn without the parent's transform, which is applied when the picture itself is visited
  // below; using it here as well would apply it twice.
  out_->visit(ctx, AffineTransform::Identity);
  outPicture_->end();
  // At a progress of 0.25 the opacity is 0.75 * 255 + 0.5, cut to 191.
  outPicture_->setOpacity(uint8_t((1 - p) * 255 + 0.5f));
  outPicture_->visit(ctx, parent);
}

// --- fade through a colour
TransitionFade* TransitionFade::create(float duration, Scene* scene, Color3B color) {
  if (!scene) {
    log("transition: fade without a scene");
    return nullptr;
  }
  auto* t = new TransitionFade();
  t->initWithDuration(duration, scene);
  t->color_ = color;
  t->autorelease();
  return t;
}

void TransitionFade::drawScenes(DrawContext& ctx, const AffineTransform& parent) {
  float p = getProgress();
  // The scenes swap at the halfway point, where the veil is opaque and hides the change: its alpha
  // is 0.5 at progress 0.25, 1 at 0.5 and 0.5 again at 0.75. With no outgoing scene the first half
  // is the plain colour.
  if (p < 0.5f) {
    if (out_) out_->visit(ctx, parent);
    DrawVeil(ctx, color_, out_ ? p * 2 : 1.f);
  } else {
    in_->visit(ctx, parent);
    DrawVeil(ctx, color_, (1 - p) * 2);
  }
}

}  // namespace eng
