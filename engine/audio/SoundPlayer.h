// The sound-effect player: OGG Vorbis effects decoded once and cached per path, played through a
// small pool of OpenAL Soft sources with pitch, pan and gain. A machine without a sound device plays
// silently (one log line); a missing or corrupt file logs one line naming it and plays nothing.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

namespace eng {

class SoundPlayer {
 public:
  // --- limits
  static constexpr int MaxSources = 16;                 // effects sounding at once
  static constexpr size_t MaxDecodedBytes = 16u << 20;  // PCM of one effect
  static constexpr size_t MaxFileBytes = 8u << 20;      // compressed size of one effect

  // --- playing; paths are asset paths ("sfx/tap.ogg") or full paths
  // Decodes and caches an effect; false when the file is missing or cannot be decoded.
  static bool Preload(const std::string& path);
  // Starts an effect: pitch 1 is as recorded, pan -1 (left) .. 1 (right), gain 0 .. 1. Returns false
  // when the file is unusable; true otherwise, also when the machine has no device and it plays silently.
  static bool Play(const std::string& path, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);
  // Stops every sounding effect.
  static void StopAll();

  // --- state
  static bool HasDevice();      // opens the device on first use
  static int SoundingCount();   // sources playing right now
  static size_t CachedCount();  // effects decoded (or known bad) so far
  // Frees every source, buffer and the device; the next Play opens them again.
  static void Shutdown();
};

}  // namespace eng
