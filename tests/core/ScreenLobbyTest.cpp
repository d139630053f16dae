// The lobby on a 540x960 window with a manual clock and synthetic touches: the logo and the rooms'
// entrance, the panel sizes, the start room, lazy panels, dragging, fling and snap, taps and their
// slop, entering a room with and without the coins, the matchmaking messages, the waiting panel's
// boxes and tips, the hourly free coins, the hints count-up and the back key. Also the guest
// identity made at the first launch, and the message forms and layout rules on their own. And the
// pictures loaded ahead: what the waiting panel and the game screen draw is in their lists.
#include <gtest/gtest.h>

#include <set>

#include "engine/Preload.h"
#include "frame/PlayerIdentity.h"
#include "frame/SceneFactory.h"
#include "host/HostCallbacks.h"
#include "net/LobbyMessages.h"
#include "screens/GameLayer.h"
#include "screens/RoomLayer.h"
#include "tests/core/ScreenTestSupport.h"

namespace {

// --- the guest identity

class GuestIdentity : public FrameTest {};

TEST_F(GuestIdentity, FirstLaunchMakesAndStoresAGuestNameAndAnAvatar) {
  const std::set<std::string> avatars = {"m6", "m11", "m16", "m21", "f8", "f21", "f29"};
  std::set<size_t> digitCounts;
  for (int seed = 1; seed <= 200; seed++) {
    host.prefs.clear();
    srand48(seed);
    VexelUtil::GetMyPlayer();
    SCOPED_TRACE(MyPlayerName);
    ASSERT_EQ(MyPlayerName.rfind("Guest", 0), 0u);
    const std::string digits = MyPlayerName.substr(5);
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
    digitCounts.insert(digits.size());
    EXPECT_TRUE(avatars.count(MyAvatar));
    EXPECT_EQ(std::get<std::string>(host.prefs["player_name"]), MyPlayerName);
    EXPECT_EQ(std::get<std::string>(host.prefs["avatar"]), MyAvatar);
  }
  EXPECT_EQ(digitCounts, (std::set<size_t>{4, 5, 6, 7}));
}

TEST_F(GuestIdentity, AStoredNameIsKeptAndItsEmptyAvatarStaysEmpty) {
  host.prefs["player_name"] = std::string("anna");
  VexelUtil::GetMyPlayer();
  EXPECT_EQ(MyPlayerName, "anna");
  EXPECT_EQ(MyAvatar, "");
  EXPECT_EQ(host.prefs.count("avatar"), 0u);
}

// --- message forms and layout rules

TEST(LobbyMessageForms, VersionCheck) {
  struct Case {
    const char* name;
    const char* greeting;
    const char* local;
    bool ios;
    bool newer;
  } cases[] = {
      {"android field newer", "connected:12,11", "1.1", false, true},
      {"ios field equal", "connected:12,11", "1.1", true, false},
      {"equal", "connected:100,100", "1.0.0", false, false},
      {"older server", "connected:99,99", "1.0.0", false, false},
      {"field not a number", "connected:abc,200", "1.0.0", false, false},
      {"a byte after the number", "connected:12\r,11", "1.1", false, true},
      {"no fields", "connected:", "1.0.0", false, false},
      {"ios field missing", "connected:200", "1.0.0", true, false},
      {"not a greeting", "xconnected:200,200", "1.0.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LobbyMessages::IsServerNewer(c.greeting, c.local, c.ios), c.newer);
  }
  EXPECT_EQ(LobbyMessages::LocalVersion("1.2.3"), 123);
}

TEST(LobbyMessageForms, PanelLayoutOnTallAndSquatScreens) {
  const float u = 1;
  MyPanelLayout tall = MyPanelLayout::For(900, 1600, u, 200);  // 16:9
  EXPECT_FLOAT_EQ(tall.margin, 54);
  EXPECT_FLOAT_EQ(tall.s, 0.75f);
  EXPECT_FLOAT_EQ(tall.T, 240);
  EXPECT_FLOAT_EQ(tall.F, 200 * 0.75f + 240 + 80);
  EXPECT_FLOAT_EQ(tall.rowY, tall.F + 550);
  EXPECT_FLOAT_EQ(tall.box, (900 - 108 - 9) / 2.0f);
  EXPECT_FLOAT_EQ(tall.BoxCentreX(1) - tall.BoxCentreX(0), tall.box + 9);
  MyPanelLayout squat = MyPanelLayout::For(1200, 1600, u, 200);  // 4:3
  EXPECT_FLOAT_EQ(squat.margin, 144);
  EXPECT_FLOAT_EQ(squat.s, 0.6f);
  EXPECT_FLOAT_EQ(squat.rowY, squat.F + 460);
  // The boundary: exactly 1.4 counts as tall.
  EXPECT_FLOAT_EQ(MyPanelLayout::For(1000, 1400, u, 0).s, 0.75f);
}

TEST(LobbyMessageForms, GeneralTipsAllOnceBeforeAnyRepeat) {
  srand48(3);
  MyTipPool pool;
  std::set<int> first;
  for (int i = 0; i < MyTipPool::Count; i++) first.insert(pool.Take());
  EXPECT_EQ(first.size(), 9u);
  EXPECT_EQ(*first.begin(), 1);
  EXPECT_EQ(*first.rbegin(), 9);
  int tenth = pool.Take();
  EXPECT_TRUE(tenth >= 1 && tenth <= 9);
  EXPECT_EQ(pool.pool.size(), 8u);
}

// --- the lobby screen

// Rows W I N L / D N S O / Z E R Q / K M T P: three words, the longest of six letters.
constexpr const char* LondonGame = "joined_room:1_7^WINLDNSOZERQKMTP^0000000000000000^FJO`3~ABCFJK`9~EBF`3^0`Me`3`m3^0";

class ScreenLobby : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    HasAnimatedXP = false;
    HasPlayedOnceSession = false;
    IsOldVersion = false;
    VersionLocal = "1.0.0";
    SetCoins(1000);
  }
  void TearDown() override {
    IsOldVersion = false;
    HasPlayedOnceSession = false;
    ScreenTest::TearDown();
  }
  static void SetCoins(int n) {
    MyLevel::SetBalance(BalanceCoins, n);
    Balances[BalanceCoins] = n;
  }
  static void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
  static RoomLayer* Running() {
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    return s && !s->getChildren().empty() ? dynamic_cast<RoomLayer*>(s->getChildren()[0]) : nullptr;
  }
  // Opens the lobby and waits until the rooms have come in.
  RoomLayer* Open(bool waitForRooms = true) {
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
    Frames(1);
    lobby = Running();
    if (waitForRooms) Seconds(1.5);
    return lobby;
  }
  // Screen point of a room panel's centre (its index in the catalog) where the carousel stands now.
  eng::Vec2 PanelPoint(size_t i) {
    const MyRoomUI& ui = lobby->rooms[i];
    return eng::Vec2(ui.x + lobby->roomsLayer->getPositionX(), ui.rect.getMidY());
  }
  void TapPanel(size_t i) {
    eng::Vec2 p = PanelPoint(i);
    Tap(p.x, p.y);
  }
  size_t CentredRoom() {
    const float centre = 270 - lobby->roomsLayer->getPositionX();
    for (size_t i = 0; i < lobby->rooms.size(); i++)
      if (std::fabs(lobby->rooms[i].x - centre) < 0.5f) return i;
    return SIZE_MAX;
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const auto& c : host.calls)
      if (c.op == "SocketSendMsg") out.push_back(c.args[0]);
    return out;
  }
  static void Msg(const std::string& m) { HostCallbacks::SocketMsg(m); }
  // Enters London and lets the panel expand; the server greets.
  void EnterLondon() {
    TapPanel(0);
    Msg("connected:100,100");
    Seconds(1.2);
  }
  int FilledBoxes() {
    int n = 0;
    for (const MyPlayerBox& b : lobby->panel.boxes) n += b.filled ? 1 : 0;
    return n;
  }
  std::vector<std::string> BoxTexts() { return Texts(lobby->panel.boxesLayer); }

  RoomLayer* lobby = nullptr;
  AppScreens screens;
};

TEST_F(ScreenLobby, LogoThenRoomsSlideInAndTheBarsComeBack) {
  Open(false);
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->logo->isVisible());
  EXPECT_TRUE(lobby->rooms.empty());
  EXPECT_TRUE(lobby->panel.tipsLayer->isVisible());
  EXPECT_GT(lobby->controlsLayer->getPositionY(), 0);
  Seconds(0.7);
  EXPECT_TRUE(lobby->rooms.empty());
  Seconds(0.15);
  EXPECT_FALSE(lobby->logo->isVisible());
  ASSERT_EQ(lobby->rooms.size(), 10u);
  EXPECT_FALSE(lobby->panel.tipsLayer->isVisible());
  EXPECT_LT(lobby->roomsLayer->getPositionX(), -100);  // one screen to the left, moving in
  Seconds(0.6);
  EXPECT_FLOAT_EQ(lobby->roomsLayer->getPositionX(), 0);
  EXPECT_FLOAT_EQ(lobby->controlsLayer->getPositionY(), 0);
  EXPECT_FLOAT_EQ(lobby->commonBar->baseLayer->getPositionY(), 0);
  // Analytics and the first reminder, once.
  EXPECT_EQ(host.Count("AnalyticsRecordView"), 1);
  EXPECT_EQ(host.Last("AnalyticsRecordView")->args[0], "Lobby");
  ASSERT_EQ(host.Count("ScheduleNotification"), 1);
  EXPECT_EQ(host.Last("ScheduleNotification")->args[0], "600");
  Open();
  EXPECT_EQ(host.Count("ScheduleNotification"), 1);
}

TEST_F(ScreenLobby, LogoIsShorterAfterAGameInThisRun) {
  HasPlayedOnceSession = true;
  Open(false);
  Seconds(0.55);
  EXPECT_EQ(lobby->rooms.size(), 10u);
}

TEST_F(ScreenLobby, XPCountsUpOnlyInTheFirstLobbyOfTheRun) {
  MyLevel::SetBalance(BalanceXP, 120);
  Balances[BalanceXP] = 120;
  Open(false);
  Frames(2);
  EXPECT_LT(lobby->commonBar->xpShown, 120);
  EXPECT_GE(lobby->commonBar->xpShown, 70);
  Seconds(1);
  EXPECT_EQ(lobby->commonBar->xpShown, 120);
  Open(false);
  Frames(2);
  EXPECT_EQ(lobby->commonBar->xpShown, 120);
}

TEST_F(ScreenLobby, PanelSizeOnTallAndSquatWindows) {
  Open();
  EXPECT_FLOAT_EQ(lobby->PanelWidth(), 0.9f * 540);
  EXPECT_FLOAT_EQ(lobby->PanelHeight(), 1.2432f * 0.9f * 540);
  EXPECT_FLOAT_EQ(lobby->rooms[1].x - lobby->rooms[0].x, 0.9f * 540 - 5.4f);
  EXPECT_FLOAT_EQ(lobby->ScrollLimit(), lobby->rooms[9].x - 270);
  eng::Director::getInstance()->setWindowSize(720, 960);
  VexelUtil::GetDimensions();
  VexelUtil::InitSizes();
  Open();
  EXPECT_FLOAT_EQ(lobby->PanelHeight(), 0.75f * 960);
  EXPECT_FLOAT_EQ(lobby->PanelWidth(), 0.75f * 960 / 1.2432f);
}

TEST_F(ScreenLobby, StartRoomFollowsTheCoins) {
  struct Case {
    const char* name;
    bool playedOnce;
    int coins;
    size_t room;
  } cases[] = {
      {"new player", false, 100000, 0},        {"3,000 coins: Dubai", true, 3000, 3},
      {"2,500 exactly: Dubai", true, 2500, 3}, {"2,499: New York", true, 2499, 2},
      {"60 coins: London", true, 60, 0},       {"no coins: London", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.prefs["HasPlayedOnce"] = c.playedOnce;
    SetCoins(c.coins);
    Open();
    EXPECT_EQ(CentredRoom(), c.room);
  }
}

TEST_F(ScreenLobby, PanelsAreBuiltNearTheScreenOnly) {
  Open();
  // The first panels: those that met the window while the carousel slid in from the left.
  for (size_t i = 0; i < lobby->rooms.size(); i++) EXPECT_EQ(lobby->rooms[i].built, i <= 2) << i;
  EXPECT_FALSE(lobby->rooms[5].layer->isVisible());
  // Each built panel carries its title, prize, fee and the two detail lines, and a preview board of
  // the room's squares.
  std::vector<std::string> texts = Texts(lobby->rooms[0].layer);
  for (const char* t : {"Prize: 100", "Entry fee: 50", "No bonus tiles", "Hints allowed"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  ASSERT_NE(lobby->rooms[0].detailLayer, nullptr);
  eng::Node* board = lobby->rooms[0].detailLayer->getChildren().back();
  EXPECT_EQ(board->getChildrenCount(), 16u);
  // Scrolled to the end, the last panels are built and the first hidden.
  lobby->roomsLayer->setPositionX(-lobby->ScrollLimit());
  Seconds(0.1);
  EXPECT_TRUE(lobby->rooms[9].built);
  EXPECT_TRUE(lobby->rooms[9].layer->isVisible());
  EXPECT_FALSE(lobby->rooms[0].layer->isVisible());
  EXPECT_EQ(lobby->rooms[9].detailLayer->getChildren().back()->getChildrenCount(), 36u);
}

TEST_F(ScreenLobby, DragFollowsTheFingerAndFlingSnapsToARoom) {
  Open();
  const float u = MyScaleFull;
  // The move that starts the drag does not move the carousel; the next ones do.
  Down(400, 500);
  Move(400 - 25 * u, 500);
  EXPECT_TRUE(lobby->dragging);
  EXPECT_FLOAT_EQ(lobby->roomsLayer->getPositionX(), 0);
  Move(300, 500);
  EXPECT_FLOAT_EQ(lobby->roomsLayer->getPositionX(), -100);
  Move(200, 500);
  Move(100, 500);
  Up(100, 500);
  Seconds(1.5);
  EXPECT_FALSE(lobby->dragging);
  const size_t room = CentredRoom();
  EXPECT_NE(room, SIZE_MAX);
  EXPECT_GE(room, 1u);
  // Dragging right past the first room stops at 0.
  lobby->roomsLayer->setPositionX(-100);
  Down(100, 500);
  for (int x = 120; x <= 540; x += 20) Move(float(x), 500);
  EXPECT_LE(lobby->roomsLayer->getPositionX(), 0);
  Up(540, 500);
  Seconds(1.5);
  EXPECT_EQ(CentredRoom(), 0u);
}

TEST_F(ScreenLobby, AFlingWithNoRecordedStepStaysWhereTheFingerLeftIt) {
  Open();
  Down(400, 500);
  Move(370, 500);  // starts the drag, records nothing
  Up(370, 500);
  Seconds(1);
  EXPECT_TRUE(lobby->dragging);
  EXPECT_FLOAT_EQ(lobby->roomsLayer->getPositionX(), 0);
  EXPECT_EQ(host.Count("SocketConnect"), 0);
}

TEST_F(ScreenLobby, TapSlopAndTheSameItemRule) {
  Open();
  const float u = MyScaleFull;
  eng::Vec2 p = PanelPoint(0);
  // 30u sideways and 30u down: 60u in all, no tap any more, and the drag has started.
  Down(p.x, p.y);
  Move(p.x + 30 * u, p.y + 30 * u);
  EXPECT_EQ(lobby->touched, nullptr);
  EXPECT_TRUE(lobby->dragging);
  Up(p.x + 30 * u, p.y + 30 * u);
  Seconds(1);
  EXPECT_EQ(host.Count("SocketConnect"), 0);
  // A small wobble is still a tap.
  p = PanelPoint(0);
  Down(p.x, p.y);
  Move(p.x + 10 * u, p.y);
  Move(p.x, p.y);
  Up(p.x, p.y);
  EXPECT_EQ(host.Count("SocketConnect"), 1);
}

TEST_F(ScreenLobby, EnteringARoomConnectsJoinsAndShowsTheWaitingPanel) {
  MyPlayerName = "anna";
  MyAvatar = "f8";
  Open();
  host.calls.clear();
  TapPanel(0);
  EXPECT_TRUE(lobby->busy);
  EXPECT_EQ(JoinId, "room:1");
  EXPECT_TRUE(IsConnecting);
  EXPECT_EQ(host.Ops(), (std::vector<std::string>{"SocketConnect"}));
  Msg("connected:100,100");
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0],
            "1`join_room`anna`" + std::to_string(XPLevel) + "`f8`1000," + std::to_string(Balances[BalanceHints]));
  Seconds(1.2);
  EXPECT_FALSE(lobby->controlsLayer->isVisible());
  EXPECT_FALSE(lobby->commonBar->barLayer->isVisible());
  EXPECT_FALSE(lobby->rooms[0].detailLayer->isVisible());
  EXPECT_EQ(lobby->rooms[0].feeLabel->getString(), "Entry fee: 50.  Waiting for Player...");
  EXPECT_FLOAT_EQ(lobby->panel.boxesLayer->getPositionX(), 0);
  ASSERT_EQ(lobby->panel.boxes.size(), 2u);
  EXPECT_EQ(FilledBoxes(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{std::to_string(XPLevel), "anna"}));
  EXPECT_FALSE(lobby->panel.vs->isVisible());
  // The fee is not taken yet, and the carousel no longer moves nor takes a second room.
  EXPECT_EQ(Balances[BalanceCoins], 1000);
  const float x = lobby->roomsLayer->getPositionX();
  Down(400, 500);
  Move(300, 500);
  Move(200, 500);
  Up(200, 500);
  Frames(10);
  EXPECT_FLOAT_EQ(lobby->roomsLayer->getPositionX(), x);
  TapPanel(0);
  EXPECT_EQ(host.Count("SocketConnect"), 1);
  // The hidden player panel opens no profile, and the back key does nothing while waiting.
  for (const MyScrollItem& i : lobby->commonBar->items)
    if (i.kind == CommonLayer::KindProfile) TapRect(i.rect);
  Frames(2);
  EXPECT_EQ(History(), std::vector<std::string>{"SceneRoom"});
  lobby->keyBackClicked();
  Frames(2);
  EXPECT_EQ(Running(), lobby);
}

TEST_F(ScreenLobby, NotEnoughCoinsOpensTheCoinStore) {
  SetCoins(40);
  Open();
  host.calls.clear();
  TapPanel(0);
  EXPECT_FALSE(lobby->busy);
  EXPECT_EQ(JoinId, "");
  EXPECT_EQ(host.Count("SocketConnect"), 0);
  ASSERT_NE(host.Last("AnalyticsRecordEvent"), nullptr);
  EXPECT_EQ(host.Last("AnalyticsRecordEvent")->args[0], "Coins_Lacking");
  EXPECT_TRUE(lobby->commonBar->GetStore()->IsShowing());
  EXPECT_EQ(lobby->commonBar->GetStore()->title->getString(), "Not Enough Coins!");
  // The back key closes the store first, and only then leaves.
  lobby->keyBackClicked();
  Frames(30);
  EXPECT_FALSE(lobby->commonBar->GetStore()->IsShowing());
  EXPECT_EQ(Scenes.size(), 1u);
}

TEST_F(ScreenLobby, BackKeyInThePlainLobbyGoesBack) {
  VexelUtil::NextScene(SceneSettings, "", TransitionNone);
  Open();
  // A dialog on top is answered first (its first button), and the lobby stays.
  lobby->commonBar->GetDialog()->Show(DialogFreeCoinsWait, "hourly_bonus", "free_coins_wait", "msg_close");
  lobby->keyBackClicked();
  Frames(2);
  EXPECT_FALSE(lobby->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneSettings", "SceneRoom"}));
  lobby->keyBackClicked();
  Frames(2);
  EXPECT_EQ(History(), std::vector<std::string>{"SceneSettings"});
}

TEST_F(ScreenLobby, OpponentsJoinOnceAndAThirdFindsNoBox) {
  Open();
  EnterLondon();
  Msg(LondonGame);
  ASSERT_NE(GameCurrent, nullptr);
  EXPECT_EQ(GameCurrent->gameId, "1_7");
  EXPECT_EQ(GameCurrent->roomId, "1");
  EXPECT_EQ(FilledBoxes(), 1);  // the local player (id 0) is drawn already
  Msg("o_join:1_7`5`Bob`12`m11");
  Msg("o_join:1_7`5`Bob`12`m11");
  EXPECT_EQ(FilledBoxes(), 2);
  EXPECT_EQ(lobby->panel.shown, std::set<int>{5});
  std::vector<std::string> texts = BoxTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Bob"), 1);
  // The name is coloured by the level.
  MyColor c = MyGame::GetLevelColor(12);
  for (eng::Node* n : lobby->panel.boxesLayer->getChildren())
    if (n->getString() == "Bob") {
      EXPECT_EQ(n->getColor(), eng::Color3B(c.r, c.g, c.b));
    }
  // Records of another game, too short, and a third player are not drawn.
  Msg("o_join:9_9`6`Eve`2`f8");
  Msg("o_join:1_7`6`Eve");
  MyPlayer third(7, "Zed", 3, "m6");
  lobby->AddPlayer(&third);
  texts = BoxTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Eve"), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Zed"), 0);
}

TEST_F(ScreenLobby, StartTakesTheFeeOnceAndOpensTheGameTwoSecondsLater) {
  Open();
  EnterLondon();
  Msg(LondonGame);
  host.calls.clear();
  Msg("o_start:1_7`5`Bob`12`m11");
  EXPECT_EQ(Balances[BalanceCoins], 950);
  EXPECT_EQ(JoinId, "subroom:1_7");
  EXPECT_TRUE(lobby->panel.vs->isVisible());
  EXPECT_EQ(FilledBoxes(), 2);
  Frames(15);
  EXPECT_GT(lobby->commonBar->coinLayer->getScale(), 1.05f);  // the coin display pulses
  // A repeated start takes nothing more.
  Msg("o_start:1_7`5`Bob`12`m11");
  EXPECT_EQ(Balances[BalanceCoins], 950);
  Seconds(1.7);
  EXPECT_EQ(History().back(), "SceneRoom");
  Seconds(0.4);
  EXPECT_EQ(History().back(), "SceneGame");
  Frames(2);
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  ASSERT_FALSE(s->getChildren().empty());
  EXPECT_NE(dynamic_cast<GameLayer*>(s->getChildren()[0]), nullptr);
  // No time-out fires after the start.
  Seconds(16);
  EXPECT_FALSE(host.Count("SocketDisconnect"));
}

TEST_F(ScreenLobby, AFeeAboveTheBalanceLeavesZero) {
  Open();
  EnterLondon();
  Msg(LondonGame);
  SetCoins(20);
  Msg("o_start:1_7`5`Bob`12`m11");
  EXPECT_EQ(Balances[BalanceCoins], 0);
}

TEST_F(ScreenLobby, StartsBeforeTheGameOrOfAnotherGameAreIgnored) {
  Open();
  EnterLondon();
  Msg("o_start:1_7`5`Bob`12`m11");  // no game yet: ignored, but the time-out is cancelled
  EXPECT_EQ(Balances[BalanceCoins], 1000);
  Msg(LondonGame);
  Msg("o_start:2_1`5`Bob`12`m11");
  Msg("o_start:1_7`5`Bob");
  EXPECT_EQ(Balances[BalanceCoins], 1000);
  EXPECT_EQ(JoinId, "room:1");
  Seconds(16);
  EXPECT_FALSE(lobby->commonBar->GetDialog()->IsShowing());
  // Joined-room messages with five fields are ignored.
  MyGame::SetCurrent(nullptr);
  Msg("joined_room:1_8^WINLDNSOZERQKMTP^0000000000000000^FJO`3^0`Me`3`m3");
  EXPECT_EQ(GameCurrent, nullptr);
}

TEST_F(ScreenLobby, NoOpponentInFifteenSecondsDisconnectsAndOffersAFreshLobby) {
  Open();
  EnterLondon();
  Msg(LondonGame);
  Msg("o_join:1_7`5`Bob`12`m11");  // a join is not a start
  Seconds(15 - 1.2 - 0.1);
  EXPECT_FALSE(lobby->commonBar->GetDialog()->IsShowing());
  Seconds(0.2);
  ASSERT_TRUE(lobby->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogPlayersNotFound);
  EXPECT_EQ(JoinId, "");
  EXPECT_EQ(host.Count("SocketDisconnect"), 1);
  RoomLayer* old = lobby;
  lobby->commonBar->GetDialog()->SetClickedNo(0);
  Frames(2);
  EXPECT_EQ(History(), std::vector<std::string>{"SceneRoom"});
  EXPECT_NE(Running(), old);
  EXPECT_EQ(Balances[BalanceCoins], 1000);
}

// A join the server refuses, or sheds because it has no room for it, ends the wait at once: the host
// does not try again, so no opponent can come. A connection the host gave up on is the top bar's
// no-network dialog, whose retry asks again.
TEST_F(ScreenLobby, AJoinTheServerEndsShowsItsDialogAtOnce) {
  struct Case {
    const char* name;
    const char* gone;
    DialogType dialog;
  } cases[] = {
      {"refused", "disconnected:refused`join refused: level", DialogPlayersNotFound},
      {"overloaded", "disconnected:busy`server busy, try again later", DialogPlayersNotFound},
      {"full", "disconnected:busy`server full, try again later", DialogPlayersNotFound},
      {"given up", "disconnected:lost`no connection within the reconnect window", DialogNoNetwork},
  };
  for (const Case& c : cases) {
    Open();
    EnterLondon();
    host.calls.clear();
    Msg(c.gone);
    ASSERT_TRUE(lobby->commonBar->GetDialog()->IsShowing()) << c.name;
    EXPECT_EQ(DialogCurrent, c.dialog) << c.name;
    if (c.dialog != DialogPlayersNotFound) continue;
    EXPECT_EQ(JoinId, "") << c.name;
    // The wait's own time-out shows nothing more; the dialog's button opens a fresh lobby.
    Seconds(16);
    EXPECT_EQ(DialogCurrent, c.dialog) << c.name;
    lobby->commonBar->GetDialog()->SetClickedNo(0);
    Frames(2);
    EXPECT_EQ(History(), std::vector<std::string>{"SceneRoom"}) << c.name;
  }
  // Once the game has started here, the lobby leaves the connection to the game screen.
  Open();
  EnterLondon();
  Msg(LondonGame);
  Msg("o_start:1_7`5`Bob`12`m11");
  Msg("disconnected:busy`server busy, try again later");
  EXPECT_FALSE(lobby->commonBar->GetDialog()->IsShowing() && DialogCurrent == DialogPlayersNotFound);
  // Nor does a refusal in the plain lobby, with no room entered, show anything.
  Open();
  Msg("connected:100,100");
  Msg("disconnected:refused`join refused: room");
  EXPECT_FALSE(lobby->commonBar->GetDialog()->IsShowing());
}

TEST_F(ScreenLobby, NewerServerShowsTheUpdateDialogAndIgnoresMatchmaking) {
  VersionLocal = "1.1";
  Open();
  TapPanel(0);
  Msg("connected:12,11");
  EXPECT_TRUE(IsOldVersion);
  ASSERT_TRUE(lobby->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogNewVersion);
  Msg(LondonGame);
  EXPECT_EQ(GameCurrent, nullptr);
  Seconds(16);  // no time-out was armed
  EXPECT_EQ(DialogCurrent, DialogNewVersion);
  host.calls.clear();
  lobby->commonBar->GetDialog()->SetClickedNo(0);
  Frames(2);
  EXPECT_EQ(host.Count("GoToGooglePlayLink"), 1);
  EXPECT_EQ(History(), std::vector<std::string>{"SceneRoom"});
}

TEST_F(ScreenLobby, AGreetingInThePlainLobbyArmsNoTimeOut) {
  Open();
  Msg("connected:100,100");
  Seconds(16);
  EXPECT_FALSE(lobby->commonBar->GetDialog()->IsShowing());
}

TEST_F(ScreenLobby, TipsTellTheGameFirstThenGeneralTips) {
  Open();
  EnterLondon();
  EXPECT_FALSE(lobby->panel.tipsLayer->isVisible());
  Msg(LondonGame);
  EXPECT_TRUE(lobby->panel.tipsLayer->isVisible());
  EXPECT_EQ(lobby->panel.tipLabel->getString(), "This game has 3 possible words");
  std::set<std::string> general;
  for (int i = 0; i < 9; i++) general.insert(VexelUtil::DirectText("tip_" + std::to_string(i + 1)));
  Seconds(3.05);
  EXPECT_TRUE(general.count(lobby->panel.tipLabel->getString()));
  Seconds(3);
  EXPECT_EQ(lobby->panel.tipLabel->getString(), "The longest word in this game has 6 letters");
  // The background is stretched around the shown label.
  const float u = MyScaleFull;
  eng::Size ls = lobby->panel.tipLabel->getContentSize(), bs = lobby->panel.tipBack->getContentSize();
  EXPECT_NEAR(bs.width * lobby->panel.tipBack->getScaleX(), ls.width * lobby->panel.tipLabel->getScaleX() + 90 * u,
              0.01);
  Seconds(0.2);
  EXPECT_EQ(lobby->panel.tipBack->getOpacity(), 80);
  EXPECT_EQ(lobby->panel.tipLabel->getOpacity(), 255);
}

TEST_F(ScreenLobby, WithoutAGameOfThisLobbyEveryTipIsGeneral) {
  // The game played before (still current) tells nothing about the next one.
  MyGame::SetCurrent(new MyGame("1", "1_1", "WINLDNSOZERQKMTP", "0000000000000000", "FJO`3", "0`Me`3`m3", 0));
  Open(false);
  std::set<std::string> general;
  for (int i = 0; i < 9; i++) general.insert(VexelUtil::DirectText("tip_" + std::to_string(i + 1)));
  EXPECT_TRUE(general.count(lobby->panel.tipLabel->getString())) << lobby->panel.tipLabel->getString();
}

TEST_F(ScreenLobby, FreeCoinsCollectThenCountDown) {
  Open();
  EXPECT_EQ(lobby->countdownLabel->getString(), "Collect Now!");
  host.calls.clear();
  TapRect(lobby->controlItems[0].rect);
  DialogLayer* d = lobby->commonBar->GetDialog();
  ASSERT_TRUE(d->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogFreeCoinsCollect);
  EXPECT_EQ(d->textLabel->getString(), "Your 50 free coins are ready!");
  d->SetClickedNo(0);
  EXPECT_EQ(Balances[BalanceCoins], 1050);
  ASSERT_NE(host.Last("ScheduleNotification"), nullptr);
  EXPECT_EQ(host.Last("ScheduleNotification")->args[0], "3600");
  EXPECT_EQ(host.Last("AnalyticsRecordEvent")->args[0], "CollectCoins");
  EXPECT_EQ(std::get<std::string>(host.prefs["NextFreeCoins"]), std::to_string(VexelUtil::SecondsSince2013() + 3600));
  EXPECT_EQ(lobby->countdownLabel->getString(), "60m 00s");
  // Waiting: the dialog's text follows the countdown every second.
  Seconds(2);
  TapRect(lobby->controlItems[0].rect);
  ASSERT_TRUE(d->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogFreeCoinsWait);
  EXPECT_EQ(d->textLabel->getString(), "Next 50 free coins in 59m 58s.");
  Seconds(1);
  EXPECT_EQ(d->textLabel->getString(), "Next 50 free coins in 59m 57s.");
  EXPECT_EQ(lobby->countdownLabel->getString(), "59m 57s");
  d->SetClickedNo(0);
  EXPECT_EQ(Balances[BalanceCoins], 1050);
  // Past the time, collectable again.
  eng::Clock::advance(3600);
  Seconds(1);
  EXPECT_EQ(lobby->countdownLabel->getString(), "Collect Now!");
}

TEST_F(ScreenLobby, DeclinedCollectAddsNothing) {
  Open();
  TapRect(lobby->controlItems[0].rect);
  lobby->commonBar->GetDialog()->SetClickedNo(1);
  EXPECT_EQ(Balances[BalanceCoins], 1000);
}

TEST_F(ScreenLobby, HintsButtonCountsUpAndOpensTheHintStore) {
  Open();
  const int start = Balances[BalanceHints];
  EXPECT_EQ(lobby->hintsLabel->getString(), "GET HINTS! (" + std::to_string(start) + ")");
  MyLevel::IncrBalance(BalanceHints, 10);
  Frames(3);
  EXPECT_NE(lobby->hintsLabel->getString(), "GET HINTS! (" + std::to_string(start + 10) + ")");
  Seconds(0.6);
  EXPECT_EQ(lobby->hintsLabel->getString(), "GET HINTS! (" + std::to_string(start + 10) + ")");
  host.calls.clear();
  TapRect(lobby->controlItems[2].rect);
  EXPECT_EQ(host.Last("AnalyticsRecordEvent")->args[0], "Hint_Lobby");
  EXPECT_TRUE(lobby->commonBar->GetStore()->IsShowing());
}

TEST_F(ScreenLobby, SettingsButtonOpensTheSettings) {
  Open();
  TapRect(lobby->controlItems[1].rect);
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneRoom", "SceneSettings"}));
}

TEST_F(ScreenLobby, ResumeAsksForTheRatingWhenDue) {
  host.prefs["no_launches"] = 19;
  Open();
  VexelUtil::OnResume();
  EXPECT_TRUE(lobby->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogRateApp);
}

TEST_F(ScreenLobby, TheFeeLineStopsWaitingOnceBothBoxesAreFilled) {
  struct Case {
    const char* name;
    std::vector<std::string> messages;
  };
  for (const Case& c : {Case{"joined", {"o_join:1_7`5`Bob`12`m11"}}, Case{"started", {"o_start:1_7`5`Bob`12`m11"}}}) {
    SCOPED_TRACE(c.name);
    Scenes.clear();
    Open();
    EnterLondon();
    Msg(LondonGame);
    EXPECT_EQ(lobby->rooms[0].feeLabel->getString(), "Entry fee: 50.  Waiting for Player...");
    for (const std::string& m : c.messages) Msg(m);
    EXPECT_EQ(FilledBoxes(), 2);
    EXPECT_EQ(lobby->rooms[0].feeLabel->getString(), "Entry fee: 50");
  }
}

// Every picture and font under a node, hidden ones too (they show later without a decode of their own).
void Assets(eng::Node* node, const eng::Node* skip, std::set<std::string>* out) {
  if (node == skip) return;
  if (auto* s = dynamic_cast<eng::Sprite*>(node); s && s->getTexture()) out->insert(s->getFileName());
  if (auto* l = dynamic_cast<eng::Label*>(node); l && l->hasFont()) out->insert(l->getFntFile());
  for (eng::Node* c : node->getChildren()) Assets(c, skip, out);
}

TEST_F(ScreenLobby, TheWaitingPanelAndTheGameScreenDrawOnlyWhatWasLoadedAhead) {
  MyAvatar = "f8";
  std::vector<std::string> unreadable;  // pictures and fonts that failed to load
  eng::setLogHook([&](const std::string& line) {
    if (line.rfind("texture:", 0) == 0 || line.rfind("font:", 0) == 0) unreadable.push_back(line);
  });
  Open();
  // The panel's pictures are queued as the rooms show, and loaded in the lobby's frames.
  EXPECT_EQ(eng::Preload::Pending(), 0u);
  const MyPlayer local(-1, MyPlayerName, XPLevel, MyAvatar);
  const std::vector<std::string> panelList = WaitingPanel::Assets(&local);
  for (const std::string& f : panelList) {
    SCOPED_TRACE(f);
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".fnt") == 0) continue;
    EXPECT_NE(eng::TextureCache::getInstance()->getTextureForKey(f), nullptr);
  }
  EnterLondon();
  std::set<std::string> drawn;
  Assets(lobby->panel.boxesLayer, nullptr, &drawn);
  for (const std::string& f : drawn) {
    EXPECT_TRUE(std::count(panelList.begin(), panelList.end(), f)) << f << " is drawn but not loaded ahead";
  }

  Msg(LondonGame);
  Msg("o_start:1_7`5`Bob`12`m11");
  const std::vector<std::string> gameList = GameLayer::Assets(GameCurrent);
  Seconds(2.1);
  ASSERT_EQ(History().back(), "SceneGame");
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  auto* game = dynamic_cast<GameLayer*>(s->getChildren()[0]);
  ASSERT_NE(game, nullptr);
  drawn.clear();
  Assets(game, game->commonBar, &drawn);  // the bar is every screen's, loaded with the lobby
  for (const std::string& f : drawn) {
    EXPECT_TRUE(std::count(gameList.begin(), gameList.end(), f)) << f << " is drawn but not loaded ahead";
  }
  eng::setLogHook(nullptr);
  for (const std::string& line : unreadable) ADD_FAILURE() << line;  // every listed file exists
}

}  // namespace
