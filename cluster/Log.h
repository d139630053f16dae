// The cluster layer's diagnostics: one printf-style line per event. The host program points the sink at its
// own log (the server's timestamped standard error); by default lines go to standard error. A repeated
// warning is written at most once per second per call site. No secret (the Redis password, a session
// secret, the cluster key) is ever passed to it.
#pragma once
#include <atomic>
#include <functional>
#include <string>

void ClusterLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// One per call site of a warning that may repeat (the server's warnings use the same gate).
struct MyLogLimiter {
  std::atomic<long> lastSecond{-1};
  std::atomic<long> suppressed{0};
};
using MyClusterLogLimiter = MyLogLimiter;
// The once-a-second gate: true for the one call of a second that may write, with `left` set to how many
// calls it left out since the last line; false for the others (counted).
[[nodiscard]] bool LogGateOpen(MyLogLimiter& limiter, long& left);
void ClusterLogLimited(MyClusterLogLimiter& limiter, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Where the lines go; empty: standard error with a timestamp. Set before any node starts.
extern std::function<void(const std::string&)> ClusterLogSink;
