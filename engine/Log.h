// The engine's log: one printf-style line per call, to stderr unless the host installs a hook.
// Safe from any thread. A trailing newline in the format is not doubled.
#pragma once

#include <functional>
#include <string>

namespace eng {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where lines go (nullptr restores stderr); the hook receives the line without a newline.
void setLogHook(std::function<void(const std::string& line)> hook);

}  // namespace eng
