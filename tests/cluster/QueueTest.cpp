// The shared room queues against a real Redis: two nodes pair players exactly once under races, the bot
// fallback is decided once, a dead node's entries leave within its heartbeat's life, an install is never
// paired with itself, and a Redis that lost the scripts gets them again.
#include <atomic>
#include <set>

#include "cluster/Scripts.h"
#include "tests/cluster/ClusterTestSupport.h"

using namespace clustertest;

class ClusterQueue : public ClusterTest {};

namespace {
struct Pair {
  std::string a, b;  // "node|key" of the taker and of the partner taken
};
}  // namespace

TEST_F(ClusterQueue, TwoNodesPairEveryPlayerExactlyOnceUnderRaces) {
  // Sixteen busy threads in a loaded test run may hold a node's io thread off for a while: a heartbeat
  // that lapses loses the node's entries (its Withdraw says Lost), which is not what this test is about.
  MyClusterSettings sa = Settings("node-a"), sb = Settings("node-b");
  sa.limits.nodeTtlSeconds = sb.limits.nodeTtlSeconds = 5;
  TestNode a(sa), b(sb);
  ASSERT_TRUE(a.Ready() && b.Ready());

  // Eight threads per node, each queueing its own players in two rooms as fast as the answers come, with
  // up to four takes of each thread in flight at once: the nodes' takes meet in Redis in small batches.
  constexpr int Threads = 8, PerThread = 40;
  std::mutex mutex;
  std::map<std::string, std::vector<Pair>> pairs;  // by room
  std::atomic<int> answered{0}, failed{0};
  std::atomic<bool> go{false};
  auto run = [&](TestNode& n, int t) {
    std::mutex flight;
    std::condition_variable landed;
    int inFlight = 0;
    while (!go) std::this_thread::yield();
    for (int i = 0; i < PerThread; ++i) {
      {
        std::unique_lock<std::mutex> lock(flight);
        landed.wait(lock, [&] { return inFlight < 4; });
        inFlight++;
      }
      std::string room = i % 2 ? "r1" : "r2";
      std::string key = "p" + std::to_string(t) + "_" + std::to_string(i);
      std::string me = n->NodeId() + "|" + key;
      MyQueueEntry e;
      e.key = key;
      n->TakeOrJoin(room, e, true, [&, room, me](const MyTakeResult& r) {
        if (r.outcome == MyTakeResult::Outcome::Paired) {
          std::lock_guard<std::mutex> lock(mutex);
          pairs[room].push_back({me, r.partner.node + "|" + r.partner.key});
        } else if (r.outcome != MyTakeResult::Outcome::Queued) {
          failed++;
        }
        answered++;
        std::lock_guard<std::mutex> lock(flight);
        inFlight--;
        landed.notify_all();
      });
    }
    std::unique_lock<std::mutex> lock(flight);
    landed.wait(lock, [&] { return inFlight == 0; });
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back(run, std::ref(a), t);
    threads.emplace_back(run, std::ref(b), t);
  }
  go = true;
  for (auto& t : threads) t.join();
  ASSERT_EQ(answered, 2 * Threads * PerThread);
  EXPECT_EQ(failed, 0);

  // Each room had an even count of joins, and a join never queues while a partner waits: every player is
  // in exactly one pair and nobody is left waiting.
  int crossNode = 0;
  for (const char* room : {"r1", "r2"}) {
    std::set<std::string> seen;
    for (const Pair& p : pairs[room]) {
      EXPECT_NE(p.a, p.b);
      EXPECT_TRUE(seen.insert(p.a).second) << p.a << " paired twice in " << room;
      EXPECT_TRUE(seen.insert(p.b).second) << p.b << " paired twice in " << room;
      if (p.a.substr(0, 6) != p.b.substr(0, 6)) crossNode++;
    }
    EXPECT_EQ(seen.size(), size_t(Threads * PerThread)) << room;
    EXPECT_EQ(redis.Integer({"ZCARD", std::string("t:queue:") + room}), 0) << room;
    EXPECT_EQ(redis.Integer({"HLEN", std::string("t:entries:") + room}), 0) << room;
  }
  // How many pairs crossed the nodes depends on how the two pipelines met in Redis; the race on one
  // entry from both nodes is the bot-fallback test's.
  RecordProperty("cross_node_pairs", crossNode);
  EXPECT_EQ(a->Counters().pairings + b->Counters().pairings, Threads * PerThread);
}

TEST_F(ClusterQueue, TheBotFallbackIsDecidedOnceWhileAnotherNodeTakes) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());

  // Node a queues one player per round and, at the same moment, withdraws it for a bot while node b tries
  // to take it: exactly one of them gets it, and a learns who did.
  constexpr int Rounds = 150;
  int mine = 0, taken = 0;
  for (int i = 0; i < Rounds; ++i) {
    std::string key = "w" + std::to_string(i);
    ASSERT_EQ(Take(*a, "r3", key).outcome, MyTakeResult::Outcome::Queued);
    std::promise<MyWithdrawResult> w;
    std::promise<MyTakeResult> t;
    MyQueueEntry other;
    other.key = "taker" + std::to_string(i);
    std::thread withdraw([&] { a->Withdraw("r3", key, [&](const MyWithdrawResult& r) { w.set_value(r); }); });
    b->TakeOrJoin("r3", other, false, [&](const MyTakeResult& r) { t.set_value(r); });
    withdraw.join();
    MyWithdrawResult wr = w.get_future().get();
    MyTakeResult tr = t.get_future().get();
    if (wr.outcome == MyWithdrawResult::Outcome::Mine) {
      mine++;
      EXPECT_EQ(tr.outcome, MyTakeResult::Outcome::None) << "round " << i;
    } else {
      taken++;
      EXPECT_EQ(wr.outcome, MyWithdrawResult::Outcome::Taken) << "round " << i;
      EXPECT_EQ(wr.by, "node-b");
      ASSERT_EQ(tr.outcome, MyTakeResult::Outcome::Paired) << "round " << i;
      EXPECT_EQ(tr.partner.node, "node-a");
      EXPECT_EQ(tr.partner.key, key);
    }
  }
  EXPECT_EQ(mine + taken, Rounds);
  EXPECT_EQ(redis.Integer({"ZCARD", "t:queue:r3"}), 0);
}

TEST_F(ClusterQueue, AnEntryCarriesItsPlayerAndLeavesOnWithdraw) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());

  MyTakeResult q = Take(*a, "r1", "p1", true, "", 37);
  ASSERT_EQ(q.outcome, MyTakeResult::Outcome::Queued);
  MyTakeResult t = Take(*b, "r1", "p2");
  ASSERT_EQ(t.outcome, MyTakeResult::Outcome::Paired);
  EXPECT_EQ(t.partner.node, "node-a");
  EXPECT_EQ(t.partner.key, "p1");
  EXPECT_EQ(t.partner.level, 37);
  EXPECT_EQ(t.partner.queuedAtMs, q.nowMs);
  EXPECT_GE(t.nowMs, q.nowMs);
  // Taken: the node that queued it learns by whom, once.
  MyWithdrawResult w = Withdraw(*a, "r1", "p1");
  EXPECT_EQ(w.outcome, MyWithdrawResult::Outcome::Taken);
  EXPECT_EQ(w.by, "node-b");
  EXPECT_EQ(Withdraw(*a, "r1", "p1").outcome, MyWithdrawResult::Outcome::Lost);

  // A player who leaves the queue is not taken afterwards.
  ASSERT_EQ(Take(*a, "r2", "p3").outcome, MyTakeResult::Outcome::Queued);
  EXPECT_EQ(Withdraw(*a, "r2", "p3").outcome, MyWithdrawResult::Outcome::Mine);
  EXPECT_EQ(Take(*b, "r2", "p4").outcome, MyTakeResult::Outcome::Queued);
}

TEST_F(ClusterQueue, AnInstallIsNeverPairedWithItself) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  std::string tag = a->SessionTag("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(tag, b->SessionTag("0123456789abcdef0123456789abcdef")) << "the tag is the same on every node";

  ASSERT_EQ(Take(*a, "r1", "old", true, tag).outcome, MyTakeResult::Outcome::Queued);
  // The same install through the other node waits beside its older connection instead of taking it.
  EXPECT_EQ(Take(*b, "r1", "new", true, tag).outcome, MyTakeResult::Outcome::Queued);
  MyTakeResult other = Take(*b, "r1", "someone", true, b->SessionTag("fedcba9876543210fedcba9876543210"));
  ASSERT_EQ(other.outcome, MyTakeResult::Outcome::Paired);
  EXPECT_EQ(other.partner.key, "old");
  EXPECT_EQ(other.partner.tag, tag);
}

TEST_F(ClusterQueue, TheTakerGetsTheWaitingPlayersRecordAndABadOneIsRefused) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  MyQueueEntry e;
  e.key = "7.1";
  e.level = 42;
  e.player = "anna:f8";
  auto queued = clustertest::Await<MyTakeResult>(
      [&](auto done) { a->TakeOrJoin("r1", e, true, [done](const MyTakeResult& t) { done(t); }); });
  ASSERT_TRUE(queued && queued->outcome == MyTakeResult::Outcome::Queued);
  MyTakeResult taken = Take(*b, "r1", "9.1");
  ASSERT_EQ(taken.outcome, MyTakeResult::Outcome::Paired);
  EXPECT_EQ(taken.partner.node, "node-a");
  EXPECT_EQ(taken.partner.key, "7.1");
  EXPECT_EQ(taken.partner.level, 42);
  EXPECT_EQ(taken.partner.player, "anna:f8");
  // A record that could break the entry's form never reaches Redis.
  e.player = "anna|f8";
  auto refused = clustertest::Await<MyTakeResult>(
      [&](auto done) { a->TakeOrJoin("r1", e, true, [done](const MyTakeResult& t) { done(t); }); });
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->outcome, MyTakeResult::Outcome::Failed);
  EXPECT_EQ(redis.Integer({"ZCARD", "t:queue:r1"}), 0);
}

TEST_F(ClusterQueue, ADeadNodesEntriesLeaveWithinItsHeartbeatsLife) {
  TestNode a(Settings("node-a"));
  auto b = std::make_unique<TestNode>(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && (*b).Ready());
  for (const char* room : {"r1", "r2", "r3"})
    ASSERT_EQ(Take(**b, room, "waiting").outcome, MyTakeResult::Outcome::Queued);
  ASSERT_TRUE(Eventually([&] { return a->QueueLength("r1") == 1 && a->QueueLength("r3") == 1; }, 3))
      << "the live node's sweep counts the waiting players";

  b->Kill();
  auto killed = std::chrono::steady_clock::now();
  // The heartbeat key lives 0.8 s; the sweep runs every 0.2 s.
  ASSERT_TRUE(Eventually(
      [&] { return a->QueueLength("r1") == 0 && a->QueueLength("r2") == 0 && a->QueueLength("r3") == 0; }, 3));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_LT(took, 0.8 + 2 * 0.2 + 0.5);
  EXPECT_EQ(Take(*a, "r1", "late").outcome, MyTakeResult::Outcome::Queued) << "a dead node's player was taken";
  b.reset();
}

TEST_F(ClusterQueue, ADeadNodesEntryIsSkippedByATakeBeforeAnySweep) {
  MyClusterSettings quiet = Settings("node-a");
  quiet.rooms.clear();  // no sweeps: only the take itself can see the dead entry
  TestNode a(quiet);
  ASSERT_TRUE(a.Ready());
  // An entry of a node that never had a heartbeat, written straight into Redis.
  redis.Run({"ZADD", "t:queue:r1", "1", "ghost|p"});
  redis.Run({"HSET", "t:entries:r1", "ghost|p", "5||1"});
  EXPECT_EQ(Take(*a, "r1", "p1").outcome, MyTakeResult::Outcome::Queued);
  EXPECT_EQ(redis.Integer({"HEXISTS", "t:entries:r1", "ghost|p"}), 0);
  EXPECT_EQ(redis.Integer({"ZCARD", "t:queue:r1"}), 1);
}

TEST_F(ClusterQueue, ScriptsFlushedFromRedisAreRunFromTheirSource) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  ASSERT_EQ(Take(*a, "r1", "p1").outcome, MyTakeResult::Outcome::Queued);
  redis.Run({"SCRIPT", "FLUSH"});
  long before = ClusterScripts::Reloads;
  MyTakeResult t = Take(*b, "r1", "p2");
  EXPECT_EQ(t.outcome, MyTakeResult::Outcome::Paired);
  EXPECT_EQ(t.partner.key, "p1");
  EXPECT_GT(ClusterScripts::Reloads, before);
}

TEST_F(ClusterQueue, ANodeWhoseHeartbeatLapsedLearnsItsEntryWasLost) {
  // Node a's heartbeat is set every 5 s here: deleting its key is a lapse that lasts until then.
  MyClusterSettings slow = Settings("node-a");
  slow.limits.heartbeatSeconds = 5;
  slow.limits.nodeTtlSeconds = 10;
  TestNode a(slow), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  ASSERT_EQ(Take(*a, "r1", "p1").outcome, MyTakeResult::Outcome::Queued);
  redis.Run({"DEL", "t:node:node-a"});
  ASSERT_TRUE(Eventually(
      [&] {
        return redis.Integer({"ZCARD", "t:queue:r1"}) == 0;
      },
      3))
      << "node b's sweep kept the entry";
  EXPECT_EQ(Withdraw(*a, "r1", "p1").outcome, MyWithdrawResult::Outcome::Lost);
  EXPECT_EQ(Take(*b, "r1", "p2").outcome, MyTakeResult::Outcome::Queued);
}
