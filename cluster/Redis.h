// One connection to Redis, driven by the owner's Boost.Asio io_context: hiredis's asynchronous context on
// the socket's descriptor, commands pipelined, every reply handed to its callback on that io_context's
// thread. The connection reconnects by itself with a growing pause, watches its oldest command's age (a
// hung Redis counts as gone), keeps a reachability flag and counters, and logs when Redis goes away and
// when it comes back. The program must ignore SIGPIPE (the server does).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cluster/Limits.h"

namespace boost::asio {
class io_context;
}

// Where Redis is: "HOST:PORT" or "redis://HOST:PORT[/DB]".
struct MyRedisAddress {
  std::string host;
  int port = 6379;
  int db = 0;
  std::string Text() const;  // HOST:PORT[/DB], for the log
};

// One reply, copied out of hiredis. Lost: the command got no answer (Redis unreachable, the connection
// dropped or closed, too many in flight); `text` says why.
struct MyRedisReply {
  enum class Kind { Nil, Status, Error, Integer, Text, Array, Lost };
  Kind kind = Kind::Nil;
  std::string text;  // the status, error or string
  long long integer = 0;
  std::vector<MyRedisReply> items;
  bool IsFailure() const { return kind == Kind::Error || kind == Kind::Lost; }
  static MyRedisReply Failure(std::string why);
};

// A connection's counters, for /metrics and /healthz.
struct MyRedisCounters {
  std::atomic<bool> isReachable{false};
  std::atomic<long> commands{0};  // commands written
  std::atomic<long> lost{0};      // commands that got no answer
  std::atomic<long> errors{0};    // error replies
  std::atomic<long> connects{0};  // connections that came up (the first and every reconnect)
  std::atomic<long> outages{0};   // times a live connection went away
  std::atomic<long> timeouts{0};  // connections dropped because a command waited too long
};

struct MyRedisSettings {
  MyRedisAddress address;
  std::string password;  // AUTH before anything else when not empty; never logged
  std::string name;      // this connection's name in the log ("commands", "mail")
  MyClusterLimits limits;
};

class MyRedis {
 public:
  using Callback = std::function<void(const MyRedisReply&)>;

  // --- addresses
  // "HOST:PORT" or "redis://HOST:PORT[/DB]" (a host of letters, digits, '.', '-', or [IPv6]); false with
  // `error` set otherwise.
  [[nodiscard]] static bool ParseAddress(const std::string& text, MyRedisAddress& out, std::string& error);

  // --- life
  // Connects at once and keeps reconnecting until Close(). `ready` is called on the io_context each time
  // the connection is up (Redis answered PING, after AUTH and SELECT): where a user loads its scripts or
  // starts its blocking reads. The io_context must run until Close() is done.
  MyRedis(boost::asio::io_context& io, MyRedisSettings settings, std::function<void()> ready = {});
  ~MyRedis();  // closes
  MyRedis(const MyRedis&) = delete;
  MyRedis& operator=(const MyRedis&) = delete;
  // Drops the connection (every command in flight gets a Lost reply) and stops reconnecting. Any thread;
  // the work is done on the io_context.
  void Close();

  // --- commands
  // Any thread. The reply comes on the io_context, never inline; commands keep their order. `allowance`
  // adds to the reply time-out (a blocking read's own wait). While Redis is unreachable the reply is Lost.
  void Command(std::vector<std::string> args, Callback done, double allowance = 0);

  // --- state
  bool IsReachable() const;
  const MyRedisCounters& Counters() const;

  struct Impl;  // the connection's state, private to Redis.cpp

 private:
  std::shared_ptr<Impl> impl;
};
