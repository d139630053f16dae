// The pure parts of the cluster layer: Redis addresses, the numbering of messages between nodes, and the
// form of a stream entry as a node reads it.
#include <gtest/gtest.h>

#include "cluster/Mail.h"
#include "cluster/Redis.h"

TEST(RedisAddress, TakesHostPortAndUrlsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port, db;
  } cases[] = {
      {"127.0.0.1:6380", true, "127.0.0.1", 6380, 0},
      {"cache-1.internal:7000", true, "cache-1.internal", 7000, 0},
      {"redis://cache.local:7001/3", true, "cache.local", 7001, 3},
      {"redis://cache.local:7001/", true, "cache.local", 7001, 0},
      {"redis://[::1]:6379/2", true, "::1", 6379, 2},
      {"[::1]:6379", true, "::1", 6379, 0},
      {"localhost", false, "", 0, 0},
      {":6379", false, "", 0, 0},
      {"host:0", false, "", 0, 0},
      {"host:65536", false, "", 0, 0},
      {"host:12a", false, "", 0, 0},
      {"host:6379/1", false, "", 0, 0},  // a database only in the URL form
      {"redis://host:6379/x", false, "", 0, 0},
      {"redis://host:6379/10000", false, "", 0, 0},
      {"ho st:6379", false, "", 0, 0},
      {"[::1]6379", false, "", 0, 0},
      {"[zz]:6379", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    MyRedisAddress a;
    std::string error;
    bool ok = MyRedis::ParseAddress(c.text, a, error);
    EXPECT_EQ(ok, c.ok) << c.text << ": " << error;
    if (!ok || !c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
    EXPECT_EQ(a.db, c.db) << c.text;
  }
}

TEST(RedisAddress, APasswordInTheUrlIsRefusedWithoutBeingRepeated) {
  for (const char* text : {"redis://:hunter2secret@cache:6379", "redis://admin:hunter2secret@cache:6379/1",
                           "admin:hunter2secret@cache:6379"}) {
    MyRedisAddress a;
    std::string error;
    EXPECT_FALSE(MyRedis::ParseAddress(text, a, error)) << text;
    EXPECT_EQ(error.find("hunter2secret"), std::string::npos) << error;
    EXPECT_NE(error.find("password"), std::string::npos) << error;
  }
}

TEST(MailSequencer, ReceiverTakesInOrderDropsRepeatsAndCountsGaps) {
  using V = MySequencer::Verdict;
  struct Case {
    const char* name;
    std::vector<uint64_t> sequence;
    std::vector<V> verdicts;
    std::vector<uint64_t> missing;
  } cases[] = {
      {"in order", {1, 2, 3}, {V::InOrder, V::InOrder, V::InOrder}, {0, 0, 0}},
      {"a repeat", {1, 2, 2, 3}, {V::InOrder, V::InOrder, V::Duplicate, V::InOrder}, {0, 0, 0, 0}},
      {"a gap", {1, 4, 5}, {V::InOrder, V::Gap, V::InOrder}, {0, 2, 0}},
      {"late after a gap", {2, 1, 3}, {V::Gap, V::Duplicate, V::InOrder}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    MySequencer s(100);
    for (size_t i = 0; i < c.sequence.size(); ++i) {
      uint64_t missing = 99;
      EXPECT_EQ(s.Accept("n1", "r1_7", 0, MyMailDirection::ToOwner, c.sequence[i], missing), c.verdicts[i])
          << c.name << " at " << i;
      EXPECT_EQ(missing, c.missing[i]) << c.name << " at " << i;
    }
  }
}

TEST(MailSequencer, KeysAreIndependentAndForgottenWithTheirGame) {
  MySequencer send(100);
  // Every (peer, game, seat, direction) counts from 1 on its own.
  EXPECT_EQ(send.Next("n2", "g1", 0, MyMailDirection::ToOwner), 1u);
  EXPECT_EQ(send.Next("n2", "g1", 0, MyMailDirection::ToOwner), 2u);
  EXPECT_EQ(send.Next("n2", "g1", 1, MyMailDirection::ToOwner), 1u);
  EXPECT_EQ(send.Next("n2", "g1", 0, MyMailDirection::FromOwner), 1u);
  EXPECT_EQ(send.Next("n3", "g1", 0, MyMailDirection::ToOwner), 1u);
  EXPECT_EQ(send.Next("n2", "g2", 0, MyMailDirection::ToOwner), 1u);
  EXPECT_EQ(send.Tracked(), 5u);
  send.Forget("g1");
  EXPECT_EQ(send.Tracked(), 1u);
  EXPECT_EQ(send.Next("n2", "g1", 0, MyMailDirection::ToOwner), 1u);
  EXPECT_EQ(send.Next("n2", "g2", 0, MyMailDirection::ToOwner), 2u);
}

TEST(MailSequencer, PastItsBoundANewKeyIsUntrackedAndForgettingMakesRoom) {
  MySequencer s(2);
  uint64_t missing;
  EXPECT_EQ(s.Accept("n1", "g1", 0, MyMailDirection::ToOwner, 1, missing), MySequencer::Verdict::InOrder);
  EXPECT_EQ(s.Accept("n1", "g2", 0, MyMailDirection::ToOwner, 1, missing), MySequencer::Verdict::InOrder);
  EXPECT_EQ(s.Accept("n1", "g3", 0, MyMailDirection::ToOwner, 1, missing), MySequencer::Verdict::Untracked);
  // Keys already tracked go on being checked.
  EXPECT_EQ(s.Accept("n1", "g1", 0, MyMailDirection::ToOwner, 1, missing), MySequencer::Verdict::Duplicate);
  s.Forget("g1");
  EXPECT_EQ(s.Accept("n1", "g3", 0, MyMailDirection::ToOwner, 1, missing), MySequencer::Verdict::InOrder);
}

namespace {
MyRedisReply Text(std::string s) {
  MyRedisReply r;
  r.kind = MyRedisReply::Kind::Text;
  r.text = std::move(s);
  return r;
}
MyRedisReply Entry(const std::vector<std::string>& fields) {
  MyRedisReply e, list;
  e.kind = list.kind = MyRedisReply::Kind::Array;
  for (auto& f : fields) list.items.push_back(Text(f));
  e.items = {Text("1700000000000-0"), list};
  return e;
}
}  // namespace

TEST(MailForm, AnEntryComesBackAsTheMessageSent) {
  MyMail m;
  m.from = "node-a";
  m.game = "r3_12";
  m.seat = 1;
  m.direction = MyMailDirection::FromOwner;
  m.sequence = 42;
  m.kind = "frame";
  m.body = std::string("o_play:r3_12`2`WORD`5`17\0with a nul", 34);
  MyMail back;
  std::string id;
  const char* why = nullptr;
  ASSERT_TRUE(ClusterMail::Parse(Entry(ClusterMail::Fields(m)), MyClusterLimits{}, back, id, why)) << why;
  EXPECT_EQ(id, "1700000000000-0");
  EXPECT_EQ(back.from, m.from);
  EXPECT_EQ(back.game, m.game);
  EXPECT_EQ(back.seat, 1);
  EXPECT_EQ(back.direction, MyMailDirection::FromOwner);
  EXPECT_EQ(back.sequence, 42u);
  EXPECT_EQ(back.kind, "frame");
  EXPECT_EQ(back.body, m.body);
}

TEST(MailForm, MalformedEntriesAreRefusedWithTheirReason) {
  MyClusterLimits limits;
  limits.maxMailBytes = 8;
  const std::vector<std::string> good = {"f", "n1", "g", "g1", "s", "0", "d", "0", "q", "1", "k", "play", "b", "x"};
  auto with = [&](size_t i, std::string v) {
    auto f = good;
    f[i] = std::move(v);
    return f;
  };
  struct Case {
    std::vector<std::string> fields;
    const char* why;
  } cases[] = {
      {with(1, "n|1"), "from"},
      {with(3, ""), "game"},
      {with(5, "2"), "seat"},
      {with(7, "-1"), "direction"},
      {with(9, "0"), "sequence"},
      {with(9, "99999999999999999999"), "sequence"},
      {with(11, ""), "kind"},
      {with(13, "nine byte"), "size"},
      {with(12, "z"), "field"},
      {with(12, "k"), "field"},                                          // "k" twice
      {std::vector<std::string>(good.begin(), good.end() - 2), "form"},  // no body
      {{"f", "n1", "g"}, "form"},
  };
  for (const Case& c : cases) {
    MyMail out;
    std::string id;
    const char* why = nullptr;
    EXPECT_FALSE(ClusterMail::Parse(Entry(c.fields), limits, out, id, why)) << c.why;
    EXPECT_STREQ(why, c.why);
  }
  MyRedisReply notAnEntry = Text("x");
  MyMail out;
  std::string id;
  const char* why = nullptr;
  EXPECT_FALSE(ClusterMail::Parse(notAnEntry, limits, out, id, why));
}
