// The lobby end to end through glyph-raiders in driver mode (headless, manual clock, fake host, a
// fresh data folder): the test plays the server's part with SocketMsg callbacks and reads what the
// core sent from the host calls. A new player skips the tutorial, enters London, is greeted, receives
// the game, sees the opponent arrive and start, pays the fee and reaches the game screen with the
// guest identity made at the launch; pausing and resuming then rejoins the same game. A room without
// an opponent times out into a fresh lobby.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/DriverProcess.h"

namespace {

using e2e::DriverProcess;
using e2e::Json;

class LobbyDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    d = std::make_unique<DriverProcess>(std::vector<std::string>{"--fake-host"});
    ASSERT_TRUE(d->Running());
  }
  void TearDown() override {
    if (d) d->Send({{"cmd", "quit"}});
  }
  void Frames(int n) { d->Send({{"cmd", "frames"}, {"n", n}}); }
  void Tap(double x, double y) { d->Send({{"cmd", "tap"}, {"x", x}, {"y", y}}); }
  void Msg(const std::string& m) { d->Send({{"cmd", "callback"}, {"name", "SocketMsg"}, {"args", {m}}}); }
  Json State() { return d->Send({{"cmd", "state"}}); }
  // The visible node showing a picture: its centre.
  bool Picture(const std::string& file, double* x, double* y) {
    return e2e::VisiblePicture(d->Send({{"cmd", "tree"}}), file, x, y);
  }
  bool Shows(const std::string& text) {
    Json f = d->Send({{"cmd", "find"}, {"text", text}});
    return f.contains("labels") && !f["labels"].empty();
  }
  // The host operations since the last look, as "op arg..." lines.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    Json c = d->Send({{"cmd", "calls"}});
    for (const Json& call : c["calls"]) {
      std::string line = call["op"].get<std::string>();
      for (const Json& a : call["args"]) line.append(" ").append(a.get<std::string>());
      out.push_back(line);
    }
    return out;
  }
  static bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  // From the first launch's tutorial to the lobby with its rooms in.
  void SkipToLobby() {
    Frames(90);
    double x = 0, y = 0;
    ASSERT_TRUE(Picture("gfx/skip.png", &x, &y));
    Tap(x, y);
    Frames(100);
    ASSERT_EQ(State()["scenes"], Json::array({"SceneRoom"}));
    Calls();
  }

  std::unique_ptr<DriverProcess> d;
};

TEST_F(LobbyDriver, ANewPlayerEntersLondonIsMatchedAndRejoinsAfterAPause) {
  SkipToLobby();
  Json prefs = d->Send({{"cmd", "prefs"}});
  const std::string name = prefs["prefs"]["player_name"]["value"].get<std::string>();
  const std::string avatar = prefs["prefs"]["avatar"]["value"].get<std::string>();
  ASSERT_EQ(name.rfind("Guest", 0), 0u);
  ASSERT_FALSE(avatar.empty());
  EXPECT_TRUE(Shows(name));  // the player's panel in the bar
  const int coins = State()["balances"]["coins"].get<int>();

  Tap(270, 480);  // London, in the middle of the carousel
  Frames(2);
  EXPECT_EQ(Calls(), std::vector<std::string>{"SocketConnect"});
  EXPECT_EQ(State()["joinId"], "room:1");
  Msg("connected:100,100");
  std::vector<std::string> sent = Calls();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].rfind("SocketSendMsg 1`join_room`" + name + "`", 0), 0u) << sent[0];
  Frames(70);
  EXPECT_TRUE(Shows("Entry fee: 50.  Waiting for Player..."));
  EXPECT_TRUE(Shows(name));  // in the first box

  Msg("joined_room:1_3^WINLDNSOZERQKMTP^0000000000000000^FJO`3~ABCFJK`9^0`" + name + "`1`" + avatar + "^0");
  Frames(2);
  EXPECT_TRUE(Shows("This game has 2 possible words"));
  Msg("o_join:1_3`1`Rival`5`f21");
  Frames(30);
  EXPECT_TRUE(Shows("Rival"));
  double x = 0, y = 0;
  EXPECT_FALSE(Picture("gfx/vs.png", &x, &y));
  Msg("o_start:1_3`1`Rival`5`f21");
  Frames(2);
  EXPECT_TRUE(Picture("gfx/vs.png", &x, &y));
  Json s = State();
  EXPECT_EQ(s["balances"]["coins"].get<int>(), coins - 50);
  EXPECT_EQ(s["joinId"], "subroom:1_3");
  EXPECT_EQ(s["scenes"], Json::array({"SceneRoom"}));
  Frames(121);
  s = State();
  EXPECT_EQ(s["scenes"], Json::array({"SceneRoom", "SceneGame"}));
  EXPECT_EQ(s["game"]["gameId"], "1_3");

  // Pause and resume in the game: the connection closes, reopens and rejoins the same game.
  Calls();
  d->Send({{"cmd", "pause"}});
  EXPECT_TRUE(Has(Calls(), "SocketDisconnect"));
  d->Send({{"cmd", "resume"}});
  EXPECT_TRUE(Has(Calls(), "SocketConnect"));
  Msg("connected:100,100");
  EXPECT_EQ(Calls(), std::vector<std::string>{"SocketSendMsg 1_3`join_subroom"});
}

TEST_F(LobbyDriver, NoOpponentTimesOutIntoAFreshLobby) {
  SkipToLobby();
  const int coins = State()["balances"]["coins"].get<int>();
  Tap(270, 480);
  Msg("connected:100,100");
  Frames(60 * 15 - 30);
  EXPECT_FALSE(State()["dialogShowing"].get<bool>());
  Frames(40);
  Json s = State();
  EXPECT_TRUE(s["dialogShowing"].get<bool>());
  EXPECT_EQ(s["dialogCurrent"], 9);
  EXPECT_EQ(s["joinId"], "");
  EXPECT_TRUE(Has(Calls(), "SocketDisconnect"));
  ASSERT_TRUE(Shows("OK"));
  Json f = d->Send({{"cmd", "find"}, {"text", "OK"}});
  const Json& r = f["labels"][0]["rect"];
  Tap(r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2);
  Frames(100);
  s = State();
  EXPECT_EQ(s["scenes"], Json::array({"SceneRoom"}));
  EXPECT_FALSE(s["dialogShowing"].get<bool>());
  EXPECT_EQ(s["balances"]["coins"].get<int>(), coins);
  EXPECT_FALSE(Shows("Entry fee: 50.  Waiting for Player..."));
}

}  // namespace
