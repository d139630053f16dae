/*
 * Speaks the device's side of WebSocket over non-blocking IPv4 sockets, and makes plain HTTP
 * requests with the same dialling code. The codec functions only build or parse bytes, while the
 * client owns the socket and waits with poll, so its calls look blocking but give up after a time.
 * Connect has to succeed before text can be sent or received. Bytes read from the socket gather in
 * `in`, from which first the upgrade answer and then whole frames are cut, and the pieces of a
 * split message gather in `partial`.
 */
#include "server/WsClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

std::string WsCodec::UpgradeRequest(const std::string& host, int port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

// Returns 0 while the header's closing blank line has not come, -1 for a refusal or more than
// 16384 bytes without that line, else the header's length. Bytes past that length already belong
// to the first frames.
long WsCodec::UpgradeResponse(const std::string& data) {
  size_t end = data.find("\r\n\r\n");
  if (end == std::string::npos) return data.size() > 16384 ? -1 : 0;
  if (data.compare(0, 12, "HTTP/1.1 101") != 0) return -1;
  return long(end + 4);
}

std::string WsCodec::ClientFrame(int opcode, const std::string& payload, uint32_t mask, bool fin) {
  std::string f;
  f += char((fin ? 0x80 : 0) | (opcode & 0x0f));
  size_t n = payload.size();
  if (n < 126) {
    f += char(0x80 | n);
  } else if (n < 65536) {
    // Marker 126 announces a 16-bit length, high byte first: 300 bytes go out as 0xFE, 1, 44.
    f += char(0x80 | 126);
    f += char(n >> 8);
    f += char(n & 0xff);
  } else {
    f += char(0x80 | 127);
    for (int i = 7; i >= 0; --i) f += char((uint64_t(n) >> (8 * i)) & 0xff);
  }
  // The mask goes on the wire high byte first, and the payload is XORed with these same four bytes
  // in that order, so the receiver can undo it.
  unsigned char m[4] = {uint8_t(mask >> 24), uint8_t(mask >> 16), uint8_t(mask >> 8), uint8_t(mask)};
  f.append(reinterpret_cast<char*>(m), 4);
  for (size_t i = 0; i < n; ++i) f += char(payload[i] ^ m[i % 4]);
  return f;
}

// Returns 1 with one frame cut from the front of `d`, 0 with `d` untouched while the frame is
// incomplete, or -1 for a frame it refuses.
int WsCodec::TakeFrame(std::string& d, MyWsFrame& out) {
  if (d.size() < 2) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data());
  bool masked = p[1] & 0x80;
  uint64_t n = p[1] & 0x7f;
  size_t head = 2;
  if (n == 126) {
    if (d.size() < 4) return 0;
    n = (uint64_t(p[2]) << 8) | p[3];
    head = 4;
  } else if (n == 127) {
    if (d.size() < 10) return 0;
    n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | p[2 + i];
    head = 10;
  }
  // Tested before the size comparison below, so a huge announced length is refused at once instead
  // of being waited for, and `head + n` cannot wrap.
  if (masked || n > (64u << 20)) return -1;  // a server never masks
  if (d.size() < head + n) return 0;
  out.fin = p[0] & 0x80;
  out.opcode = p[0] & 0x0f;
  out.payload.assign(d, head, size_t(n));
  d.erase(0, head + size_t(n));
  return 1;
}

MyWsClient::~MyWsClient() { Close(); }

static long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

static int Dial(const std::string& host, int port, int timeoutMs, const std::string& local, int rcvbuf = 0) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before connecting, because TCP settles its window scaling during the handshake.
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!local.empty()) {
    sockaddr_in la{};
    la.sin_family = AF_INET;
    inet_pton(AF_INET, local.c_str(), &la.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&la), sizeof la) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  // Takes numeric IPv4 addresses only; a host name fails here, as nothing is looked up.
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
    close(fd);
    return -1;
  }
  // Non-blocking from here on, so connect returns at once and the poll below bounds the wait.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  pollfd pf{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  // A failed connection also wakes the poll, so SO_ERROR has to tell success from failure.
  if (poll(&pf, 1, timeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends the rest after each partial write, waiting up to 3 seconds whenever the socket's buffer is
// full. On false, part of the bytes may already have gone out.
bool MyWsClient::WriteAll(const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n > 0) {
      off += size_t(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd pf{fd, POLLOUT, 0};
      if (poll(&pf, 1, 3000) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool MyWsClient::Connect(const std::string& host, int port, const std::string& target, int timeoutMs,
                         const std::string& local) {
  Close();
  fd = Dial(host, port, timeoutMs, local, receiveBuffer);
  if (fd < 0) return false;
  if (!WriteAll(WsCodec::UpgradeRequest(host, port, target))) {
    Close();
    return false;
  }
  // The clock starts anew after dialling, so the whole call can last longer than `timeoutMs`.
  long long until = NowMs() + timeoutMs;
  while (true) {
    long head = WsCodec::UpgradeResponse(in);
    if (head < 0) {
      Close();
      return false;
    }
    if (head > 0) {
      // Only the header is removed: frames that arrived in the same read stay for Receive.
      in.erase(0, size_t(head));
      return true;
    }
    long long left = until - NowMs();
    pollfd pf{fd, POLLIN, 0};
    if (left <= 0 || poll(&pf, 1, int(left)) <= 0) {
      Close();
      return false;
    }
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0 && !(n < 0 && errno == EAGAIN)) {
      Close();
      return false;
    }
    if (n > 0) in.append(buf, size_t(n));
  }
}

bool MyWsClient::SendText(const std::string& text) {
  if (fd < 0) return false;
  maskSeed = maskSeed * 1664525u + 1013904223u;
  return WriteAll(WsCodec::ClientFrame(1, text, maskSeed));
}

bool MyWsClient::SendRaw(const std::string& bytes) { return fd >= 0 && WriteAll(bytes); }

// Returns 1 with a whole message, 0 when time runs out, -1 once the connection is closed. Buffered
// frames are tried before the socket, so a timeout of 0 still delivers what has already arrived.
int MyWsClient::Receive(std::string& text, int timeoutMs) {
  long long until = NowMs() + timeoutMs;
  while (true) {
    MyWsFrame f;
    int got = WsCodec::TakeFrame(in, f);
    if (got < 0) {
      Close();
      return -1;
    }
    if (got > 0) {
      if (f.opcode == 9) {
        // Pongs draw from the same mask sequence as texts, since every client frame must be
        // masked.
        maskSeed = maskSeed * 1664525u + 1013904223u;
        // A pong that cannot be sent leaves a broken socket, which the next read reports.
        static_cast<void>(WriteAll(WsCodec::ClientFrame(10, f.payload, maskSeed)));
        continue;
      }
      if (f.opcode == 8) {
        Close();
        return -1;
      }
      if (f.opcode == 1 || f.opcode == 0) {
        // A text sent as "Hel" without fin, then "lo" with it, is joined here into "Hello". A ping
        // between the two leaves `partial` alone.
        partial += f.payload;
        if (!f.fin) continue;
        text = std::move(partial);
        partial.clear();
        return 1;
      }
      continue;
    }
    if (fd < 0) return -1;
    long long left = until - NowMs();
    if (left <= 0) return 0;
    pollfd pf{fd, POLLIN, 0};
    int r = poll(&pf, 1, int(left));
    if (r == 0) return 0;
    if (r < 0) continue;
    char buf[16384];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      Close();
      return -1;
    }
    if (n > 0) in.append(buf, size_t(n));
  }
}

// The quiet time starts again with each message, so a steady stream keeps this running; it ends at
// the first gap of `quietMs` or when the connection closes.
std::vector<std::string> MyWsClient::Drain(int quietMs) {
  std::vector<std::string> out;
  std::string m;
  while (Receive(m, quietMs) == 1) out.push_back(m);
  return out;
}

void MyWsClient::Close() {
  if (fd >= 0) close(fd);
  // Marks the socket as gone, so a second Close does nothing and sends fail early.
  fd = -1;
}

std::string MyWsClient::HttpGet(const std::string& host, int port, const std::string& path, int timeoutMs) {
  return HttpExchange(host, port, "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
                      timeoutMs);
}

// Reads until the peer closes or time runs out and returns whatever came, headers included; "" if
// dialling fails. Its local `fd` hides the member, so an open WebSocket is not disturbed.
std::string MyWsClient::HttpExchange(const std::string& host, int port, const std::string& req, int timeoutMs) {
  int fd = Dial(host, port, timeoutMs, "");
  if (fd < 0) return "";
  send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  long long until = NowMs() + timeoutMs;
  while (NowMs() < until) {
    pollfd pf{fd, POLLIN, 0};
    if (poll(&pf, 1, int(until - NowMs())) <= 0) break;
    char buf[8192];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (n < 0 && errno == EAGAIN) continue;
      break;
    }
    out.append(buf, size_t(n));
  }
  close(fd);
  return out;
}
