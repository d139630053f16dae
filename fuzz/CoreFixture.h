// The core as a host runs it, for the fuzz targets: a fresh director on the null renderer with a
// manual clock, the generated assets, the application's screens in the scene table, the recording fake
// host as the bridge, and the core's start-up initialisation. One session per input. The engine's log
// is silent unless FUZZ_TRACE is set in the environment (to read what a saved input does).
#pragma once

#include "tests/core/FakeHost.h"

class CoreSession {
 public:
  CoreSession();
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  // n frames of 1/60 s on the manual clock.
  static void Frames(int n);
  // The lobby, or the game screen on a fixed 4x4 board as after a start, opened and drawn once.
  static void OpenLobby();
  static void OpenGame();

  FakeHost host;
};

// Once per process, from LLVMFuzzerInitialize: the log hook and the scene table.
void CoreFuzzInit();
