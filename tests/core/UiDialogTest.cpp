// Dialogs: layout of titles and buttons, the touch rules, the answers, the rate prompt's schedule,
// the extra-time price and the locked-feature check.
#include <gtest/gtest.h>

#include "tests/core/ScreenTestSupport.h"
#include "ui/DialogLayer.h"

namespace {

class UiDialog : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dialog = DialogLayer::create(
        [this](eng::Node* sender) { answered.push_back(static_cast<DialogLayer*>(sender)->clickedNo); });
    Run(dialog);
  }
  eng::Label* Title() {
    for (eng::Node* n : dialog->container->getChildren())
      if (auto* l = dynamic_cast<eng::Label*>(n); l && l->getFntFile() == "fonts_bm/MuseoSans_900.fnt") return l;
    return nullptr;
  }
  DialogLayer* dialog = nullptr;
  std::vector<int> answered;
};

TEST_F(UiDialog, TitleScaleByLength) {
  struct Case {
    std::string title;
    float scale;
  } cases[] = {{std::string(17, 'A'), 0.85f}, {std::string(18, 'A'), 0.7f}};
  for (const Case& c : cases) {
    dialog->Show(DialogNewVersion, c.title, "x", "msg_ok");
    ASSERT_NE(Title(), nullptr);
    EXPECT_FLOAT_EQ(Title()->getScale(), c.scale * MyScaleFull) << c.title.size();
  }
  dialog->Show(DialogNewVersion, "", "x", "msg_ok");
  EXPECT_EQ(Title(), nullptr);
}

TEST_F(UiDialog, ButtonsRowIsCentredAndLabelled) {
  dialog->Show(DialogRateApp, "msg_rate", "msg_rate_text", "msg_no_thanks|msg_sure|msg_ok");
  ASSERT_EQ(dialog->buttons.size(), 3u);
  EXPECT_EQ(DialogCurrent, DialogRateApp);
  float left = dialog->buttons.front().rect.origin.x;
  const eng::Rect& last = dialog->buttons.back().rect;
  float right = last.origin.x + last.size.width;
  for (const MyScrollItem& b : dialog->buttons) EXPECT_NEAR(b.rect.size.width, 0.352f * Width, 0.5f);
  EXPECT_NEAR(left + right, Width, 1.0f);  // centred
  std::vector<std::string> t = Texts(dialog);
  for (const char* caption : {"NO THANKS", "SURE!", "OK"})
    EXPECT_NE(std::find(t.begin(), t.end(), caption), t.end()) << caption;
  // Three text lines of the rate text, each a label.
  EXPECT_NE(std::find(t.begin(), t.end(), "Play? Your stars help us make it better!"), t.end());
}

TEST_F(UiDialog, TouchRules) {
  dialog->Show(DialogRateApp, "msg_rate", "msg_rate_text", "msg_no_thanks|msg_sure");
  Frames(10);
  eng::Vec2 a = Centre(dialog->buttons[0].rect), b = Centre(dialog->buttons[1].rect);
  // Pressed on one button, lifted on the other: nothing, and the dialog stays.
  Down(a.x, a.y);
  EXPECT_TRUE(dialog->buttons[0].highlight->isVisible());
  Move(b.x, b.y);
  Up(b.x, b.y);
  EXPECT_TRUE(answered.empty());
  EXPECT_TRUE(dialog->IsShowing());
  // Moved past 50 units and back: no longer a tap.
  Down(b.x, b.y);
  Move(b.x + 30 * MyScaleFull, b.y);
  Move(b.x, b.y);
  Up(b.x, b.y);
  EXPECT_TRUE(answered.empty());
  // A press taken away before its release (a new down on the same touch cancels it) lights
  // nothing and answers nothing.
  Down(a.x, a.y);
  Down(5, 5);
  Up(5, 5);
  EXPECT_FALSE(dialog->buttons[0].highlight->isVisible());
  EXPECT_TRUE(answered.empty());
  // A clean tap answers with the button's index and closes the dialog.
  Tap(b.x, b.y);
  EXPECT_EQ(answered, std::vector<int>{1});
  EXPECT_FALSE(dialog->IsShowing());
  EXPECT_EQ(dialog->getChildrenCount(), 0u);
}

TEST_F(UiDialog, ShowingDialogSwallowsEveryTouchHiddenNone) {
  struct Below : eng::TouchReceiver {
    int downs = 0;
    bool touchBegan(eng::Touch*) override { return ++downs, true; }
  } below;
  Touches()->addTargetedReceiver(&below, 1, true);
  Tap(5, 5);
  EXPECT_EQ(below.downs, 1);
  dialog->Show(DialogNoNetwork, "no_network", "no_network_text", "msg_retry");
  Tap(5, 5);
  EXPECT_EQ(below.downs, 1);
  Touches()->removeReceiver(&below);
}

TEST_F(UiDialog, RatePromptSchedule) {
  // The 20th launch is the first that can show it; the counter stays at 20.
  for (int i = 1; i < 20; i++) EXPECT_FALSE(DialogLayer::CheckRateApp(dialog)) << i;
  EXPECT_TRUE(DialogLayer::CheckRateApp(dialog));
  EXPECT_EQ(DialogCurrent, DialogRateApp);
  EXPECT_TRUE(DialogLayer::CheckRateApp(dialog));
  EXPECT_EQ(VexelUtil::GetPrefInt("no_launches", 0), 20);

  // "No thanks": asked again only after a day.
  dialog->SetClickedNo(0);
  EXPECT_TRUE(DialogLayer::HandleGenericDialog(0));
  EXPECT_FALSE(DialogLayer::CheckRateApp(dialog));
  eng::Clock::advance(86400);
  EXPECT_FALSE(DialogLayer::CheckRateApp(dialog));
  eng::Clock::advance(2);
  EXPECT_TRUE(DialogLayer::CheckRateApp(dialog));
  // "Sure": the store page, and never again.
  EXPECT_TRUE(DialogLayer::HandleGenericDialog(1));
  EXPECT_EQ(host.Count("GoToGooglePlayLink"), 1);
  eng::Clock::advance(10 * 86400);
  EXPECT_FALSE(DialogLayer::CheckRateApp(dialog));
}

TEST_F(UiDialog, NoNetworkRetryStartsAnAttemptOtherTypesAreTheScreens) {
  JoinId = "room:3";
  dialog->Show(DialogNoNetwork, "no_network", "no_network_text", "msg_retry");
  EXPECT_FALSE(DialogLayer::HandleGenericDialog(0));
  EXPECT_EQ(host.Count("SocketConnect"), 1);
  EXPECT_TRUE(IsConnecting);
  dialog->Show(DialogHintsNotAllowed, "hints_not_allowed", "hints_not_allowed_text", "msg_ok");
  EXPECT_FALSE(DialogLayer::HandleGenericDialog(0));
  EXPECT_EQ(host.Count("SocketConnect"), 1);
}

TEST_F(UiDialog, ExtraTimeShowsFreeUntilTheFreeOneIsTaken) {
  auto price = [this]() {
    for (eng::Node* n : dialog->container->getChildren())
      if (std::string(n->kindName()) == "TtfLabel") return n->getString();
    return std::string();
  };
  dialog->Show(DialogExtraTime, "extra_time", "extra_time_free_text", "msg_no_thanks|msg_get_time");
  EXPECT_EQ(price(), "FREE");
  VexelUtil::SetPrefBool("HasHadExtraTimeFree", true);
  dialog->Show(DialogExtraTime, "extra_time", "extra_time_text", "msg_no_thanks|msg_buy_time");
  EXPECT_EQ(price(), MyLevel::GetIABPrice(SKU_EXTRA_TIME, false));
  EXPECT_NE(price(), "FREE");
}

TEST_F(UiDialog, LockedFeatureShowsItsDialog) {
  XPLevel = 1;
  EXPECT_FALSE(DialogLayer::CheckUnlockFeature(dialog, "feature_spin"));
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogUnlockFeature);
  XPLevel = MaxXPLevel;
  dialog->Hide();
  EXPECT_TRUE(DialogLayer::CheckUnlockFeature(dialog, "feature_spin"));
  EXPECT_FALSE(dialog->IsShowing());
}

}  // namespace
