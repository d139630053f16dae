// The connection layer: the state table, the join requests sent at the greeting, the envelope's
// prefix rule, pause and resume, and the top bar's connecting overlay with its no-network time-out.
#include <gtest/gtest.h>

#include "frame/PlayerIdentity.h"
#include "host/HostCallbacks.h"
#include "tests/core/ScreenTestSupport.h"
#include "ui/CommonLayer.h"

namespace {

class NetConnection : public ScreenTest {
 protected:
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const auto& c : host.calls)
      if (c.op == "SocketSendMsg") out.push_back(c.args[0]);
    return out;
  }
};

TEST_F(NetConnection, GreetingSendsTheJoinRequestOfJoinId) {
  MyPlayerName = "anna";
  MyAvatar = "f8";
  XPLevel = 3;
  Balances[BalanceCoins] = 1250;
  Balances[BalanceHints] = 4;
  struct Case {
    std::string joinId;
    std::vector<std::string> sent;
  } cases[] = {
      {"room:7", {"7`join_room`anna`3`f8`1250,4"}},
      {"subroom:12_3", {"12_3`join_subroom"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    host.calls.clear();
    HasConnected = false;
    JoinId = c.joinId;
    VexelUtil::SocketConnect();
    EXPECT_EQ(host.Count("SocketConnect"), c.joinId.empty() ? 0 : 1) << c.joinId;
    EXPECT_EQ(IsConnecting, !c.joinId.empty()) << c.joinId;
    HostCallbacks::SocketMsg("connected:1.0`1.0");
    EXPECT_FALSE(IsConnecting);
    EXPECT_TRUE(HasConnected) << c.joinId;
    EXPECT_EQ(Sent(), c.sent) << c.joinId;
  }
}

TEST_F(NetConnection, OnlyAGreetingAtPositionZeroChangesTheState) {
  JoinId = "room:1";
  VexelUtil::SocketConnect();
  for (const char* m : {"xconnected:", " connected:", "o_play:connected:", "connected"}) {
    HostCallbacks::SocketMsg(m);
    EXPECT_TRUE(IsConnecting) << m;
    EXPECT_FALSE(HasConnected) << m;
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(NetConnection, StateTable) {
  int connectingPosts = 0;
  eng::NotificationCenter::getInstance()->addObserver(
      this, [&](eng::Ref*) { connectingPosts++; }, "isConnecting");
  // Idle, disconnect forgetting the room: JoinId cleared, host not called.
  JoinId = "room:2";
  VexelUtil::SocketDisconnect(true);
  EXPECT_EQ(JoinId, "");
  EXPECT_EQ(host.Count("SocketDisconnect"), 0);
  // Connecting, then greeted; connecting again while greeted does nothing.
  JoinId = "room:2";
  VexelUtil::SocketConnect();
  HostCallbacks::SocketMsg("connected:");
  host.calls.clear();
  VexelUtil::SocketConnect();
  EXPECT_EQ(host.Count("SocketConnect"), 0);
  EXPECT_EQ(connectingPosts, 1);
  // Pause keeps the room; resume reconnects and rejoins the running game.
  JoinId = "subroom:2_9";
  VexelUtil::OnPause();
  EXPECT_FALSE(HasConnected);
  EXPECT_EQ(host.Count("SocketDisconnect"), 1);
  EXPECT_EQ(JoinId, "subroom:2_9");
  VexelUtil::OnResume();
  EXPECT_EQ(host.Count("SocketConnect"), 1);
  HostCallbacks::SocketMsg("connected:");
  EXPECT_EQ(Sent(), std::vector<std::string>{"2_9`join_subroom"});
  // Disconnect while an attempt runs: only the room is forgotten; a late greeting sends nothing.
  VexelUtil::SocketDisconnect(true);
  host.calls.clear();
  JoinId = "room:4";
  VexelUtil::SocketConnect();
  VexelUtil::SocketDisconnect(true);
  EXPECT_EQ(host.Count("SocketDisconnect"), 0);
  EXPECT_TRUE(IsConnecting);
  HostCallbacks::SocketMsg("connected:");
  EXPECT_TRUE(HasConnected);
  EXPECT_TRUE(Sent().empty());
  eng::NotificationCenter::getInstance()->removeAllObservers(this);
}

// The host's word that it has given the connection up: the library is no longer greeted, so the next
// SocketConnect asks the host again instead of being taken for "already connected".
TEST_F(NetConnection, TheHostGivingUpEndsTheGreetedState) {
  for (const char* m : {"disconnected:lost`no connection within the reconnect window",
                        "disconnected:refused`join refused: room", "disconnected:busy`server busy, try again later"}) {
    host.calls.clear();
    HasConnected = false;
    JoinId = "subroom:3_1";
    VexelUtil::SocketConnect();
    HostCallbacks::SocketMsg("connected:");
    ASSERT_TRUE(HasConnected);
    HostCallbacks::SocketMsg(m);
    EXPECT_FALSE(HasConnected) << m;
    EXPECT_FALSE(IsConnecting) << m;
    EXPECT_EQ(JoinId, "subroom:3_1") << m;  // what to join is the screens' to decide
    VexelUtil::SocketConnect();
    EXPECT_EQ(host.Count("SocketConnect"), 2) << m;
  }
  // Only at position 0, and the kind is the field before the reason.
  EXPECT_EQ(Connection::GoneKind("disconnected:refused`x:y"), "refused");
  EXPECT_EQ(Connection::GoneKind("disconnected:lost"), "lost");
  EXPECT_EQ(Connection::GoneKind("o_play:disconnected:lost"), "");
  EXPECT_EQ(Connection::GoneMessage(Connection::GoneLost, "why"), "disconnected:lost`why");
}

TEST_F(NetConnection, PlayMessageForm) {
  EXPECT_EQ(Connection::PlayMessage("1_1", 7, "NET", 3, 12), "1_1`play`7`NET`3`12");
}

class NetNoNetwork : public NetConnection {
 protected:
  void SetUp() override {
    NetConnection::SetUp();
    bar = CommonLayer::create(
        100, [](eng::Node*) {}, false, true);
    Run(bar);
    JoinId = "room:1";
    VexelUtil::SocketConnect();
  }
  // Runs frames until `seconds` have passed since the attempt.
  void RunFor(double seconds) {
    int n = int(seconds * 60 + 0.5);
    Frames(n);
  }
  CommonLayer* bar = nullptr;
};

TEST_F(NetNoNetwork, GreetingJustBeforeTheDeadline) {
  EXPECT_TRUE(bar->connecting->isVisible());
  RunFor(9.9);
  EXPECT_FALSE(bar->GetDialog()->IsShowing());
  HostCallbacks::SocketMsg("connected:");
  EXPECT_FALSE(bar->connecting->isVisible());
  RunFor(1.0);
  EXPECT_FALSE(bar->GetDialog()->IsShowing());
}

TEST_F(NetNoNetwork, NoGreetingByTheDeadlineShowsTheDialog) {
  // The dots advance while connecting.
  RunFor(0.55);
  EXPECT_EQ(bar->connectingLabel->getString(), "Connecting.");
  RunFor(1.0);
  EXPECT_EQ(bar->connectingLabel->getString(), "Connecting...");
  RunFor(0.5);
  EXPECT_EQ(bar->connectingLabel->getString(), "Connecting");
  RunFor(10.0 - 2.05 + 0.05);
  ASSERT_TRUE(bar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogNoNetwork);
  EXPECT_FALSE(IsConnecting);
  EXPECT_EQ(bar->connectingLabel->getString(), "");
  // A greeting arriving afterwards still closes it.
  HostCallbacks::SocketMsg("connected:");
  EXPECT_FALSE(bar->GetDialog()->IsShowing());
  EXPECT_FALSE(bar->connecting->isVisible());
}

// The top bar on the host's word: a lost connection shows the no-network dialog wherever something
// is to be joined, and so does a rejoin the server was too busy for (it may be taken later); a
// refusal, and a lobby's join the server was too busy for, are the screen's to answer; each ends the
// connecting overlay.
TEST_F(NetNoNetwork, TheHostGivingUpShowsTheNoNetworkDialogForALostConnectionOnly) {
  struct Case {
    const char* message;
    std::string joinId;
    bool dialog;
  } cases[] = {
      {"disconnected:lost`window", "room:1", true},
      {"disconnected:lost`window", "", false},
      {"disconnected:refused`join refused: room", "room:1", false},
      {"disconnected:refused`rejoin refused: game", "subroom:1_1", false},
      {"disconnected:busy`server busy, try again later", "subroom:1_1", true},
      {"disconnected:busy`server busy, try again later", "room:1", false},
  };
  for (const Case& c : cases) {
    bar->GetDialog()->Hide();
    HasConnected = false;
    JoinId = "room:1";
    VexelUtil::SocketConnect();
    RunFor(1.0);
    ASSERT_TRUE(bar->connecting->isVisible());
    JoinId = c.joinId;
    HostCallbacks::SocketMsg(c.message);
    EXPECT_FALSE(bar->connecting->isVisible()) << c.message << " " << c.joinId;
    EXPECT_EQ(bar->GetDialog()->IsShowing() && DialogCurrent == DialogNoNetwork, c.dialog) << c.message << c.joinId;
    // The time-out of the attempt it ended shows nothing more.
    RunFor(10.0);
    EXPECT_EQ(bar->GetDialog()->IsShowing(), c.dialog) << c.message << " " << c.joinId;
  }
}

}  // namespace
