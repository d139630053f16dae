// The clip node: draws its children cut to a rectangle. The rectangle is given in the node's own
// space; at draw time it is turned into a scissor box in world (window) pixels.
#pragma once

#include "engine/Node.h"

namespace eng {

class ClipNode : public Node {
 public:
  static ClipNode* create(const Rect& clip);
  const char* kindName() const override { return "ClipNode"; }
  void setClipRect(const Rect& clip) { clip_ = clip; }
  const Rect& getClipRect() const { return clip_; }
  // The scissor box for the current transform, in whole pixels.
  void clipBox(const AffineTransform& world, int* x, int* y, int* w, int* h) const;
  void visit(DrawContext& ctx, const AffineTransform& parentTransform) override;

 private:
  Rect clip_;
};

}  // namespace eng
