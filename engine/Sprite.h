// The sprite: a picture (a texture, or a rectangle of one) drawn as one quad, tinted by its
// colour, with its opacity and blend function. A sprite whose picture cannot be loaded stays empty
// (size zero, draws nothing) after one log line naming the file.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

class Sprite : public Node {
 public:
  static Sprite* create();                         // empty
  static Sprite* create(const std::string& file);  // through the texture cache
  static Sprite* createWithTexture(Texture* texture);
  static Sprite* createWithTexture(Texture* texture, const Rect& rect);
  ~Sprite() override;
  const char* kindName() const override { return "Sprite"; }

  // --- the picture
  // Re-pictures the sprite from a file; on failure the sprite keeps its picture and false is returned.
  bool setTexture(const std::string& file);
  void setTexture(Texture* texture);  // whole texture; content size follows
  Texture* getTexture() const { return texture_; }
  void setTextureRect(const Rect& rect);  // texture pixels, origin top-left; content size follows
  const Rect& getTextureRect() const { return rect_; }
  const std::string& getFileName() const override { return fileName_; }

  // --- drawing options
  void setFlipX(bool flip) { flipX_ = flip; }
  void setFlipY(bool flip) { flipY_ = flip; }  // render-texture pictures are stored y-up
  bool isFlipX() const { return flipX_; }
  bool isFlipY() const { return flipY_; }
  void setBlendFunc(BlendFunc blend) { blend_ = blend; }
  BlendFunc getBlendFunc() const { return blend_; }

  void draw(DrawContext& ctx, const AffineTransform& world) override;

 protected:
  Texture* texture_ = nullptr;  // retained
  Rect rect_;
  std::string fileName_;
  bool flipX_ = false, flipY_ = false;
  BlendFunc blend_;
};

}  // namespace eng
