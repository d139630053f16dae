// Scenes and layers: a scene is the root of what the director shows; a layer is a window-sized
// node that screens derive from; a colour layer is a flat rectangle of one colour.
#pragma once

#include "engine/Node.h"

namespace eng {

class Scene : public Node {
 public:
  static Scene* create();  // window-sized, origin at the window's bottom-left
  bool init() override;
  const char* kindName() const override { return "Scene"; }
};

class Layer : public Node {
 public:
  static Layer* create();  // window-sized; its origin sits at its position whatever the anchor
  bool init() override;
  const char* kindName() const override { return "Layer"; }
};

class LayerColor : public Layer {
 public:
  static LayerColor* create(const Color4B& color);                          // window-sized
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
