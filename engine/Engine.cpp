// Static constants of the value types.
#include "engine/Geometry.h"

namespace eng {
// Each type is still incomplete inside its own body, so these members get their values here.
const Vec2 Vec2::Zero{};
const Size Size::Zero{};
const Rect Rect::Zero{};
// The member defaults, a = d = 1 and the rest 0, leave points unchanged.
const AffineTransform AffineTransform::Identity{};
const Color3B Color3B::White{255, 255, 255};
const Color3B Color3B::Black{0, 0, 0};
const Color3B Color3B::Red{255, 0, 0};
const Color3B Color3B::Green{0, 255, 0};
const Color3B Color3B::Blue{0, 0, 255};
const Color3B Color3B::Yellow{255, 255, 0};
const Color3B Color3B::Gray{166, 166, 166};
}  // namespace eng
