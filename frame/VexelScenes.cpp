// The screen history. Forward pushes a record and replaces the running scene with a fresh screen;
// back pops records and rebuilds the one left on top. Screens keep no state across navigation.
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Transition.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"

std::vector<std::unique_ptr<MyScene>> Scenes;
bool HasRunWithScene = false;

// Transition lengths, in seconds.
static constexpr float CrossFadeSeconds = 0.5f;
static constexpr float FadeSeconds = 0.5f;
static constexpr float FadeSlowSeconds = 1.0f;

MyScene::MyScene(SceneType aType, std::string aParam, TransitionType aTransition)
    : type(aType), param(std::move(aParam)), transition(aTransition) {}

eng::Scene* MyScene::GetScene() const { return SceneFactory::Create(type); }

const char* SceneTypeName(int type) {
  static const char* const names[] = {"SceneRoom",     "SceneGame",    "SceneScores",
                                      "SceneSettings", "SceneProfile", "SceneStats"};
  return type >= 0 && type < static_cast<int>(std::size(names)) ? names[type] : "";
}

void VexelUtil::NextScene(SceneType type, const std::string& param, TransitionType transition) {
  Scenes.push_back(std::make_unique<MyScene>(type, param, transition));
  MyScene* record = Scenes.back().get();
  if (HasRunWithScene) {
    ChangeScene(record, record->transition);
    return;
  }
  eng::Scene* scene = record->GetScene();
  if (!scene) {
    eng::log("scene no screen for type %d", static_cast<int>(type));
    return;
  }
  eng::Director::getInstance()->runWithScene(scene);
  HasRunWithScene = true;
}

void VexelUtil::NextScene(SceneType type, int param, TransitionType transition) {
  NextScene(type, IntToString(param), transition);
}

// Going back never re-enters a game: from the results it leads past the finished game, unless that
// game is the only screen left.
void VexelUtil::PrevScene(int count) {
  for (int i = 0; i < count && !Scenes.empty(); i++) Scenes.pop_back();
  if (Scenes.size() > 1 && Scenes.back()->type == SceneGame) Scenes.pop_back();
  if (Scenes.empty()) {
    eng::Director::getInstance()->end();
    return;
  }
  MyScene* record = Scenes.back().get();
  ChangeScene(record, record->transition);
}

void VexelUtil::ChangeScene(MyScene* record, TransitionType transition) {
  if (!record) return;
  eng::Scene* scene = record->GetScene();
  if (!scene) {
    eng::log("scene no screen for type %d", static_cast<int>(record->type));
    return;
  }
  eng::Director* director = eng::Director::getInstance();
  switch (transition) {
    case TransitionNone:
      director->replaceScene(scene);
      break;
    case TransitionCrossFade:
      director->replaceScene(eng::TransitionCrossFade::create(CrossFadeSeconds, scene));
      break;
    case TransitionFade:
      director->replaceScene(eng::TransitionFade::create(FadeSeconds, scene));
      break;
    case TransitionFadeSlow:
      director->replaceScene(eng::TransitionFade::create(FadeSlowSeconds, scene));
      break;
    default:
      break;  // an unknown transition leaves the running scene on display
  }
}

MyScene* VexelUtil::GetCurrentScene() { return Scenes.empty() ? nullptr : Scenes.back().get(); }
