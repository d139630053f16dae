/*
 * Builds window-sized scene and layer nodes, keeps a layer's back-key registration in step with
 * its time on stage, and draws colour layers as one quad. keypad_ holds the wish; the dispatcher
 * is told when the layer enters or exits, or at once if the setting changes while running. Each
 * create returns an autoreleased node.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace eng {

Scene* Scene::create() {
  auto* s = new Scene();
  s->init();
  s->autorelease();
  return s;
}
bool Scene::init() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

Layer* Layer::create() {
  auto* l = new Layer();
  l->init();
  l->autorelease();
  return l;
}
bool Layer::init() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

void Layer::setKeypadEnabled(bool enabled) {
  keypad_ = enabled;
  KeypadReceiver* r = receiver();
  if (!r) return;
  KeypadDispatcher* keys = Director::getInstance()->getKeypadDispatcher();
  // Before the layer runs only the flag is kept, and onEnter registers it later.
  if (enabled && running_) keys->addReceiver(r);
  if (!enabled) keys->removeReceiver(r);
}

void Layer::onEnter() {
  Node::onEnter();
  if (keypad_) {
    if (KeypadReceiver* r = receiver()) Director::getInstance()->getKeypadDispatcher()->addReceiver(r);
  }
}

void Layer::onExit() {
  if (keypad_) {
    if (KeypadReceiver* r = receiver()) Director::getInstance()->getKeypadDispatcher()->removeReceiver(r);
  }
  Node::onExit();
}

LayerColor* LayerColor::create(const Color4B& color) {
  Size s = Director::getInstance()->getWinSize();
  return create(color, s.width, s.height);
}
LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  auto* l = new LayerColor();
  l->initWithColor(color, width, height);
  l->autorelease();
  return l;
}
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
  // Sets the window size and anchor rule first; the size given here then replaces the window's.
  Layer::init();
  setContentSize(Size(width, height));
  setColor(Color3B(color.r, color.g, color.b));
  setOpacity(color.a);
  return true;
}
void LayerColor::draw(DrawContext& ctx, const AffineTransform& world) {
  // A zero-alpha quad still matters under other blends: (Zero, SrcAlpha) multiplies the target by
  // 0 and erases it.
  if (displayedOpacity_ == 0 && blend_ == BlendFunc()) return;  // invisible under the default blend
  // Texture 0 is the white texel, so the quad shows the plain vertex colour.
  Quad* q = ctx.allocQuads(1, 0, blend_, programId());
  fillQuad(q, world, Rect(0, 0, contentSize_.width, contentSize_.height), 0, 0, 1, 1, premultipliedColor());
}

}  // namespace eng
