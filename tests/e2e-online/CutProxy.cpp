/*
 * Relays TCP connections between loopback clients and one server port, and can break or stall them
 * on demand. An acceptor thread pairs each client it takes with a new connection to the target,
 * then starts a thread that copies bytes both ways until either end closes. Atomic flags steer
 * these threads, which look at them between polls, while lock_ guards the pair list and the
 * recorded requests. Start comes first; Stop ends and joins the threads.
 */
#include "tests/e2e-online/CutProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace online {

namespace {
constexpr int PollMs = 20;
constexpr size_t RequestHeadMax = 8192;

// One send may take only part of the data: if 10000 of 16384 bytes go out, the loop sends the
// other 6384. MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would
// end the test program.
bool SendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}
}  // namespace

// Shared by pairs_ and the forwarding thread, so an entry outlives its sockets and done tells
// whether the descriptors are still open.
struct CutProxy::Pair {
  int client = -1, server = -1;
  std::atomic<bool> done{false};
};

CutProxy::~CutProxy() { Stop(); }

bool CutProxy::Start(int targetPort) {
  target_ = targetPort;
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listen_ < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname below reads back the choice.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 64) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return false;
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void CutProxy::Stop() {
  // stop_ is never cleared, so a second call returns here and a proxy serves one Start only.
  if (stop_.exchange(true)) return;
  Cut();
  // The acceptor is joined first because it adds to threads_; after that the list can be walked
  // without the lock.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  if (listen_ >= 0) close(listen_);
  listen_ = -1;
}

void CutProxy::Cut() {
  refusing_ = true;
  std::lock_guard<std::mutex> g(lock_);
  // Shutting the sockets down wakes both ends at once; each pair's thread then closes them.
  for (auto& p : pairs_) {
    if (p->done) continue;
    shutdown(p->client, SHUT_RDWR);
    shutdown(p->server, SHUT_RDWR);
  }
}

void CutProxy::Resume() { refusing_ = false; }
void CutProxy::Freeze() { frozen_ = true; }
void CutProxy::Thaw() { frozen_ = false; }

int CutProxy::Live() const {
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  for (auto& p : pairs_) n += !p->done;
  return n;
}

std::vector<std::string> CutProxy::Requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

void CutProxy::AcceptLoop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, PollMs) <= 0) continue;
    int c = accept(listen_, nullptr, nullptr);
    if (c < 0) continue;
    if (refusing_ || stop_) {
      close(c);
      continue;
    }
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(target_));
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(c);
      if (s >= 0) close(s);
      continue;
    }
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto pair = std::make_shared<Pair>();
    pair->client = c;
    pair->server = s;
    std::lock_guard<std::mutex> g(lock_);
    pairs_.push_back(pair);
    accepted_++;
    threads_.emplace_back([this, pair] { Forward(pair); });
  }
}

void CutProxy::Forward(std::shared_ptr<Pair> pair) {
  std::string head;
  bool headDone = false;
  char buf[16384];
  while (!stop_) {
    if (frozen_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
      continue;
    }
    pollfd p[2] = {{pair->client, POLLIN, 0}, {pair->server, POLLIN, 0}};
    if (poll(p, 2, PollMs) <= 0) continue;
    // Hang-ups and errors also go to recv, whose result of 0 or less ends the loop.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = recv(pair->client, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (!headDone) {
        head.append(buf, size_t(n));
        size_t end = head.find("\r\n\r\n");
        // The head may arrive in several pieces, so it is gathered until the blank line. Without
        // one in the first 8192 bytes, end is npos and substr keeps everything gathered.
        if (end != std::string::npos || head.size() > RequestHeadMax) {
          headDone = true;
          std::lock_guard<std::mutex> g(lock_);
          requests_.push_back(head.substr(0, end));
        }
      }
      if (!SendAll(pair->server, buf, size_t(n))) break;
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = recv(pair->server, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (!SendAll(pair->client, buf, size_t(n))) break;
    }
  }
  // Closing and setting done under one lock keeps Cut from shutting down a descriptor number that
  // has been closed and reused.
  std::lock_guard<std::mutex> g(lock_);
  close(pair->client);
  close(pair->server);
  pair->done = true;
}

bool MakeCertificate(const std::string& dir, const std::string& altNames) {
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + dir + "/key.pem' -out '" + dir +
                    "/cert.pem' -days 1 -subj /CN=glyph-test -addext 'subjectAltName=" + altNames + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace online
