/*
 * Tests and joins rectangles by their edges, and applies, chains and undoes affine transforms. The
 * edge tests expect sizes that are not negative.
 */
#include "engine/Geometry.h"

#include <algorithm>

namespace eng {

bool Rect::containsPoint(Vec2 p) const {
  return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& r) const {
  // Touching counts as meeting: spans 0..10 and 10..20 intersect.
  return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() || r.getMaxY() < getMinY());
}

Rect Rect::unionWithRect(const Rect& r) const {
  float x0 = std::min(getMinX(), r.getMinX()), y0 = std::min(getMinY(), r.getMinY());
  float x1 = std::max(getMaxX(), r.getMaxX()), y1 = std::max(getMaxY(), r.getMaxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect AffineTransform::applyToRect(const Rect& r) const {
  Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
               apply(Vec2(r.getMaxX(), r.getMaxY())), apply(Vec2(r.getMinX(), r.getMaxY()))};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  // Under rotation or skew, different corners can give each extreme, so all four are compared.
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Translation by 10 concat a scale of 2 has a = 2 and tx = 10, taking x = 3 to 16.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
  // (this ∘ o)(p) = this(o(p))
  return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
  float det = a * d - b * c;
  if (det == 0) return Identity;  // a collapsed node (scale 0) maps nothing back; identity is harmless
  float id = 1.0f / det;
  // The last two terms undo the translation: for that same transform a = 0.5 and tx = -5, taking
  // 16 back to 3.
  return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
}

}  // namespace eng
