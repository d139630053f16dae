// The desktop host's socket service: the game-server connection behind the host operations
// SocketConnect, SocketDisconnect and SocketSendMsg, with every server message handed back through
// the SocketMsg callback. A WebSocket client (ws:// or wss://) on a thread of its own; one text frame
// per message both ways; every message delivered on the main thread, in arrival order, one per call,
// through the engine's main-thread hand-over.
//
// The rules, as the library relies on them:
// - wanted from Connect until Disconnect; a connection the network ends while wanted is reopened with
//   a capped back-off, for up to reconnectWindowSeconds without a connection, then given up, and the
//   library is told through the same callback ("disconnected:lost", Connection::Gone);
// - a connection the server closes refusing the join or rejoin (close code 1008) is not reopened (the
//   same join would be refused again); the library is told ("disconnected:refused`REASON"); nor is
//   one it closes with 1013, shedding a join it has no room for ("disconnected:busy`REASON");
// - TCP_NODELAY on every connection, so the library's small frames go out at once;
// - what the library sends while no greeted connection is up is kept, and sent in order right after
//   its first message on the next connection (its join); the join of a connection that died before
//   it went out is not repeated (the library sends a new one). Kept messages are dropped, logged,
//   once reconnectWindowSeconds pass without a connection;
// - Disconnect writes everything already handed over, then closes; messages of a connection the
//   library has closed are not delivered;
// - the handshake target carries the session secret (?session=HEX), which is never logged, and a
//   plain ws:// connection that does not end on loopback is refused (only wss:// leaves the machine);
// - keep-alive pings, and a read time-out after which a silent connection counts as lost.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A server address: ws://HOST[:PORT][/PATH] or wss://HOST[:PORT][/PATH].
struct MyServerUrl {
  bool tls = false;
  std::string host;  // without brackets for an IPv6 address
  int port = 0;      // 80 or 443 when the URL names none
  std::string path;  // "/" when the URL names none; may hold a query
  // Host and port as written in a URL, for the log (no secret is ever part of it).
  std::string Display() const;
};

// Every setting and limit of the service in one place.
struct MySocketSettings {
  std::string url;                     // the server; "" until SocketService::SetUrl gives one
  std::string session;                 // the install's session secret (hex); "" sends none
  std::string caFile;                  // wss:// trusts these certificates ("" : the system's)
  double connectSeconds = 5;           // TCP connect, TLS and upgrade, each attempt
  double readTimeoutSeconds = 10;      // silence before the connection counts as lost; pings at half
  double reconnectWindowSeconds = 60;  // reopening stops after this long without a connection
  double backoffFirstSeconds = 0.25;   // first wait before reopening; doubles per failed attempt
  double backoffMaxSeconds = 4;        // cap of the wait between attempts
  size_t maxKeptMessages = 1000;       // kept while reopening; the oldest beyond are dropped (logged)
  size_t maxMessageBytes = 1 << 20;    // largest server message; a larger one ends the connection
};

class SocketService {
 public:
  // Gets every server message on the main thread, one per call.
  using Deliver = std::function<void(const std::string& message)>;

  SocketService();
  ~SocketService();  // Stop()
  SocketService(const SocketService&) = delete;
  SocketService& operator=(const SocketService&) = delete;

  // --- life cycle
  // Starts the thread; false with the reason when the settings are unusable (bad URL, certificates).
  [[nodiscard]] bool Start(const MySocketSettings& settings, Deliver deliver, std::string* error);
  // Closes every connection at once and joins the thread; nothing is delivered afterwards.
  void Stop();
  // The server, once known (the embedded server's port is known only after it listens). Any thread.
  [[nodiscard]] bool SetUrl(const std::string& url, std::string* error);

  // --- the host operations (main thread)
  void Connect();
  void Disconnect();
  void Send(const std::string& message);

  // --- parsing
  [[nodiscard]] static bool ParseUrl(const std::string& url, MyServerUrl* out, std::string* error);
  // An empty secret, or 32 to 128 lower-case hex digits; false with the reason otherwise.
  [[nodiscard]] static bool CheckSessionSecret(const std::string& secret, std::string* error);
  // True for "localhost" and addresses in 127.0.0.0/8 or ::1.
  static bool IsLoopbackHost(const std::string& host);

  struct Impl;  // the connection machinery, private to SocketService.cpp

 private:
  std::shared_ptr<Impl> impl_;
};
