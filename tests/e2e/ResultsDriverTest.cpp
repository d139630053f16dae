// A whole game and its results through glyph-raiders in driver mode (headless, manual clock, fake
// host): the test plays the game server's part by feeding its messages through the SocketMsg
// callback. The tutorial is skipped, London is entered, the game is joined and started, a word is
// traced on the board while the opponent plays, the clock runs out, and the results screen credits
// the prize and the XP: the balances before and after, the lifetime statistics, stage 2 and NEXT back
// to the lobby; then a second launch on the same data folder shows the same balances.
#include <gtest/gtest.h>

#include "DriverProcess.h"

namespace e2e {
namespace {

// London: W I N L / D N S O / Z E R Q / K M T P; the local player is 0.
const char* const Joined = "joined_room:1_7^WINLDNSOZERQKMTP^0000000000000000^FJO`3~ABCFJK`9~EBF`3^0`Me`3`m3^0";
constexpr int Fee = 50, Prize = 100, WinXP = 70;

Json Ok(DriverProcess& p, const Json& command) {
  Json a = p.Send(command);
  EXPECT_EQ(a.value("ok", false), true) << command.dump() << " -> " << a.dump();
  return a;
}
void Frames(DriverProcess& p, int n) { Ok(p, {{"cmd", "frames"}, {"n", n}}); }
// In steps, each answered well within the driver's answer time-out even when drawing is slow.
void Seconds(DriverProcess& p, double s) {
  for (; s > 0; s -= 4) Ok(p, {{"cmd", "wait"}, {"seconds", s < 4 ? s : 4}});
}
void Tap(DriverProcess& p, double x, double y) { Ok(p, {{"cmd", "tap"}, {"x", x}, {"y", y}}); }
void Server(DriverProcess& p, const std::string& message) {
  Ok(p, {{"cmd", "callback"}, {"name", "SocketMsg"}, {"args", {message}}});
}
Json State(DriverProcess& p) { return Ok(p, {{"cmd", "state"}}); }
std::string Top(DriverProcess& p) {
  Json s = State(p);
  return s["scenes"].empty() ? "" : s["scenes"].back().get<std::string>();
}
Json Prefs(DriverProcess& p) { return Ok(p, {{"cmd", "prefs"}})["prefs"]; }
int PrefInt(const Json& prefs, const std::string& key) {
  return prefs.contains(key) ? prefs[key]["value"].get<int>() : -1;
}

// The centres of the visible nodes showing one of the pictures, in tree order.
std::vector<std::pair<double, double>> Pictures(DriverProcess& p, const std::vector<std::string>& files) {
  std::vector<std::pair<double, double>> out;
  Json tree = Ok(p, {{"cmd", "tree"}})["tree"];
  ForEachNode(tree, [&](const Json& n) {
    if (!n.value("visible", true)) return;
    const std::string file = n.value("file", "");
    for (const std::string& f : files)
      if (file == f) {
        const Json& r = n["rect"];
        out.push_back(
            {r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2});
      }
  });
  return out;
}
bool TapLabel(DriverProcess& p, const std::string& text) {
  Json a = Ok(p, {{"cmd", "find"}, {"text", text}});
  if (!a.contains("labels") || a["labels"].empty()) return false;
  const Json& r = a["labels"][0]["rect"];
  Tap(p, r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2);
  return true;
}

std::vector<std::string> Extra(const std::string& dataDir = "") {
  std::vector<std::string> args = {"--fake-host", "--assets", GLYPH_ASSET_DIR};
  if (!dataDir.empty()) args.insert(args.end(), {"--data-dir", dataDir});  // the last one given counts
  return args;
}

TEST(ResultsDriver, AWholeGameIsCreditedOnceAndASecondLaunchShowsTheSameBalances) {
  DriverProcess first(Extra());
  ASSERT_TRUE(first.Running());
  // The first launch plays the tutorial: skip it.
  Frames(first, 90);
  auto skip = Pictures(first, {"gfx/skip.png"});
  ASSERT_EQ(skip.size(), 1u);
  Tap(first, skip[0].first, skip[0].second);
  Seconds(first, 2.0);
  ASSERT_EQ(Top(first), "SceneRoom");
  Json before = State(first)["balances"];
  const int coins0 = before["coins"].get<int>(), xp0 = before["xp"].get<int>();

  // Into London; the server greets, puts the player in game 1_7 and brings an opponent.
  auto london = Pictures(first, {"rooms/1_room.png"});
  ASSERT_FALSE(london.empty());
  Tap(first, london[0].first, london[0].second);
  Frames(first, 2);
  EXPECT_EQ(State(first)["joinId"], "room:1");
  Server(first, "connected:100,100");
  Seconds(first, 1.2);
  Server(first, Joined);
  Server(first, "o_join:1_7`5`Bob`12`m11");
  Server(first, "o_start:1_7`5`Bob`12`m11");
  EXPECT_EQ(State(first)["balances"]["coins"], coins0 - Fee);
  Seconds(first, 2.2);
  ASSERT_EQ(Top(first), "SceneGame");
  Seconds(first, 1.5);  // the board has dropped in

  // NET: squares F, J, O of the 4x4 board, in the tree's square order.
  auto tiles = Pictures(first, {"gfx/tile.png", "gfx/tile_selected.png", "gfx/tile_start.png"});
  ASSERT_EQ(tiles.size(), 16u);
  Json path = Json::array();
  for (int i : {5, 9, 14}) path.push_back({tiles[size_t(i)].first, tiles[size_t(i)].second});
  Ok(first, {{"cmd", "drag"}, {"points", path}});
  Frames(first, 2);
  Json calls = Ok(first, {{"cmd", "calls"}})["calls"];
  bool played = false;
  for (const Json& c : calls)
    if (c["op"] == "SocketSendMsg" && c["args"][0].get<std::string>().find("NET") != std::string::npos) played = true;
  EXPECT_TRUE(played) << calls.dump();
  Server(first, "o_play:1_7`5`DIN`2`2");  // the opponent stays behind: no extra time for us

  // The clock runs out; the end animation hands over to the results.
  Seconds(first, 62);
  ASSERT_EQ(Top(first), "SceneScores") << State(first).dump();
  // Credited at once, stored before anything is shown.
  Json prefs = Prefs(first);
  EXPECT_EQ(PrefInt(prefs, "coin_balance"), coins0 - Fee + Prize);
  EXPECT_EQ(PrefInt(prefs, "xp_balance"), xp0 + WinXP);
  EXPECT_EQ(PrefInt(prefs, "stat_no_games"), 1);
  EXPECT_EQ(PrefInt(prefs, "stat_no_top_1"), 1);
  EXPECT_EQ(PrefInt(prefs, "stat_sum_game_score"), 3);
  EXPECT_EQ(PrefInt(prefs, "stat_max_word_score"), 3);
  EXPECT_EQ(PrefInt(prefs, "stat_sum_winnings"), Prize);
  EXPECT_EQ(prefs["stat_max_word_score_word"]["value"], "NET");
  EXPECT_EQ(prefs["HasPlayedOnce"]["value"], true);
  EXPECT_EQ(prefs["pref_journal"]["value"], "");
  // The summary runs; "Tap to continue..." then a tap opens the tabs; nothing more is credited.
  Seconds(first, 4.2);
  EXPECT_EQ(Ok(first, {{"cmd", "find"}, {"text", "Tap to continue..."}})["labels"].size(), 1u);
  Tap(first, 270, 480);
  Frames(first, 5);
  EXPECT_TRUE(TapLabel(first, "NEXT"));
  Frames(first, 3);
  EXPECT_EQ(Top(first), "SceneRoom");
  Json after = State(first)["balances"];
  EXPECT_EQ(after["coins"], coins0 - Fee + Prize);
  EXPECT_EQ(after["xp"], xp0 + WinXP);
  Json left = Prefs(first);
  for (const char* key : {"coin_balance", "xp_balance", "stat_no_games", "stat_sum_winnings"})
    EXPECT_EQ(PrefInt(left, key), PrefInt(prefs, key)) << key << ": the results wrote it again";
  Ok(first, {{"cmd", "quit"}});
  EXPECT_EQ(first.WaitExit(), 0);

  // A second launch on the same store: the lobby, the same balances and statistics.
  DriverProcess second(Extra(first.DataDir() + "/data"));
  ASSERT_TRUE(second.Running());
  Frames(second, 60);
  EXPECT_EQ(Top(second), "SceneRoom");
  Json again = State(second)["balances"];
  EXPECT_EQ(again["coins"], coins0 - Fee + Prize);
  EXPECT_EQ(again["xp"], xp0 + WinXP);
  Json prefs2 = Prefs(second);
  EXPECT_EQ(PrefInt(prefs2, "stat_no_games"), 1);
  EXPECT_EQ(PrefInt(prefs2, "coin_balance"), coins0 - Fee + Prize);
  Ok(second, {{"cmd", "quit"}});
  EXPECT_EQ(second.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
