// The game's launch through the real program: a fresh install starts the tutorial and the next launch
// the lobby, with what the launch stores in the preference store; the core's driver commands (state,
// prefs, callback) with the fake host.
#include <gtest/gtest.h>

#include "DriverProcess.h"

namespace e2e {
namespace {

std::vector<std::string> Scenes(DriverProcess& p) {
  Json s = p.Send({{"cmd", "state"}});
  EXPECT_EQ(s.value("ok", false), true) << s.dump();
  return s["scenes"].get<std::vector<std::string>>();
}

TEST(CoreLaunch, FirstLaunchOpensTheTutorialGameAndTheNextTheLobby) {
  DriverProcess first({"--fake-host"});
  ASSERT_TRUE(first.Running());
  first.Send({{"cmd", "frames"}, {"n", 3}});
  EXPECT_EQ(Scenes(first), std::vector<std::string>{"SceneGame"});
  Json prefs = first.Send({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["HasShownTutorial"]["value"], true) << prefs.dump();
  EXPECT_EQ(prefs["coin_balance"]["value"], 300);
  EXPECT_EQ(prefs["hint_balance"]["value"], 8);
  int pct = prefs["PctUser"]["value"].get<int>();
  EXPECT_GE(pct, 0);
  EXPECT_LE(pct, 100);
  first.Send({{"cmd", "quit"}});
  ASSERT_EQ(first.WaitExit(), 0);

  DriverProcess second({"--fake-host", "--data-dir", first.DataDir() + "/data"});
  ASSERT_TRUE(second.Running());
  second.Send({{"cmd", "frames"}, {"n", 3}});
  EXPECT_EQ(Scenes(second), std::vector<std::string>{"SceneRoom"});
  Json again = second.Send({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(again["PctUser"]["value"], pct) << "the percentile is drawn once per install";
  second.Send({{"cmd", "quit"}});
  EXPECT_EQ(second.WaitExit(), 0);
}

TEST(CoreLaunch, CallbacksReachTheCoreAndBadOnesAreRefused) {
  DriverProcess p({"--fake-host"});
  ASSERT_TRUE(p.Running());
  p.Send({{"cmd", "frames"}, {"n", 2}});

  // A bought pack, as the host's billing reports it.
  Json a = p.Send({{"cmd", "callback"}, {"name", "IABCallback"}, {"args", {"qb.coins_3000"}}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  Json state = p.Send({{"cmd", "state"}});
  EXPECT_EQ(state["balances"]["coins"], 3300) << state.dump();
  EXPECT_EQ(p.Send({{"cmd", "prefs"}})["prefs"]["HasMadePurchase"]["value"], true);

  // Refused: unknown name, wrong argument count, wrong argument kind. Nothing changes.
  for (const Json& bad : {Json{{"cmd", "callback"}, {"name", "NoSuchCallback"}, {"args", Json::array()}},
                          Json{{"cmd", "callback"}, {"name", "IABCallback"}, {"args", Json::array()}},
                          Json{{"cmd", "callback"}, {"name", "IABCallback"}, {"args", {{{"x", 1}}}}},
                          Json{{"cmd", "callback"}, {"args", Json::array()}}}) {
    Json r = p.Send(bad);
    EXPECT_EQ(r.value("ok", true), false) << bad.dump() << " -> " << r.dump();
  }
  EXPECT_EQ(p.Send({{"cmd", "state"}})["balances"]["coins"], 3300);

  p.Send({{"cmd", "quit"}});
  EXPECT_EQ(p.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
