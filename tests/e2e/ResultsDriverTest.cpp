// Whole games and their results through glyph-raiders in driver mode (headless, manual clock, short
// games). Against the real game server running inside glyph-raiders, with its bot: the tutorial is
// skipped, London is entered, the bot is met, a path is traced, the clock runs out, and the results
// credit what the game's outcome earns: the balances before and after, the lifetime statistics, and a
// second launch on the same data folder showing the same. With the fake host the test plays the
// server's part through the SocketMsg callback, so the outcome and every credited value are exact.
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "DriverProcess.h"

namespace e2e {
namespace {

// London: W I N L / D N S O / Z E R Q / K M T P; the local player is 0.
const char* const Joined = "joined_room:1_7^WINLDNSOZERQKMTP^0000000000000000^FJO`3~ABCFJK`9~EBF`3^0`Me`3`m3^0";
constexpr int Fee = 50, Prize = 100, WinXP = 70, OtherXP = 25;
// Seconds of play of every room in these games (the host's developer switch, the server's too).
constexpr int GameSeconds = 10;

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

std::vector<std::string> Extra(bool fakeHost, const std::string& dataDir = "") {
  std::vector<std::string> args = {"--assets", GLYPH_ASSET_DIR, "--dev-game-seconds", std::to_string(GameSeconds)};
  if (fakeHost) args.push_back("--fake-host");
  if (!dataDir.empty()) args.insert(args.end(), {"--data-dir", dataDir});  // the last one given counts
  return args;
}

// The first launch plays the tutorial: skip it, and let the lobby's carousel come in.
bool SkipTutorial(DriverProcess& p) {
  Frames(p, 90);
  auto skip = Pictures(p, {"gfx/skip.png"});
  if (skip.size() != 1) return false;
  Tap(p, skip[0].first, skip[0].second);
  Seconds(p, 2.0);
  return Top(p) == "SceneRoom";
}

bool EnterLondon(DriverProcess& p) {
  auto london = Pictures(p, {"rooms/1_room.png"});
  if (london.empty()) return false;
  Tap(p, london[0].first, london[0].second);
  Frames(p, 2);
  return true;
}

// The local player's place from the state's game summary: one more than the players who scored more.
int MyPosition(const Json& state) {
  const int mine = state["game"]["score"].get<int>();
  int above = 0;
  for (const Json& p : state["game"]["players"]) above += p["score"].get<int>() > mine ? 1 : 0;
  return 1 + above;
}

// Quits, then launches again on the same store: the lobby shows the same balances, one game counted.
void QuitAndLaunchAgain(DriverProcess& first, bool fakeHost, int coins, int xp) {
  Ok(first, {{"cmd", "quit"}});
  EXPECT_EQ(first.WaitExit(), 0);
  DriverProcess second(Extra(fakeHost, first.DataDir() + "/data"));
  ASSERT_TRUE(second.Running());
  Frames(second, 60);
  EXPECT_EQ(Top(second), "SceneRoom");
  Json again = State(second)["balances"];
  EXPECT_EQ(again["coins"], coins);
  EXPECT_EQ(again["xp"], xp);
  Json prefs = Prefs(second);
  EXPECT_EQ(PrefInt(prefs, "stat_no_games"), 1);
  EXPECT_EQ(PrefInt(prefs, "coin_balance"), coins);
  Ok(second, {{"cmd", "quit"}});
  EXPECT_EQ(second.WaitExit(), 0);
}

TEST(ResultsDriver, AGameAgainstTheBotOnTheRealServerIsCreditedAsItEnded) {
  DriverProcess first(Extra(false));
  ASSERT_TRUE(first.Running());
  ASSERT_TRUE(SkipTutorial(first));
  Json before = State(first)["balances"];
  const int coins0 = before["coins"].get<int>(), xp0 = before["xp"].get<int>();
  ASSERT_TRUE(EnterLondon(first));
  // The server runs in real time and sends its bot after a few seconds; the manual clock moves a
  // little at each look, far from the lobby's own time-out.
  for (int i = 0; i < 200 && Top(first) != "SceneGame"; i++) {
    usleep(100000);
    Frames(first, 3);
  }
  ASSERT_EQ(Top(first), "SceneGame") << State(first).dump();
  EXPECT_EQ(State(first)["balances"]["coins"], coins0 - Fee);
  Seconds(first, 1.5);
  // Three touching squares of the top row: a word if the board has one there, else a miss.
  auto tiles = Pictures(first, {"gfx/tile.png", "gfx/tile_selected.png", "gfx/tile_start.png"});
  ASSERT_GE(tiles.size(), 3u);
  Ok(first,
     {{"cmd", "drag"},
      {"points",
       {{tiles[0].first, tiles[0].second}, {tiles[1].first, tiles[1].second}, {tiles[2].first, tiles[2].second}}}});
  // To the end of the clock; an extra-time offer (when behind) is declined.
  for (int i = 0; i < 40 && Top(first) != "SceneScores"; i++) {
    Seconds(first, 0.5);
    Json s = State(first);
    if (s["dialogShowing"] == true && s["dialogCurrent"] == 10) TapLabel(first, "NO THANKS");
  }
  ASSERT_EQ(Top(first), "SceneScores") << State(first).dump();
  Json state = State(first);
  const bool won = MyPosition(state) == 1;
  const int score = state["game"]["score"].get<int>();
  Json prefs = Prefs(first);
  EXPECT_EQ(PrefInt(prefs, "coin_balance"), coins0 - Fee + (won ? Prize : 0)) << state.dump();
  EXPECT_EQ(PrefInt(prefs, "xp_balance"), xp0 + (won ? WinXP : OtherXP)) << state.dump();
  EXPECT_EQ(PrefInt(prefs, "stat_no_games"), 1);
  EXPECT_EQ(std::max(PrefInt(prefs, "stat_no_top_1"), 0), won ? 1 : 0);  // absent until a first place
  EXPECT_EQ(PrefInt(prefs, "stat_sum_game_score"), score);
  EXPECT_EQ(PrefInt(prefs, "stat_sum_xp_earned"), won ? WinXP : OtherXP);
  // The summary through, the tabs (their interstitial: the host's placeholder takes touches for two
  // seconds), NEXT: nothing is credited a second time.
  Seconds(first, 12);
  EXPECT_TRUE(TapLabel(first, "NEXT"));
  Frames(first, 3);
  EXPECT_EQ(Top(first), "SceneRoom");
  Json after = State(first)["balances"];
  EXPECT_EQ(after["coins"], PrefInt(prefs, "coin_balance"));
  EXPECT_EQ(after["xp"], PrefInt(prefs, "xp_balance"));
  QuitAndLaunchAgain(first, false, PrefInt(prefs, "coin_balance"), PrefInt(prefs, "xp_balance"));
}

TEST(ResultsDriver, AFakeHostGameIsCreditedExactlyOnceAndASecondLaunchShowsTheSameBalances) {
  DriverProcess first(Extra(true));
  ASSERT_TRUE(first.Running());
  ASSERT_TRUE(SkipTutorial(first));
  Json before = State(first)["balances"];
  const int coins0 = before["coins"].get<int>(), xp0 = before["xp"].get<int>();

  // Into London; the server greets, puts the player in game 1_7 and brings an opponent.
  ASSERT_TRUE(EnterLondon(first));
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
  Seconds(first, GameSeconds + 2);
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
  QuitAndLaunchAgain(first, true, coins0 - Fee + Prize, xp0 + WinXP);
}

}  // namespace
}  // namespace e2e
