// Start-up: the device metrics and the one-time initialisation of every table, in launch order.
// The library draws in physical pixels, so every layout value comes from the metrics set here.
#include <cstdlib>

#include "economy/MyLevel.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"

float Width = 0, Height = 0;
float DimensionSmall = 0, DimensionBig = 0;
bool IsPortrait = false;
float DeviceSize = 1.0f;
int AndroidSDK = 0;
float SizeAdjust = 1.0f;
float MyScaleFull = 1.0f;
float MyScale = 1.0f;
float HeightStatus = 0;
float BorderBig = 0, BorderMedium = 0, BorderSmall = 0;
bool HasInitialized = false;

// Screens from these diagonals (inches) shrink the layout by the divisor.
static constexpr float TabletInches = 8.0f, TabletAdjust = 1.3f;
static constexpr float PhabletInches = 5.5f, PhabletAdjust = 1.15f;
// The status bar is drawn over the app from this API level on; its height in layout units.
static constexpr int StatusBarApiLevel = 19;
static constexpr float StatusBarUnits = 92.0f;

void VexelUtil::Init() {
  srand48(static_cast<int>(eng::Clock::calendarSeconds() * 1000));
  y2013 = {};
  y2013.tm_year = 113;
  y2013.tm_mon = 0;
  y2013.tm_mday = 1;
  GetDimensions();
  InitSizes();
  // Before anything reads the store: a batch a kill cut short (a game's rewards) is finished first.
  RecoverPrefBatch();
  InitStrings();
  InitFeatures();
  GetMyPlayer();
  CheckPcts();
  RoomManager::Init();
  MyGame::InitTileTypes();
  MyGame::GetLetterScores();
  MyLevel::GetStorePackages();
  MyLevel::GetXPLevels();
  MyLevel::GetBalance(BalanceCoins);
  MyLevel::GetBalance(BalanceHints);
  MyLevel::GetBalance(BalanceXP);
  MyLevel::GetIABDefaultPrices();
  HasInitialized = true;
}

// SizeAdjust keeps its value on small screens: it is only ever raised.
void VexelUtil::GetDimensions() {
  eng::Size win = eng::Director::getInstance()->getWinSize();
  Width = win.width;
  Height = win.height;
  DimensionSmall = Width < Height ? Width : Height;
  DimensionBig = Width < Height ? Height : Width;
  IsPortrait = Height > Width;
  float a = DimensionSmall / MetricsReferenceSide;
  if (DeviceSize >= TabletInches) {
    SizeAdjust = TabletAdjust;
    MyScale = a / TabletAdjust;
  } else if (DeviceSize >= PhabletInches) {
    SizeAdjust = PhabletAdjust;
    MyScale = a / PhabletAdjust;
  } else {
    MyScale = a;
  }
  MyScaleFull = a;
}

void VexelUtil::InitSizes() {
  HeightStatus = AndroidSDK < StatusBarApiLevel ? 0 : MyScaleFull * StatusBarUnits;
  if (Width > 1000) {
    BorderBig = 7, BorderMedium = 6, BorderSmall = 2.5f;
  } else if (Width > 500) {
    BorderBig = 5, BorderMedium = 4, BorderSmall = 1.5f;
  } else {
    BorderBig = 4, BorderMedium = 3, BorderSmall = 1;
  }
}
