// The application's scene table: the screen each scene type opens. The frame keeps the table and knows
// no screen; each screen adds its row here when it lands, and a type left out keeps the placeholder.
#include "app/AppDelegate.h"
#include "frame/SceneFactory.h"
#include "screens/GameLayer.h"
#include "screens/ProfileLayer.h"
#include "screens/RoomLayer.h"
#include "screens/ScoresLayer.h"
#include "screens/SettingsLayer.h"
#include "screens/StatsLayer.h"

namespace {
struct SceneRow {
  SceneType type;
  SceneFactoryFn factory;
};

const SceneRow SceneTable[] = {
    {SceneRoom, RoomLayer::scene},         {SceneGame, GameLayer::scene},       {SceneScores, ScoresLayer::scene},
    {SceneSettings, SettingsLayer::scene}, {SceneProfile, ProfileLayer::scene}, {SceneStats, StatsLayer::scene},
};
}  // namespace

void AppDelegate::RegisterScenes() {
  for (const SceneRow& row : SceneTable) SceneFactory::Set(row.type, row.factory);
}
