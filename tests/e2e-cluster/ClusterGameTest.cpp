// Games whose two players are on different nodes: a whole game relayed both ways, the owner's checks on
// every forwarded play, and the seat taken back through another node by its session only.
#include "server/Protocol.h"
#include "tests/e2e-cluster/ClusterTest.h"

namespace clustere2e {
namespace {

TEST_F(ClusterTest, SplitPairPlaysAWholeGameWithPlaysRelayedBothWaysAndScoresAgreed) {
  // Two seconds of play and no extra time or grace: the game ends a few seconds after its start.
  START_RIG({"--game-seconds", "2", "--extra-seconds", "0", "--late-grace", "0"});
  MyClusterSeat a, b;
  ASSERT_TRUE(PairOver(rig, a, 0, SessionA, b, 1, SessionB));
  ASSERT_EQ(rig.OwnerOf(a.game.gameId), 1) << "the node that took the waiting player owns the game";
  // Alternating, so each direction is relayed after the other: a's plays are forwarded to the owner,
  // b's relayed back to a's node.
  ASSERT_TRUE(PlayRelayed(a, 0, b));
  ASSERT_TRUE(PlayRelayed(b, 1, a));
  ASSERT_TRUE(PlayRelayed(a, 2, b));
  ASSERT_TRUE(PlayRelayed(b, 3, a));
  // The owner ends the game on its clock and logs the scores both devices were shown.
  ASSERT_TRUE(rig.LogSoon(1, "game " + a.game.gameId + " end reason=", 15)) << rig.Node(1).Log();
  std::string log = rig.Node(1).Log();
  std::string line = log.substr(log.find("game " + a.game.gameId + " end reason="));
  line = line.substr(0, line.find('\n'));
  // The log names the seats in their order (seat 0 is the one with the lower id in the list).
  int first = a.game.ownId < b.game.ownId ? a.game.total : b.game.total;
  int second = a.game.ownId < b.game.ownId ? b.game.total : a.game.total;
  EXPECT_NE(line.find("plays=4 score1=" + std::to_string(first) + " score2=" + std::to_string(second)),
            std::string::npos)
      << line;
  // Every play was checked and counted once, by the owner.
  EXPECT_EQ(MetricValue(rig.Node(1).Get("/metrics"), "glyph_plays_accepted_total"), 4);
  EXPECT_EQ(rig.MetricSum("glyph_plays_accepted_total"), 4);
  EXPECT_EQ(rig.MetricSoon(1, "glyph_games", 0), 0);
}

TEST_F(ClusterTest, OwnerMakesEverySingleNodeCheckOnceOnForwardedPlays) {
  START_RIG({"--game-seconds", "30"});
  MyClusterSeat a, b;
  ASSERT_TRUE(PairOver(rig, a, 0, SessionA, b, 1, SessionB));
  const MySolvedWord& w = a.game.words[0];
  // Each bad play from the forwarded player is refused for its reason and relays nothing.
  struct Case {
    const char* reason;
    std::string play;
  };
  const Case cases[] = {
      {"seat", Wire::Play(a.game.gameId, b.game.ownId, w.word, w.score, w.score)},  // the opponent's seat
      {"game", Wire::Play("1_999", a.game.ownId, w.word, w.score, w.score)},        // no such game
      {"word", Wire::Play(a.game.gameId, a.game.ownId, "ZZZZ", w.score, w.score)},  // not on the board
      {"score", Wire::Play(a.game.gameId, a.game.ownId, w.word, w.score + 1, w.score + 1)},
      {"total", Wire::Play(a.game.gameId, a.game.ownId, w.word, w.score, w.score - 1)},
      {"format", "1`play`x"},
  };
  for (const Case& c : cases) ASSERT_TRUE(a.player.Send(c.play)) << c.reason;
  EXPECT_TRUE(b.player.Drain(MyClusterWaits::QuietMs).empty());
  EXPECT_TRUE(a.player.Drain(50).empty());
  for (const Case& c : cases)
    EXPECT_EQ(rig.MetricSum(std::string("glyph_plays_rejected_total{reason=\"") + c.reason + "\"}"), 1) << c.reason;
  // A good play goes through; the same word again (a replay) is refused and relays nothing.
  ASSERT_TRUE(PlayRelayed(a, 0, b));
  ASSERT_TRUE(a.player.Send(Wire::Play(a.game.gameId, a.game.ownId, w.word, w.score, a.game.total + w.score)));
  EXPECT_TRUE(b.player.Drain(MyClusterWaits::QuietMs).empty());
  EXPECT_EQ(rig.MetricSum("glyph_plays_accepted_total"), 1);
  // The owner's own player is held to the same checks (the forwarded seat's total is the owner's).
  ASSERT_TRUE(b.player.Send(Wire::Play(b.game.gameId, b.game.ownId, w.word, w.score, w.score)));
  std::string relayed = a.player.Await("o_play:", MyClusterWaits::MessageMs);
  EXPECT_EQ(relayed, Wire::OPlay(b.game.gameId, b.game.ownId, w.word, w.score, w.score));
}

TEST_F(ClusterTest, RejoinThroughAnotherNodeTakesTheSeatForItsSessionOnly) {
  START_RIG({"--game-seconds", "30"});
  MyClusterSeat a, b;
  ASSERT_TRUE(PairOver(rig, a, 0, SessionA, b, 1, SessionB));
  ASSERT_TRUE(PlayRelayed(a, 0, b));
  a.player.Close();  // the device goes to the background
  // Another install on the third node cannot take the seat, nor play in it.
  MyClusterSeat thief;
  thief.game = a.game;
  ASSERT_TRUE(thief.player.Connect(rig.Port(2), SessionC));
  ASSERT_TRUE(thief.player.Send(Wire::JoinSubroom(a.game.gameId)));
  EXPECT_TRUE(thief.player.Drain(MyClusterWaits::QuietMs).empty());
  ASSERT_TRUE(thief.player.Send(NextPlay(thief.game, 1)));
  EXPECT_TRUE(b.player.Drain(MyClusterWaits::QuietMs).empty());
  EXPECT_TRUE(clustertest::Eventually([&] { return rig.MetricSum("glyph_rejoins_refused_total") >= 1; }, 5));
  EXPECT_EQ(rig.MetricSum("glyph_plays_accepted_total"), 1);
  // The same session through the third node: the seat with the owner's scores, and play goes on both ways.
  MyClusterSeat back;
  back.game = a.game;
  ASSERT_TRUE(RejoinTakesTheSeat(back, rig.Port(2), SessionA));
  ASSERT_TRUE(PlayRelayed(back, 1, b));
  ASSERT_TRUE(PlayRelayed(b, 2, back));
  EXPECT_EQ(rig.MetricSum("glyph_rejoins_total"), 1);
}

TEST_F(ClusterTest, RejoinThroughTheLoadBalancerAfterThePlayersNodeDies) {
  if (MyBalancer::Program().empty()) GTEST_SKIP() << "haproxy is not installed (packages.txt lists it)";
  START_RIG({"--game-seconds", "30"});
  MyBalancer balancer;
  std::string why;
  ASSERT_TRUE(balancer.Start({rig.Port(0), rig.Port(1), rig.Port(2)}, why)) << why;
  // a comes in through the balancer; b joins on another node, which then owns the game.
  MyClusterSeat a, b;
  ASSERT_TRUE(a.player.Connect(balancer.Port(), SessionA));
  ASSERT_TRUE(a.player.Send(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)));
  int home = -1;
  ASSERT_TRUE(clustertest::Eventually([&] { return (home = rig.QueuedOn("1")) >= 0; }, 10));
  int other = (home + 1) % ClusterRig::Nodes;
  ASSERT_TRUE(b.player.Connect(rig.Port(other), SessionB));
  ASSERT_TRUE(b.player.Send(Wire::JoinRoom("1", "bo", 7, "m6", 900, 0)));
  ASSERT_TRUE(ReadStart(a));
  ASSERT_TRUE(ReadStart(b));
  a.player.Drain(MyClusterWaits::StartDelayMs);
  ASSERT_TRUE(PlayRelayed(a, 0, b));
  // a's node dies (a stopped node would keep a until its game's end: it drains the seats it plays for
  // others too); a's device reconnects through the balancer, which sends it to a node still up, and takes
  // its seat back in the game the other node owns.
  rig.KillNode(home);
  ASSERT_TRUE(a.player.AwaitClose(MyClusterWaits::MessageMs));
  ASSERT_TRUE(RejoinTakesTheSeat(a, balancer.Port(), SessionA));
  ASSERT_TRUE(PlayRelayed(a, 1, b));
  ASSERT_TRUE(PlayRelayed(b, 2, a));
}

}  // namespace
}  // namespace clustere2e
