// Assets the browser fetches on first use. The page preloads what the first screens need into the
// asset root; every other asset file (avatars, room pictures, sounds) is listed in a manifest with its
// size (and a picture's width and height) and fetched from the server when a loader first asks for it.
// A fetched file is written under the asset root, so the ordinary file reads find it from then on.
// Loaders check IsPending before reading: the texture cache shows a see-through stand-in of the
// picture's size until it arrives, the sound player stays silent for that one play. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace eng {

class WebAssets {
 public:
  // --- limits
  static constexpr int MaxInFlight = 6;  // fetches running at once; more wait their turn
  static constexpr int MaxAttempts = 2;  // a failed fetch is tried once more
  static constexpr size_t MaxManifestLines = 4096;
  static constexpr unsigned TimeoutMs = 30000;  // one fetch

  // --- set-up
  // Reads the manifest ("name<TAB>bytes<TAB>width<TAB>height" per line, names relative to the asset
  // root) and the address the files are fetched from (ending in "/"). False (logged) when unreadable.
  [[nodiscard]] static bool Open(const std::string& manifestPath, const std::string& baseUrl);

  // --- asking
  // The file is listed and has not arrived yet (nor failed for good).
  static bool IsPending(const std::string& name);
  // Width and height of a listed picture; false for a file that is not listed or not a picture.
  static bool PictureSize(const std::string& name, int* width, int* height);
  // Fetches the file if it is pending (ahead of any prefetch) and calls done(true) once it is there,
  // done(false) when it cannot be had; the call comes through the engine's main-thread queue.
  static void Request(const std::string& name, std::function<void(bool)> done = {});
  // Fetches, behind every request, each pending file whose name starts with prefix.
  static void Prefetch(const std::string& prefix);

  // --- figures
  static size_t ListedBytes();   // every listed file
  static size_t FetchedBytes();  // arrived so far
  static int FetchedCount();
  static int Failures();
};

}  // namespace eng
