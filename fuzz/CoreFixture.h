// The core as a host runs it, for the fuzz targets: a fresh director on the null renderer with a
// manual clock, the generated assets, the application's screens in the scene table, the recording fake
// host as the bridge, and the core's start-up initialisation. One session per input. The engine's log
// is silent unless FUZZ_TRACE is set in the environment (to read what a saved input does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Once per process: the log hook, the asset root and the scene table. CoreFixture.cpp calls it from
// a weak LLVMFuzzerInitialize that every core target shares; a target with more to set up defines its
// own, which calls this first.
void CoreFuzzInit();

// The input as lines, at most maxLines of them (the rest is not read).
std::vector<std::string> InputLines(const uint8_t* data, size_t size, size_t maxLines);
