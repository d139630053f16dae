// The screen history: one record per screen the player went through, the screen on display last.
// The engine's own scene stack is never used; going back rebuilds the screen of the record on top.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {
class Scene;
}

enum SceneType : int {
  SceneRoom = 0,      // lobby
  SceneGame = 1,      // game screen
  SceneScores = 2,    // results screen
  SceneSettings = 3,  // settings screen
  SceneProfile = 4,   // profile screen
  SceneStats = 5,     // statistics screen
};

enum TransitionType : int {
  TransitionNone = 0,       // replace at once
  TransitionCrossFade = 1,  // 0.5 s cross-fade
  TransitionFade = 2,       // 0.5 s via black
  TransitionFadeSlow = 3,   // 1.0 s via black
};

// One record of the history.
class MyScene {
 public:
  MyScene(SceneType type, std::string param, TransitionType transition);

  // A new engine scene holding a fresh screen of this record's type (autoreleased); nullptr for a type
  // outside the table.
  eng::Scene* GetScene() const;

  SceneType type;
  std::string param;  // kept with the record; no screen reads it
  TransitionType transition;
};

// The history, bottom first; the list owns its records.
extern std::vector<std::unique_ptr<MyScene>> Scenes;
// The engine has been given its first scene.
extern bool HasRunWithScene;

// The name of a scene type ("SceneRoom"...), "" outside the table.
const char* SceneTypeName(int type);
