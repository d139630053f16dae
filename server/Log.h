// The server's diagnostics: one printf-style line per event on standard error, with a timestamp.
#pragma once

void ServerLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Tests silence the log; the program leaves it on.
extern bool ServerLogEnabled;
