// The server's transport: WebSocket on ws://BIND:PORT/ (one message per text frame) and plain HTTP
// GET /healthz and /metrics on the same port, on an io_context run by several threads with one strand
// per connection, one write in flight and a bounded send queue each. The only file that includes Beast.
#pragma once
#include <memory>
#include <string>

#include "server/Hub.h"
#include "server/Options.h"

class GlyphServer {
 public:
  GlyphServer();
  ~GlyphServer();
  // Loads the dictionary (unless `shared` is given, which must outlive the server), binds and starts the
  // threads. False, with a log line, when the dictionary or the address cannot be had.
  bool Start(const MyServerOptions& options, const MyDictionary* shared = nullptr);
  std::string Host() const;
  int Port() const;  // the bound port (the free one picked for --port 0)
  // Blocks until SIGTERM or SIGINT, then shuts down.
  void WaitForSignal();
  // Closes every connection politely, stops the threads; safe to call twice.
  void Shutdown();
  MyHub& Hub();

  struct Impl;  // the transport's state, private to Net.cpp

 private:
  std::unique_ptr<Impl> impl;
};
