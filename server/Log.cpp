#include "server/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

bool ServerLogEnabled = true;

void ServerLog(const char* fmt, ...) {
  if (!ServerLogEnabled) return;
  char line[1024];
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  gmtime_r(&ts.tv_sec, &t);
  int n = snprintf(line, sizeof line, "%02d:%02d:%02d.%03ld ", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000);
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line + n, sizeof line - n, fmt, ap);
  va_end(ap);
  // One fputs per line keeps lines from different threads whole.
  fprintf(stderr, "%s\n", line);
}
