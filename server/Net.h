// The server's transport: WebSocket on ws://BIND:PORT/ (one message per text frame) and HTTP (/healthz,
// /metrics, /api/versions, /content/, /play/) on the same port, all over TLS (wss://, https://) when a
// certificate is given; one io_context per thread, each connection on one of them, with one write in flight
// and a bounded send queue each. The only file that includes Beast.
#pragma once
#include <memory>
#include <string>

#include "server/Hub.h"
#include "server/Options.h"

class GlyphServer {
 public:
  GlyphServer();
  ~GlyphServer();
  // Loads the dictionary (unless `shared` is given, which must outlive the server) and the TLS pair,
  // binds and starts the threads; once it returns true, Port() is listening. False, with a log line, when
  // the dictionary, the certificate or the address cannot be had. Never exits the process, so a game can
  // host the server in-process and stop it with Shutdown().
  [[nodiscard]] bool Start(const MyServerOptions& options, const MyDictionary* shared = nullptr);
  std::string Host() const;
  int Port() const;  // the bound port (the free one picked for --port 0)
  // Blocks until SIGTERM or SIGINT, then shuts down (the program's main; an embedding host calls Shutdown).
  void WaitForSignal();
  // Closes every connection politely, stops the threads; safe to call twice.
  void Shutdown();
  MyHub& Hub();

  struct Impl;  // the transport's state, private to Net.cpp

 private:
  std::unique_ptr<Impl> impl;
};
