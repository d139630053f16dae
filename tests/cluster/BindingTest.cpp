// Seat bindings in a real Redis: a seat is found through any node of the cluster by its session, never
// by another, and Redis holds keyed hashes only, never a session secret.
#include <algorithm>
#include <cctype>

#include "tests/cluster/ClusterTestSupport.h"

using namespace clustertest;

class ClusterBinding : public ClusterTest {};

namespace {
MySeatLookup Find(MyClusterNode& n, const std::string& game, const std::string& secret) {
  auto r =
      Await<MySeatLookup>([&](auto done) { n.FindSeat(game, secret, [done](const MySeatLookup& l) { done(l); }); });
  EXPECT_TRUE(r.has_value()) << "no answer to a lookup";
  return r.value_or(MySeatLookup{});
}
bool Bind(MyClusterNode& n, const std::string& game, int seat, const std::string& secret,
          const std::string& owner = "node-a") {
  return Await<bool>([&](auto done) { n.Bind(game, owner, seat, secret, 600, [done](bool ok) { done(ok); }); })
      .value_or(false);
}
}  // namespace

TEST_F(ClusterBinding, ASeatIsFoundThroughAnyNodeByItsSessionOnly) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  const std::string first = "00112233445566778899aabbccddeeff", second = "ffeeddccbbaa99887766554433221100";
  // The owner binds its player's seat; the other player plays through node b, which binds that seat.
  ASSERT_TRUE(Bind(*a, "r2_41", 0, first));
  ASSERT_TRUE(Bind(*b, "r2_41", 1, second));
  // A seat of the game cannot be bound under another owner.
  EXPECT_FALSE(Bind(*b, "r2_41", 1, second, "node-b"));

  using O = MySeatLookup::Outcome;
  struct Case {
    const char* what;
    std::string game, secret;
    O outcome;
    int seat;
  } cases[] = {
      {"first seat", "r2_41", first, O::Found, 0},
      {"second seat", "r2_41", second, O::Found, 1},
      {"a secret one digit off", "r2_41", "00112233445566778899aabbccddeef0", O::WrongSession, -1},
      {"no secret", "r2_41", "", O::WrongSession, -1},
      {"another game", "r2_42", first, O::NoGame, -1},
      {"not a game id", "r2 41", first, O::NoGame, -1},
  };
  for (const Case& c : cases)
    for (TestNode* n : {&a, &b}) {
      MySeatLookup l = Find(**n, c.game, c.secret);
      EXPECT_EQ(l.outcome, c.outcome) << c.what;
      EXPECT_EQ(l.seat, c.seat) << c.what;
      if (c.outcome != O::NoGame) {
        EXPECT_EQ(l.owner, "node-a") << c.what;
      }
    }

  // The hashes are keyed: a node with another cluster key finds the game but not the seat.
  MyClusterSettings stranger = Settings("node-x");
  stranger.key = "some other cluster's key, also long";
  TestNode x(stranger);
  ASSERT_TRUE(x.Ready());
  EXPECT_EQ(Find(*x, "r2_41", first).outcome, O::WrongSession);

  // An ended game says so for a while, then its binding goes.
  ASSERT_TRUE(Await<bool>([&](auto done) { a->EndGame("r2_41", [done](bool ok) { done(ok); }); }).value_or(false));
  MySeatLookup ended = Find(*b, "r2_41", first);
  EXPECT_EQ(ended.outcome, O::Ended);
  long long ttl = redis.Integer({"PTTL", "t:game:r2_41"});
  EXPECT_GT(ttl, 0);
  EXPECT_LE(ttl, 60 * 1000);
}

TEST_F(ClusterBinding, RedisHoldsNoSessionSecretAnywhere) {
  TestNode a(Settings("node-a")), b(Settings("node-b"));
  ASSERT_TRUE(a.Ready() && b.Ready());
  const std::string secret = "5ec12e7000000000000000000000000000000000000000000000000000000abc";
  // Everything a node stores about a player: a queue entry with its tag, a seat binding, a message.
  ASSERT_EQ(Take(*a, "r1", "p1", true, a->SessionTag(secret)).outcome, MyTakeResult::Outcome::Queued);
  ASSERT_TRUE(Bind(*a, "r1_1", 0, secret));
  a->Send("node-b", MyMail{"", "r1_1", 0, MyMailDirection::FromOwner, 0, "frame", "scores:1`5~2`0"});
  ASSERT_TRUE(b.WaitForMail(1, 5));
  ASSERT_EQ(Find(*b, "r1_1", secret).outcome, MySeatLookup::Outcome::Found);

  std::string all = redis.Everything();
  ASSERT_NE(all.find("t:game:r1_1"), std::string::npos) << "the scan saw the binding";
  ASSERT_NE(all.find(a->SeatHash("r1_1", secret)), std::string::npos) << "the scan saw the seat's hash";
  std::string upper = secret;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(toupper(c)); });
  for (const std::string& s : {secret, upper, secret.substr(0, 32), secret.substr(32)})
    EXPECT_EQ(all.find(s), std::string::npos) << "Redis holds (part of) the secret: " << s;
}
