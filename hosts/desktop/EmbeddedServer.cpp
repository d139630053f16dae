/*
 * Runs the game server on loopback inside this program: a start thread sets it up and hands the
 * address, or an empty string, to the callback, and Stop joins that thread before shutting the
 * server down.
 */
#include "hosts/desktop/EmbeddedServer.h"

#include <chrono>

#include "engine/Log.h"
#include "server/Net.h"
#include "server/Options.h"

namespace desktop {

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() { Stop(); }

void EmbeddedServer::Start(int gameSeconds, std::function<void(const std::string& url)> ready) {
  Stop();
  server_ = std::make_unique<GlyphServer>();
  // The thread borrows a raw pointer to the server, which stays valid because Stop joins before it
  // resets server_.
  starter_ = std::thread([server = server_.get(), gameSeconds, ready = std::move(ready)] {
    auto t0 = std::chrono::steady_clock::now();
    MyServerOptions o;
    std::string error;
    // The program's own defaults (versions, a fresh seed), then what the desktop changes.
    if (!ServerOptions::Parse({"--bind", "127.0.0.1", "--port", "0"}, o, error)) {
      eng::log("embedded server options refused: %s", error.c_str());
      return ready("");
    }
    o.threads = Threads;
    o.hub.botWait = BotWaitSeconds;
    o.hub.gameSeconds = gameSeconds;
    if (!server->Start(o)) {
      eng::log("embedded server did not start");
      return ready("");
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    eng::log("embedded server on 127.0.0.1:%d after %.0f ms", server->Port(), ms);
    ready("ws://127.0.0.1:" + std::to_string(server->Port()) + "/");
  });
}

void EmbeddedServer::Stop() {
  // Waits for a start still in progress, including its ready callback, so ready must not call Stop
  // itself.
  if (starter_.joinable()) starter_.join();
  if (server_) server_->Shutdown();
  server_.reset();
}

}  // namespace desktop
