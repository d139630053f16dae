/*
 * Formats each message into a fixed stack buffer behind a UTC time of day and writes it to
 * standard error; the limited variant consults its limiter first.
 */
#include "server/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

bool ServerLogEnabled = true;
MyLogLevel ServerLogLevel = MyLogLevel::Info;

namespace {
void Write(const char* prefix, const char* fmt, va_list ap) {
  char line[1024];
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  gmtime_r(&ts.tv_sec, &t);
  int n = snprintf(line, sizeof line, "%02d:%02d:%02d.%03ld %s", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000,
                   prefix);
  // The stamp takes 13 characters and the prefix at most 63, so n stays within 76; a message too
  // long for the rest is cut.
  vsnprintf(line + n, sizeof line - n, fmt, ap);
  // One fprintf per line keeps lines from different threads whole.
  fprintf(stderr, "%s\n", line);
}
}  // namespace

void ServerLog(const char* fmt, ...) {
  if (!ServerLogEnabled) return;
  va_list ap;
  va_start(ap, fmt);
  Write("", fmt, ap);
  va_end(ap);
}

void ServerLogLimited(MyLogLimiter& limiter, const char* fmt, ...) {
  // Returning before the gate leaves the limiter untouched while the log is off.
  if (!ServerLogEnabled) return;
  long left = 0;
  if (!LogGateOpen(limiter, left)) return;
  char prefix[64] = "";
  if (left) snprintf(prefix, sizeof prefix, "(%ld like this left out) ", left);
  va_list ap;
  va_start(ap, fmt);
  Write(prefix, fmt, ap);
  va_end(ap);
}
