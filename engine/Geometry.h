// Plain geometry and colour values of the engine: points, sizes, rectangles, 2D affine transforms
// and the three colour forms (bytes without alpha, bytes with alpha, floats).
#pragma once

#include <cmath>
#include <cstdint>

namespace eng {

// --- points and sizes
struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  float distance(Vec2 o) const { return (*this - o).length(); }
  static const Vec2 Zero;
};

struct Size {
  float width = 0, height = 0;
  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr bool operator==(const Size&) const = default;
  static const Size Zero;
};

// --- rectangles: origin is the bottom-left corner in the engine's y-up space
struct Rect {
  Vec2 origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
  constexpr bool operator==(const Rect&) const = default;
  float getMinX() const { return origin.x; }
  float getMidX() const { return origin.x + size.width * 0.5f; }
  float getMaxX() const { return origin.x + size.width; }
  float getMinY() const { return origin.y; }
  float getMidY() const { return origin.y + size.height * 0.5f; }
  float getMaxY() const { return origin.y + size.height; }
  bool containsPoint(Vec2 p) const;  // edges included
  bool intersectsRect(const Rect& r) const;
  Rect unionWithRect(const Rect& r) const;
  static const Rect Zero;
};

// --- 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Rect applyToRect(const Rect& r) const;  // the axis-aligned box around the transformed corners
  // this ∘ other: applies `other` first, then this
  AffineTransform concat(const AffineTransform& other) const;
  AffineTransform inverse() const;
  static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static const AffineTransform Identity;
};

// --- colours
struct Color3B {
  uint8_t r = 255, g = 255, b = 255;
  constexpr Color3B() = default;
  constexpr Color3B(uint8_t ar, uint8_t ag, uint8_t ab) : r(ar), g(ag), b(ab) {}
  constexpr bool operator==(const Color3B&) const = default;
  static const Color3B White, Black, Red, Green, Blue, Yellow, Gray;
};

struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr Color4B() = default;
  constexpr Color4B(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa) : r(ar), g(ag), b(ab), a(aa) {}
  constexpr Color4B(Color3B c, uint8_t aa) : r(c.r), g(c.g), b(c.b), a(aa) {}
  constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color4F() = default;
  constexpr Color4F(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}
  explicit Color4F(Color4B c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
  constexpr bool operator==(const Color4F&) const = default;
};

}  // namespace eng
