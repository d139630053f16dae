// Driver mode: one JSON command per line on standard input, one JSON answer line each on standard
// output ({"ok":true,...} or {"ok":false,"error":"..."}), until "quit", the end of input, or the app
// ending. The commands are the entries of DriverCommands; this file's built-ins are wait, frames,
// down, move, up, tap, drag, back, pause, resume, tree, find, screenshot and quit.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace desktop {

class Host;

// --- limits
constexpr size_t MaxCommandBytes = 1u << 20;     // longer lines are refused
constexpr size_t MaxCommandDepth = 64;           // arrays and objects nested deeper are refused
constexpr long MaxFramesPerCommand = 60L * 600;  // ten minutes of frames
constexpr size_t MaxDragPoints = 10000;

// Answers one command line (no trailing newline).
std::string DriverAnswer(const std::string& line, Host& host);
// Reads commands until quit or end of input; returns the process exit code.
int RunDriver(Host& host, std::istream& in, std::ostream& out);

}  // namespace desktop
