// One log line for the GL, sound, web and font back ends, routed to the engine's log.
#pragma once
#include <cstdarg>
#include <cstdio>

namespace eng {
inline void GlLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void GlLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}
}  // namespace eng
