// Two or three game servers in this process acting as one through a Redis of the test's own: pairing
// across nodes, plays relayed both ways and checked once by the game's owner, the bot fallback decided
// once, a rejoin through another node, a node that goes away, and Redis going away.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <deque>
#include <thread>

#include "TestSupport.h"
#include "server/Net.h"
#include "server/Options.h"
#include "server/Protocol.h"
#include "server/WsClient.h"
#include "tests/cluster/ClusterTestSupport.h"

namespace {

using clustertest::Eventually;
using clustertest::TestRedis;

const std::string SessionA = std::string(32, 'a') + "0123", SessionB(64, 'b'), SessionC(32, 'c');

struct TestNodeServer {
  std::unique_ptr<GlyphServer> server;
  int port = 0;
  std::string Metrics() const { return MyWsClient::HttpGet("127.0.0.1", port, "/metrics"); }
  long Metric(const std::string& key) const { return MetricValue(Metrics(), key); }
  std::string Health() const { return MyWsClient::HttpGet("127.0.0.1", port, "/healthz"); }
};

class ClusterHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestRedis::Program().empty())
      GTEST_SKIP() << "redis-server is not installed (apt-get install redis-server); CI installs it";
    ASSERT_TRUE(redis.Up()) << "the test's redis-server did not start";
    setenv("GLYPH_CLUSTER_KEY", "a cluster key of the hub tests", 1);
  }
  void TearDown() override {
    for (auto& n : nodes)
      if (n.server) n.server->Shutdown();
  }

  // A node on a free port with the test's Redis and short cluster times; plays at any pace (the hub's
  // own tests hold plays to a person's).
  TestNodeServer& Node(const std::string& id, std::vector<std::string> flags = {}) {
    flags.insert(flags.begin(), {"--play-gap", "0", "--play-gap-letter", "0", "--plays-per-second", "0"});
    flags.insert(flags.end(),
                 {"--port", "0", "--versions", "12,11", "--threads", "2", "--redis", redis.Address(), "--node-id", id});
    MyServerOptions o;
    std::string error;
    EXPECT_TRUE(ServerOptions::Parse(flags, o, error)) << error;
    o.cluster.limits = clustertest::QuickLimits();
    TestNodeServer n;
    n.server = std::make_unique<GlyphServer>();
    EXPECT_TRUE(n.server->Start(o, &BuiltDictionary()));
    n.port = n.server->Port();
    EXPECT_TRUE(Eventually([&] { return n.Health().find("redis up") != std::string::npos; }, 5))
        << "node " << id << " never reached its Redis";
    nodes.push_back(std::move(n));
    return nodes.back();
  }

  static void Open(MyWsClient& c, const TestNodeServer& n, const std::string& session) {
    OpenGreeted(c, n.port, session);
  }
  long Queued(const std::string& room) { return redis.Integer({"ZCARD", "glyph:queue:" + room}); }

  // a joins through `na` and waits in the cluster's queue; b joins through `nb` and takes it, so `nb` owns
  // the game and `na` forwards a's seat.
  void SplitPair(MyWsClient& a, MyWsClient& b, MyTestGame& ga, MyTestGame& gb, const TestNodeServer& na,
                 const TestNodeServer& nb) {
    Open(a, na, SessionA);
    Open(b, nb, SessionB);
    ASSERT_TRUE(a.SendText(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)));
    ASSERT_TRUE(Eventually([&] { return Queued("1") == 1; }, 3)) << "anna never reached the cluster's queue";
    ASSERT_TRUE(b.SendText(Wire::JoinRoom("1", "bo", 7, "m6", 900, 0)));
    std::string opponentOfA, opponentOfB;
    ReadGameStart(a, ga, &opponentOfA);
    ReadGameStart(b, gb, &opponentOfB);
    ASSERT_EQ(ga.gameId, gb.gameId);
    EXPECT_NE(opponentOfA.find("`bo`"), std::string::npos) << opponentOfA;
    EXPECT_NE(opponentOfB.find("`anna`"), std::string::npos) << opponentOfB;
    // Plays are taken once the game screens open, after the start delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
  static std::string ScoresOf(const MyTestGame& x, const MyTestGame& y) {
    return x.ownId < y.ownId ? Wire::Scores({{x.ownId, x.total}, {y.ownId, y.total}})
                             : Wire::Scores({{y.ownId, y.total}, {x.ownId, x.total}});
  }
  // `from` plays word `i`; the other side sees it, then both see the same scores.
  static void PlayAndSee(MyWsClient& from, MyTestGame& gf, MyWsClient& to, const MyTestGame& gt, size_t i) {
    ASSERT_TRUE(from.SendText(NextPlay(gf, i)));
    std::string m;
    ASSERT_EQ(to.Receive(m, 3000), 1);
    EXPECT_EQ(m, Wire::OPlay(gf.gameId, gf.ownId, gf.words[i].word, gf.words[i].score, gf.total));
    ASSERT_EQ(to.Receive(m, 3000), 1);
    EXPECT_EQ(m, ScoresOf(gf, gt));
    ASSERT_EQ(from.Receive(m, 3000), 1);
    EXPECT_EQ(m, ScoresOf(gf, gt));
  }

  // Nodes a and b, and a game split over them: anna (ca) through a, bo (cb) through b, which owns it.
  void SplitGame(const std::vector<std::string>& flags = {"--bot-wait", "-1"}) {
    TestNodeServer& a = Node("a", flags);
    TestNodeServer& b = Node("b", flags);
    SplitPair(ca, cb, ga, gb, a, b);
  }

  TestRedis redis;
  std::deque<TestNodeServer> nodes;  // references to them stay good as nodes are added
  MyWsClient ca, cb;
  MyTestGame ga, gb;
};

TEST_F(ClusterHubTest, SplitPairPlaysBothWaysAndEndsOnBothNodes) {
  // 2 s of play, no extra time: the game ends 2 + 2 + 1 s after its start.
  std::vector<std::string> flags = {"--bot-wait",      "-1", "--game-seconds", "2",
                                    "--extra-seconds", "0",  "--late-grace",   "1"};
  SplitGame(flags);
  TestNodeServer &a = nodes[0], &b = nodes[1];
  EXPECT_EQ(ga.letters, gb.letters);
  EXPECT_EQ(ga.words.size(), gb.words.size());
  PlayAndSee(ca, ga, cb, gb, 0);  // a forwarded play, checked and taken by the owner
  PlayAndSee(cb, gb, ca, ga, 1);  // the owner's own player's, relayed to the other node
  PlayAndSee(cb, gb, ca, ga, 2);
  PlayAndSee(ca, ga, cb, gb, 3);
  // Exactly one node owns the game and took every play; the other forwarded its player's.
  EXPECT_EQ(b.Metric("glyph_plays_accepted_total"), 4);
  EXPECT_EQ(a.Metric("glyph_plays_accepted_total"), 0);
  EXPECT_EQ(a.Metric("glyph_cluster_plays_forwarded_total"), 2);
  EXPECT_EQ(b.Metric("glyph_cluster_remote_plays_total"), 2);
  EXPECT_EQ(b.Metric("glyph_games"), 1);
  EXPECT_EQ(a.Metric("glyph_games"), 0);
  EXPECT_EQ(a.Metric("glyph_cluster_forwarded_seats"), 1);
  EXPECT_EQ(b.Metric("glyph_cluster_remote_seats"), 1);
  EXPECT_EQ(b.Metric("glyph_cluster_split_games_total"), 1);
  // At its end the owner frees it and the forwarder lets the seat go; the binding says it ended.
  ASSERT_TRUE(Eventually([&] { return b.Metric("glyph_games_ended_total") == 1; }, 8));
  ASSERT_TRUE(Eventually([&] { return a.Metric("glyph_cluster_forwarded_seats") == 0; }, 3));
  EXPECT_EQ(b.Metric("glyph_games"), 0);
  auto ended = redis.Command({"HGET", "glyph:game:" + ga.gameId, "ended"});
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->type, REDIS_REPLY_STRING) << "the binding of an ended game says so";
  freeReplyObject(ended);
  // Both players are free for a new game, which pairs them again across the nodes.
  ASSERT_TRUE(cb.SendText(Wire::JoinRoom("1", "bo", 7, "m6", 900, 0)));
  ASSERT_TRUE(Eventually([&] { return Queued("1") == 1; }, 3));
  ASSERT_TRUE(ca.SendText(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)));
  MyTestGame again;
  ReadGameStart(ca, again);
  EXPECT_NE(again.gameId, ga.gameId);
  // Redis never holds a session secret.
  std::string all = redis.Everything();
  EXPECT_EQ(all.find(SessionA), std::string::npos);
  EXPECT_EQ(all.find(SessionB), std::string::npos);
}

TEST_F(ClusterHubTest, ForgedAndReplayedPlaysOfARemoteSeatAreRefusedByTheOwner) {
  SplitGame();
  TestNodeServer &a = nodes[0], &b = nodes[1];
  PlayAndSee(ca, ga, cb, gb, 0);
  const MySolvedWord& w = ga.words[1];
  const MySolvedWord& played = ga.words[0];
  struct Case {
    const char* reason;
    std::string play;
  } cases[] = {
      {"seat", Wire::Play(ga.gameId, gb.ownId, w.word, w.score, ga.total + w.score)},  // as the opponent
      {"game", Wire::Play("1_999", ga.ownId, w.word, w.score, ga.total + w.score)},
      {"word", Wire::Play(ga.gameId, ga.ownId, "ZZZZ", w.score, ga.total + w.score)},
      {"score", Wire::Play(ga.gameId, ga.ownId, w.word, w.score + 1, ga.total + w.score + 1)},
      {"total", Wire::Play(ga.gameId, ga.ownId, w.word, w.score, ga.total + w.score - 1)},
      {"repeat", Wire::Play(ga.gameId, ga.ownId, played.word, played.score, ga.total + played.score)},
      {"format", "1`play`x"},
  };
  for (const Case& c : cases) ASSERT_TRUE(ca.SendText(c.play)) << c.reason;
  EXPECT_TRUE(cb.Drain(400).empty()) << "a refused play reached the opponent";
  EXPECT_TRUE(ca.Drain(50).empty());
  std::string m = b.Metrics();
  for (const Case& c : cases)
    EXPECT_EQ(MetricValue(m, std::string("glyph_plays_rejected_total{reason=\"") + c.reason + "\"}"), 1) << c.reason;
  EXPECT_EQ(MetricValue(m, "glyph_plays_accepted_total"), 1);
  // The forwarder made no check of its own: it sent every play on.
  EXPECT_EQ(a.Metric("glyph_cluster_plays_forwarded_total"), 1 + long(std::size(cases)));
  EXPECT_EQ(MetricValue(a.Metrics(), "glyph_plays_rejected_total{reason=\"word\"}"), 0);
  // The seat still plays.
  PlayAndSee(ca, ga, cb, gb, 1);
}

TEST_F(ClusterHubTest, ThePlayerOnTheOwnerCannotSpeakForTheRemoteSeat) {
  SplitGame();
  TestNodeServer& b = nodes[1];
  // Bo (on the owner) sends a play as anna's seat; a connection on the owner with another session cannot
  // take her seat either.
  const MySolvedWord& w = gb.words[0];
  ASSERT_TRUE(cb.SendText(Wire::Play(gb.gameId, ga.ownId, w.word, w.score, w.score)));
  EXPECT_TRUE(ca.Drain(300).empty());
  EXPECT_EQ(b.Metric("glyph_plays_rejected_total{reason=\"seat\"}"), 1);
  MyWsClient thief;
  Open(thief, b, SessionC);
  ASSERT_TRUE(thief.SendText(Wire::JoinSubroom(gb.gameId)));
  EXPECT_TRUE(thief.Drain(400).empty()) << "another session took a seat";
  EXPECT_EQ(b.Metric("glyph_rejoins_refused_total"), 1);
  PlayAndSee(ca, ga, cb, gb, 0);
}

TEST_F(ClusterHubTest, APlayForARemoteSeatFromAnotherNodeIsRefused) {
  SplitGame();
  TestNodeServer& b = nodes[1];
  // A third node of the cluster speaks for anna's seat with a play that would be good from hers.
  clustertest::TestNode intruder(clustertest::Settings(redis, "c", "glyph:"));
  ASSERT_TRUE(intruder.Ready());
  MyMail m;
  m.game = ga.gameId;
  m.seat = ga.ownId - 1;
  m.direction = MyMailDirection::ToOwner;
  m.kind = "play";
  MyTestGame copy = ga;
  m.body = NextPlay(copy, 0);
  auto sent = clustertest::Await<MySendResult>([&](auto done) { intruder->Send("b", m, done); });
  ASSERT_EQ(sent, MySendResult::Sent);
  EXPECT_TRUE(cb.Drain(400).empty()) << "the owner took a play from a node the seat is not played through";
  EXPECT_EQ(b.Metric("glyph_plays_rejected_total{reason=\"seat\"}"), 1);
  // The same play from anna's own node is taken.
  PlayAndSee(ca, ga, cb, gb, 0);
}

TEST_F(ClusterHubTest, RejoinThroughEitherNodeTakesTheSeatForItsSessionOnly) {
  SplitGame();
  TestNodeServer &a = nodes[0], &b = nodes[1];
  // Anna's seat was played through a; she comes back through the owner.
  ca.Close();
  MyWsClient ca2;
  Open(ca2, b, SessionA);
  ASSERT_TRUE(ca2.SendText(Wire::JoinSubroom(ga.gameId)));
  std::string m;
  ASSERT_EQ(ca2.Receive(m, 3000), 1);
  EXPECT_EQ(m, ScoresOf(ga, gb));
  PlayAndSee(ca2, ga, cb, gb, 0);
  PlayAndSee(cb, gb, ca2, ga, 1);
  // Bo's seat is the owner's own; he comes back through the other node.
  cb.Close();
  MyWsClient cb2;
  Open(cb2, a, SessionB);
  ASSERT_TRUE(cb2.SendText(Wire::JoinSubroom(gb.gameId)));
  ASSERT_EQ(cb2.Receive(m, 3000), 1);
  EXPECT_EQ(m, ScoresOf(ga, gb));
  PlayAndSee(cb2, gb, ca2, ga, 2);
  PlayAndSee(ca2, ga, cb2, gb, 3);
  // Another session through either node is refused, and keeps its connection.
  for (TestNodeServer* n : {&a, &b}) {
    MyWsClient thief;
    Open(thief, *n, SessionC);
    ASSERT_TRUE(thief.SendText(Wire::JoinSubroom(ga.gameId)));
    EXPECT_TRUE(thief.Drain(400).empty()) << "another session took a seat";
    EXPECT_TRUE(thief.IsOpen());
  }
  // A game nobody knows is refused with a close, as on one node.
  MyWsClient lost;
  Open(lost, b, SessionC);
  ASSERT_TRUE(lost.SendText(Wire::JoinSubroom("1_nobody_7")));
  EXPECT_EQ(lost.Receive(m, 3000), -1);
  EXPECT_EQ(a.Metric("glyph_rejoins_total") + b.Metric("glyph_rejoins_total"), 2);
}

TEST_F(ClusterHubTest, TheBotFallbackIsDecidedOnceUnderARaceWithATake) {
  // Bo joins through b just as anna's wait for a person ends on a: anna gets exactly one game, and when it
  // is bo's, bo has it too; when it is a bot's, bo waits on and gets a game of his own.
  TestNodeServer& a = Node("a", {"--bot-wait", "0.6"});
  TestNodeServer& b = Node("b", {"--bot-wait", "30"});
  int paired = 0, bots = 0;
  for (int round = 0; round < 8; ++round) {
    MyWsClient ca, cb;
    Open(ca, a, SessionA);
    Open(cb, b, SessionB);
    ASSERT_TRUE(ca.SendText(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)));
    ASSERT_TRUE(Eventually([&] { return Queued("1") == 1; }, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(560 + 10 * round));
    ASSERT_TRUE(cb.SendText(Wire::JoinRoom("1", "bo", 7, "m6", 900, 0)));
    MyTestGame ga;
    std::string opponent;
    ReadGameStart(ca, ga, &opponent);
    if (opponent.find("`Bot_") != std::string::npos) {
      bots++;
      EXPECT_TRUE(cb.Drain(800).empty()) << "bo was seated in a game while anna got a bot";
      EXPECT_EQ(Queued("1"), 1) << "bo waits in the cluster's queue";
    } else {
      paired++;
      MyTestGame gb;
      ReadGameStart(cb, gb);
      EXPECT_EQ(gb.gameId, ga.gameId);
    }
    EXPECT_TRUE(ca.Drain(100).empty()) << "anna got a second game";
    ca.Close();
    cb.Close();
    ASSERT_TRUE(Eventually([&] { return Queued("1") == 0; }, 3));
  }
  EXPECT_EQ(paired + bots, 8);
  EXPECT_EQ(a.Metric("glyph_bots_started_total"), bots);
}

TEST_F(ClusterHubTest, AForwarderThatGoesAwayEmptiesItsSeatOnTheOwner) {
  SplitGame();
  TestNodeServer &a = nodes[0], &b = nodes[1];
  EXPECT_EQ(b.Metric("glyph_cluster_remote_seats"), 1);
  a.server->Shutdown();
  EXPECT_TRUE(Eventually([&] { return b.Metric("glyph_cluster_remote_seats") == 0; }, 5));
  // The owner's own player plays on.
  ASSERT_TRUE(cb.SendText(NextPlay(gb, 0)));
  std::string m;
  ASSERT_EQ(cb.Receive(m, 3000), 1);
  EXPECT_EQ(m.rfind("scores:", 0), 0u) << m;
}

TEST_F(ClusterHubTest, AnOwnerThatGoesAwayClosesItsForwardedPlayers) {
  SplitGame();
  TestNodeServer &a = nodes[0], &b = nodes[1];
  // The owner stops without a word about its games: its heartbeat is all the other node goes by.
  b.server->Shutdown();
  std::string m;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int got = 0;
  while (std::chrono::steady_clock::now() < until && (got = ca.Receive(m, 100)) >= 0) {
  }
  EXPECT_EQ(got, -1) << "the forwarded player was left hanging";
  EXPECT_EQ(a.Metric("glyph_cluster_forwards_closed_total"), 1);
  EXPECT_EQ(a.Metric("glyph_cluster_forwarded_seats"), 0);
  // Coming back, the player is told the game is gone.
  MyWsClient again;
  Open(again, a, SessionA);
  ASSERT_TRUE(again.SendText(Wire::JoinSubroom(ga.gameId)));
  EXPECT_EQ(again.Receive(m, 3000), -1);
  EXPECT_EQ(a.Metric("glyph_rejoins_refused_total"), 1);
}

TEST_F(ClusterHubTest, WithRedisGoneLocalPairingGoesOnAndSplitGamesEnd) {
  SplitGame();
  TestNodeServer &a = nodes[0], &b = nodes[1];
  redis.Kill();
  ASSERT_TRUE(Eventually([&] { return a.Health().find("redis unreachable") != std::string::npos; }, 5));
  std::string health = a.Health();
  EXPECT_EQ(health.rfind("HTTP/1.1 200", 0), 0u) << health;
  EXPECT_EQ(a.Metric("glyph_cluster_redis_up"), 0);
  // The split game's forwarded player sees a lost connection; the owner empties the seat.
  std::string m;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int got = 0;
  while (std::chrono::steady_clock::now() < until && (got = ca.Receive(m, 100)) >= 0) {
  }
  EXPECT_EQ(got, -1) << "the forwarded player was left hanging";
  EXPECT_TRUE(Eventually([&] { return b.Metric("glyph_cluster_remote_seats") == 0; }, 5));
  EXPECT_EQ(b.Metric("glyph_cluster_redis_up"), 0);
  // Two players of one node are paired there.
  MyWsClient c1, c2;
  Open(c1, b, std::string(40, 'd'));
  Open(c2, b, SessionC);
  ASSERT_TRUE(c1.SendText(Wire::JoinRoom("2", "bo", 7, "m6", 900, 0)));
  ASSERT_TRUE(c2.SendText(Wire::JoinRoom("2", "cy", 7, "m6", 900, 0)));
  MyTestGame g1, g2;
  ReadGameStart(c1, g1);
  ReadGameStart(c2, g2);
  EXPECT_EQ(g1.gameId, g2.gameId);
  // Redis back: the nodes reach it again and pair across it.
  ASSERT_TRUE(redis.Restart());
  ASSERT_TRUE(Eventually([&] { return a.Health().find("redis up") != std::string::npos; }, 8));
  ASSERT_TRUE(Eventually([&] { return b.Health().find("redis up") != std::string::npos; }, 8));
  MyWsClient d1, d2;
  MyTestGame h1, h2;
  SplitPair(d1, d2, h1, h2, a, b);
  PlayAndSee(d2, h2, d1, h1, 0);
}

TEST_F(ClusterHubTest, ADrainingNodeSendsNewAndWaitingPlayersElsewhereAndFinishesItsGames) {
  std::vector<std::string> flags = {"--bot-wait",      "-1", "--game-seconds", "1",
                                    "--extra-seconds", "0",  "--late-grace",   "0.5"};
  SplitGame(flags);
  TestNodeServer& b = nodes[1];
  MyWsClient waiting;
  Open(waiting, b, SessionC);
  ASSERT_TRUE(waiting.SendText(Wire::JoinRoom("2", "cy", 3, "f8", 1250, 4)));
  ASSERT_TRUE(Eventually([&] { return Queued("2") == 1; }, 3));
  MyHub& hub = b.server->Hub();
  EXPECT_NE(b.Health().find(" 200 "), std::string::npos);
  hub.Drain();
  // The load balancer takes a draining node out: it would only refuse the players sent to it.
  EXPECT_NE(b.Health().find(" 503 "), std::string::npos) << b.Health();
  EXPECT_NE(nodes[0].Health().find(" 200 "), std::string::npos);
  std::string m;
  EXPECT_EQ(waiting.Receive(m, 3000), -1) << "the waiting player was not sent on";
  EXPECT_TRUE(Eventually([&] { return Queued("2") == 0; }, 3)) << "its entry stayed in the cluster's queue";
  MyWsClient late;
  Open(late, b, std::string(40, 'd'));
  ASSERT_TRUE(late.SendText(Wire::JoinRoom("2", "dee", 3, "f8", 1250, 4)));
  EXPECT_EQ(late.Receive(m, 3000), -1) << "a new join was taken while draining";
  EXPECT_EQ(b.Metric("glyph_joins_rejected_total{reason=\"draining\"}"), 1);
  // The game under way goes on to its end, and then the node is drained.
  EXPECT_FALSE(hub.IsDrained());
  PlayAndSee(ca, ga, cb, gb, 0);
  EXPECT_TRUE(Eventually([&] { return hub.IsDrained(); }, 8));
  EXPECT_EQ(b.Metric("glyph_games_ended_total"), 1);
}

TEST_F(ClusterHubTest, StartRefusesAMissingOrShortClusterKey) {
  for (const char* key : {"", "fifteen bytes.."}) {
    setenv("GLYPH_CLUSTER_KEY", key, 1);
    MyServerOptions o;
    std::string error;
    ASSERT_TRUE(ServerOptions::Parse({"--port", "0", "--redis", redis.Address()}, o, error)) << error;
    GlyphServer s;
    EXPECT_FALSE(s.Start(o, &BuiltDictionary())) << "started with the key '" << key << "'";
  }
  unsetenv("GLYPH_CLUSTER_KEY");
  MyServerOptions o;
  std::string error;
  ASSERT_TRUE(ServerOptions::Parse({"--port", "0", "--redis", "redis://user:pw@127.0.0.1:1"}, o, error)) << error;
  setenv("GLYPH_CLUSTER_KEY", "a cluster key of the hub tests", 1);
  GlyphServer s;
  EXPECT_FALSE(s.Start(o, &BuiltDictionary())) << "a password in the address is refused";
}

}  // namespace
