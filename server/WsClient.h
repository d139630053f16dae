// A small WebSocket client over plain POSIX sockets, for the tests and the load tool: the upgrade
// request, masked client frames, and a decoder for the server's frames. MyWsClient is the blocking form;
// the load tool drives the codec from its own event loop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MyWsFrame {
  bool fin = true;
  int opcode = 1;  // 1 text, 2 binary, 8 close, 9 ping, 10 pong, 0 continuation
  std::string payload;
};

class WsCodec {
 public:
  static std::string UpgradeRequest(const std::string& host, int port, const std::string& target);
  // Length of the response head when `data` holds a complete "101" response; 0 when more is needed, -1 when
  // the server answered anything else.
  static long UpgradeResponse(const std::string& data);
  static std::string ClientFrame(int opcode, const std::string& payload, uint32_t mask, bool fin = true);
  // Takes one server frame off the front of `data`: 1 taken, 0 more bytes needed, -1 malformed.
  static int TakeFrame(std::string& data, MyWsFrame& out);
};

class MyWsClient {
 public:
  ~MyWsClient();
  // Connects and upgrades; false when either fails within the time-out. `localAddress` picks the source
  // address ("" any), so tests can appear as several peers.
  [[nodiscard]] bool Connect(const std::string& host, int port, const std::string& target = "/", int timeoutMs = 3000,
                             const std::string& localAddress = "");
  [[nodiscard]] bool SendText(const std::string& text);
  [[nodiscard]] bool SendRaw(const std::string& bytes);  // already framed
  // The next text message: 1 got one, 0 none within the time-out, -1 the connection is closed. Pings
  // are answered and other control frames skipped on the way.
  int Receive(std::string& text, int timeoutMs);
  // Every text message that arrives within `timeoutMs` of quiet.
  std::vector<std::string> Drain(int quietMs);
  void Close();
  bool IsOpen() const { return fd >= 0; }
  int receiveBuffer = 0;  // SO_RCVBUF for the next Connect (0: the system's), to play a slow reader
  int Fd() const { return fd; }
  // The whole answer (status line, headers, body) to a plain HTTP GET (for /healthz and /metrics).
  static std::string HttpGet(const std::string& host, int port, const std::string& path, int timeoutMs = 3000);
  // Sends a whole request as given and returns everything answered until the server closes.
  static std::string HttpExchange(const std::string& host, int port, const std::string& request, int timeoutMs = 3000);

 private:
  [[nodiscard]] bool WriteAll(const std::string& bytes);
  int fd = -1;
  std::string in;
  uint32_t maskSeed = 0x9e3779b9;
  std::string partial;
};
