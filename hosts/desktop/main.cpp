// glyph-raiders: the game on the desktop. See Options.h for the flags and Driver.h for driver mode.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "engine/Log.h"
#include "hosts/desktop/App.h"
#include "hosts/desktop/Driver.h"
#include "hosts/desktop/Host.h"
#include "hosts/desktop/Options.h"
#include "hosts/services/FolderLock.h"

#ifndef GLYPH_ASSET_DIR
#define GLYPH_ASSET_DIR "assets"
#endif

namespace {
double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  desktop::HostOptions options;
  std::string error;
  if (!desktop::ParseOptions(argc, argv, &options, &error) || !desktop::CheckAppOptions(options, &error)) {
    std::fprintf(stderr, "glyph-raiders: %s\n%s", error.c_str(), desktop::Usage().c_str());
    return 2;
  }
  if (options.assets.empty()) options.assets = GLYPH_ASSET_DIR;
  if (options.dataDir.empty()) options.dataDir = desktop::DefaultDataDir();
  if (!desktop::MakeDirs(options.dataDir)) {
    std::fprintf(stderr, "glyph-raiders: cannot create the data folder %s\n", options.dataDir.c_str());
    return 1;
  }
  // One running game per data folder: a second one would fight the first over its preference store.
  FolderLock lock;
  if (!lock.Acquire(options.dataDir, &error)) {
    desktop::Host::ShowStartError(options, error);
    return 1;
  }
  desktop::Host host(options);
  if (!host.Open(&error)) {
    std::fprintf(stderr, "glyph-raiders: %s\n", error.c_str());
    return 1;
  }
  eng::log("glyph-raiders %dx%d assets %s data %s%s%s%s", options.width, options.height, options.assets.c_str(),
           options.dataDir.c_str(), options.driver ? " driver" : "", options.headless ? " headless" : "",
           options.manualClock ? " manual-clock" : "");
  const double opened = MsSince(t0);
  desktop::StartApp(options);
  const double launched = MsSince(t0);
  int code = 0;
  if (options.driver) {
    // A first frame so the scene is entered and drawn before the first command, drawn to its last
    // pixel (a window's frame is shown by then; a headless one is only queued until the GL finishes).
    host.RunFrames(1);
    host.FinishFrames();
    eng::log("first frame %.0f ms after main (window %.0f, launch %.0f)", MsSince(t0), opened, launched - opened);
    code = desktop::RunDriver(host, std::cin, std::cout);
  } else if (options.headless) {
    std::fprintf(stderr, "glyph-raiders: --headless without --driver has nothing to show; add --driver\n");
    code = 2;
  } else {
    host.RunLoop();
  }
  host.Close();
  return code;
}
