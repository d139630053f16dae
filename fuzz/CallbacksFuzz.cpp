// The host's callbacks called by name, with fuzzed names and arguments, as driver mode and a bridge
// call them. An input is one call a line: the name, then each argument after a tab. A line "@lobby" or
// "@game" opens that screen first, so the callbacks meet a screen that reacts to them; a frame runs
// after every call so the events they post are delivered. Checked: a call refused reports why, and a
// name CallByName does not list is always refused.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/CoreFixture.h"
#include "host/HostCallbacks.h"

namespace {

constexpr size_t MaxCalls = 64;
constexpr size_t MaxArgs = 8;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(line);
  while (out.size() <= MaxArgs && std::getline(in, piece, '\t')) out.push_back(piece);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names = HostCallbacks::Names();
  static const std::set<std::string> known(names.begin(), names.end());
  CoreSession session;
  for (const std::string& line : InputLines(data, size, MaxCalls)) {
    if (line == "@lobby") {
      CoreSession::OpenLobby();
      continue;
    }
    if (line == "@game") {
      CoreSession::OpenGame();
      continue;
    }
    std::vector<std::string> parts = SplitTabs(line);
    if (parts.empty()) continue;
    std::string name = parts[0];
    parts.erase(parts.begin());
    std::string error;
    bool ok = HostCallbacks::CallByName(name, parts, &error);
    if (!ok && error.empty()) {
      fprintf(stderr, "fuzz_callbacks: %s refused without a reason\n", name.c_str());
      abort();
    }
    if (ok && !known.count(name)) {
      fprintf(stderr, "fuzz_callbacks: %s is not a callback but was called\n", name.c_str());
      abort();
    }
    CoreSession::Frames(1);
  }
  return 0;
}
