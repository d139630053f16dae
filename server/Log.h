// The server's diagnostics: one printf-style line per event on standard error, with a timestamp. Info
// lines (connections, joins, game starts and ends) are meant to stay on in production; per-play lines are
// debug lines, formatted only when asked for; a repeated warning is written at most once per second per
// call site, with the count of those it left out.
#pragma once
#include "cluster/Log.h"

enum class MyLogLevel { Debug, Info };

void ServerLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#define ServerDebug(...)                                             \
  do {                                                               \
    if (ServerLogLevel == MyLogLevel::Debug) ServerLog(__VA_ARGS__); \
  } while (0)

// One MyLogLimiter (cluster/Log.h) per call site of a warning that may repeat.
void ServerLogLimited(MyLogLimiter& limiter, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Tests silence the log; the program leaves it on.
extern bool ServerLogEnabled;
extern MyLogLevel ServerLogLevel;  // --log-level (info by default)
