// glyph-server as a child process for the online end-to-end tests: started on a free loopback port (or a
// given one, to bring a killed server back where its clients look for it), its log kept in a file.
#pragma once

#include <string>
#include <vector>

namespace online {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();  // Stop()
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts glyph-server --port PORT (0: a free one) plus `flags`; true once it prints where it listens.
  [[nodiscard]] bool Start(const std::vector<std::string>& flags, int port = 0);
  void Stop();  // SIGTERM, then waits
  void Kill();  // SIGKILL, as a crash
  int Port() const { return port_; }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string Log() const;                   // what it wrote to its standard error so far
  std::string Get(const std::string& path);  // an HTTP GET on its port (/metrics, /healthz): the whole answer
  // The value of a metric line "name value" in /metrics; -1 when absent.
  long Metric(const std::string& name);

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string logPath_;
};

}  // namespace online
