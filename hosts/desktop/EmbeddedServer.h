// The game server inside glyph-raiders: the same code as glyph-server (glyph_server_lib), on a free
// loopback port, started on a thread of its own beside the window so the first frame does not wait for
// it (loading the dictionary is most of its start). One person can then play at once, against a bot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

class GlyphServer;

namespace desktop {

class EmbeddedServer {
 public:
  // A person waits this long for another before a bot takes the seat: well under the lobby's 15 s.
  static constexpr double BotWaitSeconds = 4;
  static constexpr int Threads = 2;

  EmbeddedServer();
  ~EmbeddedServer();  // Stop()

  // Starts the server; `ready` gets "ws://127.0.0.1:PORT/" once it listens, or "" when it cannot start,
  // on the server's start thread. gameSeconds >= 0 sets every room's game time.
  void Start(int gameSeconds, std::function<void(const std::string& url)> ready);
  // Closes every connection and stops the server's threads; safe to call twice.
  void Stop();

 private:
  std::unique_ptr<GlyphServer> server_;
  std::thread starter_;
};

}  // namespace desktop
