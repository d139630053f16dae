/*
 * Runs the server binary as a child, with its standard output on a pipe and its standard error
 * appended to a temporary file. Start reads the pipe until the first line names the port that was
 * bound. Get uses that port for its HTTP requests, and Metric searches the text Get brings back,
 * so both need a successful Start first. Start ends an earlier child before it spawns, so one
 * object can run several servers in turn.
 */
#include "tests/e2e-online/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server/WsClient.h"

extern char** environ;

namespace online {

namespace {
constexpr int StartTimeoutMs = 20000;
}

ServerProcess::~ServerProcess() {
  Stop();
  if (!logPath_.empty()) unlink(logPath_.c_str());
}

bool ServerProcess::Start(const std::vector<std::string>& flags, int port) {
  Stop();
  // The log file is made once per object and opened for appending by each child, so after a
  // restart Log() holds the text of both runs.
  if (logPath_.empty()) {
    char pattern[] = "/tmp/glyph-server-log-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) return false;
    close(fd);
    logPath_ = pattern;
  }
  std::vector<std::string> args = {GLYPH_SERVER_BIN, "--port", std::to_string(port)};
  args.insert(args.end(), flags.begin(), flags.end());
  // These pointers lead into the strings of args, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing of the test's but the three streams
  pid_t pid = 0;
  bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // With the test's copy of the write end closed, a child that dies before it prints gives end of
  // file below, not a wait for the whole timeout.
  close(out[1]);
  if (!spawned) {
    close(out[0]);
    return false;
  }
  pid_ = pid;
  // "listening HOST:PORT" once it accepts.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, size_t(n));
  }
  close(out[0]);
  size_t colon = line.rfind(':');
  if (line.rfind("listening ", 0) != 0 || colon == std::string::npos) {
    Kill();
    return false;
  }
  port_ = std::atoi(line.c_str() + colon + 1);
  return port_ > 0;
}

void ServerProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ServerProcess::Log() const {
  std::ifstream in(logPath_);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string ServerProcess::Get(const std::string& path) { return MyWsClient::HttpGet("127.0.0.1", port_, path); }

long ServerProcess::Metric(const std::string& name) {
  std::istringstream text(Get("/metrics"));
  std::string line;
  // The space after the name keeps a longer metric name with the same beginning from matching.
  while (std::getline(text, line))
    if (line.rfind(name + " ", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  return -1;
}

}  // namespace online
