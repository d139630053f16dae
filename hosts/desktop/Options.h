// The desktop host's command line: window size, asset and data folders, driver mode, headless
// rendering, the manual clock, and flags that later parts of the host register for themselves.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace desktop {

struct HostOptions {
  int width = 540, height = 960;             // --size WxH
  std::string assets;                        // --assets DIR (default: the build's generated assets)
  std::string dataDir;                       // --data-dir DIR (default: $XDG_DATA_HOME/glyph-raiders)
  bool driver = false;                       // --driver: JSON commands on stdin, answers on stdout
  bool headless = false;                     // --headless: EGL surfaceless, no window
  bool manualClock = false;                  // --manual-clock: time moves only by frames
  std::map<std::string, std::string> extra;  // registered flags: name (without "--") -> value ("" for switches)
};

// --- flags added by other files of the host (e.g. "fake-host"); register before ParseOptions runs
class HostFlags {
 public:
  // A flag "--name" (takesValue: "--name VALUE"); its value lands in HostOptions::extra.
  static void Add(const std::string& name, bool takesValue, const std::string& help);
  static bool Find(const std::string& name, bool* takesValue);
  static std::string Help();
};
struct HostFlagRegistration {
  HostFlagRegistration(const char* name, bool takesValue, const char* help) { HostFlags::Add(name, takesValue, help); }
};

// --- parsing
// False with a message in *error for an unknown flag, a missing value or a bad size.
[[nodiscard]] bool ParseOptions(int argc, char** argv, HostOptions* out, std::string* error);
// The default data folder: $XDG_DATA_HOME/glyph-raiders, else ~/.local/share/glyph-raiders.
std::string DefaultDataDir();
// Creates a folder and its parents; false when it cannot.
[[nodiscard]] bool MakeDirs(const std::string& path);
std::string Usage();

// --- limits
constexpr int MinWindowSide = 64;
constexpr int MaxWindowSide = 4096;

}  // namespace desktop
