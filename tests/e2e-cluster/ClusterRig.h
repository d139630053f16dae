// Three glyph-server nodes sharing one Redis, as separate processes on loopback, for the tests of the
// shared mode: the rig (Redis and the nodes, each started, stopped, killed and restarted on its port),
// a WebSocket player that sees close frames, and the steps of a game every test takes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/cluster/TestRedis.h"
#include "tests/e2e-online/ServerProcess.h"
#include "tests/server/TestSupport.h"

namespace clustere2e {

// How long a step may take before it is called failed: a step that works ends its wait when it has
// happened. Wide, as sanitizer builds share a loaded machine with other tests.
struct MyClusterWaits {
  static constexpr int MessageMs = 5000;      // a message the other side sent to its arrival
  static constexpr int PairingMs = 10000;     // a join to the game's start
  static constexpr int NodeDeathMs = 15000;   // a node killed to its heartbeat's lapse, seen by another node
  static constexpr double RedisSeconds = 20;  // Redis back to every node reachable again
  static constexpr int StartDelayMs = 2100;   // the game's start to the first play it takes (the devices' delay)
  static constexpr int QuietMs = 400;         // what "nothing more arrives" waits for
};

// The cluster key every node of the rig shares (GLYPH_CLUSTER_KEY); a test's own, not a built-in one.
inline const std::string TestClusterKey = "e2e-cluster-key-of-the-tests-0123";

// A player's connection: text messages in order, pings answered, and the close frame the server sent
// (code and reason), which the device's host acts on.
class MyClusterPlayer {
 public:
  ~MyClusterPlayer();
  // Connects to a node with `session` (empty: none) and reads the greeting.
  [[nodiscard]] bool Connect(int port, const std::string& session);
  [[nodiscard]] bool Send(const std::string& text);
  // The next text message: 1 got one, 0 none in time, -1 closed (closeCode and closeReason set).
  int Receive(std::string& text, int timeoutMs);
  // The first message starting with `prefix` within the time-out, the ones before it skipped; "" when none.
  std::string Await(const std::string& prefix, int timeoutMs);
  // Every message until `quietMs` pass without one.
  std::vector<std::string> Drain(int quietMs);
  // True once the server closed the connection within the time-out (messages on the way skipped).
  bool AwaitClose(int timeoutMs);
  void Close();
  bool IsOpen() const { return fd >= 0; }
  int closeCode = 0;  // 0: no close frame came (still open, or the connection just dropped)
  std::string closeReason;

 private:
  bool Write(const std::string& bytes);
  int fd = -1;
  std::string in, partial;
  uint32_t mask = 0x2545f491;
};

// Redis and three nodes; a node's flags are the rig's plus the test's, with --redis pointing at the rig's
// Redis and the key in the environment.
class ClusterRig {
 public:
  static constexpr int Nodes = 3;
  enum class Outcome { Up, NoRedis, NoClusterMode, Failed };
  ClusterRig() = default;
  ~ClusterRig();  // kills the nodes, then Redis
  ClusterRig(const ClusterRig&) = delete;
  ClusterRig& operator=(const ClusterRig&) = delete;

  // Starts Redis and the nodes; `why` says what failed.
  Outcome Start(const std::vector<std::string>& flags, std::string& why);
  online::ServerProcess& Node(int i) { return *nodes[size_t(i)]; }
  int Port(int i) { return nodes[size_t(i)]->Port(); }
  clustertest::TestRedis& Redis() { return *redis; }
  void KillNode(int i) { nodes[size_t(i)]->Kill(); }  // SIGKILL, as a crash
  void StopNode(int i) { nodes[size_t(i)]->Stop(); }  // SIGTERM: the drain
  [[nodiscard]] bool RestartNode(int i);              // on its port again, with its flags
  void KillRedis() { redis->Kill(); }
  [[nodiscard]] bool RestartRedis() { return redis->Restart(); }  // on its port, empty

  // The node (0..2) Redis names as the owner of a game; -1 when none or none of the rig's.
  int OwnerOf(const std::string& gameId);
  // Players waiting in a room's shared queue.
  long Queued(const std::string& room);
  // The node (0..2) of the oldest player waiting in a room's shared queue; -1 when none.
  int QueuedOn(const std::string& room);
  // A metric summed over the live nodes; a node without the line counts 0.
  long MetricSum(const std::string& key);
  // A metric of one node once it reaches `want` within `seconds` (the value it has then).
  long MetricSoon(int node, const std::string& key, long want, double seconds = 10);
  // True once a node's log holds `text` within `seconds`.
  bool LogSoon(int node, const std::string& text, double seconds = 10);

 private:
  std::vector<std::string> flags;
  std::unique_ptr<clustertest::TestRedis> redis;
  std::vector<std::unique_ptr<online::ServerProcess>> nodes;
  std::vector<std::string> NodeFlags(int i) const;  // the rig's flags and the node's id
  static std::string NodeId(int i);
  static int NodeNamed(const std::string& id);
};

// Debian's haproxy in front of the rig's nodes, run from the example configuration in deploy/ with its
// listening port and its servers pointed at loopback.
class MyBalancer {
 public:
  static std::string Program();  // "" when haproxy is not installed
  ~MyBalancer();
  // Starts it on a free port in front of `nodePorts`; false with the reason in `why`.
  [[nodiscard]] bool Start(const std::vector<int>& nodePorts, std::string& why);
  int Port() const { return port; }

 private:
  std::string dir;
  int port = 0;
  int pid = -1;
};

// One device's game as the tests play it.
struct MyClusterSeat {
  MyClusterPlayer player;
  MyTestGame game;
  std::string opponent;  // the opponent's record in "o_join:"
};

// Joins `a` (on node `nodeA`) to `room`, waits until it is queued in Redis, then `b` on `nodeB`, and reads
// both games' starts in their order ("joined_room:", "o_join:", "o_start:"). False with gtest failures
// when anything differs. The game then belongs to nodeB (the node that took a waiting player makes the game).
bool PairOver(ClusterRig& rig, MyClusterSeat& a, int nodeA, const std::string& sessionA, MyClusterSeat& b, int nodeB,
              const std::string& sessionB, const std::string& room = "1");
// Reconnects the seat's player to `port` with `session` and rejoins its game: true once the answer is the
// game's scores with the seat's own total in them (gtest failures otherwise).
bool RejoinTakesTheSeat(MyClusterSeat& s, int port, const std::string& session);
// Reads one player's three start messages; false with gtest failures when they are not those.
bool ReadStart(MyClusterSeat& s);
// The next word of the seat's list as a play, then the opponent's "o_play:" and both sides' equal
// "scores:" awaited; false with gtest failures when any of them is missing or wrong.
bool PlayRelayed(MyClusterSeat& from, size_t word, MyClusterSeat& to);

}  // namespace clustere2e
