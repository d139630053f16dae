// The browser's socket service behind SocketConnect, SocketDisconnect, SocketSendMsg and SocketMsg:
// the browser's WebSocket to the game server, one text frame per message.
//  - Every message from the server reaches the library on the main loop, in arrival order, one per
//    SocketMsg call (Pump, once a frame, hands over what arrived since the last frame).
//  - The handshake carries the install's session secret as "/?session=HEX": 128 random bits made
//    once and kept in the preference store under a host key. It is never logged, and never sent over
//    plain ws:// to a host other than loopback (such a connection goes without it).
//  - The connection is wanted from SocketConnect until SocketDisconnect. One that drops while wanted
//    is reopened here with a capped back-off for up to ReconnectWindowSeconds; the new connection's
//    "connected:" goes to the library, whose first message (its join request) is sent first, then
//    every message handed over while reopening, in order. After the window the kept messages are
//    dropped (logged) and the service waits for the next SocketConnect.
//  - SocketDisconnect closes the connection; what was already handed to the socket still goes out.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

class WebSocketService {
 public:
  // --- limits
  static constexpr double ReconnectWindowSeconds = 60;  // reopening gives up after this long
  static constexpr double FirstBackoffSeconds = 0.25;   // doubled after each failed attempt
  static constexpr double MaxBackoffSeconds = 4;
  static constexpr size_t MaxKeptMessages = 512;       // sent while reopening; more are dropped (logged)
  static constexpr size_t MaxIncoming = 4096;          // arrived, not yet handed to the library
  static constexpr size_t MaxMessageBytes = 64 << 10;  // larger frames from the server are dropped
  static constexpr size_t MaxDeliveredRecord = 64;     // the latest messages handed over, for the page's state
  static constexpr const char* SessionKey = "host.session_secret";  // the host's own preference key

  // Where to connect ("ws://HOST:PORT/" or "wss://HOST/", path included) and how the secret is kept:
  // load answers "" when there is none yet, store keeps a new one.
  void Configure(const std::string& url, std::function<std::string()> loadSecret,
                 std::function<void(const std::string&)> storeSecret);

  // --- the host operations
  void Connect();
  void Disconnect();
  void Send(const std::string& message);

  // --- the main loop: deliver what arrived and reopen when its time has come
  void Pump(double now);

  // --- the browser's events (from the WebSocket callbacks)
  void Opened(int socket);
  void Received(int socket, const char* data, size_t size, bool text);
  void Closed(int socket, int code);

  // --- state, for tests and logs
  bool IsWanted() const { return wanted_; }
  bool IsOpen() const { return open_; }
  size_t KeptCount() const { return kept_.size(); }
  int Attempts() const { return attempts_; }
  const std::deque<std::string>& Delivered() const { return delivered_; }  // oldest first
  // The handshake address without the secret (safe to log).
  const std::string& Url() const { return url_; }

  // Plain-ws hosts that may carry the secret: the loopback names.
  static bool IsLoopback(const std::string& url);

 private:
  void Open(double now);
  void Drop();      // closes and forgets the current socket
  void SendKept();  // after the library's first message on a new connection
  std::string Secret();

  std::string url_;
  std::function<std::string()> loadSecret_;
  std::function<void(const std::string&)> storeSecret_;
  int socket_ = 0;  // 0: none
  bool wanted_ = false, open_ = false;
  bool greeted_ = false;    // the current connection's "connected:" went to the library
  bool awaitJoin_ = false;  // kept messages wait for the library's first message on the new connection
  bool reopening_ = false;  // a wanted connection dropped: kept messages wait for the next one
  double dropSince_ = 0, nextAttempt_ = 0, backoff_ = FirstBackoffSeconds;
  int attempts_ = 0;
  std::deque<std::string> kept_;
  std::deque<std::string> incoming_;
  std::deque<std::string> delivered_;
};
