// A loopback TCP proxy that a test puts between a client and the game server, to break the connection
// from outside the client: Cut drops every live connection and turns new ones away until Resume;
// Freeze stops forwarding while holding the connections open (a dead peer that answers nothing).
// The first request of each client connection (the HTTP upgrade) is kept.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online {

class CutProxy {
 public:
  CutProxy() = default;
  ~CutProxy();  // Stop()
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  // Listens on 127.0.0.1 (a free port) and forwards to 127.0.0.1:targetPort; false when it cannot listen.
  [[nodiscard]] bool Start(int targetPort);
  void Stop();
  int Port() const { return port_; }

  void Cut();     // drops every connection; new ones are closed at once until Resume
  void Resume();  // accepts and forwards again
  void Freeze();  // stops forwarding both ways, connections stay open
  void Thaw();

  int Accepted() const { return accepted_; }  // client connections forwarded so far
  int Live() const;                           // forwarded connections still open
  // The head of each forwarded client connection's first request (up to the blank line).
  std::vector<std::string> Requests() const;

  struct Pair;

 private:
  void AcceptLoop();
  void Forward(std::shared_ptr<Pair> pair);

  int listen_ = -1, port_ = 0, target_ = 0;
  std::atomic<bool> stop_{false}, refusing_{false}, frozen_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<Pair>> pairs_;
  std::vector<std::string> requests_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A self-signed certificate for the given subjectAltName ("DNS:localhost,IP:127.0.0.1"), made with the
// openssl program into `dir` as cert.pem and key.pem. False when openssl fails.
[[nodiscard]] bool MakeCertificate(const std::string& dir, const std::string& altNames);

}  // namespace online
