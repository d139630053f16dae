// The player's own screens on a 540x960 window (and a 1536x1920 one where the layout is given in
// design units) with the recording host: the rename rules and the input box's answer, the avatar
// grids with their lock, selection and scrolling, the statistics rows from stored values, the
// settings entries and where they lead, and the back button and key.
#include <gtest/gtest.h>

#include "frame/PlayerIdentity.h"
#include "frame/SceneFactory.h"
#include "host/HostCallbacks.h"
#include "screens/ProfileLayer.h"
#include "screens/SettingsLayer.h"
#include "screens/StatsLayer.h"
#include "tests/core/ScreenTestSupport.h"

namespace {

using Call = FakeHost::Call;

// Fixture for the screen tests below. It installs the real settings, profile and stats scenes,
// gives the global player a known name, avatar and level, and puts the old values back afterwards.
// The player's state lives in globals, so a test that changes a global not covered by TearDown has
// to reset it itself.
class PlayerScreens : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Set hands back the factory it replaces, which is kept so that TearDown can reinstall it.
    for (int t = 0; t < kScreens; t++) saved[t] = SceneFactory::Set(kTypes[t], kFactories[t]);
    savedName = MyPlayerName;
    savedAvatar = MyAvatar;
    MyPlayerName = "guest1234";
    MyAvatar = "m6";
    // The start-up made and stored a guest identity; the tests watch what the screens store.
    host.prefs.erase("player_name");
    // With both keys erased, a name or avatar found in the preferences later was written during
    // the test.
    host.prefs.erase("avatar");
    SetLevel(1);
  }
  void TearDown() override {
    MyPlayerName = savedName;
    MyAvatar = savedAvatar;
    Balances[BalanceXP] = 0;
    // Runs before the base TearDown, so the scene table is restored while the rest of the
    // environment still stands.
    for (int t = 0; t < kScreens; t++) SceneFactory::Set(kTypes[t], saved[t]);
    ScreenTest::TearDown();
  }
  // The XP balance of the level's first point, so the top bar keeps the level when it is built.
  static void SetLevel(int level) {
    // Levels count from 1 and the table from 0, so level 8 takes XPLevels[7]. A level below 1
    // would index outside the table.
    Balances[BalanceXP] = XPLevels[size_t(level - 1)];
    XPLevel = level;
  }
  // Opens a screen as the history's only record and returns its layer.
  template <class T>
  T* Open(SceneType type) {
    VexelUtil::NextScene(type, "", TransitionNone);
    // A scene change takes effect in a frame, so one has to run before the new layer can be looked
    // up.
    Frames(1);
    return Screen<T>();
  }
  // Goes on to another screen from the one on display.
  template <class T>
  static T* Screen() {
    // Only the scene's first child is tried. The result is null for no scene, an empty scene or a
    // layer of another class, so tests can also use it to check which screen is showing.
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    return s && !s->getChildren().empty() ? dynamic_cast<T*>(s->getChildren()[0]) : nullptr;
  }
  // Finds an item by kind and index, or gives null. The pointer goes into the screen's own vector,
  // so fetch it again after anything that rebuilds the list.
  static MyScrollItem* Item(std::vector<MyScrollItem>& items, int kind, int index = 0) {
    for (MyScrollItem& i : items)
      if (i.kind == kind && i.index == index) return &i;
    return nullptr;
  }
  // Searches only the grid on display: an "f" id gives null while the male tab is open, and the
  // other way round.
  static MyScrollItem* Avatar(ProfileLayer* p, const std::string& id) {
    for (MyScrollItem& i : p->listItems)
      if (i.name == id) return &i;
    return nullptr;
  }
  // A tap on a list item where the list shows it now.
  static void TapListed(ListScreen* l, const MyScrollItem& item) {
    eng::Vec2 c = Centre(item.rect);
    // Item rects are in the list's unscrolled coordinates with y growing downwards, while the
    // layer's y grows as it scrolls up. An item centred at 900 in a list scrolled by 200 is
    // therefore tapped at 700. Nothing keeps the point inside the window.
    Tap(c.x, c.y - l->listLayer->getPositionY());
  }
  static constexpr int kScreens = 3;
  // Runs parallel to kFactories: the same index must name a scene and its factory, and kScreens
  // must match both.
  static constexpr SceneType kTypes[kScreens] = {SceneSettings, SceneProfile, SceneStats};
  static constexpr SceneFactoryFn kFactories[kScreens] = {SettingsLayer::scene, ProfileLayer::scene, StatsLayer::scene};
  SceneFactoryFn saved[kScreens] = {};
  std::string savedName, savedAvatar;
  AppScreens screens;
};

// Stands in for the game scene, so the tutorial test can follow the scene change without building
// the real one.
eng::Scene* PlaceholderGame() { return SceneFactory::Placeholder("SceneGame"); }

// --- renaming

TEST(PlayerName, TypedNamesAreFilteredAndRefusedOutsideTheirLengths) {
  // Names are lowercased and keep letters, digits, underscore and hyphen. The length limit of 3 to
  // 14 applies to what is left, so "a b!" is refused although four characters were typed. An empty
  // result is the sign of refusal.
  struct Case {
    const char* typed;
    const char* stored;  // "" when refused
  } cases[] = {
      {"ab", ""},
      {"abc", "abc"},
      {"Ann Lee", "annlee"},
      {"abcdefghijklmn", "abcdefghijklmn"},  // 14 bytes
      {"abcdefghijklmno", ""},               // 15 bytes
      {"Zo\xc3\xab_99", "zo_99"},            // the accent's two bytes are dropped
      {"!!!!!", ""},                         // filters to nothing
      {"a b!", ""},                          // filters to "ab"
      {"  x-1  ", "x-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(VexelUtil::PlayerNameFromTyped(c.typed), c.stored) << c.typed;
}

// Valid ids run from m1 to m75 and f1 to f40, matched as a whole and without leading zeros.
TEST(PlayerAvatar, OnlyTheGridsIdsAreAvatars) {
  for (const char* id : {"m1", "m6", "m75", "f1", "f40"}) EXPECT_TRUE(VexelUtil::IsAvatarId(id)) << id;
  // An id becomes part of an image path such as avatars/f8.png, so near misses and path pieces
  // have to be turned down too.
  for (const char* id : {"", "m", "m0", "m01", "m76", "f41", "x3", "m1a", "../m1", "m100"})
    EXPECT_FALSE(VexelUtil::IsAvatarId(id)) << id;
}

TEST_F(PlayerScreens, TheNameBoxAsksTheHostAndItsAnswerRenamesOrIsRefused) {
  ProfileLayer* p = Open<ProfileLayer>(SceneProfile);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->nameLabel->getString(), "guest1234");
  TapRect(Item(p->fixedItems, ProfileLayer::KindName)->rect);
  EXPECT_EQ(*host.Last("ShowInputBox"),
            (Call{"ShowInputBox",
                  {"Your Name", "Pick a name of 3 to 14 letters\nthat other players will see.", "guest1234"}}));
  // InputCurrent records which box is open; DialogOK receives only the text, so this is what tells
  // it that the text is a name.
  EXPECT_EQ(InputCurrent, InputPlayerName);

  // The cases share one screen and depend on their order: a refused row expects the name left by
  // the last accepted one, so "annlee" must survive three refusals before "raider_7" replaces it.
  struct Case {
    const char* typed;
    bool accepted;
    const char* name;  // shown and stored afterwards
  } cases[] = {
      {"Ann Lee", true, "annlee"}, {"ab", false, "annlee"},        {"abcdefghijklmno", false, "annlee"},
      {"?? !!", false, "annlee"},  {"Raider_7", true, "raider_7"},
  };
  for (const Case& c : cases) {
    HostCallbacks::DialogOK(c.typed);
    Frames(1);
    EXPECT_EQ(MyPlayerName, c.name) << c.typed;
    EXPECT_EQ(p->nameLabel->getString(), c.name) << c.typed;
    // The global, the label and the stored preference must agree after each answer. A missing key
    // or a value of another type throws here and fails the test.
    EXPECT_EQ(std::get<std::string>(host.prefs.at("player_name")), c.name) << c.typed;
    DialogLayer* dialog = p->commonBar->GetDialog();
    EXPECT_EQ(dialog->IsShowing(), !c.accepted) << c.typed;
    if (!c.accepted) {
      EXPECT_EQ(DialogCurrent, DialogInvalidPlayer);
      // Closes the refusal dialog, so that the next case's IsShowing check reflects its own
      // answer.
      dialog->SetClickedNo(0);
    }
  }
  // The answer of another input box is not a name.
  InputCurrent = static_cast<InputType>(1);
  HostCallbacks::DialogOK("someone");
  EXPECT_EQ(MyPlayerName, "raider_7");
  // Put back because the join request test calls DialogOK without opening the name box first.
  InputCurrent = InputPlayerName;
}

// --- avatars

TEST_F(PlayerScreens, TheGridsHoldEveryAvatarInRowsOfSixAndScrollToTheirLastRow) {
  ProfileLayer* p = Open<ProfileLayer>(SceneProfile);
  ASSERT_TRUE(p);
  // Cells are square with six to a row, so c is both the column and the row step: 90 pixels on a
  // 540 wide window.
  const float c = Width / 6;
  // 75 avatars fill twelve rows of six and leave three in a thirteenth.
  ASSERT_EQ(p->listItems.size(), 75u);
  EXPECT_EQ(p->listItems.front().name, "m1");
  EXPECT_EQ(p->listItems.back().name, "m75");
  // m7 starts the second row; m75 is third in the thirteenth.
  EXPECT_FLOAT_EQ(Avatar(p, "m7")->rect.origin.x, 0);
  EXPECT_FLOAT_EQ(Avatar(p, "m7")->rect.origin.y - Avatar(p, "m1")->rect.origin.y, c);
  EXPECT_FLOAT_EQ(Avatar(p, "m75")->rect.origin.x, 2 * c);
  EXPECT_FLOAT_EQ(Avatar(p, "m1")->rect.origin.y, p->listTop + 50 * MyScaleFull);
  // The range is the row count less one and a half cells, plus the 50 unit top margin. At full
  // scroll the last row's top lies half a cell below listTop: 12c - 11.5c.
  EXPECT_FLOAT_EQ(p->scroll.maxOffset, 11.5f * c + 50 * MyScaleFull);
  EXPECT_TRUE(p->tabHighlights[0]->isVisible());
  EXPECT_FALSE(p->tabHighlights[1]->isVisible());

  // Switching tabs refills listItems, so avatar pointers taken before this tap must not be used
  // after it.
  TapRect(Item(p->fixedItems, ProfileLayer::KindTab, 1)->rect);
  ASSERT_EQ(p->listItems.size(), 40u);
  EXPECT_EQ(p->listItems.back().name, "f40");
  EXPECT_FLOAT_EQ(Avatar(p, "f40")->rect.origin.y - Avatar(p, "f1")->rect.origin.y, 6 * c);  // the seventh row
  // The same rule with seven rows: 7 - 1.5 = 5.5 cells plus the margin.
  EXPECT_FLOAT_EQ(p->scroll.maxOffset, 5.5f * c + 50 * MyScaleFull);
  EXPECT_FALSE(p->tabHighlights[0]->isVisible());
  EXPECT_TRUE(p->tabHighlights[1]->isVisible());
  std::vector<std::string> captions = Texts(p);
  EXPECT_NE(std::find(captions.begin(), captions.end(), "MALE"), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "FEMALE"), captions.end());
}

TEST_F(PlayerScreens, TheGridSlidesInAndADragScrollsItWithinItsRange) {
  ProfileLayer* p = Open<ProfileLayer>(SceneProfile);
  ASSERT_TRUE(p);
  // A negative y puts the layer below its resting place. Open has already run one frame, so the
  // check allows for some of the slide being done.
  EXPECT_LT(p->listLayer->getPositionY(), -150 * MyScaleFull);  // 200 below, one frame in
  Frames(10);
  EXPECT_FLOAT_EQ(p->listLayer->getPositionY(), 0);

  const float x = Width / 2, y0 = Height - 100;
  Down(x, y0);
  for (int i = 1; i <= 40; i++) Move(x, y0 - 30 * float(i));  // the finger goes up: the grid follows
  Up(x, y0 - 1200);
  // Only the direction is checked here, since the list may still be gliding after the finger
  // lifts.
  EXPECT_GT(p->listLayer->getPositionY(), 0);
  EXPECT_EQ(MyAvatar, "m6");  // a drag taps nothing
  // Long enough for the glide to come to rest, so the exact end position can be compared.
  for (int i = 0; i < 600; i++) Frames(1);
  EXPECT_LE(p->listLayer->getPositionY(), p->scroll.maxOffset);
  EXPECT_FLOAT_EQ(p->listLayer->getPositionY(), p->scroll.maxOffset);  // the glide stops at the end

  // Another tab starts at the top again.
  TapRect(Item(p->fixedItems, ProfileLayer::KindTab, 1)->rect);
  // Keeping the old offset would leave the shorter grid far past its end, 11.5 cells against a
  // limit of 5.5.
  EXPECT_FLOAT_EQ(p->listLayer->getPositionY(), 0);
}

TEST_F(PlayerScreens, ChoosingAnAvatarIsLockedBelowLevelTwo) {
  ProfileLayer* p = Open<ProfileLayer>(SceneProfile);
  ASSERT_TRUE(p);
  // Lets the slide-in finish, so the tap is aimed at a grid that is no longer moving.
  Frames(10);
  // A copy of the stored value before the tap, to show that a refused choice writes nothing. The
  // at() used elsewhere would throw if the key were absent.
  const FakeHost::PrefValue stored = host.prefs["avatar"];
  TapListed(p, *Avatar(p, "m11"));
  EXPECT_TRUE(p->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogUnlockFeature);
  EXPECT_EQ(MyAvatar, "m6");
  EXPECT_EQ(host.prefs["avatar"], stored);
  p->commonBar->GetDialog()->SetClickedNo(0);

  SetLevel(2);
  // The profile is opened again at the new level, and p has to be replaced because it points to
  // the earlier layer.
  p = Open<ProfileLayer>(SceneProfile);
  Frames(10);
  TapRect(Item(p->fixedItems, ProfileLayer::KindTab, 1)->rect);
  // f21 is in the fourth row, so its centre lies under the window and the touch must be ignored
  // rather than choose it.
  TapListed(p, *Avatar(p, "f21"));  // below the bottom edge until scrolled: no tap
  EXPECT_EQ(MyAvatar, "m6");
  TapListed(p, *Avatar(p, "f8"));
  EXPECT_FALSE(p->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(MyAvatar, "f8");
  EXPECT_EQ(std::get<std::string>(host.prefs.at("avatar")), "f8");
  ASSERT_TRUE(p->headerAvatar && p->headerAvatar->getTexture());
  EXPECT_EQ(p->headerAvatar->getTexture()->getFileName(), "avatars/f8.png");
  // The header picture is scaled to 170 design units wide whatever the texture's own size, so a
  // new avatar must be rescaled when it is swapped in.
  EXPECT_NEAR(p->headerAvatar->getContentSize().width * p->headerAvatar->getScaleX(), 170 * MyScaleFull, 0.01f);
}

TEST_F(PlayerScreens, TheNextJoinRequestCarriesTheNewNameAndAvatar) {
  SetLevel(2);
  ProfileLayer* p = Open<ProfileLayer>(SceneProfile);
  ASSERT_TRUE(p);
  Frames(10);
  // Answers the name box directly: the capital letters and the space go, leaving "raiderqueen", 11
  // characters and within the limit.
  HostCallbacks::DialogOK("Raider Queen");
  TapRect(Item(p->fixedItems, ProfileLayer::KindTab, 1)->rect);
  TapListed(p, *Avatar(p, "f8"));
  Balances[BalanceCoins] = 300;
  Balances[BalanceHints] = 8;
  JoinId = "room:4";
  VexelUtil::SocketConnect();
  // The join request is expected once the server has confirmed the connection, so name, avatar and
  // balances must all be set before this message.
  HostCallbacks::SocketMsg("connected:1.0`1.0");
  ASSERT_TRUE(host.Last("SocketSendMsg"));
  // Fields are separated by backticks. The filtered name and the chosen avatar appear as stored,
  // and coins and hints close the message as "300,8".
  EXPECT_EQ(host.Last("SocketSendMsg")->args[0], "4`join_room`raiderqueen`2`f8`300,8");
}

TEST_F(PlayerScreens, MyStatsIsLockedBelowLevelEightAndBackReturns) {
  // Two scene changes with a frame after each build a history of two records, which gives the back
  // button somewhere to return to.
  VexelUtil::NextScene(SceneSettings, "", TransitionNone);
  Frames(1);
  VexelUtil::NextScene(SceneProfile, "", TransitionNone);
  Frames(1);
  ProfileLayer* p = Screen<ProfileLayer>();
  ASSERT_TRUE(p);
  // The level changes while the profile is open, here and again to 8 below, so the lock has to be
  // judged at the tap and not when the screen is built.
  SetLevel(7);
  TapRect(Item(p->fixedItems, ProfileLayer::KindStats)->rect);
  Frames(1);
  EXPECT_EQ(History().back(), "SceneProfile");
  EXPECT_EQ(DialogCurrent, DialogUnlockFeature);
  // The back key answers the dialog and stays on the profile; the next one goes back.
  p->keyBackClicked();
  Frames(1);
  EXPECT_FALSE(p->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(History().back(), "SceneProfile");

  SetLevel(8);
  TapRect(Item(p->fixedItems, ProfileLayer::KindStats)->rect);
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings", "SceneProfile", "SceneStats"}));
  ASSERT_TRUE(Screen<StatsLayer>());
  // Each step looks the layer up afresh, because going forward or back puts a different layer on
  // display.
  TapRect(Item(Screen<StatsLayer>()->fixedItems, ListScreen::KindBack)->rect);
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings", "SceneProfile"}));
  ASSERT_TRUE(Screen<ProfileLayer>());
  Screen<ProfileLayer>()->keyBackClicked();
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings"}));
  EXPECT_TRUE(Screen<SettingsLayer>());
  // The settings screen is shown twice as well and adds nothing to this count.
  EXPECT_EQ(host.Count("AnalyticsRecordView"), 3);  // profile twice, stats once
}

// --- statistics

// The label and value of every row, in order.
std::vector<std::pair<std::string, std::string>> Rows(StatsLayer* s) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const MyStat& r : s->rows) out.emplace_back(r.name, r.text);
  return out;
}

// With no games stored every average must come out as 0 rather than divide by zero. The word rows
// stay empty without a points or letters suffix, and the best position starts at 8.
TEST_F(PlayerScreens, ANewPlayersStatisticsShowTheirDefaults) {
  StatsLayer* s = Open<StatsLayer>(SceneStats);
  ASSERT_TRUE(s);
  EXPECT_EQ(Rows(s), (std::vector<std::pair<std::string, std::string>>{
                         {"No: Games Played", "0"},    {"No: Games Won", "0% (0/0)"}, {"Highest Score", "0"},
                         {"Average Score", "0"},       {"Total Words Made", "0"},     {"Highest Word Count", "0"},
                         {"Average Word Count", "0"},  {"Average Word Score", "0"},   {"Average Word Length", "0"},
                         {"Highest Scoring Word", ""}, {"Longest Word", ""},          {"Highest Accuracy", "0%"},
                         {"Average Accuracy", "0%"},   {"Total Winnings", "0"},       {"Highest Winnings", "0"},
                         {"Average Winnings", "0"},    {"Highest XP Earned", "0"},    {"Total XP Earned", "0"},
                         {"Best Position", "8"},       {"Average Position", "0"},
                     }));
  EXPECT_EQ(*host.Last("AnalyticsRecordView"), (Call{"AnalyticsRecordView", {"Stats"}}));
}

// Averages are rounded to two decimals and lose trailing zeros: 604 / 8 games gives 75.5 and 1000
// / 8 gives 125. The score sum serves two rows, per game and per word.
TEST_F(PlayerScreens, ASeasonedPlayersStatisticsAreRoundedAndLabelled) {
  const std::pair<const char*, int> ints[] = {
      {"stat_no_games", 8},         {"stat_no_top_1", 3},          {"stat_max_game_score", 100},
      {"stat_sum_game_score", 604}, {"stat_word_count", 30},       {"stat_max_word_count", 7},
      {"stat_sum_length", 141},     {"stat_max_word_score", 42},   {"stat_max_length", 9},
      {"stat_max_accuracy", 88},    {"stat_no_word_attempts", 45}, {"stat_sum_winnings", 1000},
      {"stat_max_winning", 400},    {"stat_max_xp_earned", 105},   {"stat_sum_xp_earned", 500},
      {"stat_min_position", 1},     {"stat_sum_position", 13},
  };
  // Stored before the screen is opened, since the rows are built from the preferences at that
  // point.
  for (const auto& [key, value] : ints) host.prefs[key] = value;
  // The explicit std::string picks the string alternative of the preference value.
  host.prefs["stat_max_word_score_word"] = std::string("QUIZ");
  host.prefs["stat_max_length_word"] = std::string("RAIDERESS");
  StatsLayer* s = Open<StatsLayer>(SceneStats);
  ASSERT_TRUE(s);
  EXPECT_EQ(Rows(s), (std::vector<std::pair<std::string, std::string>>{
                         {"No: Games Played", "8"},
                         {"No: Games Won", "37.5% (3/8)"},
                         {"Highest Score", "100"},
                         {"Average Score", "75.5"},
                         {"Total Words Made", "30"},
                         {"Highest Word Count", "7"},
                         {"Average Word Count", "3.75"},
                         {"Average Word Score", "20.13"},  // 604 / 30 = 20.1333
                         {"Average Word Length", "4.7"},
                         {"Highest Scoring Word", "QUIZ (42  points)"},
                         {"Longest Word", "RAIDERESS (9  letters)"},
                         {"Highest Accuracy", "88%"},
                         {"Average Accuracy", "66.67%"},  // 30 / 45
                         {"Total Winnings", "1000"},
                         {"Highest Winnings", "400"},
                         {"Average Winnings", "125"},
                         {"Highest XP Earned", "105"},
                         {"Total XP Earned", "500"},
                         {"Best Position", "1"},
                         {"Average Position", "1.63"},  // 13 / 8 = 1.625
                     }));
  // Every row shows its label and its value.
  std::vector<std::string> shown = Texts(s->listLayer);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "QUIZ (42  points)"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Average Position"), shown.end());
}

TEST_F(PlayerScreens, RowsAlternateTheirBackgroundAndTheListScrollsToItsLastRow) {
  eng::Director::getInstance()->setWindowSize(1536, 1920);  // one design unit per pixel
  // Recomputes the global sizes and scales from the new window. It has to come before Open,
  // because the layout uses them when it is built.
  VexelUtil::GetDimensions();
  StatsLayer* s = Open<StatsLayer>(SceneStats);
  ASSERT_TRUE(s);
  EXPECT_FLOAT_EQ(s->scroll.maxOffset, 1280);
  int stripes = 0;
  // Whatever is not a label in the list layer counts as a background stripe, so another kind of
  // node added there would upset this count.
  for (eng::Node* n : s->listLayer->getChildren())
    if (!dynamic_cast<eng::Label*>(n)) stripes++;
  EXPECT_EQ(stripes, 10);  // rows 1, 3, ... 19

  SettingsLayer* st = Open<SettingsLayer>(SceneSettings);
  ASSERT_TRUE(st);
  // The content is 2050 units high in a 1920 window, which leaves 130 to scroll. The last entry
  // ends at 1850, so 200 units stay free beneath it.
  EXPECT_FLOAT_EQ(st->scroll.maxOffset, 2050 - 1920);
  EXPECT_FLOAT_EQ(st->listItems.back().rect.origin.y + st->listItems.back().rect.size.height, 1850);
}

// --- settings

TEST_F(PlayerScreens, SettingsEntriesLeadWhereTheySay) {
  SettingsLayer* st = Open<SettingsLayer>(SceneSettings);
  ASSERT_TRUE(st);
  // Asserted rather than expected, because the loop below indexes five entries.
  ASSERT_EQ(st->entries.size(), 5u);
  const char* titles[] = {"Profile Settings", "View Stats", "Show Tutorial", "Give Feedback", "Facebook Fan Page"};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(st->entries[i].title, titles[i]);
  EXPECT_EQ(st->entries[4].description, "Join Glyph Raiders on Facebook!");
  std::vector<std::string> shown = Texts(st);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "See stats about your game history"), shown.end());

  // Feedback and the fan page are the host's.
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryFeedback));
  EXPECT_EQ(*host.Last("GoToGooglePlayLink"), (Call{"GoToGooglePlayLink", {""}}));
  FanPageURL = "fans.example/glyph";
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryFanPage));
  EXPECT_EQ(*host.Last("OpenURL"), (Call{"OpenURL", {"http://fans.example/glyph"}}));
  // The fixture's TearDown does not cover this global, so the test sets a full address again
  // itself.
  FanPageURL = "https://www.facebook.com/glyphraiders";

  // The statistics are locked below level 8.
  SetLevel(7);
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryStats));
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings"}));
  EXPECT_EQ(DialogCurrent, DialogUnlockFeature);
  // Answers the lock dialog before the same entry is tapped again at level 8.
  st->commonBar->GetDialog()->SetClickedNo(0);
  SetLevel(8);
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryStats));
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings", "SceneStats"}));
  VexelUtil::PrevScene(1);
  Frames(1);

  // Going back puts a new settings layer on display, so the earlier pointer must not be used.
  st = Screen<SettingsLayer>();
  ASSERT_TRUE(st);
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryProfile));
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings", "SceneProfile"}));
  EXPECT_TRUE(Screen<ProfileLayer>());
}

TEST_F(PlayerScreens, ATapThatBecomesADragRunsNoEntry) {
  // The list has to have a scroll range here, as the test needs the press to turn into a drag.
  eng::Director::getInstance()->setWindowSize(540, 700);  // short enough to scroll
  VexelUtil::GetDimensions();
  SettingsLayer* st = Open<SettingsLayer>(SceneSettings);
  ASSERT_TRUE(st);
  ASSERT_GT(st->scroll.maxOffset, 0);
  const eng::Vec2 c = Centre(Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryFeedback)->rect);
  Down(c.x, c.y);
  Move(c.x, c.y - 10);
  Move(c.x, c.y - 25 * MyScaleFull);  // past the drag start, under the tap slop
  // The finger ends 30 design units from where it went down, within the slop for a tap. Distance
  // alone would still allow a tap, so it is the started drag that must cancel it.
  Move(c.x, c.y - 30 * MyScaleFull);
  Up(c.x, c.y - 30 * MyScaleFull);
  EXPECT_EQ(host.Count("GoToGooglePlayLink"), 0);
  EXPECT_GT(st->listLayer->getPositionY(), 0);

  // A short, still press is a tap.
  Frames(120);
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryFeedback));
  // Exactly one call in total: the drag added none and the tap added one.
  EXPECT_EQ(host.Count("GoToGooglePlayLink"), 1);
}

TEST_F(PlayerScreens, TheTutorialEntryStartsTheTutorialGame) {
  SettingsLayer* st = Open<SettingsLayer>(SceneSettings);
  ASSERT_TRUE(st);
  // SceneGame is not among kTypes, so TearDown would not restore it and the test has to keep the
  // old factory itself.
  SceneFactoryFn old = SceneFactory::Set(SceneGame, &PlaceholderGame);
  TapListed(st, *Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryTutorial));
  Frames(1);
  // Restored after the frame that shows the scene but before the assertions, because a failing
  // ASSERT leaves the function at once and would keep the placeholder installed for later tests.
  SceneFactory::Set(SceneGame, old);
  ASSERT_TRUE(GameCurrent);
  EXPECT_TRUE(GameCurrent->isTutorial);
  EXPECT_EQ(History().back(), "SceneGame");
}

}  // namespace
