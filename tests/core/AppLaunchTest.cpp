// The launch sequence: first and second launch, what Init loads and seeds, background and foreground.
#include <cstdlib>

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/FileUtils.h"
#include "tests/core/FrameTestSupport.h"

namespace {

class AppLaunch : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    savedRoot_ = eng::FileUtils::getAssetRoot();
    eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
    eng::Director::getInstance()->setWindowSize(1080, 1920);
    HasInitialized = false;
    PctUser = -1;
  }
  void TearDown() override {
    eng::FileUtils::setAssetRoot(savedRoot_);
    FrameTest::TearDown();
  }
  std::string savedRoot_;
  PlaceholderScreens placeholders;  // the launch opens screens by type; each shows its name here
};

TEST_F(AppLaunch, FirstLaunchOpensTheTutorialGameAndRemembersIt) {
  ASSERT_TRUE(AppDelegate::ApplicationDidFinishLaunching());
  EXPECT_TRUE(HasInitialized);
  EXPECT_DOUBLE_EQ(eng::Director::getInstance()->getAnimationInterval(), 1.0 / 60);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneGame"}));
  EXPECT_TRUE(std::get<bool>(host.prefs.at("HasShownTutorial")));
  Frames(1);
  EXPECT_EQ(RunningText(), "SceneGame");
}

TEST_F(AppLaunch, SecondLaunchOpensTheLobby) {
  host.prefs["HasShownTutorial"] = true;
  ASSERT_TRUE(AppDelegate::ApplicationDidFinishLaunching());
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneRoom"}));
  Frames(1);
  EXPECT_EQ(RunningText(), "SceneRoom");
}

TEST_F(AppLaunch, InitComputesMetricsLoadsTablesAndSeedsFromTheClock) {
  host.prefs["PctUser"] = 37;  // already drawn, like the identity: Init then consumes no random number itself
  host.prefs["player_name"] = std::string("anna");
  host.prefs["avatar"] = std::string("f8");
  DeviceSize = 5.0f;
  AndroidSDK = 19;
  VexelUtil::Init();
  long first = lrand48();
  srand48(static_cast<int>(1700000000LL * 1000));
  EXPECT_EQ(first, lrand48());

  EXPECT_FLOAT_EQ(MyScaleFull, 0.703125f);
  EXPECT_FLOAT_EQ(HeightStatus, 64.6875f);
  EXPECT_EQ(y2013.tm_year, 113);
  EXPECT_EQ(y2013.tm_mon, 0);
  EXPECT_EQ(y2013.tm_mday, 1);
  EXPECT_EQ(PctUser, 37);
  EXPECT_EQ(MyFeatures.size(), 4u);
  EXPECT_EQ(Balances.at(BalanceCoins), CoinsStart);  // a new player's balances are loaded
  EXPECT_TRUE(HasInitialized);
  if (eng::FileUtils::isFileExist("strings-en.txt")) {
    EXPECT_FALSE(MyStrings.empty());
  }
}

TEST_F(AppLaunch, BackgroundPausesAndForegroundResumesTheDirector) {
  host.prefs["HasShownTutorial"] = true;
  AppDelegate::ApplicationDidFinishLaunching();
  AppDelegate::ApplicationDidEnterBackground();
  EXPECT_TRUE(eng::Director::getInstance()->isPaused());
  AppDelegate::ApplicationWillEnterForeground();
  EXPECT_FALSE(eng::Director::getInstance()->isPaused());
  EXPECT_EQ(Scenes.size(), 1u);  // coming back does not launch again
}

}  // namespace
