// The render texture: an offscreen picture of a given size. Between begin() and end(), nodes drawn
// with visit() land in it (in its own pixel space, origin bottom-left); its sprite child shows it,
// flipped because target pictures are stored y-up. Drawn nodes keep their own blend functions, so
// a node drawn with (Zero, OneMinusSrcAlpha) cuts a hole.
#pragma once

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace eng {

class RenderTexture : public Node {
 public:
  static RenderTexture* create(int width, int height);  // an empty node of size zero on failure
  ~RenderTexture() override;
  const char* kindName() const override { return "RenderTexture"; }

  void begin();
  void beginWithClear(float r, float g, float b, float a);
  void clear(float r, float g, float b, float a);  // begin + clear + end
  void end();

  Sprite* getSprite() const { return sprite_; }
  Texture* getTexture() const { return texture_; }
  TargetId getTargetId() const { return target_; }

  static constexpr int MaxSide = 4096;

 private:
  Renderer* renderer_ = nullptr;
  TargetId target_ = 0;
  Texture* texture_ = nullptr;  // retained
  Sprite* sprite_ = nullptr;    // a child
  bool begun_ = false;
};

}  // namespace eng
