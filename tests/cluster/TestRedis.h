// A real redis-server of a test's or a benchmark's own, on a free loopback port in a temporary folder
// (no persistence), started and stopped by its owner, with a plain client to look at it directly.
#pragma once
#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace clustertest {

// The server ignores SIGPIPE; so does the test program (a Redis killed mid-write must not end it).
inline const bool IsSigpipeIgnored = (signal(SIGPIPE, SIG_IGN), true);

inline bool Eventually(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A redis-server of the test's own.
class TestRedis {
 public:
  static std::string Program() {
    for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
      if (access(p, X_OK) == 0) return p;
    return "";
  }

  explicit TestRedis(std::string password = "") : password(std::move(password)) {
    char pattern[] = "/tmp/glyph-redis-XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "";
    for (int attempt = 0; attempt < 5 && !Up(); ++attempt) {
      port = FreePort();
      Launch();
    }
  }
  ~TestRedis() {
    Kill();
    Disconnect();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  bool Up() const { return pid > 0; }
  int Port() const { return port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGCONT);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  void Pause() { kill(pid, SIGSTOP); }
  void Resume() { kill(pid, SIGCONT); }
  // Starts again on the same port, empty: what a Redis without persistence is after a restart.
  bool Restart() {
    Kill();
    for (int attempt = 0; attempt < 50 && !Up(); ++attempt) {
      Launch();
      if (!Up()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Up();
  }

  // One command on a plain connection of its own.
  redisReply* Command(const std::vector<std::string>& args) {
    if (!client) {
      client = redisConnect("127.0.0.1", port);
      if (!client || client->err) return nullptr;
      if (!password.empty()) freeReplyObject(redisCommand(client, "AUTH %s", password.c_str()));
    }
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    return static_cast<redisReply*>(redisCommandArgv(client, int(argv.size()), argv.data(), lens.data()));
  }
  void Run(const std::vector<std::string>& args) {
    if (redisReply* r = Command(args)) freeReplyObject(r);
  }
  long long Integer(const std::vector<std::string>& args) {
    redisReply* r = Command(args);
    long long v = r && r->type == REDIS_REPLY_INTEGER ? r->integer : -1;
    if (r) freeReplyObject(r);
    return v;
  }
  // Every key and everything stored under it, as text, for a test that looks for what must not be there.
  std::string Everything() {
    std::string all;
    auto text = [&](redisReply* r, auto&& self) -> void {
      if (!r) return;
      if (r->str) all.append(r->str, r->len), all += '\n';
      for (size_t i = 0; i < r->elements; ++i) self(r->element[i], self);
    };
    redisReply* keys = Command({"KEYS", "*"});
    for (size_t i = 0; keys && i < keys->elements; ++i) {
      std::string key(keys->element[i]->str, keys->element[i]->len);
      all += key + '\n';
      redisReply* type = Command({"TYPE", key});
      std::string t = type && type->str ? type->str : "";
      if (type) freeReplyObject(type);
      redisReply* v = nullptr;
      if (t == "string") v = Command({"GET", key});
      if (t == "hash") v = Command({"HGETALL", key});
      if (t == "zset") v = Command({"ZRANGE", key, "0", "-1", "WITHSCORES"});
      if (t == "stream") v = Command({"XRANGE", key, "-", "+"});
      if (t == "set") v = Command({"SMEMBERS", key});
      if (t == "list") v = Command({"LRANGE", key, "0", "-1"});
      text(v, text);
      if (v) freeReplyObject(v);
    }
    if (keys) freeReplyObject(keys);
    return all;
  }
  void Disconnect() {
    if (client) redisFree(client);
    client = nullptr;
  }

 private:
  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
  }

  bool AnswersAsItself() {
    redisContext* c = redisConnect("127.0.0.1", port);
    bool ok = false;
    if (c && !c->err) {
      if (!password.empty()) freeReplyObject(redisCommand(c, "AUTH %s", password.c_str()));
      auto* r = static_cast<redisReply*>(redisCommand(c, "INFO server"));
      ok = r && r->type == REDIS_REPLY_STRING &&
           std::string(r->str, r->len).find("process_id:" + std::to_string(pid) + "\r") != std::string::npos;
      if (r) freeReplyObject(r);
    }
    if (c) redisFree(c);
    return ok;
  }

  void Launch() {
    Disconnect();
    std::vector<std::string> args = {
        Program(), "--port", std::to_string(port), "--bind", "127.0.0.1", "--save",          "", "--appendonly", "no",
        "--dir",   dir,      "--daemonize",        "no",     "--logfile", dir + "/redis.log"};
    if (!password.empty()) {
      args.push_back("--requirepass");
      args.push_back(password);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    pid = child;
    // Up once it answers as this process: tests run side by side, and a port another test's Redis took
    // meanwhile makes this one exit while the other answers.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      if (AnswersAsItself()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
  }

  std::string password;
  std::string dir;
  int port = 0;
  pid_t pid = -1;
  redisContext* client = nullptr;
};

}  // namespace clustertest
