#include "engine/ClipNode.h"

#include <cmath>

namespace eng {

ClipNode* ClipNode::create(const Rect& clip) {
  auto* c = new ClipNode();
  c->clip_ = clip;
  c->autorelease();
  return c;
}

// The box around the clip rectangle as the node's transform places it, cut to whole pixels
// (floor of the corners) so neighbouring clip nodes never overlap or leave a gap.
void ClipNode::clipBox(const AffineTransform& world, int* x, int* y, int* w, int* h) const {
  Rect r = world.applyToRect(clip_);
  int x0 = int(std::floor(r.getMinX())), y0 = int(std::floor(r.getMinY()));
  int x1 = int(std::floor(r.getMaxX())), y1 = int(std::floor(r.getMaxY()));
  *x = x0;
  *y = y0;
  *w = std::max(0, x1 - x0);
  *h = std::max(0, y1 - y0);
}

void ClipNode::visit(DrawContext& ctx, const AffineTransform& parentTransform) {
  if (!visible_) return;
  int x, y, w, h;
  clipBox(parentTransform.concat(getNodeToParentTransform()), &x, &y, &w, &h);
  ctx.pushScissor(x, y, w, h);
  Node::visit(ctx, parentTransform);
  ctx.popScissor();
}

}  // namespace eng
