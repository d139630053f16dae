// The one table from SceneType to the factory that builds its screen's engine scene. The application
// registers its screens into it before launch (AppDelegate::RegisterScenes); a type without a screen opens a
// placeholder scene showing the type's name.
#pragma once

#include "frame/MyScene.h"

namespace eng {
class Scene;
}

using SceneFactoryFn = eng::Scene* (*)();

class SceneFactory {
 public:
  // A new autoreleased scene for the type; nullptr outside the table.
  static eng::Scene* Create(int type);
  // A scene holding one centred label with `text` (the placeholder screen).
  static eng::Scene* Placeholder(const char* text);
  // Replaces the factory of one type (tests, and screens registering themselves). Returns the old one.
  static SceneFactoryFn Set(SceneType type, SceneFactoryFn factory);
};
