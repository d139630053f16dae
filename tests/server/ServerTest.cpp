// The server over the network: a test client speaking the protocol to a server started on port 0 in this
// process (and, for the program's own behaviour, as a child process).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <tuple>

#include "TestSupport.h"
#include "server/Log.h"
#include "server/Net.h"
#include "server/Protocol.h"
#include "server/WsClient.h"

namespace {

const std::string SessionA = std::string(32, 'a') + "0123", SessionB(64, 'b'), SessionC(32, 'c');

class ServerTest : public ::testing::Test {
 protected:
  // Starts from these flags; the dictionary built with the server is shared unless --dict is given. These
  // clients play as fast as the transport lets them, so the checks on a person's pace are off (the hub's
  // tests and the interop tests hold plays to them).
  void Start(std::vector<std::string> flags) {
    bool ownDict = std::find(flags.begin(), flags.end(), "--dict") != flags.end();
    flags.insert(flags.begin(), {"--play-gap", "0", "--play-gap-letter", "0", "--plays-per-second", "0"});
    flags.insert(flags.end(), {"--port", "0", "--versions", "12,11", "--threads", "2"});
    MyServerOptions o;
    std::string error;
    ASSERT_TRUE(ServerOptions::Parse(flags, o, error)) << error;
    server = std::make_unique<GlyphServer>();
    ASSERT_TRUE(server->Start(o, ownDict ? nullptr : &BuiltDictionary()));
    port = server->Port();
  }
  void TearDown() override {
    if (server) server->Shutdown();
  }
  // Connects and reads the greeting.
  void Open(MyWsClient& c, const std::string& session, const std::string& local = "") {
    OpenGreeted(c, port, session, local);
  }
  void Pair(MyWsClient& a, MyWsClient& b, MyTestGame& ga, MyTestGame& gb, const std::string& room = "1",
            const std::string& sessionA = SessionA, const std::string& sessionB = SessionB) {
    Open(a, sessionA);
    Open(b, sessionB);
    ASSERT_TRUE(a.SendText(Wire::JoinRoom(room, "anna", 3, "f8", 1250, 4)));
    ASSERT_TRUE(b.SendText(Wire::JoinRoom(room, "bo", 7, "m6", 900, 0)));
    ReadGameStart(a, ga);
    ReadGameStart(b, gb);
    ASSERT_EQ(ga.gameId, gb.gameId);
    // Plays are taken once the devices' game screens open, after the start delay; pings are answered
    // meanwhile.
    Listen(a, b, 2100);
  }
  // Reads both connections for `ms` (answering pings); nothing is expected.
  static void Listen(MyWsClient& a, MyWsClient& b, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string m;
    while (std::chrono::steady_clock::now() < until) {
      EXPECT_EQ(a.Receive(m, 10), 0) << m;
      EXPECT_EQ(b.Receive(m, 10), 0) << m;
    }
  }
  std::string Metrics() { return MyWsClient::HttpGet("127.0.0.1", port, "/metrics"); }
  long Metric(const std::string& key) { return MetricValue(Metrics(), key); }
  // The metric once it reaches `want` (the server counts some events just after the client sees them).
  long MetricSoon(const std::string& key, long want) {
    long v = Metric(key);
    for (int i = 0; i < 100 && v != want; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      v = Metric(key);
    }
    return v;
  }

  std::unique_ptr<GlyphServer> server;
  int port = 0;
};

TEST_F(ServerTest, GreetsEveryConnectionAndAnswersHealthAndMetrics) {
  Start({});
  MyWsClient a, b;
  Open(a, "");
  Open(b, "not-hex");  // a malformed secret is ignored, the connection stays
  std::string health = MyWsClient::HttpGet("127.0.0.1", port, "/healthz");
  EXPECT_EQ(health.rfind("HTTP/1.1 200", 0), 0u) << health;
  EXPECT_NE(health.find("\r\n\r\nok\n"), std::string::npos);
  EXPECT_EQ(MyWsClient::HttpGet("127.0.0.1", port, "/nope").rfind("HTTP/1.1 404", 0), 0u);
  std::string m = Metrics();
  EXPECT_EQ(MetricValue(m, "glyph_connections_total"), 2);
  EXPECT_EQ(MetricValue(m, "glyph_games"), 0);
  EXPECT_EQ(MetricValue(m, "glyph_plays_rejected_total{reason=\"word\"}"), 0);
  // A WebSocket upgrade on another path is refused.
  MyWsClient c;
  EXPECT_FALSE(c.Connect("127.0.0.1", port, "/other"));
}

TEST_F(ServerTest, PairStartsInOrderThenRelaysPlaysAndScores) {
  Start({"--bot-wait", "-1"});
  MyWsClient a, b;
  MyTestGame ga, gb;
  Pair(a, b, ga, gb);
  EXPECT_EQ(ga.letters, gb.letters);
  EXPECT_EQ(ga.players.size(), 2u);
  EXPECT_NE(ga.ownId, gb.ownId);
  // Each play reaches the other side as "o_play:" then "scores:" to both; one's own play is not echoed.
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(a.SendText(NextPlay(ga, i)));
    std::string m;
    ASSERT_EQ(b.Receive(m, 3000), 1);
    EXPECT_EQ(m, Wire::OPlay(ga.gameId, ga.ownId, ga.words[i].word, ga.words[i].score, ga.total));
    std::string scores = ga.ownId < gb.ownId ? Wire::Scores({{ga.ownId, ga.total}, {gb.ownId, gb.total}})
                                             : Wire::Scores({{gb.ownId, gb.total}, {ga.ownId, ga.total}});
    ASSERT_EQ(b.Receive(m, 3000), 1);
    EXPECT_EQ(m, scores);
    ASSERT_EQ(a.Receive(m, 3000), 1);
    EXPECT_EQ(m, scores);
  }
  ASSERT_TRUE(b.SendText(NextPlay(gb, 5)));
  std::string m;
  ASSERT_EQ(a.Receive(m, 3000), 1);
  EXPECT_EQ(m.rfind("o_play:", 0), 0u);
  EXPECT_EQ(Metric("glyph_plays_accepted_total"), 4);
}

TEST_F(ServerTest, BotGameStartsInOrderAfterTheWait) {
  Start({"--bot-wait", "0.3"});
  MyWsClient a;
  Open(a, SessionA);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(a.SendText(Wire::JoinRoom("10", "anna", 30, "f8", 2000000, 4)));
  MyTestGame g;
  std::string bot;
  ReadGameStart(a, g, &bot);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  EXPECT_NE(bot.find("`Bot_"), std::string::npos) << bot;
  EXPECT_EQ(g.letters.size(), 36u);
  EXPECT_EQ(Metric("glyph_bots"), 1);
}

TEST_F(ServerTest, ShortGameTakesPlaysUntilItsTimeThenEndsAndIsFreed) {
  // 1 s of play, no extra time: plays are taken until 2 + 1 + 0 + 3 s after the start.
  Start({"--bot-wait", "-1", "--game-seconds", "1", "--extra-seconds", "0"});
  MyWsClient a, b;
  MyTestGame ga, gb;
  Pair(a, b, ga, gb);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(a.SendText(NextPlay(ga, 0)));
  EXPECT_EQ(a.Drain(300).size(), 1u);  // its scores
  EXPECT_EQ(b.Drain(50).size(), 2u);   // the play and the scores
  std::this_thread::sleep_until(start + std::chrono::milliseconds(3000));
  ASSERT_TRUE(b.SendText(NextPlay(gb, 0)));  // 3 s in: past the game time, within the grace
  auto got = a.Drain(300);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rfind("o_play:", 0), 0u);
  EXPECT_EQ(b.Drain(50).size(), 1u);
  std::this_thread::sleep_until(start + std::chrono::milliseconds(6300));
  ASSERT_TRUE(a.SendText(NextPlay(ga, 1)));  // too late
  EXPECT_TRUE(b.Drain(300).empty());
  EXPECT_TRUE(a.Drain(50).empty());
  std::string metrics = Metrics();
  EXPECT_EQ(MetricValue(metrics, "glyph_games"), 0);
  EXPECT_EQ(MetricValue(metrics, "glyph_games_ended_total"), 1);
  EXPECT_EQ(MetricValue(metrics, "glyph_plays_accepted_total"), 2);
  // The game is over: a new join is taken.
  MyWsClient c;
  Open(c, SessionC);
  ASSERT_TRUE(a.SendText(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)));
  ASSERT_TRUE(c.SendText(Wire::JoinRoom("1", "cy", 3, "f8", 1250, 4)));
  MyTestGame gc;
  ReadGameStart(c, gc);
}

TEST_F(ServerTest, RejectedPlaysAreNotRelayed) {
  Start({"--bot-wait", "-1"});
  MyWsClient a, b;
  MyTestGame ga, gb;
  Pair(a, b, ga, gb);
  const MySolvedWord& w = ga.words[0];
  std::string pid = std::to_string(ga.ownId), sc = std::to_string(w.score);
  for (std::string bad :
       {Wire::Play(ga.gameId, gb.ownId, w.word, w.score, w.score),
        Wire::Play("1_999", ga.ownId, w.word, w.score, w.score),
        Wire::Play(ga.gameId, ga.ownId, "ZZZZ", w.score, w.score),
        Wire::Play(ga.gameId, ga.ownId, w.word, w.score + 1, w.score + 1),
        Wire::Play(ga.gameId, ga.ownId, w.word, w.score, w.score - 1), std::string("1`play`x"), std::string("junk")}) {
    ASSERT_TRUE(a.SendText(bad));
  }
  EXPECT_TRUE(b.Drain(300).empty());
  EXPECT_TRUE(a.Drain(50).empty());
  std::string m = Metrics();
  for (const char* r : {"seat", "game", "word", "score", "total", "format"})
    EXPECT_EQ(MetricValue(m, std::string("glyph_plays_rejected_total{reason=\"") + r + "\"}"), 1) << r;
  EXPECT_EQ(MetricValue(m, "glyph_messages_rejected_total{reason=\"format\"}"), 1);
  // The connection stays and its next good play goes through, as does a repeat's refusal.
  ASSERT_TRUE(a.SendText(NextPlay(ga, 0)));
  EXPECT_EQ(b.Drain(300).size(), 2u);
  ASSERT_TRUE(a.SendText(Wire::Play(ga.gameId, ga.ownId, w.word, w.score, ga.total + w.score)));
  EXPECT_TRUE(b.Drain(300).empty());
}

TEST_F(ServerTest, RejoinTakesTheSeatOnlyForItsSession) {
  Start({"--bot-wait", "-1"});
  MyWsClient a, b;
  MyTestGame ga, gb;
  Pair(a, b, ga, gb);
  ASSERT_TRUE(a.SendText(NextPlay(ga, 0)));
  b.Drain(300);
  a.Close();  // the device goes to the background
  MyWsClient other, none;
  Open(other, SessionC);
  Open(none, "");
  ASSERT_TRUE(other.SendText(Wire::JoinSubroom(ga.gameId)));
  ASSERT_TRUE(none.SendText(Wire::JoinSubroom(ga.gameId)));
  EXPECT_TRUE(other.Drain(300).empty());
  EXPECT_TRUE(none.Drain(50).empty());
  ASSERT_TRUE(other.SendText(NextPlay(ga, 1)));  // not its seat
  EXPECT_TRUE(b.Drain(300).empty());
  EXPECT_EQ(MetricSoon("glyph_rejoins_refused_total", 2), 2);
  // Back with the same session: the seat, the current scores, and play goes on.
  ga.total -= ga.words[1].score;
  MyWsClient back;
  Open(back, SessionA);
  ASSERT_TRUE(back.SendText(Wire::JoinSubroom(ga.gameId)));
  std::string m;
  ASSERT_EQ(back.Receive(m, 3000), 1);
  EXPECT_EQ(m.rfind("scores:", 0), 0u);
  EXPECT_NE(m.find(std::to_string(ga.ownId) + "`" + std::to_string(ga.total)), std::string::npos) << m;
  ASSERT_TRUE(back.SendText(NextPlay(ga, 1)));
  ASSERT_EQ(b.Receive(m, 3000), 1);
  EXPECT_EQ(m, Wire::OPlay(ga.gameId, ga.ownId, ga.words[1].word, ga.words[1].score, ga.total));
  ASSERT_EQ(back.Receive(m, 3000), 1);
  EXPECT_EQ(m.rfind("scores:", 0), 0u);
  b.Drain(100);
  ASSERT_TRUE(b.SendText(NextPlay(gb, 2)));
  ASSERT_EQ(back.Receive(m, 3000), 1);
  EXPECT_EQ(m.rfind("o_play:", 0), 0u);
  EXPECT_EQ(Metric("glyph_rejoins_total"), 1);
}

TEST_F(ServerTest, DictFlagReplacesTheWordList) {
  std::string path = std::string(GLYPH_BINARY_DIR) + "/server-test-words.txt";
  {
    std::ofstream f(path);
    for (const std::string& w : BuiltDictionary().Words())
      if (w[0] <= 'c') f << w << "\n";
  }
  Start({"--dict", path, "--bot-wait", "0"});
  MyWsClient a;
  Open(a, SessionA);
  ASSERT_TRUE(a.SendText(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)));
  MyTestGame g;
  ReadGameStart(a, g);
  for (auto& w : g.words) EXPECT_LE(w.word[0], 'C') << w.word;
  MyServerOptions o;
  std::string error;
  ASSERT_TRUE(ServerOptions::Parse({"--dict", "/nonexistent/words", "--port", "0"}, o, error));
  GlyphServer broken;
  EXPECT_FALSE(broken.Start(o));
}

TEST_F(ServerTest, OversizedFrameClosesTheConnection) {
  Start({"--max-frame-bytes", "1024"});
  MyWsClient a;
  Open(a, "");
  ASSERT_TRUE(a.SendText(std::string(1000, 'x')));  // under the limit: dropped as junk, connection stays
  ASSERT_TRUE(a.SendText(std::string(1100, 'x')));
  std::string m;
  EXPECT_EQ(a.Receive(m, 3000), -1);
  EXPECT_EQ(MetricSoon("glyph_connections_refused_total{reason=\"frame_size\"}", 1), 1);
}

TEST_F(ServerTest, MessagesOverTheRateAreDropped) {
  Start({"--bot-wait", "-1", "--msg-rate", "0.01", "--msg-burst", "4"});  // no refill over the start delay
  MyWsClient a, b;
  MyTestGame ga, gb;
  Pair(a, b, ga, gb);  // the join took one message of a's burst
  for (size_t i = 0; i < 6; ++i) ASSERT_TRUE(a.SendText(NextPlay(ga, i)));
  int relayed = 0;
  for (auto& m : b.Drain(400)) relayed += m.rfind("o_play:", 0) == 0;
  EXPECT_EQ(relayed, 3);
  EXPECT_EQ(Metric("glyph_messages_rejected_total{reason=\"rate\"}"), 3);
}

TEST_F(ServerTest, HandshakeAndIdleTimeOuts) {
  Start({"--handshake-timeout", "0.3", "--idle-timeout", "0.6"});
  // A TCP connection that never upgrades is closed after the handshake time-out.
  MyWsClient raw;
  std::string health = MyWsClient::HttpGet("127.0.0.1", port, "/healthz");  // warm up
  int fd = -1;
  {
    MyWsClient probe;
    ASSERT_TRUE(probe.Connect("127.0.0.1", port));
    probe.Close();
  }
  fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  auto t0 = std::chrono::steady_clock::now();
  char buf[16];
  EXPECT_EQ(recv(fd, buf, sizeof buf, 0), 0);  // closed by the server, not by our 2 s time-out
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  close(fd);
  // A client that answers the pings stays; one that stops answering is closed.
  MyWsClient alive, silent;
  Open(alive, "");
  Open(silent, "");
  std::string m;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(alive.Receive(m, 100), 0);
  int r = silent.Receive(m, 1000);
  EXPECT_EQ(r, -1) << m;
}

TEST_F(ServerTest, ConnectionLimitsInTotalAndPerAddress) {
  Start({"--max-connections", "4", "--max-per-address", "2", "--connection-reserve", "0"});
  MyWsClient c[5];
  Open(c[0], "");
  Open(c[1], "");
  EXPECT_FALSE(c[2].Connect("127.0.0.1", port));  // a third from 127.0.0.1
  Open(c[2], "", "127.0.0.2");
  Open(c[3], "", "127.0.0.3");
  EXPECT_FALSE(c[4].Connect("127.0.0.1", port, "/", 3000, "127.0.0.4"));  // a fifth in all
  std::string m = MyWsClient::HttpGet("127.0.0.1", port, "/metrics");
  EXPECT_TRUE(m.empty());  // even /metrics waits for a free connection
  c[0].Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  m = Metrics();
  EXPECT_EQ(MetricValue(m, "glyph_connections_refused_total{reason=\"per_address\"}"), 1);
  EXPECT_EQ(MetricValue(m, "glyph_connections_refused_total{reason=\"max_connections\"}"), 2);
}

// A storm of connections that upgrade, answer pings and never join, from many addresses and more than the
// server holds: honest players still connect at once and play whole games with nothing of theirs lost, and
// /healthz answers throughout. The storm's connections are closed at the join deadline, or dropped for
// room (oldest first) while the server is full.
TEST_F(ServerTest, ConnectionStormLeavesRoomForPlayersAndHealthChecks) {
  constexpr int Cap = 120, Reserve = 16, StormThreads = 4, StormEach = 50, PlaysEach = 3;
  constexpr int Pairs = 3;  // one in each of the rooms the test players can pay for
  Start({"--bot-wait", "-1", "--max-connections", std::to_string(Cap), "--connection-reserve", std::to_string(Reserve),
         "--join-deadline", "2.5", "--idle-timeout", "2", "--game-seconds", "2", "--extra-seconds", "0", "--late-grace",
         "1"});
  std::atomic<bool> stop{false};
  std::atomic<long> stormOpened{0};
  std::vector<std::thread> storm;
  for (int t = 0; t < StormThreads; ++t)
    storm.emplace_back([&, t] {
      std::vector<MyWsClient> conns(StormEach);
      while (!stop) {
        for (size_t i = 0; i < conns.size() && !stop; ++i) {
          MyWsClient& c = conns[i];
          std::string m;
          if (c.IsOpen() && c.Receive(m, 0) >= 0) continue;  // pings answered; -1: closed by the server
          c.Close();
          std::string from = "127.0.0." + std::to_string(2 + (t * StormEach + int(i)) % 40);
          if (c.Connect("127.0.0.1", port, "/", 500, from)) stormOpened++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  // The storm fills the server before the players come.
  long most = 0;
  for (int i = 0; i < 200 && most < Cap - Reserve; ++i) {
    most = std::max(most, server->Hub().Metrics().connectionsOpen.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(most, Cap - Reserve);
  std::atomic<int> healthy{0}, healthChecks{0};
  std::thread health([&] {
    while (!stop) {
      healthChecks++;
      healthy += MyWsClient::HttpGet("127.0.0.1", port, "/healthz", 2000).find("\r\n\r\nok") != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::atomic<int> relayed{0}, gamesWhole{0};
  std::vector<std::thread> players;
  for (int k = 0; k < Pairs; ++k)
    players.emplace_back([&, k] {
      MyWsClient a, b;
      MyTestGame ga, gb;
      Pair(a, b, ga, gb, std::to_string(1 + k), std::string(32, char('d' + k)), std::string(32, char('d' + k + Pairs)));
      if (ga.gameId.empty() || ga.gameId != gb.gameId) return;
      int got = 0;
      for (size_t i = 0; i < PlaysEach; ++i)
        for (auto [from, to, g, w] : {std::tuple{&a, &b, &ga, i}, std::tuple{&b, &a, &gb, i + PlaysEach}}) {
          if (!from->SendText(NextPlay(*g, w))) continue;
          std::string m;
          while (to->Receive(m, 3000) == 1)
            if (m.rfind("o_play:", 0) == 0) break;
          if (m == Wire::OPlay(g->gameId, g->ownId, g->words[w].word, g->words[w].score, g->total)) got++;
        }
      relayed += got;
      // The last scores count every play; past the game's end both are still connected.
      std::string last, m;
      for (auto& frame : a.Drain(300))
        if (frame.rfind("scores:", 0) == 0) last = frame;
      b.Drain(300);
      Listen(a, b, 3000);
      bool open = a.Receive(m, 50) >= 0 && b.Receive(m, 50) >= 0;
      bool counted = last.find(std::to_string(ga.ownId) + "`" + std::to_string(ga.total)) != std::string::npos &&
                     last.find(std::to_string(gb.ownId) + "`" + std::to_string(gb.total)) != std::string::npos;
      EXPECT_TRUE(open) << "game " << ga.gameId << ": a player's connection was closed";
      EXPECT_TRUE(counted) << "game " << ga.gameId << ": last scores " << last << ", totals " << ga.total << " and "
                           << gb.total;
      gamesWhole += open && counted && got == 2 * PlaysEach;
    });
  for (auto& p : players) p.join();
  stop = true;
  health.join();
  for (auto& t : storm) t.join();
  EXPECT_EQ(relayed.load(), Pairs * 2 * PlaysEach);
  EXPECT_EQ(gamesWhole.load(), Pairs);
  EXPECT_GT(healthChecks.load(), 3);
  EXPECT_EQ(healthy.load(), healthChecks.load());
  std::string m = Metrics();
  EXPECT_EQ(MetricValue(m, "glyph_games_started_total"), Pairs);
  EXPECT_GT(MetricValue(m, "glyph_connections_refused_total{reason=\"join_deadline\"}") +
                MetricValue(m, "glyph_connections_refused_total{reason=\"evicted\"}"),
            0);
  EXPECT_GT(stormOpened.load(), Cap);
}

TEST_F(ServerTest, SlowReaderIsDisconnected) {
  Start({"--bot-wait", "-1", "--send-queue", "4", "--slow-reader-seconds", "0.2", "--msg-rate", "1000000",
         "--msg-burst", "1000000"});
  MyWsClient a, b;
  MyTestGame ga, gb;
  a.receiveBuffer = 2048;
  Pair(a, b, ga, gb);
  // Every rejoin of its own seat answers with the scores; a never reads them.
  std::string frames;
  for (int i = 0; i < 200; ++i) frames += WsCodec::ClientFrame(1, Wire::JoinSubroom(ga.gameId), 0x12345678u + i);
  // Its queue must stay full while a write is stuck for the slow-reader time, after the kernel's buffers
  // have filled: send until then, for at most 15 s.
  bool open = true;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (open && std::chrono::steady_clock::now() < until) {
    open = a.SendRaw(frames);
    if (Metric("glyph_connections_refused_total{reason=\"slow_reader\"}") >= 1) break;
  }
  EXPECT_EQ(Metric("glyph_connections_refused_total{reason=\"slow_reader\"}"), 1);
  std::string m;
  int r = 1;
  for (int i = 0; i < 200000 && r == 1; ++i) r = a.Receive(m, 2000);
  EXPECT_EQ(r, -1);
  // The other player is not affected.
  ASSERT_TRUE(b.SendText(NextPlay(gb, 0)));
  EXPECT_FALSE(b.Drain(300).empty());
}

TEST_F(ServerTest, AcceptBacksOffWhenOutOfDescriptors) {
#ifdef __SANITIZE_ADDRESS__
  // UBSan's vptr check probes memory through a pipe: with no descriptor left it reports a false "invalid
  // vptr" (tried: it does, at the first exception object Boost builds). Only a process that is out of
  // descriptors reaches this path, and the server's cap keeps its own connections below the limit, so a
  // child process cannot be brought there either.
  GTEST_SKIP() << "needs a build without sanitizers";
#endif
  Start({"--accept-backoff-ms", "200"});
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // Leave exactly one descriptor: the client's socket takes it, the server's accept finds none.
  int probe = dup(0);
  ASSERT_GE(probe, 0);
  close(probe);
  rlimit tight = old;
  tight.rlim_cur = rlim_t(probe + 1);
  int fd = -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  fd = socket(AF_INET, SOCK_STREAM, 0);
  int connected = fd >= 0 ? connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) : -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(connected, 0);
  long errors = server->Hub().Metrics().acceptErrors;
  EXPECT_GE(errors, 1);
  EXPECT_LE(errors, 8);  // about one per back-off, not a spin
  // With descriptors back, the waiting connection is served.
  std::string req = WsCodec::UpgradeRequest("127.0.0.1", port, "/");
  ASSERT_EQ(send(fd, req.data(), req.size(), 0), ssize_t(req.size()));
  timeval tv{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[512];
  ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
  ASSERT_GT(n, 12);
  EXPECT_EQ(std::string(buf, 12), "HTTP/1.1 101");
  close(fd);
}

// The program itself: flags, the "listening" line, the secret kept out of the log, exit 0 on SIGTERM.
TEST(ServerProgram, ListensLogsNoSecretAndExitsCleanlyOnSigterm) {
  std::string exe = std::string(GLYPH_BINARY_DIR) + "/server/glyph-server";
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // Started with a low soft descriptor limit, as a shell often leaves it: the server raises it.
    rlimit low;
    getrlimit(RLIMIT_NOFILE, &low);
    low.rlim_cur = std::min<rlim_t>(low.rlim_max, 256);
    setrlimit(RLIMIT_NOFILE, &low);
    execl(exe.c_str(), exe.c_str(), "--port", "0", "--bot-wait", "0.2", "--seed", "3", "--versions", "5,6", nullptr);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  std::string line;
  char ch;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  ASSERT_EQ(line.rfind("listening 127.0.0.1:", 0), 0u) << line;
  int port = std::stoi(line.substr(line.rfind(':') + 1));
  // The connection cap follows from the hard limit, less what the process keeps for itself.
  rlimit lim;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  const long cap = lim.rlim_max == RLIM_INFINITY ? 12000 : std::min<long>(12000, long(lim.rlim_max) - 64);
  EXPECT_EQ(MetricValue(MyWsClient::HttpGet("127.0.0.1", port, "/metrics"), "glyph_connection_cap"), cap);
  {
    MyWsClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", port, SessionTarget(SessionB)));
    std::string m;
    ASSERT_EQ(c.Receive(m, 3000), 1);
    EXPECT_EQ(m, "connected:5,6");
    ASSERT_TRUE(c.SendText(Wire::JoinRoom("2", "anna", 3, "f8", 1250, 4)));
    MyTestGame g;
    ASSERT_EQ(c.Receive(m, 5000), 1);
    ASSERT_TRUE(ReadJoinedRoom(m, g));
    c.Drain(200);
    kill(pid, SIGTERM);
    // The server closes the connection on its way out.
    int r = 1;
    while (r == 1) r = c.Receive(m, 3000);
    EXPECT_EQ(r, -1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string log;
  char buf[4096];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) log.append(buf, size_t(n));
  close(out[0]);
  close(err[0]);
  EXPECT_NE(log.find("game 2_1 start"), std::string::npos) << log;
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max > 256) {
    EXPECT_NE(log.find("open-file limit: soft " + std::to_string(lim.rlim_max) + " (was 256)"), std::string::npos)
        << log;
  }
  EXPECT_EQ(log.find(SessionB), std::string::npos) << "the session secret reached the log";
  EXPECT_EQ(log.find(std::string(16, 'b')), std::string::npos);
}

TEST(ServerProgram, RejectsUnknownFlagsAndBadValues) {
  MyServerOptions o;
  std::string error;
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{"--nope", "1"},
                                                                            {"--port", "70000"},
                                                                            {"--port"},
                                                                            {"--versions", "12"},
                                                                            {"--versions", "1.2,3"},
                                                                            {"--versions", "12,"},
                                                                            {"--threads", "0"},
                                                                            {"--game-seconds", "x"},
                                                                            {"--game-seconds", "1.5"},
                                                                            {"--play-gap", "-0.1"},
                                                                            {"--plays-per-second", "x"}}) {
    EXPECT_FALSE(ServerOptions::Parse(bad, o, error)) << bad[0];
  }
  ASSERT_TRUE(ServerOptions::Parse({"--bind",
                                    "0.0.0.0",
                                    "--port",
                                    "0",
                                    "--bot-wait",
                                    "-1",
                                    "--game-seconds",
                                    "5",
                                    "--seed",
                                    "9",
                                    "--versions",
                                    "12,11",
                                    "--threads",
                                    "3",
                                    "--max-frame-bytes",
                                    "4096",
                                    "--msg-rate",
                                    "5",
                                    "--msg-burst",
                                    "9",
                                    "--handshake-timeout",
                                    "2",
                                    "--idle-timeout",
                                    "30",
                                    "--max-connections",
                                    "100",
                                    "--max-per-address",
                                    "10",
                                    "--send-queue",
                                    "16",
                                    "--accept-backoff-ms",
                                    "50",
                                    "--play-gap",
                                    "0.2",
                                    "--play-gap-letter",
                                    "0",
                                    "--plays-per-second",
                                    "2",
                                    "--rejoin-batch-seconds",
                                    "9"},
                                   o, error))
      << error;
  EXPECT_EQ(o.bind, "0.0.0.0");
  EXPECT_EQ(o.hub.botWait, -1);
  EXPECT_EQ(o.hub.gameSeconds, 5);
  EXPECT_EQ(o.hub.versions, "12,11");
  EXPECT_EQ(o.limits.maxFrameBytes, 4096u);
  EXPECT_EQ(o.limits.sendQueueDepth, 16u);
  EXPECT_EQ(o.limits.acceptBackoffMs, 50);
  EXPECT_EQ(o.hub.pace.gapSeconds, 0.2);
  EXPECT_EQ(o.hub.pace.gapPerLetterSeconds, 0);
  EXPECT_EQ(o.hub.pace.playsPerSecond, 2);
  EXPECT_EQ(o.hub.pace.rejoinBatchSeconds, 9);
  MyServerOptions d;
  ASSERT_TRUE(ServerOptions::Parse({}, d, error));
  EXPECT_EQ(d.port, 8765);
  EXPECT_EQ(d.bind, "127.0.0.1");
  EXPECT_EQ(d.hub.botWait, 6);
  EXPECT_EQ(d.hub.versions, "100,100");
}

}  // namespace
