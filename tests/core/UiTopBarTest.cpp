// The top bar and the store overlay: coin count-up, the coin tap and its margin, the back key, the
// purchase dimmer, the owner's animations; the store's rows, titles, prices, note and touch rules.
#include <gtest/gtest.h>

#include "tests/core/ScreenTestSupport.h"
#include "ui/CommonLayer.h"

namespace {

// Drives the top bar and the store it owns through real touches and frames, then reads their
// labels, items and host calls. Each test first calls Make, because bar stays null until then and
// the tests want different parts shown. The bar's callback collects the values of running
// animations in stepped. Balance changes go through MyLevel and reach the bar from there, so the
// tests change the balance and watch the display follow.
class UiTopBar : public ScreenTest {
 protected:
  void Make(bool showPlayer, bool showBar) {
    bar = CommonLayer::create(
        1500 * MyScaleFull,
        [this](eng::Node* sender) {
          // The callback counts only when it comes from the bar itself with an action in progress;
          // Stepping() is null otherwise.
          if (sender == bar && bar->Stepping()) stepped.push_back(bar->Stepping()->value);
        },
        showPlayer, showBar);
    Run(bar);
  }
  eng::Rect CoinRect() {
    for (auto& i : bar->items)
      if (i.kind == CommonLayer::KindCoins) return i.rect;
    // An empty rectangle means the bar has no coin item; callers check the width before tapping.
    return eng::Rect();
  }
  CommonLayer* bar = nullptr;
  std::vector<float> stepped;
};

TEST_F(UiTopBar, CoinsCountUpAndRestartFromTheShownValue) {
  Make(false, false);
  EXPECT_EQ(bar->coinsShown, Balances[BalanceCoins]);
  // Stored balance, its copy in Balances and the shown number are all set to 300, so the count-up
  // below is known to run from 300 to 350.
  MyLevel::SetBalance(BalanceCoins, 300);
  Balances[BalanceCoins] = 300;
  bar->SetCoins(300);
  MyLevel::IncrBalance(BalanceCoins, 50);
  std::set<int> seen;
  for (int i = 0; i < 15; i++) {
    Frames(1);
    seen.insert(bar->coinsShown);
  }
  // Halfway (0.25 s): intermediate values, then a second change restarts from there.
  EXPECT_GT(bar->coinsShown, 300);
  EXPECT_LT(bar->coinsShown, 350);
  // Several distinct values prove that the number counts up instead of jumping.
  EXPECT_GE(seen.size(), 5u);
  int halfway = bar->coinsShown;
  MyLevel::IncrBalance(BalanceCoins, 50);
  // The running count-up is replaced, not joined by a second one that would fight over the same
  // label. The new one goes from the number on display to the new balance, 300 + 50 + 50 = 400.
  ASSERT_EQ(bar->actions.size(), 1u);
  EXPECT_FLOAT_EQ(bar->actions[0].from, float(halfway));
  EXPECT_FLOAT_EQ(bar->actions[0].to, 400);
  Frames(40);
  EXPECT_EQ(bar->coinsShown, 400);
  EXPECT_TRUE(bar->actions.empty());
  // With the last action done the bar also stops its per-frame update.
  EXPECT_FALSE(bar->actionsScheduled);
}

TEST_F(UiTopBar, OwnerAnimationsReachTheCallback) {
  Make(false, false);
  bar->ScheduleAction(ActionMyScore, 30, 42, 0.2f);
  Frames(20);
  ASSERT_GE(stepped.size(), 3u);
  EXPECT_FLOAT_EQ(stepped.back(), 42);
  EXPECT_TRUE(std::any_of(stepped.begin(), stepped.end(), [](float v) { return v > 30 && v < 42; }));
}

TEST_F(UiTopBar, CoinTapOpensTheStoreElsewherePassesThrough) {
  Make(false, true);
  struct Below : eng::TouchReceiver {
    int downs = 0;
    bool touchBegan(eng::Touch*) override { return ++downs, true; }
  } below;
  Touches()->addTargetedReceiver(&below, 1, true);
  eng::Rect r = CoinRect();
  ASSERT_GT(r.size.width, 0);
  // Just inside the 34-unit margin.
  Tap(r.origin.x + 2, r.origin.y + 2);
  EXPECT_TRUE(bar->GetStore()->IsShowing());
  ASSERT_NE(host.Last("AnalyticsRecordEvent"), nullptr);
  EXPECT_EQ(host.Last("AnalyticsRecordEvent")->args[0], "Coins");
  EXPECT_EQ(below.downs, 0);
  // The back key closes the store and is used up.
  EXPECT_TRUE(bar->KeyBackClicked());
  Frames(10);
  EXPECT_FALSE(bar->GetStore()->IsShowing());
  EXPECT_FALSE(bar->KeyBackClicked());
  Tap(r.origin.x - 3, r.origin.y - 3);
  EXPECT_EQ(below.downs, 1);
  EXPECT_FALSE(bar->GetStore()->IsShowing());
  // The receiver is a local object registered by address, so it has to be removed before the test
  // returns.
  Touches()->removeReceiver(&below);
}

TEST_F(UiTopBar, BarSwitchAndPurchaseDimmer) {
  Make(false, false);
  EXPECT_FALSE(bar->barLayer->isVisible());
  EXPECT_TRUE(bar->coinLayer->isVisible());
  VexelUtil::LaunchPurchase(SKU_HINTS_10);
  EXPECT_TRUE(bar->busyDimmer->isVisible());
  // A failed purchase must lift the dimmer too, or the screen would stay blocked.
  MyLevel::HandleIABCallback("Error");
  EXPECT_FALSE(bar->busyDimmer->isVisible());
}

// Takes over Make because the store is reached through the bar.
class UiStore : public UiTopBar {};

TEST_F(UiStore, RowsTitlesAndPrices) {
  Make(false, false);
  StoreLayer* store = bar->GetStore();
  struct Case {
    BalanceType type;
    bool notEnough;
    const char* title;
    std::vector<std::string> left;
  } cases[] = {
      {BalanceCoins,
       false,
       "MORE COINS!",
       {"3 000  COINS", "8 000  COINS", "20 000  COINS", "60 000  COINS", "140 000  COINS"}},
      {BalanceCoins, true, "Not Enough Coins!", {}},
      {BalanceHints, true, "MORE HINTS!", {"10 HINTS", "45 HINTS", "125 HINTS", "200 HINTS"}},
  };
  for (const Case& c : cases) {
    store->Show(c.type, c.notEnough);
    EXPECT_EQ(store->title->getString(), c.title);
    std::vector<std::string> t = Texts(store);
    for (const std::string& l : c.left) EXPECT_NE(std::find(t.begin(), t.end(), l), t.end()) << l;
    int rows = 0;
    // The items also hold the frame, so only packs are counted.
    for (auto& i : store->items) rows += i.kind == StoreLayer::KindPack;
    EXPECT_EQ(rows, c.type == BalanceHints ? 4 : 5) << c.title;
  }
  // Prices: the host's report, built-in ones before it, "Free" for an unknown id.
  store->Show(BalanceHints, false);
  std::vector<std::string> t = Texts(store);
  EXPECT_NE(std::find(t.begin(), t.end(), MyLevel::GetIABPrice(SKU_HINTS_10, false)), t.end());
  // A price report is the product id, a backquote, the price and a closing tilde. Show is called
  // again because the labels are built from the prices known at that moment.
  MyLevel::HandleIABInfo(SKU_HINTS_10 + "`9,99 X~");
  store->Show(BalanceHints, false);
  t = Texts(store);
  EXPECT_NE(std::find(t.begin(), t.end(), "9,99 X"), t.end());
  IABPriceDefault.erase(SKU_HINTS_45);
  store->Show(BalanceHints, false);
  t = Texts(store);
  EXPECT_NE(std::find(t.begin(), t.end(), "Free"), t.end());
  // The default prices are shared by all tests, so the erased one is loaded again.
  MyLevel::GetIABDefaultPrices();
}

TEST_F(UiStore, NoteOnlyBeforeTheFirstPurchase) {
  Make(false, false);
  StoreLayer* store = bar->GetStore();
  // The frame is the last item of the store, after the rows.
  auto frameHeight = [&]() { return store->items.back().rect.size.height; };
  store->Show(BalanceCoins, false);
  float before = frameHeight();
  // The note's lines, each a label.
  const std::string firstLine = VexelUtil::split(VexelUtil::DirectText("store"), '|').at(0);
  std::vector<std::string> t = Texts(store);
  EXPECT_NE(std::find(t.begin(), t.end(), firstLine), t.end());
  VexelUtil::SetPrefBool("HasMadePurchase", true);
  store->Show(BalanceCoins, false);
  EXPECT_FLOAT_EQ(before - frameHeight(), 200 * MyScaleFull);
  t = Texts(store);
  EXPECT_EQ(std::find(t.begin(), t.end(), firstLine), t.end());
}

TEST_F(UiStore, TouchRules) {
  Make(false, false);
  StoreLayer* store = bar->GetStore();
  store->Show(BalanceHints, false);
  Frames(10);
  // Points into the store's items, so it is good only until the next Show; the centre and the
  // product id are copied for use after that.
  const MyScrollItem* row = nullptr;
  for (auto& i : store->items)
    if (i.kind == StoreLayer::KindPack) {
      row = &i;
      break;
    }
  ASSERT_NE(row, nullptr);
  eng::Vec2 c = Centre(row->rect);
  std::string sku = row->name;
  // Pressed, moved 50 units, lifted on the same row: nothing bought.
  Down(c.x, c.y);
  // Out and back is 100 units of travel, and the release is on the same row, so only the movement
  // can refuse the purchase.
  Move(c.x + 50 * MyScaleFull, c.y);
  Move(c.x, c.y);
  Up(c.x, c.y);
  EXPECT_EQ(host.Count("LaunchPurchase"), 0);
  // A press cancelled by a new down on the same touch leaves the row unlit.
  Down(c.x, c.y);
  // The row must be lit first, or finding it unlit after the cancelled press would prove nothing.
  ASSERT_TRUE(row->highlight->isVisible());
  eng::Rect frameRect = store->items.back().rect;
  Down(frameRect.origin.x + 5, frameRect.origin.y + 5);
  Up(frameRect.origin.x + 5, frameRect.origin.y + 5);
  EXPECT_FALSE(row->highlight->isVisible());
  EXPECT_EQ(host.Count("LaunchPurchase"), 0);
  // Inside the frame but on no row: nothing, still open.
  eng::Rect frame = store->items.back().rect;
  Tap(frame.origin.x + 5, frame.origin.y + 5);
  EXPECT_TRUE(store->IsShowing());
  // A clean tap buys that pack and closes the store.
  Tap(c.x, c.y);
  ASSERT_EQ(host.Count("LaunchPurchase"), 1);
  EXPECT_EQ(host.Last("LaunchPurchase")->args[0], sku);
  Frames(10);
  EXPECT_FALSE(store->IsShowing());
  // Outside the frame: the dimmer closes it.
  store->Show(BalanceCoins, false);
  Frames(10);
  Tap(2, 2);
  Frames(10);
  EXPECT_FALSE(store->IsShowing());
  EXPECT_EQ(host.Count("LaunchPurchase"), 1);
}

}  // namespace

namespace {

TEST_F(UiTopBar, CoinFrameWidthFollowsTheDigitsAndTheRightEdgeStays) {
  eng::RenderTexture* small = Ui::GetCoinFrame(7, true);
  eng::RenderTexture* large = Ui::GetCoinFrame(7777777, true);
  // The frame's tag carries its width, which grows with the number of digits.
  EXPECT_GT(large->getTag(), small->getTag());
  EXPECT_EQ(int(small->getContentSize().width), small->getTag());
  EXPECT_FLOAT_EQ(small->getContentSize().height, 94);
  // The caller owns the returned frame and must release it.
  small->release();
  large->release();
  // The bar keeps the picture's right edge 40 units from the screen's edge whatever its width.
  Make(false, true);
  auto rightEdge = [&]() {
    // The layer is placed by its centre, so the edge is half the scaled picture width further
    // right. A wider picture must therefore shift the layer left by half the growth.
    return bar->coinLayer->getPositionX() + bar->coinPicture->getContentSize().width * MyScaleFull / 2;
  };
  bar->SetCoins(5);
  float a = rightEdge();
  bar->SetCoins(123456789);
  EXPECT_NEAR(rightEdge(), a, 0.01);
  EXPECT_NEAR(a, Width - 40 * MyScaleFull, 0.01);
}

TEST_F(UiTopBar, XPBarShowsTheLevelOfTheXPOnDisplay) {
  Make(false, true);
  // SetXPLevel takes an amount of XP, not a level. Reaching a threshold exactly counts as the new
  // level, and index 4 of the table belongs to level 5.
  bar->SetXPLevel(XPLevels.at(4));
  EXPECT_EQ(XPLevel, 5);
  EXPECT_EQ(bar->levelLabel->getString(), "5");
  EXPECT_EQ(bar->xpShown, XPLevels.at(4));
  // Adds just the difference, so the total lands on the threshold of level 10; the label changes
  // as the shown XP counts up to it.
  MyLevel::IncrBalance(BalanceXP, XPLevels.at(9) - Balances[BalanceXP]);
  Frames(40);
  EXPECT_EQ(bar->levelLabel->getString(), "10");
}

}  // namespace

namespace {

TEST_F(UiTopBar, PlayerPanelOpensTheProfileAndHiddenBarTakesNothing) {
  Make(true, true);
  eng::Rect panel;
  for (auto& i : bar->items)
    if (i.kind == CommonLayer::KindProfile) panel = i.rect;
  ASSERT_GT(panel.size.width, 0);
  TapRect(panel);
  EXPECT_EQ(History(), std::vector<std::string>{"SceneProfile"});
  // A hidden bar (the tutorial's) lets taps through.
  bar->setVisible(false);
  // The touch is null, so the visibility check has to return before anything reads it.
  EXPECT_FALSE(bar->touchBegan(nullptr));
}

}  // namespace
