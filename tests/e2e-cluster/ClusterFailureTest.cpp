// What a player sees when a node or Redis dies: the games of a killed node end and their players on other
// nodes are told within the protocol while other games play on; Redis away keeps local games going and
// stops cross-node matchmaking until it returns.
#include <atomic>
#include <thread>

#include "server/Protocol.h"
#include "tests/e2e-cluster/ClusterTest.h"

namespace clustere2e {
namespace {

// A game split over two nodes has lost its other half: the forwarded player is closed as in a shutdown
// (1001, "going away"), its host reconnects, and the rejoin is refused as one of a game that is gone.
void ExpectToldTheGameIsGone(ClusterRig& rig, MyClusterSeat& s, int rejoinNode, const std::string& session) {
  ASSERT_TRUE(s.player.AwaitClose(MyClusterWaits::NodeDeathMs)) << "the player of a lost game was left hanging";
  EXPECT_EQ(s.player.closeCode, 1001) << s.player.closeReason;
  ASSERT_TRUE(s.player.Connect(rig.Port(rejoinNode), session));
  ASSERT_TRUE(s.player.Send(Wire::JoinSubroom(s.game.gameId)));
  ASSERT_TRUE(s.player.AwaitClose(MyClusterWaits::MessageMs));
  EXPECT_EQ(s.player.closeCode, 1008);
  EXPECT_EQ(s.player.closeReason, "rejoin refused: game");
}

TEST_F(ClusterTest, KilledNodeEndsItsGamesAndLeavesTheOthersUntouched) {
  START_RIG({"--game-seconds", "60"});
  // Game x is owned by node 1 and has a player on node 0; game y is owned by node 0, with a player on node 2.
  MyClusterSeat xa, xb, ya, yb;
  ASSERT_TRUE(PairOver(rig, xa, 0, SessionA, xb, 1, SessionB));
  ASSERT_TRUE(PairOver(rig, ya, 2, SessionC, yb, 0, SessionD));
  ASSERT_EQ(rig.OwnerOf(xa.game.gameId), 1);
  ASSERT_EQ(rig.OwnerOf(ya.game.gameId), 0);
  ASSERT_TRUE(PlayRelayed(xa, 0, xb));
  rig.KillNode(1);
  ExpectToldTheGameIsGone(rig, xa, 2, SessionA);
  // Game y lost nothing: plays both ways, the scores go on from where they were.
  ASSERT_TRUE(PlayRelayed(ya, 0, yb));
  ASSERT_TRUE(PlayRelayed(yb, 1, ya));
  ASSERT_TRUE(PlayRelayed(ya, 2, yb));
}

TEST_F(ClusterTest, RedisAwayKeepsLocalGamesStopsCrossNodePairingAndRecovers) {
  START_RIG({"--game-seconds", "60"});
  // A game on one node, and one split over nodes 1 and 2 (owned by 2).
  MyClusterSeat la, lb, sa, sb;
  ASSERT_TRUE(PairOver(rig, la, 0, SessionA, lb, 0, SessionB));
  ASSERT_TRUE(PairOver(rig, sa, 1, SessionC, sb, 2, SessionD));
  ASSERT_EQ(rig.OwnerOf(la.game.gameId), 0);
  ASSERT_EQ(rig.OwnerOf(sa.game.gameId), 2);
  rig.KillRedis();
  for (int n = 0; n < ClusterRig::Nodes; ++n) {
    EXPECT_EQ(rig.MetricSoon(n, "glyph_cluster_redis_up", 0), 0) << "node " << n;
    EXPECT_TRUE(rig.LogSoon(n, "went away")) << "node " << n << " did not say Redis went away";
  }
  // The local game plays on both ways.
  ASSERT_TRUE(PlayRelayed(la, 0, lb));
  ASSERT_TRUE(PlayRelayed(lb, 1, la));
  // The split game cannot: its forwarded player sees a lost connection and its rejoin is refused.
  ExpectToldTheGameIsGone(rig, sa, 1, SessionC);
  // Players waiting on two nodes are not paired while Redis is away.
  MyClusterSeat wa, wb;
  ASSERT_TRUE(wa.player.Connect(rig.Port(1), SessionE));
  ASSERT_TRUE(wb.player.Connect(rig.Port(2), SessionF));
  ASSERT_TRUE(wa.player.Send(Wire::JoinRoom("1", "wes", 3, "f8", 1250, 4)));
  ASSERT_TRUE(wb.player.Send(Wire::JoinRoom("1", "wyn", 7, "m6", 900, 0)));
  EXPECT_EQ(wa.player.Await("joined_room:", 1500), "");
  EXPECT_EQ(wb.player.Await("joined_room:", 50), "");
  wa.player.Close();
  wb.player.Close();
  // Redis back (empty, as one without persistence restarts): every node reconnects and pairs across again.
  ASSERT_TRUE(rig.RestartRedis());
  ASSERT_TRUE(clustertest::Eventually([&] { return rig.MetricSum("glyph_cluster_redis_up") == ClusterRig::Nodes; },
                                      MyClusterWaits::RedisSeconds));
  EXPECT_TRUE(rig.LogSoon(1, "reachable again"));
  MyClusterSeat na, nb;
  ASSERT_TRUE(PairOver(rig, na, 1, SessionE, nb, 2, SessionF));
  ASSERT_EQ(rig.OwnerOf(na.game.gameId), 2);
  ASSERT_TRUE(PlayRelayed(na, 0, nb));
  ASSERT_TRUE(PlayRelayed(nb, 1, na));
  // And the local game is still going.
  ASSERT_TRUE(PlayRelayed(la, 2, lb));
}

TEST_F(ClusterTest, StoppedNodeFinishesTheGamesItOwnsTakesNoNewPlayerThenExits) {
  START_RIG({"--game-seconds", "6", "--extra-seconds", "0", "--late-grace", "0"});
  MyClusterSeat a, b;
  ASSERT_TRUE(PairOver(rig, a, 0, SessionA, b, 1, SessionB));
  ASSERT_EQ(rig.OwnerOf(a.game.gameId), 1);
  std::atomic<bool> exited{false};
  std::jthread stop([&] {  // joined on every way out of the test
    rig.StopNode(1);
    exited = true;
  });
  // The drain: the game plays on both ways...
  ASSERT_TRUE(PlayRelayed(a, 0, b));
  ASSERT_TRUE(PlayRelayed(b, 1, a));
  // ...and a player coming to the draining node is not paired with one waiting elsewhere.
  MyClusterSeat waiting, late;
  ASSERT_TRUE(waiting.player.Connect(rig.Port(2), SessionC));
  ASSERT_TRUE(waiting.player.Send(Wire::JoinRoom("1", "cy", 3, "f8", 1250, 4)));
  ASSERT_TRUE(clustertest::Eventually([&] { return rig.Queued("1") == 1; }, 10));
  if (late.player.Connect(rig.Port(1), SessionD)) {
    ASSERT_TRUE(late.player.Send(Wire::JoinRoom("1", "di", 3, "f8", 1250, 4)));
  }
  EXPECT_EQ(waiting.player.Await("joined_room:", 1500), "");
  EXPECT_FALSE(exited) << "the node left before its game's end";
  // The node exits once its game is over (logged at its end), well before any time-out.
  stop.join();
  std::string log = rig.Node(1).Log();
  EXPECT_NE(log.find("game " + a.game.gameId + " end reason="), std::string::npos) << log;
}

}  // namespace
}  // namespace clustere2e
