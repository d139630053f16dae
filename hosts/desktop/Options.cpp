/*
 * Turns the command line into a HostOptions and works out and creates the data folder. Flags
 * registered through HostFlags share one table: ParseOptions tries the built-in names first and
 * then that table, and Usage appends the table's help lines. Parsing stops at the first bad
 * argument, and what earlier arguments stored stays in the options.
 */
#include "hosts/desktop/Options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace desktop {
namespace {

struct Flag {
  bool takesValue;
  std::string help;
};

// A function-local static is built on first use, so a HostFlagRegistration in another file's
// static initialisation finds a ready map whatever order the files start in.
std::map<std::string, Flag>& Flags() {
  static std::map<std::string, Flag> flags;
  return flags;
}

// Base 10 makes strtol stop at the 'x': for "540x960" the first number must end at index 3 and the
// second at the end of the text. "540x" and "64x64x" fail. A number too large for long is clamped
// by strtol and then fails the range check. The outputs are written only on success.
bool ParseSize(const std::string& text, int* w, int* h) {
  size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  char* end = nullptr;
  long width = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + x) return false;
  long height = std::strtol(text.c_str() + x + 1, &end, 10);
  if (*end != '\0') return false;
  if (width < MinWindowSide || height < MinWindowSide || width > MaxWindowSide || height > MaxWindowSide) {
    return false;
  }
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

}  // namespace

void HostFlags::Add(const std::string& name, bool takesValue, const std::string& help) {
  Flags()[name] = Flag{takesValue, help};
}

bool HostFlags::Find(const std::string& name, bool* takesValue) {
  auto it = Flags().find(name);
  if (it == Flags().end()) return false;
  if (takesValue) *takesValue = it->second.takesValue;
  return true;
}

std::string HostFlags::Help() {
  std::string out;
  for (const auto& [name, flag] : Flags()) {
    out += "  --" + name + (flag.takesValue ? " VALUE" : "") + "  " + flag.help + "\n";
  }
  return out;
}

std::string Usage() {
  return "usage: glyph-raiders [--size WxH] [--assets DIR] [--data-dir DIR] [--driver] [--headless]"
         " [--manual-clock]\n" +
         HostFlags::Help();
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/glyph-raiders";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/glyph-raiders";
  return ".glyph-raiders";
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  // Searching from index 1 skips a leading '/', so "/a/b" makes "/a" and then "/a/b".
  for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    std::string part = pos == std::string::npos ? path : path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  // EEXIST is also reported for a plain file, so only this check proves that the path is a folder.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ParseOptions(int argc, char** argv, HostOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Captures i by reference: taking a value advances the loop past it.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--size") {
      if (!value(&v)) return false;
      if (!ParseSize(v, &out->width, &out->height)) {
        *error = "--size wants WxH with each side from " + std::to_string(MinWindowSide) + " to " +
                 std::to_string(MaxWindowSide) + ", not " + v;
        return false;
      }
    } else if (arg == "--assets") {
      if (!value(&out->assets)) return false;
    } else if (arg == "--data-dir") {
      if (!value(&out->dataDir)) return false;
    } else if (arg == "--driver") {
      out->driver = true;
    } else if (arg == "--headless") {
      out->headless = true;
    } else if (arg == "--manual-clock") {
      out->manualClock = true;
    } else {
      bool takesValue = false;
      // The prefix test must come first, because substr(2) throws on an argument shorter than two
      // characters.
      if (arg.rfind("--", 0) != 0 || !HostFlags::Find(arg.substr(2), &takesValue)) {
        *error = "unknown argument " + arg;
        return false;
      }
      if (takesValue && !value(&v)) return false;
      out->extra[arg.substr(2)] = takesValue ? v : "";
    }
  }
  return true;
}

}  // namespace desktop
