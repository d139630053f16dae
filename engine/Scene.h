// Scenes and layers: a scene is the root of what the director shows; a layer is a window-sized
// node that screens derive from; a colour layer is a flat rectangle of one colour.
#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

namespace eng {

class Scene : public Node {
 public:
  static Scene* create();  // window-sized, origin at the window's bottom-left
  bool init() override;
  const char* kindName() const override { return "Scene"; }
};

// A layer that is also a KeypadReceiver can take the back key: with setKeypadEnabled(true) its
// keyBackClicked() is called while it is in the running scene (registered on enter, unregistered on
// exit). A layer that is no KeypadReceiver ignores the setting.
class Layer : public Node {
 public:
  static Layer* create();  // window-sized; its origin sits at its position whatever the anchor
  bool init() override;
  const char* kindName() const override { return "Layer"; }
  void setKeypadEnabled(bool enabled);
  bool isKeypadEnabled() const { return keypad_; }
  void onEnter() override;
  void onExit() override;

 private:
  KeypadReceiver* receiver() { return dynamic_cast<KeypadReceiver*>(this); }
  bool keypad_ = false;
};

class LayerColor : public Layer {
 public:
  static LayerColor* create(const Color4B& color);  // window-sized
  static LayerColor* create(const Color4B& color, float width, float height);
  bool initWithColor(const Color4B& color, float width, float height);
  const char* kindName() const override { return "LayerColor"; }
  void setBlendFunc(BlendFunc blend) { blend_ = blend; }
  BlendFunc getBlendFunc() const { return blend_; }
  void draw(DrawContext& ctx, const AffineTransform& world) override;

 private:
  BlendFunc blend_;
};

}  // namespace eng
