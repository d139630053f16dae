/*
 * Formats each message into one line and hands it to the installed hook or to stderr, with a mutex
 * guarding both the hook and the output.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {
std::mutex& LogMutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::function<void(const std::string&)>& Hook() {
  static auto* hook = new std::function<void(const std::string&)>();
  return *hook;
}
constexpr size_t MaxLogLine = 4096;  // longer lines are cut
}  // namespace

void log(const char* format, ...) {
  char buffer[MaxLogLine];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the untruncated length: for 5000, the line keeps 4095 characters.
  std::string line(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Held during the hook call, so a hook must not call log or setLogHook.
  std::lock_guard<std::mutex> lock(LogMutex());
  if (Hook()) {
    Hook()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void setLogHook(std::function<void(const std::string& line)> hook) {
  std::lock_guard<std::mutex> lock(LogMutex());
  Hook() = std::move(hook);
}

}  // namespace eng
