// glyph-server: the game server. Prints "listening HOST:PORT" once it accepts connections and exits 0 on
// SIGTERM after closing every connection.
#include <csignal>
#include <cstdio>

#include "server/Log.h"
#include "server/Net.h"

int main(int argc, char** argv) {
  // Signals are waited for by the server's own signal set; block them before any thread starts so
  // none of the io threads takes them with the default action.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);

  MyServerOptions options;
  std::string error;
  if (!ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  ServerLogLevel = options.logLevel == "debug" ? MyLogLevel::Debug : MyLogLevel::Info;
  GlyphServer server;
  if (!server.Start(options)) return 1;
  printf("listening %s:%d\n", server.Host().c_str(), server.Port());
  fflush(stdout);
  server.WaitForSignal();
  ServerLog("server stopped");
  return 0;
}
