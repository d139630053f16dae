// The player's own screens end to end: glyph-raiders in driver mode (headless, manual clock, fake
// host) on one data folder across launches, driven only through the driver's commands. The profile
// opens from the lobby's player panel; the name is typed into the host's input box (driver mode's
// "type"), whose answer comes back through the DialogOK callback; avatars are locked at level 1 and
// open at level 2; a relaunch shows what was stored and the next join request carries it; the
// statistics show the stored values; the settings open their five entries, the statistics locked
// below their level. Between launches the test writes the player's XP and statistics into the host's
// preference store, as the results screen would have.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "economy/MyLevel.h"
#include "hosts/services/PrefStore.h"
#include "tests/e2e/DriverProcess.h"

namespace e2e {
namespace {

constexpr int W = 540, H = 960;

Json Ok(DriverProcess& p, const Json& command) {
  Json a = p.Send(command);
  EXPECT_EQ(a.value("ok", false), true) << command.dump() << " -> " << a.dump();
  return a;
}
void Frames(DriverProcess& p, int n) { Ok(p, {{"cmd", "frames"}, {"n", n}}); }
void TapAt(DriverProcess& p, double x, double y) {
  Ok(p, {{"cmd", "tap"}, {"x", x}, {"y", y}});
  Frames(p, 3);
}
std::vector<Json> Labels(DriverProcess& p, const std::string& text) {
  Json a = Ok(p, {{"cmd", "find"}, {"text", text}});
  return a.contains("labels") ? a["labels"].get<std::vector<Json>>() : std::vector<Json>{};
}
// Taps the first label showing `text`; false when there is none.
bool TapLabel(DriverProcess& p, const std::string& text) {
  std::vector<Json> found = Labels(p, text);
  if (found.empty()) return false;
  const Json& r = found[0]["rect"];
  TapAt(p, r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2);
  return true;
}
// The centre of the first visible sprite of a picture that lies wholly on screen; false when none.
bool SpriteCentre(DriverProcess& p, const std::string& file, double* x, double* y) {
  const Json answer = Ok(p, {{"cmd", "tree"}});
  const Json& tree = answer["tree"];
  bool found = false;
  ForEachNode(tree, [&](const Json& n) {
    if (found || n.value("file", "") != file || !n.value("visible", false)) return;
    const Json& r = n["rect"];
    double cx = r["x"].get<double>() + r["w"].get<double>() / 2, cy = r["y"].get<double>() + r["h"].get<double>() / 2;
    if (r["y"].get<double>() < 0 || r["y"].get<double>() + r["h"].get<double>() > H) return;
    *x = cx;
    *y = cy;
    found = true;
  });
  return found;
}
Json State(DriverProcess& p) { return Ok(p, {{"cmd", "state"}}); }
std::string Screen(DriverProcess& p) {
  Json s = State(p);
  return s["scenes"].empty() ? "" : s["scenes"].back().get<std::string>();
}
Json Prefs(DriverProcess& p) { return Ok(p, {{"cmd", "prefs"}})["prefs"]; }
std::string PrefString(DriverProcess& p, const std::string& key) {
  Json prefs = Prefs(p);
  return prefs.contains(key) ? prefs[key]["value"].get<std::string>() : "";
}
std::vector<Json> Calls(DriverProcess& p, const std::string& op) {
  std::vector<Json> out;
  const Json answer = Ok(p, {{"cmd", "calls"}});
  for (const Json& c : answer["calls"])
    if (c["op"] == op) out.push_back(c);
  return out;
}

// A launch on the install's data folder once the lobby has settled.
class Launch {
 public:
  explicit Launch(const std::string& dataDir)
      : p({"--fake-host", "--size", std::to_string(W) + "x" + std::to_string(H), "--data-dir", dataDir}) {
    Frames(p, 90);
  }
  ~Launch() {
    p.Send({{"cmd", "quit"}});
    EXPECT_EQ(p.WaitExit(), 0);
  }
  // From the lobby's player panel, found by the name it shows.
  bool OpenProfile(const std::string& name) {
    if (Screen(p) != "SceneRoom" || !TapLabel(p, name)) return false;
    Frames(p, 20);  // the grid's slide-in
    return Screen(p) == "SceneProfile";
  }
  DriverProcess p;
};

// A fresh install that has been through its first launch (the tutorial, the guest identity).
class Install {
 public:
  Install() : first({"--fake-host"}) {
    Frames(first, 3);
    first.Send({{"cmd", "quit"}});
    EXPECT_EQ(first.WaitExit(), 0);
  }
  std::string Data() const { return first.DataDir() + "/data"; }
  void Seed(const std::vector<std::pair<std::string, int>>& ints,
            const std::vector<std::pair<std::string, std::string>>& strings = {}) {
    PrefStore store;
    std::string error;
    ASSERT_TRUE(store.Open(Data() + "/prefs.sqlite", &error)) << error;
    for (const auto& [k, v] : ints) ASSERT_TRUE(store.SetInt(k, v)) << k;
    for (const auto& [k, v] : strings) ASSERT_TRUE(store.SetString(k, v)) << k;
  }
  static int XPOfLevel(int level) {
    MyLevel::GetXPLevels();
    return XPLevels[size_t(level - 1)];
  }
  DriverProcess first;
};

TEST(ProfileDriver, RenameAndAvatarAreStoredShownAfterARelaunchAndJoinWithTheNextGame) {
  Install install;
  install.Seed({{"xp_balance", Install::XPOfLevel(1)}});
  std::string guest;
  {
    Launch l(install.Data());
    guest = PrefString(l.p, "player_name");
    ASSERT_EQ(guest.rfind("Guest", 0), 0u) << guest;
    ASSERT_TRUE(l.OpenProfile(guest));
    Calls(l.p, "");  // forget the calls so far
    ASSERT_TRUE(TapLabel(l.p, guest));
    std::vector<Json> asked = Calls(l.p, "ShowInputBox");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["args"][0], "Your Name");
    EXPECT_EQ(asked[0]["args"][2], guest);
    // The host's box shows the title, the current name (selected: typing replaces it) and its buttons.
    for (const char* shown : {"Your Name", "CANCEL", "OK"}) EXPECT_FALSE(Labels(l.p, shown).empty()) << shown;
    EXPECT_EQ(Labels(l.p, guest).size(), 2u);  // the profile's and the box's

    Json typed = Ok(l.p, {{"cmd", "type"}, {"text", "Ann Lee"}, {"enter", true}});
    EXPECT_EQ(typed["text"], "Ann Lee");
    EXPECT_EQ(typed["open"], false);
    Frames(l.p, 2);
    EXPECT_EQ(PrefString(l.p, "player_name"), "annlee");
    EXPECT_EQ(Labels(l.p, "annlee").size(), 1u);
    EXPECT_FALSE(State(l.p)["dialogShowing"].get<bool>());

    // Accents are drawn, an emoji the font lacks shows as a box; the back key and "enter":false close
    // the box without an answer and never reach the screen as its back key.
    for (const Json& close : {Json{{"cmd", "back"}}, Json{{"cmd", "type"}, {"text", ""}, {"enter", false}}}) {
      ASSERT_TRUE(TapLabel(l.p, "annlee"));
      EXPECT_EQ(Ok(l.p, {{"cmd", "type"}, {"text", "Zo\u00eb \U0001F3AE"}})["open"], true);
      EXPECT_EQ(Labels(l.p, "Zo\u00eb \u25A1").size(), 1u);
      Ok(l.p, close);
      Frames(l.p, 12);
      EXPECT_TRUE(Labels(l.p, "CANCEL").empty()) << close.dump();
      EXPECT_EQ(Screen(l.p), "SceneProfile") << close.dump();
      EXPECT_FALSE(State(l.p)["dialogShowing"].get<bool>()) << close.dump();
      EXPECT_EQ(PrefString(l.p, "player_name"), "annlee") << close.dump();
    }
    Json closed = l.p.Send({{"cmd", "type"}, {"text", "x"}});
    EXPECT_EQ(closed.value("ok", true), false);
    EXPECT_EQ(closed.value("error", ""), "no input box is open");

    // Too short; spaces and symbols only; accents and an emoji that filter to two letters.
    for (const char* refused : {"ab", "?? !! ##", "Zo\u00eb \U0001F3AE"}) {
      ASSERT_TRUE(TapLabel(l.p, "annlee")) << refused;
      Ok(l.p, {{"cmd", "type"}, {"text", refused}, {"enter", true}});
      Frames(l.p, 12);
      Json s = State(l.p);
      EXPECT_TRUE(s["dialogShowing"].get<bool>()) << refused;
      EXPECT_EQ(s["dialogCurrent"], 4) << refused;
      EXPECT_EQ(PrefString(l.p, "player_name"), "annlee") << refused;
      ASSERT_TRUE(TapLabel(l.p, "OK"));
      EXPECT_FALSE(State(l.p)["dialogShowing"].get<bool>()) << refused;
    }
    EXPECT_EQ(Labels(l.p, "annlee").size(), 1u);

    // Level 1: the locked-feature dialog, nothing chosen.
    const std::string before = PrefString(l.p, "avatar");
    double x = 0, y = 0;
    ASSERT_TRUE(SpriteCentre(l.p, before == "m11" ? "avatars/m12.png" : "avatars/m11.png", &x, &y));
    TapAt(l.p, x, y);
    Frames(l.p, 12);
    EXPECT_EQ(State(l.p)["dialogCurrent"], 7);
    EXPECT_TRUE(State(l.p)["dialogShowing"].get<bool>());
    EXPECT_EQ(PrefString(l.p, "avatar"), before);
  }

  install.Seed({{"xp_balance", Install::XPOfLevel(2)}});
  {
    Launch l(install.Data());
    ASSERT_TRUE(l.OpenProfile("annlee"));  // the stored name, on the lobby's panel
    ASSERT_TRUE(TapLabel(l.p, "FEMALE"));
    double x = 0, y = 0;
    ASSERT_TRUE(SpriteCentre(l.p, "avatars/f8.png", &x, &y));
    TapAt(l.p, x, y);
    EXPECT_FALSE(State(l.p)["dialogShowing"].get<bool>());
    EXPECT_EQ(PrefString(l.p, "avatar"), "f8");
  }

  {
    Launch l(install.Data());
    EXPECT_EQ(Labels(l.p, "annlee").size(), 1u);
    double x = 0, y = 0;
    EXPECT_TRUE(SpriteCentre(l.p, "avatars/f8.png", &x, &y));  // the panel's avatar
    Calls(l.p, "");
    TapAt(l.p, W / 2.0, H / 2.0);  // the room on display
    Ok(l.p, {{"cmd", "callback"}, {"name", "SocketMsg"}, {"args", {"connected:1.0`1.0"}}});
    Frames(l.p, 2);
    std::vector<Json> sent = Calls(l.p, "SocketSendMsg");
    ASSERT_FALSE(sent.empty());
    const std::string join = sent[0]["args"][0].get<std::string>();
    EXPECT_NE(join.find("`join_room`annlee`2`f8`"), std::string::npos) << join;
  }
}

TEST(ProfileDriver, TheStatisticsShowTheStoredValues) {
  Install install;
  install.Seed({{"xp_balance", Install::XPOfLevel(8)},
                {"stat_no_games", 12},
                {"stat_no_top_1", 5},
                {"stat_max_game_score", 214},
                {"stat_sum_game_score", 1530},
                {"stat_word_count", 96},
                {"stat_max_word_count", 13},
                {"stat_sum_length", 455},
                {"stat_max_word_score", 61},
                {"stat_max_length", 8},
                {"stat_max_accuracy", 90},
                {"stat_no_word_attempts", 140},
                {"stat_sum_winnings", 2400},
                {"stat_max_winning", 400},
                {"stat_max_xp_earned", 105},
                {"stat_sum_xp_earned", 760},
                {"stat_min_position", 1},
                {"stat_sum_position", 19}},
               {{"stat_max_word_score_word", "QUIZ"}, {"stat_max_length_word", "JUMPIEST"}});
  Launch l(install.Data());
  ASSERT_TRUE(l.OpenProfile(PrefString(l.p, "player_name")));
  ASSERT_TRUE(TapLabel(l.p, "MY STATS"));
  ASSERT_EQ(Screen(l.p), "SceneStats");
  const std::pair<const char*, const char*> rows[] = {
      {"No: Games Played", "12"},
      {"No: Games Won", "41.67% (5/12)"},
      {"Highest Score", "214"},
      {"Average Score", "127.5"},
      {"Total Words Made", "96"},
      {"Highest Word Count", "13"},
      {"Average Word Count", "8"},
      {"Average Word Score", "15.94"},
      {"Average Word Length", "4.74"},
      {"Highest Scoring Word", "QUIZ (61  points)"},
      {"Longest Word", "JUMPIEST (8  letters)"},
      {"Highest Accuracy", "90%"},
      {"Average Accuracy", "68.57%"},
      {"Total Winnings", "2400"},
      {"Highest Winnings", "400"},
      {"Average Winnings", "200"},
      {"Highest XP Earned", "105"},
      {"Total XP Earned", "760"},
      {"Best Position", "1"},
      {"Average Position", "1.58"},
  };
  for (const auto& [label, value] : rows) {
    // The label and its value share a row: the same middle, the label on the left.
    std::vector<Json> ls = Labels(l.p, label), vs = Labels(l.p, value);
    ASSERT_EQ(ls.size(), 1u) << label;
    ASSERT_FALSE(vs.empty()) << label << " " << value;
    bool sameRow = false;
    for (const Json& v : vs) {
      double ly = ls[0]["rect"]["y"].get<double>() + ls[0]["rect"]["h"].get<double>() / 2;
      double vy = v["rect"]["y"].get<double>() + v["rect"]["h"].get<double>() / 2;
      if (std::abs(ly - vy) < 3 && v["rect"]["x"].get<double>() > ls[0]["rect"]["x"].get<double>()) sameRow = true;
    }
    EXPECT_TRUE(sameRow) << label << " " << value;
  }
}

TEST(ProfileDriver, TheSettingsOpenTheirFiveEntriesWithTheStatisticsLockedBelowTheirLevel) {
  Install install;
  install.Seed({{"xp_balance", Install::XPOfLevel(3)}});
  {
    Launch l(install.Data());
    double x = 0, y = 0;
    ASSERT_TRUE(SpriteCentre(l.p, "gfx/btn_settings.png", &x, &y));
    TapAt(l.p, x, y);
    ASSERT_EQ(Screen(l.p), "SceneSettings");
    for (const char* title : {"Profile Settings", "View Stats", "Show Tutorial", "Give Feedback", "Facebook Fan Page"})
      EXPECT_EQ(Labels(l.p, title).size(), 1u) << title;

    // The profile, and back.
    ASSERT_TRUE(TapLabel(l.p, "Profile Settings"));
    EXPECT_EQ(Screen(l.p), "SceneProfile");
    Ok(l.p, {{"cmd", "back"}});
    Frames(l.p, 3);
    ASSERT_EQ(Screen(l.p), "SceneSettings");

    // The statistics are locked at level 3: the locked-feature dialog, and the screen stays.
    ASSERT_TRUE(TapLabel(l.p, "View Stats"));
    Frames(l.p, 12);
    Json s = State(l.p);
    EXPECT_TRUE(s["dialogShowing"].get<bool>());
    EXPECT_EQ(s["dialogCurrent"], 7);
    ASSERT_TRUE(TapLabel(l.p, "OK"));
    Frames(l.p, 12);
    EXPECT_FALSE(State(l.p)["dialogShowing"].get<bool>());
    EXPECT_EQ(Screen(l.p), "SceneSettings");

    // The store page and the fan page go to the host.
    Calls(l.p, "");
    ASSERT_TRUE(TapLabel(l.p, "Give Feedback"));
    ASSERT_TRUE(TapLabel(l.p, "Facebook Fan Page"));
    std::vector<std::string> asked;
    const Json calls = Ok(l.p, {{"cmd", "calls"}});
    for (const Json& c : calls["calls"])
      if (c["op"] == "GoToGooglePlayLink" || c["op"] == "OpenURL")
        asked.push_back(c["op"].get<std::string>() + " " + (c["args"].empty() ? "" : c["args"][0].get<std::string>()));
    EXPECT_EQ(asked,
              (std::vector<std::string>{"GoToGooglePlayLink ", "OpenURL https://www.facebook.com/glyphraiders"}));
    EXPECT_EQ(Screen(l.p), "SceneSettings");

    // The tutorial is a game of its own.
    ASSERT_TRUE(TapLabel(l.p, "Show Tutorial"));
    Frames(l.p, 3);
    s = State(l.p);
    EXPECT_EQ(s["scenes"].back(), "SceneGame");
    EXPECT_EQ(s["game"]["tutorial"], true);
  }

  install.Seed({{"xp_balance", Install::XPOfLevel(8)}});
  {
    Launch l(install.Data());
    double x = 0, y = 0;
    ASSERT_TRUE(SpriteCentre(l.p, "gfx/btn_settings.png", &x, &y));
    TapAt(l.p, x, y);
    ASSERT_TRUE(TapLabel(l.p, "View Stats"));
    EXPECT_EQ(Screen(l.p), "SceneStats");
    EXPECT_FALSE(State(l.p)["dialogShowing"].get<bool>());
    // The back key goes back one screen at a time, to the lobby.
    for (const char* expected : {"SceneSettings", "SceneRoom"}) {
      Ok(l.p, {{"cmd", "back"}});
      Frames(l.p, 3);
      EXPECT_EQ(Screen(l.p), expected);
    }
  }
}

}  // namespace
}  // namespace e2e
