// The game screen on a fixed 4x4 board with a manual clock and synthetic touches: tracing rules,
// judging, hints, idle help, the clock's warnings, extra time, the end, in-game messages, rotation,
// the pause menu and the back key.
#include <gtest/gtest.h>

#include "frame/SceneFactory.h"
#include "host/HostCallbacks.h"
#include "rules/BoardRules.h"
#include "screens/GameLayer.h"
#include "tests/core/ScreenTestSupport.h"

namespace {

// Rows W I N L / D N S O / Z E R Q / K M T P. Paths in the board's square alphabet (A = row 0 col 0).
constexpr const char* Letters = "WINLDNSOZERQKMTP";
// NET (F J O), WINNER (A B C F J K), DIN (E B C... no: D I N = E B F), TEN (O J F), SORT (G H K O)
constexpr const char* Words = "FJO`3~ABCFJK`9~EBF`3~OJF`3~GHKO`7";

class ScreenGame : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    previous = SceneFactory::Set(SceneGame, GameLayer::scene);
    MyLevel::SetBalance(BalanceHints, 3);
    Balances[BalanceHints] = 3;
  }
  void TearDown() override {
    SceneFactory::Set(SceneGame, previous);
    ScreenTest::TearDown();
  }
  // Opens the game screen on a new game and lets the board drop in.
  GameLayer* Open(const std::string& room = "1", const std::string& words = Words, const std::string& letters = Letters,
                  const std::string& players = "0`Me`3`m3~1`Opp`4`m2") {
    std::string tiles(letters.size(), '0');
    MyGame::SetCurrent(new MyGame(room, room + "_1", letters, tiles, words, players, 0));
    VexelUtil::NextScene(SceneGame, "", TransitionNone);
    Frames(1);
    screen = dynamic_cast<GameLayer*>(eng::Director::getInstance()->getRunningScene()->getChildren().at(0));
    Frames(90);
    host.calls.clear();
    return screen;
  }
  static void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
  // Screen-pixel point of a square by its path letter; `ring` moves it toward the cell's corner by
  // a fraction of the half cell (0 centre, 1 corner).
  eng::Vec2 P(char code, float ringX = 0, float ringY = 0) {
    MySquare* sq = screen->squares[LetterMap.find(code)];
    eng::Vec2 c = Centre(sq->rect);
    return eng::Vec2(c.x + ringX * sq->rect.size.width / 2, c.y + ringY * sq->rect.size.height / 2);
  }
  void Trace(const std::string& path) {
    eng::Vec2 p = P(path[0]);
    Down(p.x, p.y);
    for (size_t i = 1; i < path.size(); i++) {
      p = P(path[i]);
      Move(p.x, p.y);
    }
    Up(p.x, p.y);
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const auto& c : host.calls)
      if (c.op == "SocketSendMsg") out.push_back(c.args[0]);
    return out;
  }
  const MyScrollItem* Tool(int kind) {
    for (auto& i : screen->toolItems)
      if (i.kind == kind) return &i;
    return nullptr;
  }
  MyGame* Game() { return GameCurrent; }

  SceneFactoryFn previous = nullptr;
  GameLayer* screen = nullptr;
};

TEST_F(ScreenGame, TracingRules) {
  Open();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->squares.size(), 16u);
  // Touch down counts the whole cell: near the corner of F (N) starts a trace.
  eng::Vec2 p = P('F', 0.9f, 0.9f);
  Down(p.x, p.y);
  ASSERT_EQ(screen->pathSquares.size(), 1u);
  EXPECT_EQ(screen->currentWord, "N");
  // While dragging only the inner 70 % counts: the outer ring of J (E) adds nothing...
  p = P('J', 0, -0.85f);
  Move(p.x, p.y);
  EXPECT_EQ(screen->pathSquares.size(), 1u);
  // ...its centre does; back onto F adds nothing (no revisit); a non-neighbour adds nothing.
  p = P('J');
  Move(p.x, p.y);
  p = P('F');
  Move(p.x, p.y);
  p = P('A');  // two rows up from J
  Move(p.x, p.y);
  EXPECT_EQ(screen->currentWord, "NE");
  EXPECT_EQ(screen->currentPath, "FJ");
  // A diagonal from J (r2 c1) to O (r3 c2) through the shared corner catches neither side square.
  eng::Vec2 a = P('J'), b = P('O');
  for (int i = 1; i <= 10; i++) Move(a.x + (b.x - a.x) * float(i) / 10, a.y + (b.y - a.y) * float(i) / 10);
  EXPECT_EQ(screen->currentPath, "FJO");
  EXPECT_EQ(screen->connectorLayer->getChildrenCount(), 2u);
  Up(b.x, b.y);
  EXPECT_TRUE(screen->pathSquares.empty());
  EXPECT_EQ(screen->connectorLayer->getChildrenCount(), 0u);
  // A touch lost without its release (a new down on the same touch cancels it) leaves no half path
  // behind; a second finger while tracing adds nothing.
  p = P('F');
  Down(p.x, p.y);
  p = P('J');
  Move(p.x, p.y);
  eng::Vec2 o = P('O');
  Down(o.x, o.y);
  EXPECT_EQ(screen->currentPath, "O");
  EXPECT_EQ(screen->pathSquares.size(), 1u);
  EXPECT_EQ(screen->connectorLayer->getChildrenCount(), 0u);
  p = P('J');
  Touches()->handleTouchDown(1, p.x, p.y);
  Touches()->handleTouchUp(1, p.x, p.y);
  EXPECT_EQ(screen->currentPath, "O");
  EXPECT_EQ(screen->pathSquares.size(), 1u);
  Up(o.x, o.y);
  // A touch between the board's cells and the tool row starts nothing.
  Down(5, Height - 400);
  EXPECT_TRUE(screen->pathSquares.empty());
  Up(5, Height - 400);
}

TEST_F(ScreenGame, ThreeJudgements) {
  Open();
  // Valid and new: scored at once, sent, counted up on the label, praised from 8 points.
  Trace("ABCFJK");
  EXPECT_EQ(Game()->score, 9);
  EXPECT_EQ(Sent(), std::vector<std::string>{"1_1`play`0`WINNER`9`9"});
  EXPECT_TRUE(screen->scoreCircle->isVisible());
  EXPECT_EQ(screen->wordScoreLabel->getString(), "9");
  EXPECT_EQ(screen->praiseLabel->getString(), "Great!");
  EXPECT_TRUE(screen->playSucceeded);
  Seconds(0.1);
  EXPECT_GT(screen->shownScores[0], 0);
  EXPECT_LT(screen->shownScores[0], 9);
  Seconds(0.3);
  EXPECT_EQ(screen->shownScores[0], 9);
  EXPECT_EQ(screen->scoreLabels[0]->mainLabel->getString(), "9");
  // The same word again: used, no shake, nothing sent.
  host.calls.clear();
  Seconds(1);
  const float restX = screen->wordLayer->getPositionX();
  Trace("ABCFJK");
  Seconds(0.03);
  EXPECT_FLOAT_EQ(screen->wordLayer->getPositionX(), restX);
  EXPECT_FALSE(screen->playSucceeded);
  EXPECT_TRUE(Sent().empty());
  // Not a word: the bar shakes and comes back; nothing sent; the letters flash red then rest.
  Trace("ABE");
  Seconds(0.03);
  EXPECT_NE(screen->wordLayer->getPositionX(), restX);
  Seconds(0.4);
  EXPECT_FLOAT_EQ(screen->wordLayer->getPositionX(), restX);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Game()->score, 9);
  Seconds(0.5);
  MySquare* a = screen->squares[0];
  EXPECT_EQ(a->letter->getColor(), eng::Color3B(ColorNormal.r, ColorNormal.g, ColorNormal.b));
  EXPECT_EQ(a->tile->getFileName(), "gfx/tile.png");
}

TEST_F(ScreenGame, PaidHintMustBeFollowedFreeHintNeedNot) {
  Open();
  // A paid hint: one hint spent, the dimmed overlay, arrows along the word.
  screen->GetHint2(false);
  ASSERT_TRUE(screen->hintShowing);
  EXPECT_EQ(Balances[BalanceHints], 2);
  EXPECT_NE(screen->overlay, nullptr);
  EXPECT_EQ(screen->arrowLayer->getChildrenCount(), screen->hintPath.size() - 1);
  EXPECT_EQ(screen->wordLabel->getString(), screen->hintWord);
  const std::string hint = screen->hintPath;
  EXPECT_EQ(hint, "ABCFJK");  // the only word of 5 letters or more
  // A touch down on another square starts no trace, and the tool buttons do not react.
  eng::Vec2 p = P('P');
  Down(p.x, p.y);
  EXPECT_TRUE(screen->pathSquares.empty());
  Up(p.x, p.y);
  eng::Vec2 pause = Centre(Tool(GameLayer::KindPause)->rect);
  Tap(pause.x, pause.y);
  EXPECT_FALSE(screen->pauseShown);
  // Off the hint after its first square: refused.
  p = P('A');
  Down(p.x, p.y);
  p = P('E');
  Move(p.x, p.y);
  EXPECT_EQ(screen->currentPath, "A");
  Up(p.x, p.y);
  EXPECT_TRUE(screen->hintShowing);  // lifted early: starts over
  EXPECT_EQ(screen->hintIndex, 0u);
  // Along the arrows: scored and the hint goes away.
  Trace(hint);
  EXPECT_FALSE(screen->hintShowing);
  EXPECT_EQ(screen->overlay, nullptr);
  EXPECT_EQ(Game()->score, 9);
  // The paid pool is now empty: nothing is shown and nothing spent.
  screen->GetHint2(false);
  EXPECT_FALSE(screen->hintShowing);
  EXPECT_EQ(Balances[BalanceHints], 2);

  // A free hint leaves the player free and spends nothing.
  screen->GetHint2(true);
  ASSERT_TRUE(screen->hintShowing);
  EXPECT_TRUE(screen->freeHint);
  EXPECT_EQ(screen->overlay, nullptr);
  EXPECT_EQ(Balances[BalanceHints], 2);
  Trace("GHKO");
  EXPECT_EQ(Game()->score, 16);
  EXPECT_TRUE(screen->hintShowing);  // not the hint word: it starts over
}

TEST_F(ScreenGame, HintButtonRules) {
  // No hints in the balance: the store opens on hints.
  MyLevel::SetBalance(BalanceHints, 0);
  Balances[BalanceHints] = 0;
  Open();
  TapRect(Tool(GameLayer::KindHint)->rect);
  EXPECT_TRUE(screen->commonBar->GetStore()->IsShowing());
  EXPECT_EQ(screen->commonBar->GetStore()->title->getString(), "MORE HINTS!");
  EXPECT_FALSE(screen->hintShowing);
  // A room without hints: the dialog, never a hint.
  Open("3", "AGM`3~ABCDE`9", "ABCDEFGHIJKLMNOPQRSTUVWXY");
  MyLevel::SetBalance(BalanceHints, 5);
  Balances[BalanceHints] = 5;
  TapRect(Tool(GameLayer::KindHint)->rect);
  EXPECT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogHintsNotAllowed);
  EXPECT_FALSE(screen->hintShowing);
  EXPECT_EQ(Balances[BalanceHints], 5);
}

TEST_F(ScreenGame, IdleHelpAfterTwelveSecondsDependsOnTheScore) {
  struct Case {
    int score;
    bool freeHint;
  } cases[] = {{29, true}, {30, false}};
  for (const Case& c : cases) {
    Open();
    Game()->score = c.score;
    // Open() returns 0.7 s after the drop-in ended, which is the first activity.
    Seconds(11.1);
    EXPECT_FALSE(screen->hintShowing) << c.score;
    Seconds(0.4);
    EXPECT_EQ(screen->hintShowing, c.freeHint) << c.score;
    if (c.freeHint) {
      EXPECT_TRUE(screen->freeHint);
      EXPECT_LE(screen->hintPath.size(), 3u);
    } else {
      EXPECT_GT(screen->hintButton->getNumberOfRunningActions(), 0);
    }
  }
}

TEST_F(ScreenGame, ClockWarningsBySecond) {
  Open();
  const eng::Color3B red(0xE0, 0x3A, 0x24);
  Seconds(60 - 1.5 - 11.5);  // the clock started with the screen, 1.5 s before Open() returns
  EXPECT_EQ(screen->clockLabel->getColor(), eng::Color3B::White);
  EXPECT_EQ(screen->clockLabel->getString(), "0:11");
  Seconds(1.0);
  EXPECT_EQ(screen->clockLabel->getString(), "0:10");
  EXPECT_EQ(screen->clockLabel->getColor(), red);
  EXPECT_EQ(screen->clockIcon->getColor(), red);
  EXPECT_FALSE(screen->warnedFive);
  Seconds(5.0);
  EXPECT_TRUE(screen->warnedFive);
  EXPECT_EQ(screen->clockLabel->getString(), "0:05");
}

TEST_F(ScreenGame, LeaderGetsNoExtraTimeAndTheGameHandsOver) {
  Open();
  Trace("FJO");  // 3 - 0: leading
  JoinId = "subroom:1_1";
  Seconds(58.5);  // the clock shows 0 for the last second: over, the hand-over 1.8 s later
  EXPECT_FALSE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_TRUE(screen->IsOver());
  EXPECT_NE(screen->timesUp, nullptr);
  eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
  EXPECT_FALSE(screen->pauseShown);  // nothing to pause once the game is over
  Seconds(2.0);
  EXPECT_EQ(History().back(), "SceneScores");
  EXPECT_EQ(JoinId, "");
}

TEST_F(ScreenGame, ExtraTimeFreeThenPaidThenTheSecondZeroEnds) {
  Open();
  HostCallbacks::SocketMsg("scores:0`0~1`5");  // behind
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "5");
  Seconds(60);
  ASSERT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogExtraTime);
  EXPECT_TRUE(screen->freeExtraTime);
  EXPECT_TRUE(screen->inputBlocked);
  // Blocked: the board does not react and plays of the opponent are not shown.
  HostCallbacks::SocketMsg("o_play:1_1`1`DOT`3`8");
  EXPECT_EQ(Game()->opponent->score, 5);
  // The back key does nothing while the offer is up.
  eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
  EXPECT_FALSE(screen->pauseShown);
  // A dialog shown over the offer and answered brings the offer back.
  screen->commonBar->GetDialog()->Show(DialogNoNetwork, "no_network", "no_network_text", "msg_retry");
  screen->commonBar->GetDialog()->SetClickedNo(0);
  ASSERT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogExtraTime);
  EXPECT_FALSE(screen->IsOver());
  // Take the free time.
  screen->commonBar->GetDialog()->SetClickedNo(1);
  EXPECT_TRUE(VexelUtil::GetPrefBool("HasHadExtraTimeFree", false));
  EXPECT_FALSE(screen->inputBlocked);
  EXPECT_TRUE(Game()->hadExtraTime);
  EXPECT_EQ(Balances[BalanceHints], 5);
  EXPECT_TRUE(screen->hintShowing && screen->freeHint);
  // During the extra time the opponent's plays are ignored; a second zero ends the game.
  HostCallbacks::SocketMsg("o_play:1_1`1`DOT`3`8");
  EXPECT_EQ(Game()->opponent->score, 5);
  Seconds(30.2);
  EXPECT_TRUE(screen->IsOver());

  // The next offer on this install is paid; a failed purchase ends the game.
  Open();
  HostCallbacks::SocketMsg("scores:0`0~1`5");
  Seconds(60);
  ASSERT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_FALSE(screen->freeExtraTime);
  screen->commonBar->GetDialog()->SetClickedNo(1);
  ASSERT_NE(host.Last("LaunchPurchase"), nullptr);
  EXPECT_EQ(host.Last("LaunchPurchase")->args[0], SKU_EXTRA_TIME);
  EXPECT_FALSE(screen->IsOver());
  HostCallbacks::IABCallback("Error");
  EXPECT_TRUE(screen->IsOver());
}

// A finger still tracing when the clock reaches 0 submits nothing, and after the extra time the
// next trace starts on a clean board.
TEST_F(ScreenGame, ATraceCutByTheOfferIsDropped) {
  Open();
  HostCallbacks::SocketMsg("scores:0`0~1`5");
  Seconds(56.5);  // the board took 1.5 s to drop in: the clock shows its last 1
  eng::Vec2 p = P('F');
  Down(p.x, p.y);
  p = P('J');
  Move(p.x, p.y);
  ASSERT_EQ(screen->pathSquares.size(), 2u);
  Seconds(1.0);
  ASSERT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_TRUE(screen->pathSquares.empty());
  EXPECT_EQ(screen->connectorLayer->getChildrenCount(), 0u);
  Up(p.x, p.y);
  screen->commonBar->GetDialog()->SetClickedNo(1);
  screen->HideHint();
  Trace("FJO");
  EXPECT_EQ(Game()->score, 3);
  EXPECT_EQ(screen->currentPath, "FJO");
}

TEST_F(ScreenGame, ScoresDuringTheOfferThatMakeThePlayerFirstEndTheGame) {
  Open();
  screen->ShowPause(true);
  HostCallbacks::SocketMsg("scores:0`0~1`5");
  Seconds(60);
  ASSERT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_FALSE(screen->pauseShown);  // the offer is not hidden under the pause menu
  HostCallbacks::SocketMsg("scores:0`20~1`5");
  EXPECT_EQ(screen->scoreLabels[0]->mainLabel->getString(), "20");
  Seconds(1.0);
  EXPECT_TRUE(screen->IsOver());
  EXPECT_FALSE(screen->commonBar->GetDialog()->IsShowing());
  // Taking the time afterwards gives nothing.
  screen->commonBar->GetDialog()->SetClickedNo(1);
  EXPECT_FALSE(Game()->hadExtraTime);
  EXPECT_FALSE(VexelUtil::GetPrefBool("HasHadExtraTimeFree", false));
}

TEST_F(ScreenGame, PaidExtraTimeArrivesThroughTheBilling) {
  VexelUtil::SetPrefBool("HasHadExtraTimeFree", true);
  Open();
  HostCallbacks::SocketMsg("scores:0`0~1`5");
  Seconds(60);
  screen->commonBar->GetDialog()->SetClickedNo(1);
  // While the purchase is under way the board takes no touch: the back key opens no pause menu.
  eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
  EXPECT_FALSE(screen->pauseShown);
  // Nor does the top bar open the coin store, whose purchase would take this one's place.
  EXPECT_FALSE(screen->commonBar->touchEnabled);
  // Scores that make the player first meanwhile do not end the game under a purchase being paid.
  HostCallbacks::SocketMsg("scores:0`20~1`5");
  Seconds(1.5);
  EXPECT_FALSE(screen->IsOver());
  HostCallbacks::IABCallback(SKU_EXTRA_TIME);
  EXPECT_TRUE(Game()->hadExtraTime);
  EXPECT_FALSE(screen->inputBlocked);
  EXPECT_TRUE(screen->commonBar->touchEnabled);
  // Declining instead ends at once, and the ending screen's bar takes no touch.
  Open();
  HostCallbacks::SocketMsg("scores:0`0~1`5");
  Seconds(60);
  screen->commonBar->GetDialog()->SetClickedNo(0);
  EXPECT_TRUE(screen->IsOver());
  EXPECT_FALSE(screen->commonBar->touchEnabled);
}

TEST_F(ScreenGame, InGameMessages) {
  Open();
  // The opponent's play counts up its label in 0.1 s with a "+25".
  HostCallbacks::SocketMsg("o_play:1_1`1`HEATED`25`25");
  EXPECT_EQ(Game()->opponent->score, 25);
  Seconds(0.2);
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "25");
  std::vector<std::string> t = Texts(screen);
  EXPECT_NE(std::find(t.begin(), t.end(), "+25"), t.end());
  // Echoes of the local player's plays, other games and unknown players are ignored.
  for (const char* m : {"o_play:1_1`0`NET`3`3", "o_play:9_9`1`NET`3`28", "o_play:1_1`5`NET`3`28", "o_play:1_1",
                        "o_play:", "xo_play:1_1`1`NET`3`28"})
    HostCallbacks::SocketMsg(m);
  EXPECT_EQ(Game()->opponent->score, 25);
  EXPECT_EQ(Game()->score, 0);
  // Scores apply at once, without counting, and leave the counting start alone.
  HostCallbacks::SocketMsg("scores:0`12~1`30~7`99");
  EXPECT_EQ(screen->scoreLabels[0]->mainLabel->getString(), "12");
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "30");
  EXPECT_EQ(screen->shownScores[1], 25);
}

TEST_F(ScreenGame, MissingOpponentRecordShowsAnEmptyPanel) {
  Open("1", Words, Letters, "0`Me`3`m3");
  EXPECT_EQ(Game()->opponent, nullptr);
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "0");
  HostCallbacks::SocketMsg("o_play:1_1`1`DOT`3`3");
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "0");
  Trace("FJO");
  EXPECT_EQ(Game()->score, 3);
}

TEST_F(ScreenGame, AGameMadeCurrentMeanwhileIsLeftAlone) {
  Open();
  MyGame::SetCurrent(new MyGame("1", "1_2", Letters, std::string(16, '0'), Words, "0`Me`3`m3~1`Opp`4`m2", 0));
  Trace("FJO");
  HostCallbacks::SocketMsg("o_play:1_2`1`DOT`3`3");
  HostCallbacks::SocketMsg("scores:0`4~1`4");
  Seconds(70);
  EXPECT_EQ(GameCurrent->score, 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(History().back(), "SceneGame");
}

TEST_F(ScreenGame, RotationOfSquareBoards) {
  Open();
  XPLevel = MaxXPLevel;  // the spin is open
  auto slotOf = [&](MySquare* sq) {
    for (size_t j = 0; j < screen->homeSquares.size(); j++)
      if (screen->homeSquares[j].center == sq->center) return int(j);
    return -1;
  };
  MySquare* first = screen->squares[0];
  TapRect(Tool(GameLayer::KindSpin)->rect);
  EXPECT_EQ(slotOf(first), 3);
  EXPECT_EQ(screen->rotation, 90);
  screen->RotateBoard();
  EXPECT_EQ(slotOf(first), 15);
  // Touches find squares at their new places at once; tracing is unchanged (W I N in grid terms).
  Seconds(0.5);
  Trace("ABC");
  EXPECT_EQ(screen->currentWord, "WIN");
  // A free hint on screen keeps its arrows between its squares through a turn.
  screen->GetHint2(true);
  ASSERT_TRUE(screen->hintShowing);
  screen->RotateBoard();
  auto& arrows = screen->arrowLayer->getChildren();
  ASSERT_EQ(arrows.size(), screen->hintPath.size() - 1);
  for (size_t i = 0; i < arrows.size(); i++) {
    eng::Vec2 a = screen->HintSquare(i)->center, b = screen->HintSquare(i + 1)->center;
    EXPECT_NEAR(arrows[i]->getPositionX(), (a.x + b.x) / 2, 0.01f) << i;
    EXPECT_NEAR(arrows[i]->getPositionY(), (a.y + b.y) / 2, 0.01f) << i;
  }
  screen->RotateBoard();
  EXPECT_EQ(screen->rotation, 0);
  for (size_t i = 0; i < screen->squares.size(); i++) EXPECT_EQ(slotOf(screen->squares[i]), int(i));
}

TEST_F(ScreenGame, SpinNeedsTheFeatureAndASquareBoard) {
  Open();
  XPLevel = 1;
  TapRect(Tool(GameLayer::KindSpin)->rect);
  EXPECT_EQ(screen->rotation, 0);
  EXPECT_EQ(DialogCurrent, DialogUnlockFeature);
  Open("8", "AB`3", "ABCDEFGHIJKLMNOPQRST");  // Cairo, 4 wide and 5 high
  XPLevel = MaxXPLevel;
  MySquare* first = screen->squares[0];
  eng::Vec2 before = first->center;
  TapRect(Tool(GameLayer::KindSpin)->rect);
  EXPECT_EQ(screen->rotation, 0);
  EXPECT_EQ(first->center, before);
  EXPECT_FALSE(screen->CanRotate());
}

TEST_F(ScreenGame, PauseMenuAndBackKey) {
  Open();
  auto back = []() { eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack(); };
  back();
  EXPECT_TRUE(screen->pauseShown);
  back();
  EXPECT_FALSE(screen->pauseShown);
  TapRect(Tool(GameLayer::KindPause)->rect);
  ASSERT_TRUE(screen->pauseShown);
  ASSERT_EQ(screen->pauseItems.size(), 2u);
  // Any tap but "quit" resumes; the board does not react.
  eng::Vec2 p = P('F');
  Tap(p.x, p.y);
  EXPECT_FALSE(screen->pauseShown);
  EXPECT_TRUE(screen->pathSquares.empty());
  EXPECT_EQ(screen->currentWord, "");
  // The coin display under the open menu resumes too.
  TapRect(Tool(GameLayer::KindPause)->rect);
  eng::Rect coins;
  for (auto& i : screen->commonBar->items)
    if (i.kind == CommonLayer::KindCoins) coins = i.rect;
  TapRect(coins);
  EXPECT_FALSE(screen->pauseShown);
  EXPECT_FALSE(screen->commonBar->GetStore()->IsShowing());
  // The back key closes the store before anything else.
  screen->commonBar->ShowStore(BalanceCoins, false);
  back();
  EXPECT_FALSE(screen->pauseShown);
  Seconds(0.2);
  EXPECT_FALSE(screen->commonBar->GetStore()->IsShowing());
  // Quit closes the connection, forgets the room and goes back.
  HasConnected = true;
  JoinId = "subroom:1_1";
  TapRect(Tool(GameLayer::KindPause)->rect);
  TapRect(screen->pauseItems[1].rect);
  EXPECT_EQ(JoinId, "");
  EXPECT_EQ(host.Count("SocketDisconnect"), 1);
  EXPECT_TRUE(eng::Director::getInstance()->isEnded());  // the game was the only screen
}

// A reconnection's rejoin the server does not take: refused, or left unanswered (a server restarted
// mid-game knows no game). The player is told, nothing more is played or counted, and the dialog's
// answer opens a fresh lobby; a rejoin the server answers with the scores plays on.
TEST_F(ScreenGame, ARejoinTheServerDoesNotTakeEndsTheGameWithADialog) {
  struct Case {
    const char* name;
    std::vector<std::string> after;  // server messages after the greeting
    double wait;                     // seconds then
    bool lost;
  } cases[] = {
      {"answered", {"scores:0`4~1`6"}, GameLayer::RejoinAnswerSeconds + 1, false},
      {"refused", {"disconnected:refused`rejoin refused: game"}, 0.1, true},
      {"silent", {}, GameLayer::RejoinAnswerSeconds + 0.1, true},
      {"scores of nobody in the game", {"scores:", "scores:7`10"}, GameLayer::RejoinAnswerSeconds + 0.1, true},
      {"silent, not yet", {}, GameLayer::RejoinAnswerSeconds - 0.5, false},
      {"greeted again, then answered", {"connected:1`1", "scores:0`4~1`6"}, GameLayer::RejoinAnswerSeconds + 1, false},
  };
  for (const Case& c : cases) {
    Open();
    Scenes.clear();
    Scenes.push_back(std::make_unique<MyScene>(SceneRoom, "", TransitionNone));
    Scenes.push_back(std::make_unique<MyScene>(SceneGame, "", TransitionNone));
    JoinId = "subroom:1_1";
    VexelUtil::OnPause();
    VexelUtil::OnResume();
    HostCallbacks::SocketMsg("connected:1`1");
    ASSERT_EQ(Sent(), std::vector<std::string>{"1_1`join_subroom"}) << c.name;
    for (const std::string& m : c.after) HostCallbacks::SocketMsg(m);
    const std::string clockBefore = screen->clockLabel->getString();
    Seconds(c.wait);
    EXPECT_EQ(screen->IsLost(), c.lost) << c.name;
    DialogLayer* dialog = screen->commonBar->GetDialog();
    EXPECT_EQ(dialog->IsShowing() && DialogCurrent == DialogGameLost, c.lost) << c.name;
    if (!c.lost) {
      EXPECT_EQ(JoinId, "subroom:1_1") << c.name;
      Trace("FJO");
      EXPECT_EQ(Game()->score, 3) << c.name;
      MyGame::SetCurrent(nullptr);
      continue;
    }
    // The connection is closed and the room forgotten; the clock stands and the board takes nothing.
    EXPECT_EQ(JoinId, "") << c.name;
    EXPECT_FALSE(HasConnected) << c.name;
    const std::string clockAtLoss = screen->clockLabel->getString();
    Seconds(3);
    EXPECT_EQ(screen->clockLabel->getString(), clockAtLoss) << c.name << " (was " << clockBefore << ")";
    host.calls.clear();
    Trace("FJO");
    EXPECT_EQ(Game()->score, 0) << c.name;
    EXPECT_TRUE(Sent().empty()) << c.name;
    // Later messages of the dead game change nothing; the back key answers the dialog: a fresh lobby.
    HostCallbacks::SocketMsg("o_play:1_1`1`HEATED`25`25");
    EXPECT_EQ(Game()->opponent->score, 0) << c.name;
    eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
    Frames(1);
    ASSERT_EQ(Scenes.size(), 1u) << c.name;
    EXPECT_EQ(Scenes.back()->type, SceneRoom) << c.name;
    MyGame::SetCurrent(nullptr);
  }
}

// A server that ends every rejoin's connection makes the host greet again and again: the wait for
// an answer runs from the first greeting, so the loop cannot hold the game open.
TEST_F(ScreenGame, RepeatedGreetingsDoNotPutOffTheRejoinsDeadline) {
  Open();
  JoinId = "subroom:1_1";
  for (int i = 0; i < 5; i++) {
    HostCallbacks::SocketMsg("connected:1`1");
    Seconds(GameLayer::RejoinAnswerSeconds / 5);
  }
  Seconds(0.1);
  EXPECT_TRUE(screen->IsLost());
  EXPECT_EQ(Sent(), std::vector<std::string>(5, "1_1`join_subroom"));
}

// Once the end has begun the game is finished on this device: a late refusal does not take its
// results away.
TEST_F(ScreenGame, ARefusalAfterTheEndHasBegunLeavesTheResults) {
  Open();
  JoinId = "subroom:1_1";
  HostCallbacks::SocketMsg("scores:0`50~1`10");  // the local player leads: no offer at the end
  Seconds(58.5);
  ASSERT_TRUE(screen->IsOver());
  HostCallbacks::SocketMsg("connected:1`1");
  HostCallbacks::SocketMsg("disconnected:refused`rejoin refused: game");
  EXPECT_FALSE(screen->IsLost());
  EXPECT_FALSE(screen->commonBar->GetDialog()->IsShowing());
  Seconds(2.0);
  EXPECT_EQ(History().back(), "SceneScores");
}

// A game the server gives up while its extra time is being paid for cannot be extended any more. The
// purchase's answer, whenever it comes, is neither lost nor given twice: a paid one is owed, and the
// next offer gives those 30 s and their hints free, once; a failed one leaves the next offer paid.
TEST_F(ScreenGame, ExtraTimePaidForALostGameIsOwedToTheNextOffer) {
  enum When { OnTheLostScreen, InTheLobby, AfterTheNextPurchase };
  struct Case {
    const char* name;
    bool paid;
    When when;
  } cases[] = {
      {"paid, answered under the game-lost dialog", true, OnTheLostScreen},
      {"paid, answered after the player went back to the lobby", true, InTheLobby},
      {"paid, answered after the next game launched its own", true, AfterTheNextPurchase},
      {"failed, answered under the game-lost dialog", false, OnTheLostScreen},
  };
  auto answer = [](bool paid) { HostCallbacks::IABCallback(paid ? SKU_EXTRA_TIME : "Error"); };
  auto runOutBehind = [&] {
    Open();
    HostCallbacks::SocketMsg("scores:0`0~1`5");
    Seconds(60);
    EXPECT_TRUE(screen->commonBar->GetDialog()->IsShowing() && DialogCurrent == DialogExtraTime);
  };
  auto offerLine = [&] { return screen->commonBar->GetDialog()->textLabel->getString(); };
  auto lineOf = [](const char* key) { return VexelUtil::split(VexelUtil::CheckStrings(key), '|').at(1); };
  for (const Case& c : cases) {
    VexelUtil::SetPrefBool("HasHadExtraTimeFree", true);
    VexelUtil::SetPrefInt("ExtraTimeOwed", 0);
    runOutBehind();
    Scenes.clear();
    Scenes.push_back(std::make_unique<MyScene>(SceneRoom, "", TransitionNone));
    Scenes.push_back(std::make_unique<MyScene>(SceneGame, "", TransitionNone));
    screen->commonBar->GetDialog()->SetClickedNo(1);
    ASSERT_EQ(host.Count("LaunchPurchase"), 1) << c.name;
    HostCallbacks::SocketMsg("disconnected:refused`rejoin refused: game");
    ASSERT_TRUE(screen->IsLost()) << c.name;
    const int hints = Balances[BalanceHints];
    if (c.when == OnTheLostScreen) answer(c.paid);
    EXPECT_TRUE(screen->commonBar->GetDialog()->IsShowing() && DialogCurrent == DialogGameLost) << c.name;
    EXPECT_FALSE(Game()->hadExtraTime) << c.name;
    eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
    Frames(1);
    ASSERT_EQ(Scenes.back()->type, SceneRoom) << c.name;
    if (c.when == InTheLobby) answer(c.paid);
    if (c.when != AfterTheNextPurchase) {
      EXPECT_FALSE(IsPurchaseOn) << c.name;
      EXPECT_EQ(Balances[BalanceHints], hints) << c.name;
      EXPECT_EQ(MyLevel::IsExtraTimeOwed(), c.paid) << c.name;
    }

    // The next game's offer.
    runOutBehind();
    if (c.when == AfterTheNextPurchase) {
      // Not owed yet: the offer is paid, and the first answer is the lost game's.
      EXPECT_FALSE(screen->freeExtraTime) << c.name;
      screen->commonBar->GetDialog()->SetClickedNo(1);
      answer(true);
      EXPECT_FALSE(Game()->hadExtraTime) << c.name;
      EXPECT_TRUE(MyLevel::IsExtraTimeOwed()) << c.name;
      answer(true);
      EXPECT_TRUE(Game()->hadExtraTime) << c.name;
      EXPECT_TRUE(MyLevel::IsExtraTimeOwed()) << c.name;
      runOutBehind();
    }
    EXPECT_EQ(screen->freeExtraTime, c.paid) << c.name;
    EXPECT_EQ(offerLine(), lineOf(c.paid ? "extra_time_owed_text" : "extra_time_text")) << c.name;
    host.calls.clear();
    const int before = Balances[BalanceHints];
    screen->commonBar->GetDialog()->SetClickedNo(1);
    EXPECT_EQ(host.Count("LaunchPurchase"), c.paid ? 0 : 1) << c.name;
    if (!c.paid) {
      MyGame::SetCurrent(nullptr);
      continue;
    }
    EXPECT_TRUE(Game()->hadExtraTime) << c.name;
    EXPECT_EQ(Balances[BalanceHints], before + GameLayer::ExtraTimeHintsCredit) << c.name;
    EXPECT_FALSE(MyLevel::IsExtraTimeOwed()) << c.name;
    // Owed once: the offer after it is paid again.
    runOutBehind();
    EXPECT_FALSE(screen->freeExtraTime) << c.name;
    MyGame::SetCurrent(nullptr);
  }
}

// --- faults found by playing: each test fails without its mend

// With no hints, the hint button opens the store; time running out then closes it, so the offer is
// seen and answered, above everything.
TEST_F(ScreenGame, TimeUpClosesTheStoreAndTheOfferIsOnTop) {
  MyLevel::SetBalance(BalanceHints, 0);
  Balances[BalanceHints] = 0;
  Open();
  HostCallbacks::SocketMsg("scores:0`0~1`5");
  TapRect(Tool(GameLayer::KindHint)->rect);
  ASSERT_TRUE(screen->commonBar->GetStore()->IsShowing());
  Seconds(60);
  DialogLayer* dialog = screen->commonBar->GetDialog();
  ASSERT_TRUE(dialog->IsShowing());
  EXPECT_FALSE(screen->commonBar->GetStore()->IsShowing());
  EXPECT_GT(dialog->getLocalZOrder(), screen->commonBar->GetStore()->getLocalZOrder());
  Seconds(0.2);
  TapRect(dialog->buttons[0].rect);  // "no thanks", by touch
  EXPECT_TRUE(screen->IsOver());
}

// A spin tapped while the squares still fall turns the board once they have landed: every square
// ends where it is touched.
TEST_F(ScreenGame, SpinDuringTheDropInLandsTheSquaresTurned) {
  MyGame::SetCurrent(new MyGame("1", "1_1", Letters, std::string(16, '0'), Words, "0`Me`3`m3~1`Opp`4`m2", 0));
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
  Frames(2);
  screen = dynamic_cast<GameLayer*>(eng::Director::getInstance()->getRunningScene()->getChildren().at(0));
  ASSERT_NE(screen, nullptr);
  XPLevel = MaxXPLevel;  // the spin is open
  MySquare* first = screen->squares[0];
  screen->PerformTool(const_cast<MyScrollItem*>(Tool(GameLayer::KindSpin)));
  Seconds(2);
  EXPECT_EQ(screen->rotation, 90);
  EXPECT_EQ(first->center, screen->homeSquares[3].center);
  for (MySquare* sq : screen->squares) {
    EXPECT_NEAR(sq->node->getPositionX(), sq->center.x, 0.5f) << sq->col << "," << sq->row;
    EXPECT_NEAR(sq->node->getPositionY(), sq->center.y, 0.5f) << sq->col << "," << sq->row;
  }
  Trace("ABC");
  EXPECT_EQ(screen->currentWord, "WIN");
}

// Tracing a paid hint's letters and one more submits the longer word; the hint, already paid for,
// stays and starts over.
TEST_F(ScreenGame, APaidHintTracedOneLetterTooFarStays) {
  Open();
  screen->GetHint2(false);
  ASSERT_EQ(screen->hintPath, "ABCFJK");
  ASSERT_EQ(Balances[BalanceHints], 2);
  Trace("ABCFJKL");  // WINNERQ
  EXPECT_EQ(screen->currentWord, "WINNERQ");
  EXPECT_EQ(Game()->score, 0);
  EXPECT_TRUE(screen->hintShowing);
  EXPECT_EQ(screen->hintIndex, 0u);
  EXPECT_EQ(Balances[BalanceHints], 2);
  Trace("ABCFJK");
  EXPECT_FALSE(screen->hintShowing);
  EXPECT_EQ(Game()->score, 9);
}

// The back key answers the dialog on top before it opens the pause menu; the offer is the exception.
TEST_F(ScreenGame, BackAnswersTheDialogFirst) {
  Open("3", "AGM`3~ABCDE`9", "ABCDEFGHIJKLMNOPQRSTUVWXY");
  auto back = []() { eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack(); };
  TapRect(Tool(GameLayer::KindHint)->rect);
  ASSERT_TRUE(screen->commonBar->GetDialog()->IsShowing());
  back();
  EXPECT_FALSE(screen->commonBar->GetDialog()->IsShowing());
  EXPECT_FALSE(screen->pauseShown);
  back();
  EXPECT_TRUE(screen->pauseShown);
  // The pause menu then answers touches: any tap resumes.
  eng::Vec2 p = P('A');
  Tap(p.x, p.y);
  EXPECT_FALSE(screen->pauseShown);
}

// The greyed spin of a board that cannot turn says why.
TEST_F(ScreenGame, SpinOnABoardThatCannotTurnSaysWhy) {
  Open("8", "AB`3", "ABCDEFGHIJKLMNOPQRST");  // Cairo, 4 wide and 5 high
  XPLevel = MaxXPLevel;
  TapRect(Tool(GameLayer::KindSpin)->rect);
  ASSERT_NE(host.Last("ShowToast"), nullptr);
  EXPECT_EQ(host.Last("ShowToast")->args[0], VexelUtil::DirectText("spin_not_square"));
  EXPECT_FALSE(VexelUtil::DirectText("spin_not_square").empty());
  EXPECT_EQ(screen->rotation, 0);
}

// An opponent's play worth 0 points still moves the opponent's total on screen.
TEST_F(ScreenGame, AnOpponentPlayWorthNothingStillUpdatesTheLabel) {
  Open();
  HostCallbacks::SocketMsg("o_play:1_1`1`DOT`0`7");
  EXPECT_EQ(Game()->opponent->score, 7);
  Seconds(0.2);
  EXPECT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "7");
  std::vector<std::string> t = Texts(screen);
  EXPECT_EQ(std::find(t.begin(), t.end(), "+0"), t.end());
}

// Long scores fit between each panel's avatar and its outer edge.
TEST_F(ScreenGame, LargeScoresFitTheirPanels) {
  Open();
  const float pw = GameLayer::PanelWidthShare * Width, m = 0.027f * Width;
  struct Case {
    int side, value;
  } cases[] = {{0, 1234}, {1, 1888}, {0, 188}, {1, 99999}, {0, 3}};
  for (const Case& c : cases) {
    screen->SetScore(c.side, c.value);
    MyLabelShadow* l = screen->scoreLabels[c.side];
    const float x = l->getPositionX(), half = l->GetWidth() / 2;
    // The avatar is 0.42 of the panel wide, centred at a quarter of it from the avatar's side.
    const float left = c.side == 0 ? m + 0.46f * pw : Width - m - pw;
    const float right = c.side == 0 ? m + pw : Width - m - pw + 0.54f * pw;
    EXPECT_GE(x - half, left) << c.side << " " << c.value;
    EXPECT_LE(x + half, right) << c.side << " " << c.value;
    EXPECT_EQ(l->mainLabel->getString(), std::to_string(c.value));
  }
}

// The opponent's "+N" stands clear of the score it counts to; two quick words leave one "+N".
TEST_F(ScreenGame, RisingPointsStandClearAndDoNotStack) {
  Open();
  HostCallbacks::SocketMsg("o_play:1_1`1`HEATED`25`1234");
  auto plusOf = [&](int side) -> eng::Node* { return screen->getChildByTag(110 + side); };
  eng::Node* plus = plusOf(1);
  ASSERT_NE(plus, nullptr);
  EXPECT_EQ(plus->getString(), "+25");
  Seconds(0.3);
  ASSERT_EQ(screen->scoreLabels[1]->mainLabel->getString(), "1234");
  MyLabelShadow* label = screen->scoreLabels[1];
  // Anchored at its right edge, left of the score.
  EXPECT_LE(plus->getPositionX(), label->getPositionX() - label->GetWidth() / 2);
  Trace("FJO");
  Trace("OJF");
  std::vector<std::string> t = Texts(screen);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.rfind("+", 0) == 0 && s != "+25"; }),
            1);
  ASSERT_NE(plusOf(0), nullptr);
  EXPECT_EQ(plusOf(0)->getString(), "+3");
}

// The praise is not white: it crosses the word bar's white letters, and a dark shadow carries it.
TEST_F(ScreenGame, PraiseReadsOverTheWordBar) {
  Open();
  Trace("ABCFJK");
  ASSERT_EQ(screen->praiseLabel->getString(), "Great!");
  const eng::Color3B c = screen->praiseLabel->getColor();
  EXPECT_NE(c, eng::Color3B::White);
  EXPECT_EQ(screen->wordLabel->getColor(), eng::Color3B::White);
  ASSERT_EQ(screen->praiseLabel->getChildrenCount(), 1u);
  eng::Node* shadow = screen->praiseLabel->getChildren()[0];
  EXPECT_EQ(shadow->getString(), "Great!");
  const eng::Color3B d = shadow->getColor();
  EXPECT_LT(int(d.r) + d.g + d.b, 3 * 80);
  // It fades with the praise.
  Seconds(1.5);
  EXPECT_EQ(shadow->getDisplayedOpacity(), 0);
}

// The general dialogs' texts are broken by hand in the text table: each line but the last is full,
// so the next line's first word would not fit on it, and no line is wider than the box's text. The
// locked-feature text takes feature names of any length: it breaks after its first sentence.
TEST_F(ScreenGame, GeneralDialogLinesFillTheTextWidth) {
  Open();
  // The dialog's text runs 0.74 of the box (0.88 of the screen) at a scale of 0.5 design units.
  const float lineWidth = 0.74f * 0.88f * Width / (0.5f * MyScaleFull);
  auto width = [](const std::string& text) {
    return eng::Label::create(text, "fonts_bm/MuseoSans_700.fnt")->getContentSize().width;
  };
  std::vector<std::pair<std::string, std::string>> texts = {
      {"no_network_text", VexelUtil::CheckStrings("no_network_text")},
      {"msg_rate_text", VexelUtil::CheckStrings("msg_rate_text")},
      {"hints_not_allowed_text", VexelUtil::CheckStrings("hints_not_allowed_text")},
  };
  for (const auto& [key, feature] : MyFeatures) texts.push_back({key, VexelUtil::UnlockFeatureText(key)});
  for (const auto& [name, text] : texts) {
    const bool feature = MyFeatures.count(name) > 0;
    std::vector<std::string> lines = VexelUtil::split(text, '|');
    EXPECT_LE(lines.size(), 2u) << name;
    for (size_t i = 0; i < lines.size(); i++) {
      EXPECT_LE(width(lines[i]), lineWidth) << name << " line " << i << ": " << lines[i];
      if (i + 1 == lines.size()) break;
      if (feature) {
        EXPECT_EQ(lines[i].back(), '.') << name;
        continue;
      }
      const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
      EXPECT_GT(width(lines[i] + " " + next), lineWidth)
          << name << " line " << i << " has room for \"" << next << "\": " << lines[i] << " (" << width(lines[i])
          << " of " << lineWidth << ")";
    }
  }
}

// The store's note stands in the middle between the last row and the frame's bottom edge.
TEST_F(ScreenGame, TheStoreNoteSitsInsideItsFrame) {
  Open();
  StoreLayer* store = screen->commonBar->GetStore();
  for (BalanceType type : {BalanceCoins, BalanceHints}) {
    screen->commonBar->ShowStore(type, false);
    Seconds(0.2);
    eng::Rect frame, lastRow;
    for (const MyScrollItem& i : store->items) {
      if (i.kind == StoreLayer::KindFrame) frame = i.rect;
      if (i.kind == StoreLayer::KindPack) lastRow = i.rect;
    }
    // The note's lines are the content's only children that are neither the frame nor a row.
    float top = Height, bottom = 0;
    std::vector<std::string> texts;
    for (eng::Node* n : store->content->getChildren())
      if (n->getChildrenCount() > 0 && n->getString().empty())
        for (eng::Node* line : n->getChildren()) {
          const eng::Rect r = Ui::GetRect(line);
          top = std::min(top, r.getMinY() - n->getPositionY());
          bottom = std::max(bottom, r.getMaxY() - n->getPositionY());
          texts.push_back(line->getString());
        }
    ASSERT_FALSE(texts.empty()) << type;
    const float above = top - lastRow.getMaxY(), below = frame.getMaxY() - bottom;
    EXPECT_GT(below, 40 * MyScaleFull) << type;
    EXPECT_NEAR(above, below, 4 * MyScaleFull) << type << " above " << above << " below " << below;
    store->Hide();
    Seconds(0.2);
  }
}

// --- the end of the game as one machine: every phase under every event

using Phase = GameLayer::Phase;

const char* PhaseName(Phase p) {
  switch (p) {
    case Phase::Playing:
      return "Playing";
    case Phase::Offered:
      return "Offered";
    case Phase::Buying:
      return "Buying";
    case Phase::Extra:
      return "Extra";
    case Phase::Over:
      return "Over";
  }
  return "?";
}

enum class Ev {
  Tick,            // one second of the clock
  ClockRunsOut,    // 61 s: past any time left
  ScoresLead,      // "scores:" making the local player first
  ScoresBehind,    // "scores:" keeping the player behind
  OPlay,           // the opponent's play
  Purchased,       // the host's answer: the extra time was bought
  PurchaseFailed,  // the host's answer: "Error"
  OfferYes,        // the offer's dialog answered "get / buy" (stale outside the offer)
  OfferNo,         // the offer's dialog answered "no thanks" (stale outside the offer)
  OtherDialog,     // the no-network dialog shown over whatever is up, then answered
  ConnectionBack,  // the no-network dialog shown, then the connection's greeting hides it
  StoreOpened,     // the hints store opened, as the hint button does with no hints
  StoreClosed,     // the store opened, then its close button tapped
  CoinsTapped,     // the player taps the top bar's coin display
  Back,            // the back key
  AppPause,        // the app goes to the background
  AppResume,       // ...and comes back: the connection is tried again
};
constexpr Ev AllEvents[] = {Ev::Tick,           Ev::ClockRunsOut,   Ev::ScoresLead,  Ev::ScoresBehind, Ev::OPlay,
                            Ev::Purchased,      Ev::PurchaseFailed, Ev::OfferYes,    Ev::OfferNo,      Ev::OtherDialog,
                            Ev::ConnectionBack, Ev::StoreOpened,    Ev::StoreClosed, Ev::CoinsTapped,  Ev::Back,
                            Ev::AppPause,       Ev::AppResume};
constexpr const char* EventNames[] = {"Tick",           "ClockRunsOut",   "ScoresLead",  "ScoresBehind", "OPlay",
                                      "Purchased",      "PurchaseFailed", "OfferYes",    "OfferNo",      "OtherDialog",
                                      "ConnectionBack", "StoreOpened",    "StoreClosed", "CoinsTapped",  "Back",
                                      "AppPause",       "AppResume"};

constexpr Phase P_ = Phase::Playing, O_ = Phase::Offered, B_ = Phase::Buying, E_ = Phase::Extra, X_ = Phase::Over;
// The phase each event leads to, by the phase it arrives in (columns in the order of Ev).
//                      Tick ClkOut Lead Behind OPlay Bought Failed Yes  No   Other Conn StoreO StoreC Coins Back Pause
//                      Resume
constexpr Phase Expected[5][17] = {
    /* Playing */ {P_, O_, P_, P_, P_, P_, P_, P_, P_, P_, P_, P_, P_, P_, P_, P_, P_},
    /* Offered */ {O_, O_, O_, O_, O_, O_, O_, B_, X_, O_, O_, O_, O_, O_, O_, O_, O_},
    /* Buying  */ {B_, B_, B_, B_, B_, E_, X_, B_, B_, B_, B_, B_, B_, B_, B_, B_, B_},
    /* Extra   */ {E_, X_, E_, E_, E_, E_, E_, E_, E_, E_, E_, E_, E_, E_, E_, E_, E_},
    /* Over    */ {X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_, X_},
};

class ScreenGamePhases : public ScreenGame, public ::testing::WithParamInterface<Phase> {
 protected:
  bool OnScreen() { return History().back() == "SceneGame"; }
  DialogLayer* Dialog() { return screen->commonBar->GetDialog(); }
  StoreLayer* Store() { return screen->commonBar->GetStore(); }
  // "scores:" with every player's total as the game has it.
  std::string ServerScores() {
    std::string list = "scores:";
    for (const MyPlayer* p : Game()->players) {
      if (list.size() > 7) list += "~";
      list.append(std::to_string(p->id)).append("`").append(std::to_string(p->score));
    }
    return list;
  }
  static void Back() { eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack(); }

  // A paid offer (the free one is taken), the player behind, a room to rejoin on resume.
  void Reach(Phase target) {
    VexelUtil::SetPrefBool("HasHadExtraTimeFree", true);
    Open();
    screen->retain();  // read after the hand-over has released the scene
    JoinId = "subroom:1_1";
    HostCallbacks::SocketMsg("scores:0`0~1`5");
    if (target == Phase::Playing) return;
    Seconds(60);
    if (target == Phase::Offered) return;
    Dialog()->SetClickedNo(target == Phase::Over ? 0 : 1);
    if (target != Phase::Extra) return;
    HostCallbacks::IABCallback(SKU_EXTRA_TIME);
  }

  void Fire(Ev e) {
    SKU_LAST = SKU_EXTRA_TIME;  // a failed purchase reads as this screen's own
    switch (e) {
      case Ev::Tick:
        Seconds(1);
        break;
      case Ev::ClockRunsOut:
        Seconds(61);
        break;
      case Ev::ScoresLead:
        HostCallbacks::SocketMsg("scores:0`20~1`5");
        break;
      case Ev::ScoresBehind:
        HostCallbacks::SocketMsg("scores:0`0~1`5");
        break;
      case Ev::OPlay:
        HostCallbacks::SocketMsg("o_play:1_1`1`DOT`3`8");
        break;
      case Ev::Purchased:
        HostCallbacks::IABCallback(SKU_EXTRA_TIME);
        break;
      case Ev::PurchaseFailed:
        HostCallbacks::IABCallback("Error");
        break;
      case Ev::OfferYes:
      case Ev::OfferNo:
        if (!OnScreen()) break;
        DialogCurrent = DialogExtraTime;
        Dialog()->SetClickedNo(e == Ev::OfferYes ? 1 : 0);
        break;
      case Ev::OtherDialog:
      case Ev::ConnectionBack:
        if (!OnScreen()) break;
        Dialog()->Show(DialogNoNetwork, "no_network", "no_network_text", "msg_retry");
        Frames(1);
        if (e == Ev::OtherDialog) {
          Dialog()->SetClickedNo(0);
        } else {
          HostCallbacks::SocketMsg("connected:100`100");
          // The server takes the rejoin and answers with the totals it has: the ones on screen.
          HostCallbacks::SocketMsg(ServerScores());
        }
        break;
      case Ev::StoreOpened:
      case Ev::StoreClosed:
        if (!OnScreen()) break;
        screen->commonBar->ShowStore(BalanceHints, false);
        Seconds(0.2);
        if (e == Ev::StoreClosed)
          for (const MyScrollItem& i : Store()->items)
            if (i.kind == StoreLayer::KindClose) TapRect(i.rect);
        break;
      case Ev::CoinsTapped:
        if (!OnScreen()) break;
        for (const MyScrollItem& i : screen->commonBar->items)
          if (i.kind == CommonLayer::KindCoins) TapRect(i.rect);
        break;
      case Ev::Back:
        Back();
        break;
      case Ev::AppPause:
        HostCallbacks::CPlusOnPause();
        break;
      case Ev::AppResume:
        HostCallbacks::CPlusOnResume();
        break;
    }
    Frames(1);
  }

  // Plays on as a player and the host would (a tap on the first button of whatever dialog is up, the
  // store's close, "resume" in the pause menu, the host's answer to a purchase it was given) until
  // the results screen opens. A screen that takes no input and waits for nothing never gets there.
  void PlaysOnToTheResults(const std::string& row) {
    int answered = 0;
    for (int i = 0; i < 400 && OnScreen(); i++) {
      const int launched = host.Count("LaunchPurchase");
      if (Dialog()->IsShowing() && !Dialog()->buttons.empty()) {
        TapRect(Dialog()->buttons[0].rect);
      } else if (Store()->IsShowing()) {
        for (const MyScrollItem& item : Store()->items)
          if (item.kind == StoreLayer::KindClose) TapRect(item.rect);
      } else if (screen->pauseShown) {
        TapRect(screen->pauseItems[0].rect);
      } else if (launched > answered) {
        answered = launched;
        HostCallbacks::IABCallback("Error");
      } else if (screen->TakesInput()) {
        // Nothing covers the board: it takes a trace.
        eng::Vec2 p = P('F');
        Down(p.x, p.y);
        EXPECT_EQ(screen->pathSquares.size(), 1u) << row;
        Up(p.x, p.y);
      }
      Seconds(0.5);
    }
    EXPECT_EQ(History().back(), "SceneScores") << row << ": stuck in " << PhaseName(screen->phase);
  }
};

TEST_P(ScreenGamePhases, EveryEventLeavesAPhaseThatCanStillEnd) {
  const Phase from = GetParam();
  for (size_t e = 0; e < std::size(AllEvents); e++) {
    const std::string row = std::string(PhaseName(from)) + " x " + EventNames[e];
    Reach(from);
    ASSERT_EQ(screen->phase, from) << row;
    GameLayer* shown = screen;
    Fire(AllEvents[e]);
    const Phase to = shown->phase;
    EXPECT_EQ(to, Expected[int(from)][e]) << row << " gave " << PhaseName(to);
    // The flags the rest of the screen reads follow the phase.
    EXPECT_EQ(shown->inputBlocked, !shown->TakesInput()) << row;
    EXPECT_EQ(shown->extraTimeOffered, to != Phase::Playing) << row;
    if (!shown->TakesInput()) {
      EXPECT_FALSE(shown->commonBar->touchEnabled) << row;
    }
    // Only a purchase launched from the offer is ever asked of the host, and only once.
    const bool launched =
        from == Phase::Buying || from == Phase::Extra || (from == Phase::Offered && to == Phase::Buying);
    EXPECT_EQ(host.Count("LaunchPurchase"), launched ? 1 : 0) << row;
    // The extra time is given only by going through Extra.
    EXPECT_EQ(Game()->hadExtraTime, from == Phase::Extra || to == Phase::Extra) << row;
    // While offered, the offer is what the player sees on top within a second.
    if (to == Phase::Offered) Seconds(1);
    if (shown->phase == Phase::Offered) {
      EXPECT_TRUE(Dialog()->IsShowing()) << row;
      EXPECT_EQ(DialogCurrent, DialogExtraTime) << row;
      EXPECT_GT(Dialog()->getLocalZOrder(), Store()->getLocalZOrder()) << row;
    }
    if (OnScreen()) PlaysOnToTheResults(row);
    shown->release();
    screen = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, ScreenGamePhases,
                         ::testing::Values(Phase::Playing, Phase::Offered, Phase::Buying, Phase::Extra, Phase::Over),
                         [](const ::testing::TestParamInfo<Phase>& info) {
                           return std::string(PhaseName(info.param));
                         });

// The table itself, without a screen: the decisions that depend on the standings and on the offer.
TEST(GamePhaseTable, LeaderAndFreeOffer) {
  using E = GameLayer::EndEvent;
  struct Case {
    Phase from;
    E event;
    bool leading, freeOffer;
    Phase to;
  } cases[] = {
      {P_, E::TimeUp, true, false, X_},     {P_, E::TimeUp, false, false, O_},
      {O_, E::TimeUp, true, false, X_},     {O_, E::TimeUp, false, false, O_},
      {B_, E::TimeUp, true, false, B_},     {E_, E::TimeUp, false, false, X_},
      {O_, E::Accepted, false, true, E_},   {O_, E::Accepted, false, false, B_},
      {P_, E::Accepted, false, true, P_},   {E_, E::Declined, false, false, E_},
      {X_, E::Purchased, false, false, X_}, {P_, E::PurchaseFailed, false, false, P_},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameLayer::NextPhase(c.from, c.event, c.leading, c.freeOffer), c.to)
        << PhaseName(c.from) << " event " << int(c.event) << " leading " << c.leading << " free " << c.freeOffer;
}

}  // namespace
