/*
 * Starts and ends a fuzz input's run of the core, so that inputs sharing one process don't build
 * on each other. CoreFuzzInit has to come first, because it saves the host-fed globals that the
 * CoreSession constructor writes back before VexelUtil::Init. InputLines cuts the raw bytes into
 * the lines a target then acts on.
 */
#include "fuzz/CoreFixture.h"

#include <cstdlib>
#include <sstream>

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "frame/DeviceMetrics.h"
#include "frame/MyScene.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "net/Connection.h"
#include "tests/core/CoreStage.h"

namespace {

// The host-fed globals as they were before the first input (jniInit and the keyboard change them).
struct HostFacts {
  std::string version, folder, keyboard, photo;
  float density, inches;
  int api;
  // The values fill the fields by position, so their order must match the declarations above.
  void Save() { *this = {VersionLocal, MainFolder, StrKeyboardText, GotPhotoPath, Density, DeviceSize, AndroidSDK}; }
  void Restore() const {
    VersionLocal = version, MainFolder = folder, StrKeyboardText = keyboard, GotPhotoPath = photo;
    Density = density, DeviceSize = inches, AndroidSDK = api;
  }
} InitialFacts;

}  // namespace

void CoreFuzzInit() {
  // Without this save, Restore would write empty strings and zeros over the globals.
  InitialFacts.Save();
  if (!getenv("FUZZ_TRACE")) eng::setLogHook([](const std::string&) {});
  eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  AppDelegate::RegisterScenes();
}

// Being weak, this gives way at link time to a target's own definition.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
  CoreFuzzInit();
  return 0;
}

std::vector<std::string> InputLines(const uint8_t* data, size_t size, size_t maxLines) {
  std::vector<std::string> out;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  // Empty lines count, but a final line feed adds none: "a\n\nb\n" gives "a", "", "b".
  std::string line;
  while (out.size() < maxLines && std::getline(lines, line)) out.push_back(line);
  return out;
}

// The same start as the core's screen tests: every global a previous input may have changed is put back.
CoreSession::CoreSession() {
  CoreStage::Set(/*keepCaches=*/true);
  JoinId = "";
  IsConnecting = HasConnected = false;
  IsPurchaseOn = false;
  InitialFacts.Restore();
  VexelUtil::Init();
}

CoreSession::~CoreSession() {
  MyGame::SetCurrent(nullptr);
  Scenes.clear();
  HasRunWithScene = false;
  IABPriceServer.clear();
  eng::Director::getInstance()->reset(/*keepCaches=*/true);
  // Cleared last, so that anything the teardown above queues is dropped too.
  eng::MainThreadQueue::clear();
}

void CoreSession::Frames(int n) { CoreStage::Frames(n); }

void CoreSession::OpenLobby() {
  VexelUtil::NextScene(SceneRoom, "", TransitionNone);
  Frames(1);
}

void CoreSession::OpenGame() {
  // Sixteen letters and sixteen "0" characters, one per cell of the 4x4 board.
  MyGame::SetCurrent(new MyGame("1", "1_1", "WINLDNSOZERQKMTP", std::string(16, '0'),
                                "FJO`3~ABCFJK`9~EBF`3~OJF`3~GHKO`7", "0`Me`3`m3~1`Opp`4`m2", 0));
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
  Frames(1);
}
