// The Lua scripts the nodes run in Redis and the names of the keys they share. Each script is loaded once
// per connection (SCRIPT LOAD when it comes up) and run by its SHA-1 (EVALSHA); a Redis that lost it
// (restarted, flushed) answers NOSCRIPT and the script is run from its source once, which loads it again.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cluster/Redis.h"

struct MyScript {
  std::string name;
  std::string source;
  std::string sha;  // hex SHA-1 of the source, as Redis names it
};

// The keys, all under one prefix (several clusters or tests can share a Redis).
struct MyClusterKeys {
  std::string prefix;
  std::string Node(const std::string& node) const { return prefix + "node:" + node; }
  std::string Queue(const std::string& room) const { return prefix + "queue:" + room; }
  std::string Entries(const std::string& room) const { return prefix + "entries:" + room; }
  std::string Taken(const std::string& member) const { return prefix + "taken:" + member; }
  std::string Stream(const std::string& node) const { return prefix + "stream:" + node; }
  std::string Game(const std::string& game) const { return prefix + "game:" + game; }
};

class ClusterScripts {
 public:
  // --- the scripts (arguments are described with their source in Scripts.cpp)
  static const MyScript& TakeOrJoin();  // take the first live partner of a room's queue, else queue myself
  static const MyScript& Withdraw();    // take my own entry back: still mine, taken (by whom), or lost
  static const MyScript& Sweep();       // drop dead nodes' entries from the queues; their lengths
  static const MyScript& Send();        // XADD to a node's stream while that node lives
  static const MyScript& Bind();        // a game's owner and one seat's binding, with their expiry
  static const MyScript& End();         // mark a game's binding ended and let it expire soon
  static const std::vector<const MyScript*>& All();

  // --- running them
  // SCRIPT LOAD of every script (a connection's ready hook).
  static void LoadAll(MyRedis& redis);
  // EVALSHA, and EVAL from the source on NOSCRIPT. The reply comes on the connection's io_context.
  static void Eval(const std::shared_ptr<MyRedis>& redis, const MyScript& script, const std::vector<std::string>& keys,
                   const std::vector<std::string>& args, MyRedis::Callback done);
  static std::atomic<long> Reloads;  // scripts run from their source after a NOSCRIPT

  // --- names
  // 1..MaxNameBytes of [A-Za-z0-9_.:-]: node ids, player keys, room and game ids (they are parts of keys
  // and of the queue's "node|key" members).
  static bool IsName(const std::string& s);
};
