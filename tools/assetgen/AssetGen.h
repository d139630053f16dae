// The asset generator: every picture, font, sound, shader and text the game names is written from code
// into one output folder. Each group of assets is a generator that registers itself by name; main runs
// them in registration-independent, fixed order (by name) so the output is deterministic.
#pragma once

#include <string>

namespace assetgen {

// A generator writes its files below outDir (creating folders as needed) and returns false on failure,
// after logging what failed.
using GenerateFn = bool (*)(const std::string& outDir);

struct Registration {
  Registration(const char* name, GenerateFn fn, int order);
};

// Declares a generator from any .cpp of this folder: ASSETGEN_REGISTER(gfx, GenGfx, 10).
// Lower order runs first; the contact sheet and other reviews run last (order 100 and above).
#define ASSETGEN_REGISTER(name, fn, order) \
  static ::assetgen::Registration assetgen_registration_##name(#name, fn, order)

// Creates every missing folder of path's parent; false when that fails.
[[nodiscard]] bool MakeParentDirs(const std::string& path);

}  // namespace assetgen
