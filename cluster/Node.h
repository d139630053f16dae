// One node of a cluster of game servers sharing one Redis: its heartbeat, the shared room queues, its
// stream of messages from the other nodes, and the seat bindings that let a player rejoin through any node.
// Two Redis connections on the owner's io_context: one for commands (pipelined) and one for the blocking
// read of the node's stream. Every operation may be called from any thread; its answer comes on the
// io_context's thread, never inline, so a caller may hold its own locks while calling. docs/cluster.md
// describes the keys, the scripts and what happens when a node or Redis dies.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cluster/Limits.h"
#include "cluster/Mail.h"
#include "cluster/Redis.h"

// --- settings
struct MyClusterSettings {
  std::string redis;               // HOST:PORT or redis://HOST:PORT[/DB]
  std::string password;            // the Redis password; "": GLYPH_REDIS_PASSWORD from the environment, if any
  std::string key;                 // the cluster key for seat bindings (16 bytes or more); "": GLYPH_CLUSTER_KEY
  std::string nodeId;              // "": made from the host name, the process id and a random part
  std::string prefix = "glyph:";   // of every key, so several clusters (or tests) can share a Redis
  std::vector<std::string> rooms;  // the rooms whose queues this node sweeps and counts for the metrics
  MyClusterLimits limits;
};

// --- the shared queues
struct MyQueueEntry {
  std::string node;  // the node that queued it: it alone decides the bot fallback
  std::string key;   // the player's key on that node (its connection, say)
  std::string tag;   // the install's SessionTag ("" without a session): never paired with itself
  int level = 1;
  std::string player;      // what the taker needs to seat the player ("" or a name): the hub's "NAME:AVATAR"
  int64_t queuedAtMs = 0;  // Redis's clock when it was queued
};
struct MyTakeResult {
  enum class Outcome { Paired, Queued, None, Failed };
  Outcome outcome = Outcome::Failed;
  MyQueueEntry partner;  // Paired: the entry taken off the queue
  int64_t nowMs = 0;     // Redis's clock at the take
};
struct MyWithdrawResult {
  enum class Outcome { Mine, Taken, Lost, Failed };
  Outcome outcome = Outcome::Failed;
  std::string by;  // Taken: the node that took it (it will send word about the game)
};

// --- messages between nodes
enum class MySendResult { Sent, PeerGone, Failed };

// --- seat bindings
struct MySeatLookup {
  enum class Outcome { Found, NoGame, WrongSession, Ended, Failed };
  Outcome outcome = Outcome::Failed;
  std::string owner;  // the game's owner (Found, WrongSession, Ended)
  int seat = -1;      // Found, Ended: the seat of the session
};

// --- metrics
struct MyClusterCounters {
  static constexpr int LatencyBuckets = 12;
  static constexpr long LatencyBoundsMs[LatencyBuckets] = {5,   10,   25,   50,   100,   250,
                                                           500, 1000, 2500, 5000, 10000, 30000};
  std::atomic<long> mailSent{0}, mailReceived{0}, mailDuplicates{0}, mailMissing{0}, mailMalformed{0}, mailPeerGone{0},
      mailFailed{0}, mailUntracked{0};
  std::atomic<long> pairings{0}, pairingMsTotal{0};
  std::atomic<long> pairingBuckets[LatencyBuckets + 1] = {};  // the last one: above every bound
  std::atomic<long> heartbeatsFailed{0};
};

class MyClusterNode {
 public:
  // --- life
  MyClusterNode(boost::asio::io_context& io, MyClusterSettings settings);
  ~MyClusterNode();  // closes; the io_context must run until the close is done
  MyClusterNode(const MyClusterNode&) = delete;
  MyClusterNode& operator=(const MyClusterNode&) = delete;
  // Checks the settings and connects; false with `error` set (never holding a secret) on a bad setting.
  // `mail` gets every message for this node, in order, on the io_context.
  [[nodiscard]] bool Start(std::function<void(const MyMail&)> mail, std::string& error);
  // Removes the heartbeat (the node's queue entries leave at the next take or sweep) and closes both
  // connections. Any thread; call it while the io_context still runs (on a stopped one the connections
  // are dropped at once and the heartbeat is left to lapse).
  void Close();
  const std::string& NodeId() const;
  bool IsReachable() const;  // both connections are up and the heartbeat is stored

  // --- the shared queues (rooms and keys are names: ClusterScripts::IsName)
  // Takes the oldest live partner of the room, else (with `join`) queues `self`, atomically across nodes.
  void TakeOrJoin(const std::string& room, const MyQueueEntry& self, bool join,
                  std::function<void(const MyTakeResult&)> done);
  // Takes this node's own entry back: Mine (the bot fallback or the leave is this node's), Taken (another
  // node paired it and will send word), Lost (swept while this node's heartbeat lapsed).
  void Withdraw(const std::string& room, const std::string& key, std::function<void(const MyWithdrawResult&)> done);
  long QueueLength(const std::string& room) const;  // as of the last sweep; -1 for a room not swept

  // --- messages between nodes
  enum class MyNodeState { Alive, Dead, Unknown };
  // Whether `node` has a heartbeat (Unknown while Redis is away): a forwarder's check on a game's owner.
  void NodeState(const std::string& node, std::function<void(MyNodeState)> done);
  // Numbers the message and adds it to `node`'s stream; PeerGone when that node has no heartbeat.
  void Send(const std::string& node, MyMail mail, std::function<void(MySendResult)> done = {});
  // Drops a game's counters on both sides (at its end).
  void Forget(const std::string& game);

  // --- seat bindings
  // A keyed hash of the session, the same on every node of the cluster; never the session itself.
  std::string SessionTag(const std::string& secret) const;
  std::string SeatHash(const std::string& game, const std::string& secret) const;
  // `owner` owns `game` and `seat` belongs to `secret`; the binding lives `lifeSeconds` unless ended
  // sooner. The owner binds its own players' seats, the node of a player who plays through it binds that
  // player's (it alone holds the secret). False when the game is bound to another owner.
  void Bind(const std::string& game, const std::string& owner, int seat, const std::string& secret, double lifeSeconds,
            std::function<void(bool)> done = {});
  void FindSeat(const std::string& game, const std::string& secret, std::function<void(const MySeatLookup&)> done);
  // The game is over: its binding says so for MyClusterLimits::endedBindingSeconds, then goes.
  void EndGame(const std::string& game, std::function<void(bool)> done = {});

  // --- metrics
  const MyClusterCounters& Counters() const;
  const MyRedisCounters& CommandCounters() const;
  // Prometheus lines (glyph_cluster_*) for /metrics.
  std::string MetricsText() const;

  struct Impl;  // private to Node.cpp

 private:
  std::shared_ptr<Impl> impl;
};
