/*
 * Runs Redis, the server nodes and a load balancer as real processes on loopback and drives them
 * over raw sockets as game devices would. The rig brings up Redis before the nodes that point at
 * it, and tests then watch it through Redis keys, metrics and logs, polled until a deadline. A
 * player keeps unparsed bytes and message fragments between calls, so each read goes on where the
 * last one stopped. The game steps at the end share a seat's connection, game and running total: a
 * start has to be read before plays or a rejoin, which need its game id and total. They report
 * through gtest and return false once the test has a failure.
 */
#include "tests/e2e-cluster/ClusterRig.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/Protocol.h"
#include "server/WsClient.h"

namespace clustere2e {

namespace {

using Clock = std::chrono::steady_clock;

// Binds to port 0 so that the kernel picks an unused port, reads the number back and releases it.
// Nothing holds the port afterwards, so the caller must be ready to find it taken; 0 means none
// was found.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  close(fd);
  return ok ? ntohs(a.sin_port) : 0;
}

// Never below 0, because poll takes a negative time-out as "wait for ever".
int LeftMs(Clock::time_point end) {
  return int(std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
}

// The flags every node of the rig runs with: games only between people (no bot takes a waiting player
// while the test arranges its pairs), plays as fast as the transport takes them (the pace checks are the
// hub's tests' business), and the versions the test clients greet with.
const std::vector<std::string> RigFlags = {"--bot-wait",         "-1", "--play-gap", "0", "--play-gap-letter", "0",
                                           "--plays-per-second", "0",  "--threads",  "2", "--versions",        "12,11"};

}  // namespace

// ---- the player

MyClusterPlayer::~MyClusterPlayer() { Close(); }

bool MyClusterPlayer::Connect(int port, const std::string& session) {
  // A seat reconnects on the same object, so the old socket goes first, and then the old bytes and
  // fragments, which would otherwise be parsed as the new connection's frames.
  Close();
  closeCode = 0;
  closeReason.clear();
  in.clear();
  partial.clear();
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      !Write(WsCodec::UpgradeRequest("127.0.0.1", port, session.empty() ? "/" : "/?session=" + session))) {
    Close();
    return false;
  }
  auto end = Clock::now() + std::chrono::milliseconds(MyClusterWaits::MessageMs);
  long head = 0;
  // 0 means the response head is not complete yet, so reading goes on; the deadline covers the
  // whole head, not each read.
  while ((head = WsCodec::UpgradeResponse(in)) == 0) {
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    ssize_t n = poll(&p, 1, LeftMs(end)) > 0 ? read(fd, buf, sizeof buf) : 0;
    if (n <= 0) break;
    in.append(buf, size_t(n));
  }
  if (head <= 0) {
    Close();
    return false;
  }
  // The server may send its greeting right behind the head, in the same read; only the head is cut
  // off, and what follows stays for Receive.
  in.erase(0, size_t(head));
  std::string greeting;
  return Receive(greeting, MyClusterWaits::MessageMs) == 1 && greeting.rfind("connected:", 0) == 0;
}

bool MyClusterPlayer::Write(const std::string& bytes) {
  size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection the
    // server has dropped into an error here instead of a SIGPIPE that would end the test program.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return fd >= 0;
}

// Opcode 1 is a text frame. WebSocket clients must mask what they send, and the counter gives each
// frame another key.
bool MyClusterPlayer::Send(const std::string& text) { return Write(WsCodec::ClientFrame(1, text, mask++)); }

// Buffered frames are taken before the socket is polled, as poll knows nothing of bytes already
// read. So even a time-out of 0 delivers a message that is waiting in the buffer.
int MyClusterPlayer::Receive(std::string& text, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (fd >= 0) {
    MyWsFrame f;
    int r;
    while ((r = WsCodec::TakeFrame(in, f)) == 1) {
      if (f.opcode == 9) {
        if (!Write(WsCodec::ClientFrame(10, f.payload, mask++))) break;
      } else if (f.opcode == 8) {
        if (f.payload.size() >= 2) {
          // The code is two bytes, high byte first: 0x03 0xE8 gives 3 * 256 + 232 = 1000. A close
          // frame without them leaves closeCode at 0.
          closeCode = (uint8_t(f.payload[0]) << 8) | uint8_t(f.payload[1]);
          closeReason = f.payload.substr(2);
        }
        Close();
        return -1;
      } else if (f.opcode == 1 || f.opcode == 0) {
        partial += f.payload;
        // A message may come in several frames, the later ones with opcode 0. The pieces gather in
        // a member, so a time-out between two of them loses nothing.
        if (!f.fin) continue;
        text = std::move(partial);
        partial.clear();
        return 1;
      }
    }
    if (r < 0) break;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, LeftMs(end));
    // A time-out leaves the connection and the buffer as they are, so the caller can simply call
    // again.
    if (ready == 0) return 0;
    char buf[65536];
    ssize_t n = ready > 0 ? read(fd, buf, sizeof buf) : -1;
    // End of stream or an error without a close frame: closeCode stays 0, which tells a dropped
    // connection from one the server closed with a code.
    if (n <= 0) break;
    in.append(buf, size_t(n));
  }
  Close();
  return -1;
}

std::string MyClusterPlayer::Await(const std::string& prefix, int timeoutMs) {
  // One deadline for the whole wait: skipped messages use up the time and do not renew it.
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string m;
  while (Receive(m, LeftMs(end)) == 1)
    if (m.rfind(prefix, 0) == 0) return m;
  return "";
}

// The wait starts anew after each message: with 400 ms, messages at 300 and 600 ms are both taken
// and the call returns at about 1000. It also ends when the connection closes.
std::vector<std::string> MyClusterPlayer::Drain(int quietMs) {
  std::vector<std::string> got;
  std::string m;
  while (Receive(m, quietMs) == 1) got.push_back(m);
  return got;
}

bool MyClusterPlayer::AwaitClose(int timeoutMs) {
  // Receive's result is not needed, since it resets fd itself when the connection ends.
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string m;
  while (fd >= 0 && Clock::now() < end) Receive(m, LeftMs(end));
  return fd < 0;
}

// May be called repeatedly. The close code and reason are kept, so they can still be read after
// the connection is gone.
void MyClusterPlayer::Close() {
  if (fd >= 0) close(fd);
  fd = -1;
}

// ---- the rig

ClusterRig::~ClusterRig() {
  // Killed, not stopped: a stopped node drains, finishing its games first, which no test needs to wait for.
  for (auto& n : nodes) n->Kill();
}

ClusterRig::Outcome ClusterRig::Start(const std::vector<std::string>& testFlags, std::string& why) {
  if (clustertest::TestRedis::Program().empty()) {
    why = "redis-server is not installed (packages.txt lists it)";
    return Outcome::NoRedis;
  }
  redis = std::make_unique<clustertest::TestRedis>();
  if (!redis->Up()) {
    why = "the test's redis-server did not start";
    return Outcome::Failed;
  }
  // The nodes take the key from the environment they inherit, as an operator gives it.
  setenv("GLYPH_CLUSTER_KEY", TestClusterKey.c_str(), 1);
  // Kept in the member, so that a restarted node gets the same flags. Redis is already up here, as
  // its address is one of them.
  flags = RigFlags;
  flags.insert(flags.end(), testFlags.begin(), testFlags.end());
  flags.insert(flags.end(), {"--redis", redis->Address()});
  for (int i = 0; i < Nodes; ++i) {
    // Added to the list before it starts, so the log of a node that fails can be read and the
    // destructor covers it too.
    nodes.push_back(std::make_unique<online::ServerProcess>());
    if (!nodes.back()->Start(NodeFlags(i))) {
      std::string log = nodes.back()->Log();
      why = "node " + std::to_string(i) + " did not start: " + log.substr(0, 400);
      // A server that does not know the flag has no shared mode, which the fixture turns into a
      // skip; any other failure fails the test.
      return log.find("unknown flag --redis") != std::string::npos ? Outcome::NoClusterMode : Outcome::Failed;
    }
  }
  // Each node counts as a cluster member once Redis holds its heartbeat.
  if (!clustertest::Eventually([&] { return MetricSum("glyph_cluster_redis_up") == Nodes; }, 10)) {
    why = "the nodes did not all reach Redis";
    return Outcome::Failed;
  }
  return Outcome::Up;
}

bool ClusterRig::RestartNode(int i) {
  online::ServerProcess& n = *nodes[size_t(i)];
  // Read before the kill, so the node returns on the port that players and the balancer already
  // have.
  int port = n.Port();
  n.Kill();
  return n.Start(NodeFlags(i), port);
}

std::vector<std::string> ClusterRig::NodeFlags(int i) const {
  std::vector<std::string> f = flags;
  f.insert(f.end(), {"--node-id", NodeId(i)});
  return f;
}

std::string ClusterRig::NodeId(int i) { return "e2e-node-" + std::to_string(i); }

int ClusterRig::NodeNamed(const std::string& id) {
  for (int i = 0; i < Nodes; ++i)
    if (id == NodeId(i)) return i;
  return -1;
}

int ClusterRig::OwnerOf(const std::string& gameId) {
  redisReply* r = redis->Command({"HGET", "glyph:game:" + gameId, "owner"});
  // A game or field that is missing gives a nil reply, so the owner stays empty and the result is
  // -1. The text is copied before the reply is freed.
  std::string owner = r && r->type == REDIS_REPLY_STRING ? std::string(r->str, r->len) : "";
  if (r) freeReplyObject(r);
  return NodeNamed(owner);
}

int ClusterRig::QueuedOn(const std::string& room) {
  // Entries are "NODE|KEY".
  redisReply* r = redis->Command({"ZRANGE", "glyph:queue:" + room, "0", "0"});
  // The range 0 to 0 yields at most the one entry with the lowest score; an empty queue yields an
  // empty array.
  std::string entry = r && r->type == REDIS_REPLY_ARRAY && r->elements == 1 && r->element[0]->str
                          ? std::string(r->element[0]->str, r->element[0]->len)
                          : "";
  if (r) freeReplyObject(r);
  // "e2e-node-2|KEY" is cut to "e2e-node-2", which gives 2.
  return NodeNamed(entry.substr(0, entry.find('|')));
}

long ClusterRig::Queued(const std::string& room) { return long(redis->Integer({"ZCARD", "glyph:queue:" + room})); }

long ClusterRig::MetricSum(const std::string& key) {
  long sum = 0;
  for (auto& n : nodes) {
    if (n->Port() <= 0) continue;
    long v = MetricValue(n->Get("/metrics"), key);
    // A negative value stands for a missing line and must not lower the sum.
    sum += v > 0 ? v : 0;
  }
  return sum;
}

long ClusterRig::MetricSoon(int node, const std::string& key, long want, double seconds) {
  long v = -1;
  // The last value read is kept, so a failed expectation shows what the metric really was.
  clustertest::Eventually([&] { return (v = MetricValue(Node(node).Get("/metrics"), key)) == want; }, seconds);
  return v;
}

bool ClusterRig::LogSoon(int node, const std::string& text, double seconds) {
  return clustertest::Eventually([&] { return Node(node).Log().find(text) != std::string::npos; }, seconds);
}

// ---- the load balancer

std::string MyBalancer::Program() {
  for (const char* p : {"/usr/sbin/haproxy", "/usr/bin/haproxy"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

MyBalancer::~MyBalancer() {
  if (pid > 0) {
    // Killed and then reaped, so that no zombie stays and haproxy is gone before its directory is
    // removed.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

bool MyBalancer::Start(const std::vector<int>& nodePorts, std::string& why) {
  std::ifstream example(std::string(GLYPH_SOURCE_DIR) + "/deploy/haproxy.cfg");
  std::stringstream text;
  text << example.rdbuf();
  std::string config = text.str();
  // A writable array, because mkdtemp puts the real name in place of the X's.
  char pattern[] = "/tmp/glyph-balancer-XXXXXX";
  dir = mkdtemp(pattern) ? pattern : "";
  // The example's own lines, pointed at loopback: its front on a free port, its servers at the nodes.
  for (int attempt = 0; attempt < 5 && pid < 0; ++attempt) {
    port = FreePort();
    // Each attempt edits a fresh copy: the lines to replace are gone from a copy already edited
    // for another port.
    std::string c = config;
    auto swap = [&](const std::string& from, const std::string& to) {
      size_t at = c.find(from);
      if (at != std::string::npos) c.replace(at, from.size(), to);
      return at != std::string::npos;
    };
    bool ok = swap("bind :8765", "bind 127.0.0.1:" + std::to_string(port)) &&
              swap("log stdout format raw local0", "") &&
              swap("maxconn 50000", "maxconn 2000");  // what a test's open-file limit allows
    for (size_t i = 0; i < nodePorts.size(); ++i)
      ok = ok && swap("10.0.0.1" + std::to_string(i + 1) + ":8765", "127.0.0.1:" + std::to_string(nodePorts[i]));
    if (!ok) {
      why = "deploy/haproxy.cfg no longer has the lines the test points at loopback";
      return false;
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // haproxy reads it.
    std::ofstream(dir + "/haproxy.cfg") << c;
    // Named strings, as argv needs writable pointers that live until the spawn. -db keeps haproxy
    // in the foreground, so the child's pid is the one to watch and kill.
    std::string exe = Program(), f = "-f", cfg = dir + "/haproxy.cfg", db = "-db";
    char* argv[] = {exe.data(), f.data(), cfg.data(), db.data(), nullptr};
    pid_t child;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) continue;
    pid = child;
    // Up once it answers on its port through to a node; a port taken meanwhile makes it exit.
    bool exited = false;
    bool up = clustertest::Eventually(
        [&] {
          // The exit has to be remembered: waitpid reports it once, and later calls would fail
          // instead of returning the pid. An exit also ends the wait early, so a taken port does
          // not cost the full ten seconds.
          exited = exited || waitpid(pid, nullptr, WNOHANG) == pid;
          return exited || MyWsClient::HttpGet("127.0.0.1", port, "/healthz", 500).find(" 200 ") != std::string::npos;
        },
        10);
    if (exited || !up) {
      if (!exited) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
      // Lets the loop try another port, and keeps the destructor from signalling a pid that has
      // been reaped.
      pid = -1;
    }
  }
  if (pid < 0) why = "haproxy did not start";
  return pid > 0;
}

// ---- a game's steps

bool ReadStart(MyClusterSeat& s) {
  std::string m = s.player.Await("joined_room:", MyClusterWaits::PairingMs);
  EXPECT_TRUE(ReadJoinedRoom(m, s.game)) << "no game start: " << m << " (close " << s.player.closeCode << ")";
  // Without a game the next two reads could only run into their time-outs.
  if (s.game.gameId.empty()) return false;
  std::string join;
  // Receive and not Await: the three messages must follow each other with nothing in between.
  EXPECT_EQ(s.player.Receive(join, MyClusterWaits::MessageMs), 1);
  EXPECT_EQ(join.rfind("o_join:" + s.game.gameId + "`", 0), 0u) << join;
  // 7 is the length of "o_join:"; the rest is the opponent's record, which "o_start:" must repeat
  // exactly.
  s.opponent = join.size() > 7 ? join.substr(7) : "";
  std::string start;
  EXPECT_EQ(s.player.Receive(start, MyClusterWaits::MessageMs), 1);
  EXPECT_EQ(start, "o_start:" + s.opponent);
  // HasFailure looks at the whole test so far, so a failed expectation from before this call makes
  // it false too.
  return !testing::Test::HasFailure();
}

bool PairOver(ClusterRig& rig, MyClusterSeat& a, int nodeA, const std::string& sessionA, MyClusterSeat& b, int nodeB,
              const std::string& sessionB, const std::string& room) {
  // Counted first, so the room may already hold players: with 2 waiting, the queue must reach 3.
  long before = rig.Queued(room);
  EXPECT_TRUE(a.player.Connect(rig.Port(nodeA), sessionA));
  EXPECT_TRUE(b.player.Connect(rig.Port(nodeB), sessionB));
  EXPECT_TRUE(a.player.Send(Wire::JoinRoom(room, "anna", 3, "f8", 1250, 4)));
  EXPECT_TRUE(clustertest::Eventually([&] { return rig.Queued(room) == before + 1; }, 10))
      << "the first player was not queued in Redis";
  // Sent only once the first player is in the shared queue; otherwise either node could be the one
  // that takes a waiting player, and the owner would not be known.
  EXPECT_TRUE(b.player.Send(Wire::JoinRoom(room, "bo", 7, "m6", 900, 0)));
  if (testing::Test::HasFailure() || !ReadStart(a) || !ReadStart(b)) return false;
  EXPECT_EQ(a.game.gameId, b.game.gameId);
  EXPECT_EQ(a.game.letters, b.game.letters);
  EXPECT_NE(a.game.ownId, b.game.ownId);
  // The devices' game screens take plays after the start delay; pings are answered meanwhile.
  auto quiet = a.player.Drain(MyClusterWaits::StartDelayMs / 2);
  // The two drains run one after the other, 1050 ms each, and so add up to the start delay of
  // 2100. What reached b during a's half is still found here.
  auto quietB = b.player.Drain(MyClusterWaits::StartDelayMs / 2);
  EXPECT_TRUE(quiet.empty() && quietB.empty()) << "a message before any play";
  return !testing::Test::HasFailure();
}

bool PlayRelayed(MyClusterSeat& from, size_t word, MyClusterSeat& to) {
  EXPECT_TRUE(from.player.Send(NextPlay(from.game, word)));
  // The play was built first, because the texts expected below need the sender's total with this
  // word in it. An index past the word list throws.
  const MySolvedWord& w = from.game.words.at(word);
  std::string play = to.player.Await("o_play:", MyClusterWaits::MessageMs);
  EXPECT_EQ(play, Wire::OPlay(from.game.gameId, from.game.ownId, w.word, w.score, from.game.total));
  std::string seen = to.player.Await("scores:", MyClusterWaits::MessageMs);
  std::string own = from.player.Await("scores:", MyClusterWaits::MessageMs);
  int a = from.game.ownId, b = to.game.ownId;
  // Scores are listed by id, lower first, whoever played: if seat 7 with 12 points plays against
  // seat 3 with 5, both sides must see seat 3 first.
  std::string want = a < b ? Wire::Scores({{a, from.game.total}, {b, to.game.total}})
                           : Wire::Scores({{b, to.game.total}, {a, from.game.total}});
  EXPECT_EQ(seen, want);
  EXPECT_EQ(own, want);
  return !testing::Test::HasFailure();
}

bool RejoinTakesTheSeat(MyClusterSeat& s, int port, const std::string& session) {
  // Connect drops a connection that is still open, so the seat's player can be used again as it
  // is; its game and total stay.
  EXPECT_TRUE(s.player.Connect(port, session));
  EXPECT_TRUE(s.player.Send(Wire::JoinSubroom(s.game.gameId)));
  std::string scores = s.player.Await("scores:", MyClusterWaits::MessageMs);
  // Looks for the seat's id and total as one piece, such as 3`12 for seat 3 with 12 points; the
  // opponent's score is not compared.
  EXPECT_NE(scores.find(std::to_string(s.game.ownId) + "`" + std::to_string(s.game.total)), std::string::npos)
      << "rejoin answered with: " << scores << " (close " << s.player.closeCode << " " << s.player.closeReason << ")";
  return !testing::Test::HasFailure();
}

}  // namespace clustere2e
