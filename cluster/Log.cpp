/*
 * Formats printf-style diagnostics into one bounded line and hands it to the sink or to standard
 * error; the limited form first passes a once-a-second gate kept in its caller's atomics.
 */
#include "cluster/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

std::function<void(const std::string&)> ClusterLogSink;

namespace {
void Write(const char* prefix, const char* fmt, va_list ap) {
  char text[1024];
  int n = snprintf(text, sizeof text, "%s", prefix);
  // A line longer than the buffer is cut at 1023 characters, prefix included.
  vsnprintf(text + n, sizeof text - size_t(n), fmt, ap);
  if (ClusterLogSink) return ClusterLogSink(text);
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  gmtime_r(&ts.tv_sec, &t);
  // One fprintf per line keeps lines from different threads whole.
  fprintf(stderr, "%02d:%02d:%02d.%03ld %s\n", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000, text);
}
}  // namespace

void ClusterLog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Write("", fmt, ap);
  va_end(ap);
}

bool LogGateOpen(MyLogLimiter& limiter, long& left) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  long second = long(ts.tv_sec), last = limiter.lastSecond.load();
  // One thread wins the second; the others only count.
  if (second == last || !limiter.lastSecond.compare_exchange_strong(last, second)) {
    limiter.suppressed++;
    return false;
  }
  // Reading and clearing the count is one step, so a call counted meanwhile goes into this total
  // or the next one and is not lost.
  left = limiter.suppressed.exchange(0);
  return true;
}

void ClusterLogLimited(MyClusterLogLimiter& limiter, const char* fmt, ...) {
  long left = 0;
  if (!LogGateOpen(limiter, left)) return;
  char prefix[64] = "";
  if (left) snprintf(prefix, sizeof prefix, "(%ld like this left out) ", left);
  va_list ap;
  va_start(ap, fmt);
  Write(prefix, fmt, ap);
  va_end(ap);
}
