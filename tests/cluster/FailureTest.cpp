// What the layer does when Redis goes away, hangs or refuses the password: it says so once, reports
// itself unreachable, answers every operation at once instead of waiting, and works again when Redis is
// back; the password is never logged.
#include "tests/cluster/ClusterTestSupport.h"

using namespace clustertest;

// Runs nodes, each on a thread of its own, against a redis-server that the tests kill, restart,
// pause or protect with a password. The nodes change state on their own threads, so a test polls
// with Eventually for a state or a log line before it checks what depends on it. The short times
// of QuickLimits keep these waits to a few seconds. The last test needs no Redis, because it
// expects Start itself to fail.
class ClusterRedisFailure : public ClusterTest {};

TEST_F(ClusterRedisFailure, ARestartedRedisIsReportedAndTheNodesRecover) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  ASSERT_EQ(Take(*a, "r1", "before").outcome, MyTakeResult::Outcome::Queued);
  a->Send("node-b", MyMail{"", "g1", 0, MyMailDirection::ToOwner, 0, "play", "one"});
  ASSERT_TRUE(b.WaitForMail(1, 5));

  redis.Kill();
  // Both nodes must have noticed the loss first, or the operations below could still meet a node
  // that counts itself reachable.
  ASSERT_TRUE(Eventually([&] { return !a->IsReachable() && !b->IsReachable(); }, 3));
  EXPECT_TRUE(Eventually([&] { return log.Has("cluster commands " + redis.Address() + " went away"); }, 1));
  EXPECT_NE(a->MetricsText().find("glyph_cluster_redis_up 0"), std::string::npos);
  // Operations are answered at once while Redis is away, never left hanging.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Take(*a, "r1", "during").outcome, MyTakeResult::Outcome::Failed);
  EXPECT_EQ(Withdraw(*a, "r1", "before").outcome, MyWithdrawResult::Outcome::Failed);
  // The bound covers both operations together and is half the 1 s reply time-out, so a single one
  // that waited for that time-out would fail here.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.5);

  ASSERT_TRUE(redis.Restart());
  ASSERT_TRUE(Eventually([&] { return a->IsReachable() && b->IsReachable(); }, 5));
  EXPECT_TRUE(Eventually([&] { return log.Has("cluster mail " + redis.Address() + " reachable again after"); }, 1));
  EXPECT_GE(a->CommandCounters().outages, 1);
  // The restarted Redis is empty: heartbeats, scripts and the stream reader come back by themselves.
  ASSERT_TRUE(Eventually([&] { return redis.Integer({"EXISTS", "t:node:node-a"}) == 1; }, 3));
  // "before" went with the old Redis, so "after" finds no partner and is queued until node-b's
  // "partner" meets it.
  EXPECT_EQ(Take(*a, "r1", "after").outcome, MyTakeResult::Outcome::Queued);
  MyTakeResult t = Take(*b, "r1", "partner");
  ASSERT_EQ(t.outcome, MyTakeResult::Outcome::Paired);
  EXPECT_EQ(t.partner.key, "after");
  ASSERT_TRUE(Eventually([&] { return redis.Integer({"EXISTS", "t:node:node-b"}) == 1; }, 3));
  a->Send("node-b", MyMail{"", "g1", 0, MyMailDirection::ToOwner, 0, "play", "two"});
  // The count includes "one" from before the outage, so the new message is the second, at index 1.
  ASSERT_TRUE(b.WaitForMail(2, 5));
  EXPECT_EQ(b.Mail()[1].body, "two");
  // The numbering has to survive the loss of the stream: "one" came before the restart, and "two"
  // still follows it as 2, with no gap counted.
  EXPECT_EQ(b.Mail()[1].sequence, 2u);
  EXPECT_EQ(b->Counters().mailMissing, 0);
}

TEST_F(ClusterRedisFailure, AHungRedisCountsAsGoneUntilItAnswersAgain) {
  TestNode a(Settings("node-a"));
  ASSERT_TRUE(a.Ready());
  redis.Pause();
  // The heartbeat's command waits past the 1 s reply time-out.
  ASSERT_TRUE(Eventually([&] { return !a->IsReachable() && a->CommandCounters().timeouts >= 1; }, 4));
  EXPECT_TRUE(
      Eventually([&] { return log.Has("cluster commands " + redis.Address() + " went away: no answer in time"); }, 1));
  redis.Resume();
  ASSERT_TRUE(Eventually([&] { return a->IsReachable(); }, 5));
  EXPECT_EQ(Take(*a, "r2", "p").outcome, MyTakeResult::Outcome::Queued);
}

class ClusterRedisPassword : public ClusterTest {
 protected:
  // Static because the base constructor takes it before the member `password` below is
  // initialized.
  static constexpr const char* Password = "pw-of-the-tests-7f3a";
  ClusterRedisPassword() : ClusterTest(Password) {}
  const std::string password = Password;
};

TEST_F(ClusterRedisPassword, IsUsedAndNeverLogged) {
  MyClusterSettings right = Settings("node-a"), wrong = Settings("node-b"), none = Settings("node-c");
  right.password = password;
  // The wrong password contains the right one, so the search through the log lines at the end
  // catches either being written out.
  wrong.password = "not-" + password;
  TestNode a(right), b(wrong), c(none);
  ASSERT_TRUE(a.Ready());
  EXPECT_EQ(Take(*a, "r1", "p").outcome, MyTakeResult::Outcome::Queued);
  // Refused: unreachable, with the reason Redis gave (a wrong password; none given).
  ASSERT_TRUE(Eventually([&] { return log.Has("WRONGPASS") && log.Has("NOAUTH"); }, 3));
  EXPECT_TRUE(log.Has("cluster commands " + redis.Address() + " unreachable"));
  EXPECT_FALSE(b->IsReachable());
  EXPECT_FALSE(c->IsReachable());
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST(ClusterNodeSettings, BadSettingsAreRefusedBeforeAnyConnection) {
  boost::asio::io_context io;
  struct Case {
    const char* what;
    std::function<void(MyClusterSettings&)> change;
    const char* error;
  } cases[] = {
      {"address", [](MyClusterSettings& s) { s.redis = "redis://:sekrit-pass@h:1"; }, "password"},
      {"address", [](MyClusterSettings& s) { s.redis = "nowhere"; }, "HOST:PORT"},
      {"key", [](MyClusterSettings& s) { s.key = "sekrit-short"; }, "cluster key"},
      {"node", [](MyClusterSettings& s) { s.nodeId = "a|b"; }, "node id"},
      {"room", [](MyClusterSettings& s) { s.rooms = {"r 1"}; }, "room id"},
  };
  // Each case spoils one setting of an otherwise accepted set, so the error can be matched to that
  // setting.
  for (const Case& c : cases) {
    MyClusterSettings s;
    s.redis = "127.0.0.1:1";
    s.key = "a cluster key of the tests, long enough";
    s.nodeId = "n1";
    c.change(s);
    MyClusterNode node(io, s);
    std::string error;
    EXPECT_FALSE(node.Start({}, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    // The address and key cases carry "sekrit" in the refused value, so an error that quoted the
    // value would fail here.
    EXPECT_EQ(error.find("sekrit"), std::string::npos) << error;
  }
}
