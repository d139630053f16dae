// SceneType -> factory, in one place. Each screen puts its own scene factory in its row when it
// lands; until then a row opens a placeholder that shows the type's name.
#include "frame/SceneFactory.h"

#include <algorithm>

#include "engine/Label.h"
#include "engine/Scene.h"
#include "frame/DeviceMetrics.h"
#include "screens/GameLayer.h"
#include "screens/ScoresLayer.h"

// The placeholder's label font (generated asset); without it the label still carries its text.
static const char* const PlaceholderFont = "fonts_bm/MuseoSans_700.fnt";

static eng::Scene* PlaceholderRoom() { return SceneFactory::Placeholder("SceneRoom"); }
static eng::Scene* PlaceholderSettings() { return SceneFactory::Placeholder("SceneSettings"); }
static eng::Scene* PlaceholderProfile() { return SceneFactory::Placeholder("SceneProfile"); }
static eng::Scene* PlaceholderStats() { return SceneFactory::Placeholder("SceneStats"); }

static SceneFactoryFn Factories[] = {
    PlaceholderRoom,      // SceneRoom: RoomLayer
    GameLayer::scene,     // SceneGame: GameLayer
    ScoresLayer::scene,   // SceneScores: ScoresLayer
    PlaceholderSettings,  // SceneSettings: SettingsLayer
    PlaceholderProfile,   // SceneProfile: ProfileLayer
    PlaceholderStats,     // SceneStats: StatsLayer
};

eng::Scene* SceneFactory::Create(int type) {
  if (type < 0 || type >= static_cast<int>(std::size(Factories)) || !Factories[type]) return nullptr;
  return Factories[type]();
}

SceneFactoryFn SceneFactory::Set(SceneType type, SceneFactoryFn factory) {
  int i = static_cast<int>(type);
  if (i < 0 || i >= static_cast<int>(std::size(Factories))) return nullptr;
  SceneFactoryFn old = Factories[i];
  Factories[i] = factory;
  return old;
}

eng::Scene* SceneFactory::Placeholder(const char* text) {
  eng::Scene* scene = eng::Scene::create();
  eng::Label* label = eng::Label::create(text, PlaceholderFont);
  label->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  label->setPosition(Width / 2, Height / 2);
  // The font is drawn for the reference screen; keep the name to half the width of this one.
  float w = label->getContentSize().width;
  if (w > 0) label->setScale(std::min(1.0f, Width * 0.5f / w));
  scene->addChild(label);
  return scene;
}
