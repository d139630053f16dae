// The socket services' shared rules on a manual clock: the capped, spread back-off and its reset, the
// give-up after the window without a connection (kept messages dropped and logged, no more attempts
// until the next Connect), the order of kept messages around the join, the cap on what is kept, a
// refused address, and the library's greetings and spans.
#include "hosts/services/SocketPolicy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

struct LogLines {
  LogLines() {
    eng::setLogHook([this](const std::string& line) { lines.push_back(line); });
  }
  ~LogLines() { eng::setLogHook(nullptr); }
  bool Has(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

MySocketSettings Settings() {
  MySocketSettings s;
  s.reconnectWindowSeconds = 60;
  s.backoffFirstSeconds = 0.25;
  s.backoffMaxSeconds = 4;
  s.maxKeptMessages = 5;
  return s;
}

MyOutgoing Play(const std::string& text) { return {text, false}; }
MyOutgoing Join(const std::string& text) { return {text, true}; }

std::vector<std::string> Texts(const std::vector<MyOutgoing>& messages) {
  std::vector<std::string> out;
  for (const MyOutgoing& m : messages) out.push_back(m.text);
  return out;
}

std::vector<std::string> Texts(const std::deque<MyOutgoing>& messages) {
  return Texts(std::vector<MyOutgoing>(messages.begin(), messages.end()));
}

TEST(SocketPolicy, BackOffDoublesToItsCapSpreadOverTheUpperHalfAndStartsOverOnAConnection) {
  for (uint32_t seed : {1u, 7u, 12345u}) {
    SocketPolicy p(Settings(), seed);
    double now = 0;
    p.Connect(now);
    EXPECT_EQ(p.RetryAt(), SocketPolicy::Never) << "the first attempt is the transport's, at once";
    // The wait after n failed attempts: the first wait doubled n times, at most the cap.
    const double longest[] = {0.25, 0.5, 1, 2, 4, 4, 4, 4};
    for (double cap : longest) {
      p.Lost("attempt", false, {}, now);
      double wait = p.RetryAt() - now;
      EXPECT_GE(wait, cap / 2) << "seed " << seed;
      EXPECT_LE(wait, cap) << "seed " << seed;
      EXPECT_FALSE(p.Due(p.RetryAt() - 0.001).attempt) << "not before its time";
      now = p.RetryAt();
      EXPECT_TRUE(p.Due(now).attempt);
      EXPECT_FALSE(p.Due(now).attempt) << "one attempt per wait";
    }
    // A connection resets the back-off: the next loss waits the first wait again.
    p.Opened();
    p.Lost("read", true, {}, now);
    EXPECT_LE(p.RetryAt() - now, 0.25);
    // So does a Connect.
    for (int i = 0; i < 4; ++i) p.Lost("attempt", false, {}, now);
    p.Connect(now);
    p.Lost("attempt", false, {}, now);
    EXPECT_LE(p.RetryAt() - now, 0.25);
  }
}

TEST(SocketPolicy, GivesUpAfterTheWindowWithoutAConnectionDroppingTheKeptMessagesUntilTheNextConnect) {
  LogLines log;
  SocketPolicy p(Settings(), 3);
  p.Connect(0);
  p.Opened();
  EXPECT_EQ(p.GiveUpAt(), SocketPolicy::Never) << "no give-up while connected";
  p.Lost("read", true, {}, 10);
  EXPECT_EQ(p.GiveUpAt(), 70);
  EXPECT_TRUE(p.Send(Play("1`a"), false, 11).empty());
  EXPECT_TRUE(p.Send(Play("1`b"), false, 12).empty());
  // Failed attempts inside the window do not push it back.
  for (double t : {20.0, 30.0, 40.0}) p.Lost("attempt", false, {}, t);
  EXPECT_EQ(p.GiveUpAt(), 70);
  EXPECT_EQ(p.NextDue(), p.RetryAt());

  MySocketDue before = p.Due(69.9);
  EXPECT_FALSE(before.giveUp);
  EXPECT_EQ(p.Kept().size(), 2u);
  MySocketDue due = p.Due(70);
  EXPECT_TRUE(due.giveUp);
  EXPECT_FALSE(due.attempt) << "a retry due at the same time is not made";
  EXPECT_TRUE(p.Kept().empty());
  EXPECT_FALSE(p.IsWanted());
  EXPECT_EQ(p.NextDue(), SocketPolicy::Never) << "nothing left to wake for";
  EXPECT_TRUE(log.Has("no connection for 60 s: 2 kept messages dropped"));
  EXPECT_TRUE(log.Has("stopped reopening until the next connect"));
  EXPECT_FALSE(p.Due(1000).attempt);

  // The next Connect works as a first one, and nothing of before goes out after its join.
  p.Connect(2000);
  EXPECT_TRUE(p.IsWanted());
  EXPECT_EQ(p.GiveUpAt(), 2060);
  p.Opened();
  EXPECT_EQ(Texts(p.Send(Join("1`join_room"), true, 2001)), std::vector<std::string>{"1`join_room"});
}

TEST(SocketPolicy, AGiveUpWhileNotWantedOnlyDropsTheKeptMessages) {
  SocketPolicy p(Settings(), 3);
  p.Connect(0);
  p.Opened();
  p.Lost("read", true, {}, 5);
  EXPECT_TRUE(p.Send(Play("1`a"), false, 6).empty());
  p.Disconnect();
  EXPECT_EQ(p.GiveUpAt(), 65) << "kept messages wait within the window for the next connect";
  MySocketDue due = p.Due(65);
  EXPECT_FALSE(due.giveUp) << "there is no attempt to abort";
  EXPECT_TRUE(p.Kept().empty());

  // With nothing kept, a Disconnect ends the window.
  SocketPolicy q(Settings(), 3);
  q.Connect(0);
  q.Disconnect();
  EXPECT_EQ(q.NextDue(), SocketPolicy::Never);
}

TEST(SocketPolicy, KeptMessagesFollowTheJoinOfTheNextConnectionInOrder) {
  LogLines log;
  struct Case {
    const char* name;
    std::vector<MyOutgoing> kept;  // sent while no greeted connection was up
    MyOutgoing next;               // the first message on the new connection
    std::vector<std::string> written;
  } cases[] = {
      {"after the join", {Play("p1"), Play("p2")}, Join("join"), {"join", "p1", "p2"}},
      {"a play before the join goes after the kept ones", {Play("p1")}, Play("p2"), {"p1", "p2"}},
      {"the lost connection's join is not repeated", {Join("old join"), Play("p1")}, Join("join"), {"join", "p1"}},
  };
  for (const Case& c : cases) {
    SocketPolicy p(Settings(), 9);
    p.Connect(0);
    for (const MyOutgoing& m : c.kept) EXPECT_TRUE(p.Send(m, false, 1).empty()) << c.name;
    p.Opened();
    EXPECT_EQ(Texts(p.Send(c.next, true, 2)), c.written) << c.name;
    EXPECT_TRUE(p.Kept().empty()) << c.name;
    EXPECT_EQ(Texts(p.Send(Play("later"), true, 3)), std::vector<std::string>{"later"}) << c.name;
  }
  EXPECT_TRUE(log.Has("socket sent 1 kept messages after the join (the join of a lost connection not repeated)"));
}

TEST(SocketPolicy, WhatALostConnectionHadNotWrittenGoesBeforeWhatWasKeptAfterIt) {
  SocketPolicy p(Settings(), 4);
  p.Connect(0);
  p.Opened();
  p.Lost("write", true, {Play("unsent1"), Play("unsent2")}, 1);
  EXPECT_TRUE(p.Send(Play("later"), false, 2).empty());
  EXPECT_EQ(Texts(p.Kept()), (std::vector<std::string>{"unsent1", "unsent2", "later"}));
}

// A message sent while no connection is wanted is dropped, not kept for the next connection; what was
// kept while wanted still waits for it.
TEST(SocketPolicy, AMessageSentWhileNoConnectionIsWantedIsDropped) {
  LogLines log;
  SocketPolicy p(Settings(), 7);
  EXPECT_TRUE(p.Send(Play("tutorial"), false, 0).empty()) << "before the first Connect";
  p.Connect(1);
  p.Opened();
  p.Lost("read", true, {}, 2);
  EXPECT_TRUE(p.Send(Play("kept"), false, 3).empty());
  p.Disconnect();
  EXPECT_TRUE(p.Send(Play("after"), false, 4).empty()) << "after a Disconnect";
  EXPECT_TRUE(p.Send(Play("after, link up"), true, 4).empty()) << "whatever the transport thinks of its link";
  EXPECT_EQ(Texts(p.Kept()), std::vector<std::string>{"kept"});
  p.Connect(5);
  p.Opened();
  EXPECT_EQ(Texts(p.Send(Join("join"), true, 6)), (std::vector<std::string>{"join", "kept"}));
  EXPECT_TRUE(log.Has("socket not connecting: a message dropped"));
}

TEST(SocketPolicy, KeepsAtMostTheLimitDroppingTheOldest) {
  LogLines log;
  SocketPolicy p(Settings(), 5);
  p.Connect(0);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(p.Send(Play(std::string("p").append(std::to_string(i))), false, 1).empty());
  EXPECT_EQ(Texts(p.Kept()), (std::vector<std::string>{"p2", "p3", "p4", "p5", "p6"}));
  EXPECT_TRUE(log.Has("kept more than 5 messages: the oldest dropped"));
}

TEST(SocketPolicy, AMessageKeptOnAnOpenConnectionNotYetGreetedStartsNoGiveUp) {
  SocketPolicy p(Settings(), 6);
  p.Connect(0);
  p.Opened();
  EXPECT_TRUE(p.Send(Play("early"), false, 1).empty());
  EXPECT_EQ(p.GiveUpAt(), SocketPolicy::Never);
  EXPECT_EQ(Texts(p.Send(Join("join"), true, 2)), (std::vector<std::string>{"join", "early"}));
}

TEST(SocketPolicy, ARefusedAddressIsNotTriedAgainUntilTheNextConnect) {
  SocketPolicy p(Settings(), 8);
  p.Connect(0);
  p.Lost("attempt", false, {}, 0);
  p.Refused("plain ws:// to an address off loopback refused; use wss://");
  EXPECT_FALSE(p.IsWanted());
  EXPECT_FALSE(p.Due(100).attempt);
  p.Connect(200);
  EXPECT_TRUE(p.IsWanted());
}

// A server's refusal of the join: reopening would send the same join again. What was kept or unsent
// belongs to the refused join and goes; the next Connect starts clean.
TEST(SocketPolicy, ARefusedJoinIsNotSentAgainAndItsKeptMessagesGo) {
  LogLines log;
  SocketPolicy p(Settings(), 9);
  p.Connect(0);
  p.Opened();
  p.Lost("read", true, {}, 1);
  EXPECT_TRUE(p.Send(Play("kept"), false, 2).empty());
  p.Opened();
  p.Rejected("rejoin refused: game", {Play("unsent")});
  EXPECT_FALSE(p.IsWanted());
  EXPECT_EQ(p.NextDue(), SocketPolicy::Never);
  MySocketDue due = p.Due(1000);
  EXPECT_FALSE(due.attempt);
  EXPECT_FALSE(due.giveUp) << "nothing left to give up: the library was told at the refusal";
  EXPECT_TRUE(log.Has("2 kept messages dropped"));
  p.Connect(2000);
  p.Opened();
  EXPECT_EQ(Texts(p.Send(Join("join"), true, 2001)), std::vector<std::string>{"join"});
}

// The refusal and the server's "try again later" stop the reopening, each with the library's word for
// it; a server going away or restarting may take the same join on the next connection.
TEST(SocketPolicy, OnlyAPolicyOrTryLaterCloseIsARefusal) {
  for (uint16_t code : {1000, 1001, 1006, 1009, 1011, 1012}) EXPECT_EQ(RefusalKind(code), nullptr) << code;
  EXPECT_STREQ(RefusalKind(1008), "refused");
  EXPECT_STREQ(RefusalKind(1013), "busy");
}

TEST(SocketGreeting, MarksTheJoinAndDeliversOnlyTheCurrentSpansMessages) {
  SocketGreeting g;
  uint64_t span = g.NewSpan();
  EXPECT_FALSE(g.Outgoing("before any greeting").isJoin);
  EXPECT_TRUE(g.Arrived(span, 4, true));
  EXPECT_EQ(g.GreetedLink(), 4u);
  MyOutgoing join = g.Outgoing("join");
  EXPECT_TRUE(join.isJoin);
  EXPECT_EQ(join.text, "join");
  EXPECT_FALSE(g.Outgoing("play").isJoin) << "only the first answer is the join";
  EXPECT_TRUE(g.Arrived(span, 4, false));
  EXPECT_FALSE(g.Outgoing("play").isJoin) << "a later message of the connection is no greeting";

  // A new span: the old connection's messages are not delivered and no longer greet.
  uint64_t next = g.NewSpan();
  EXPECT_NE(next, span);
  EXPECT_EQ(g.GreetedLink(), 0u);
  EXPECT_FALSE(g.Arrived(span, 4, true));
  EXPECT_EQ(g.GreetedLink(), 0u);
  EXPECT_FALSE(g.Outgoing("play").isJoin);
  EXPECT_TRUE(g.Arrived(next, 5, true));
  EXPECT_EQ(g.GreetedLink(), 5u);
}

}  // namespace
