// Messages between two nodes through their streams in a real Redis: a burst from several threads arrives
// whole and in order, a message for a dead node is refused at once, and a malformed entry is dropped
// without stopping the ones after it.
#include <map>

#include "tests/cluster/ClusterTestSupport.h"

using namespace clustertest;

class ClusterMessages : public ClusterTest {};

namespace {
MyMail Message(const std::string& game, int seat, MyMailDirection d, std::string body) {
  MyMail m;
  m.game = game;
  m.seat = seat;
  m.direction = d;
  m.kind = "frame";
  m.body = std::move(body);
  return m;
}
}  // namespace

TEST_F(ClusterMessages, ABurstFromSeveralThreadsArrivesWholeAndInOrder) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());

  // Three games with two seats each, one thread per game, all at once; node b answers on one seat.
  constexpr int Games = 3, PerSeat = 1000;
  std::atomic<int> notSent{0};
  std::vector<std::thread> threads;
  for (int g = 0; g < Games; ++g)
    threads.emplace_back([&, g] {
      for (int i = 0; i < PerSeat; ++i)
        for (int seat = 0; seat < 2; ++seat)
          a->Send("node-b", Message("g" + std::to_string(g), seat, MyMailDirection::ToOwner, std::to_string(i)),
                  [&](MySendResult r) {
                    if (r != MySendResult::Sent) notSent++;
                  });
    });
  threads.emplace_back([&] {
    for (int i = 0; i < PerSeat; ++i)
      b->Send("node-a", Message("g0", 1, MyMailDirection::FromOwner, "back" + std::to_string(i)));
  });
  for (auto& t : threads) t.join();

  ASSERT_TRUE(b.WaitForMail(Games * 2 * PerSeat, 20)) << b.Mail().size() << " arrived";
  ASSERT_TRUE(a.WaitForMail(PerSeat, 20)) << a.Mail().size() << " arrived";
  EXPECT_EQ(notSent, 0);
  std::map<std::string, int> next;  // per game and seat: the index expected next
  for (const MyMail& m : b.Mail()) {
    std::string key = m.game + "/" + std::to_string(m.seat);
    EXPECT_EQ(m.from, "node-a");
    EXPECT_EQ(m.body, std::to_string(next[key])) << key;
    EXPECT_EQ(m.sequence, uint64_t(next[key] + 1)) << key;
    next[key]++;
  }
  EXPECT_EQ(next.size(), size_t(Games * 2));
  auto back = a.Mail();
  for (int i = 0; i < PerSeat; ++i) EXPECT_EQ(back[size_t(i)].body, "back" + std::to_string(i));
  EXPECT_EQ(b->Counters().mailDuplicates, 0);
  EXPECT_EQ(b->Counters().mailMissing, 0);
  EXPECT_EQ(a->Counters().mailSent, Games * 2 * PerSeat);
  EXPECT_EQ(b->Counters().mailReceived, Games * 2 * PerSeat);
}

TEST_F(ClusterMessages, AMessageForADeadOrUnknownNodeIsRefusedAtOnce) {
  TestNode a(Settings("node-a"));
  auto b = std::make_unique<TestNode>(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && (*b).Ready());
  auto send = [&](const std::string& to) {
    return Await<MySendResult>([&](auto done) {
      a->Send(to, Message("g1", 0, MyMailDirection::FromOwner, "x"), [done](MySendResult r) { done(r); });
    });
  };
  EXPECT_EQ(send("node-b"), MySendResult::Sent);
  EXPECT_EQ(send("node-nobody"), MySendResult::PeerGone);
  EXPECT_EQ(send("not|a name"), MySendResult::Failed);
  auto state = [&](const std::string& node) {
    return Await<MyClusterNode::MyNodeState>(
        [&](auto done) { a->NodeState(node, [done](MyClusterNode::MyNodeState s) { done(s); }); });
  };
  EXPECT_EQ(state("node-b"), MyClusterNode::MyNodeState::Alive);
  b->Kill();
  ASSERT_TRUE(Eventually([&] { return send("node-b") == MySendResult::PeerGone; }, 3));
  EXPECT_EQ(state("node-b"), MyClusterNode::MyNodeState::Dead);
  // Nothing more goes into the dead node's stream.
  long long length = redis.Integer({"XLEN", "t:stream:node-b"});
  EXPECT_GE(length, 1);
  EXPECT_EQ(send("node-b"), MySendResult::PeerGone);
  EXPECT_EQ(redis.Integer({"XLEN", "t:stream:node-b"}), length);
  b.reset();
  EXPECT_GE(a->Counters().mailPeerGone, 3);
}

TEST_F(ClusterMessages, AMalformedEntryIsDroppedAndTheNextOnesStillArrive) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  a->Send("node-b", Message("g1", 0, MyMailDirection::ToOwner, "first"));
  ASSERT_TRUE(b.WaitForMail(1, 5));
  // Written by something that is not a node: a seat out of range, then no fields a node writes.
  redis.Run({"XADD", "t:stream:node-b", "*", "f", "node-a", "g", "g1", "s", "7", "d", "0", "q", "2", "k", "frame", "b",
             "forged"});
  redis.Run({"XADD", "t:stream:node-b", "*", "junk", "1"});
  a->Send("node-b", Message("g1", 0, MyMailDirection::ToOwner, "second"));
  ASSERT_TRUE(b.WaitForMail(2, 5));
  auto mail = b.Mail();
  EXPECT_EQ(mail[1].body, "second");
  EXPECT_EQ(mail[1].sequence, 2u);
  EXPECT_EQ(b->Counters().mailMalformed, 2);
  EXPECT_TRUE(log.Has("dropped a malformed message (seat)"));
}

TEST_F(ClusterMessages, AForgedRepeatIsDroppedAndASkippedNumberIsLogged) {
  TestNode b(Settings("node-b"));
  ASSERT_TRUE(b.Ready());
  auto add = [&](const char* sequence, const char* body) {
    redis.Run({"XADD", "t:stream:node-b", "*", "f", "node-a", "g", "g1", "s", "0", "d", "0", "q", sequence, "k",
               "frame", "b", body});
  };
  add("1", "one");
  add("1", "one again");
  add("3", "three");
  ASSERT_TRUE(b.WaitForMail(2, 5));
  ASSERT_TRUE(Eventually([&] { return b->Counters().mailMissing == 1; }, 2));
  auto mail = b.Mail();
  ASSERT_EQ(mail.size(), 2u);
  EXPECT_EQ(mail[0].body, "one");
  EXPECT_EQ(mail[1].body, "three");
  EXPECT_EQ(b->Counters().mailDuplicates, 1);
  EXPECT_TRUE(log.Has("1 message(s) from node-a for game g1 seat 0 to the owner are missing"));
}
