// Preferences through the host bridge and the policies built on them, with the recording fake host
// and the engine's manual clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Clock.h"
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"
#include "tests/core/FakeHost.h"

namespace {

// Drives the preference accessors, and the policies built on them, against a fake host whose store
// the tests can read and seed. Some tests write through VexelUtil and then look in host.prefs or
// count host.prefWrites; others put a raw value in host.prefs and ask VexelUtil what it makes of
// it. Time moves only when a test moves the manual clock, which SetUp pins to a fixed second.
// PctUser, DevHasMadePurchase and the clock mode are global, so they have to be put back for the
// tests that follow.
class FramePrefs : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Clock::setManual(true);
    eng::Clock::setTime({1700000000, 0});
    // The drawn percentile lies in 0 to 100, so -1 stands for "not loaded yet" and makes CheckPcts
    // look in the store or draw.
    PctUser = -1;
  }
  void TearDown() override { eng::Clock::setManual(false); }
  FakeHost host;
};

TEST_F(FramePrefs, TypedAccessorsPassValuesUnchangedAndAnswerDefaultsForAbsentKeys) {
  EXPECT_EQ(VexelUtil::GetPrefString("player_name", "dflt"), "dflt");
  EXPECT_EQ(VexelUtil::GetPrefInt("coin_balance", -1), -1);
  EXPECT_TRUE(VexelUtil::GetPrefBool("play_sfx", true));  // a never-written bool is the default, not false
  EXPECT_FALSE(VexelUtil::GetPrefBool("HasShownTutorial", false));

  // Two-byte and four-byte UTF-8 characters next to characters used elsewhere as message
  // separators: a store that re-encoded or escaped text would change this string.
  const std::string emoji = "Zo\xc3\xab \xf0\x9f\x98\x80`~^";
  VexelUtil::SetPrefString("player_name", emoji);
  VexelUtil::SetPrefInt("coin_balance", -7);
  VexelUtil::SetPrefBool("play_sfx", false);
  VexelUtil::SetPrefFloat("f", 0.25f);
  EXPECT_EQ(VexelUtil::GetPrefString("player_name", ""), emoji);
  EXPECT_EQ(VexelUtil::GetPrefInt("coin_balance", 0), -7);
  EXPECT_FALSE(VexelUtil::GetPrefBool("play_sfx", true));
  EXPECT_FLOAT_EQ(VexelUtil::GetPrefFloat("f", 0), 0.25f);
  // GetSFX reads the same play_sfx key, so it sees the false written above.
  EXPECT_FALSE(VexelUtil::GetSFX());
  VexelUtil::SetSFX(true);
  EXPECT_TRUE(VexelUtil::GetSFX());
  EXPECT_TRUE(host.calls.empty());  // preferences are not host "calls"
}

TEST(FramePrefsNoBridge, ReadsAnswerDefaultsAndWritesAreDropped) {
  // SetHostBridge hands back the bridge it replaces, which must be put back at the end because the
  // setting is global.
  HostBridge* saved = SetHostBridge(nullptr);
  VexelUtil::SetPrefInt("no_launches", 5);
  EXPECT_EQ(VexelUtil::GetPrefInt("no_launches", 3), 3);
  EXPECT_EQ(VexelUtil::GetPrefString("k", "d"), "d");
  EXPECT_EQ(JniUtils::GetKeyboardTextJNI(), "");
  SetHostBridge(saved);
}

TEST_F(FramePrefs, PercentileIsDrawnOnceAndKeptAcrossLaunches) {
  srand48(1234);
  VexelUtil::CheckPcts();
  int first = PctUser;
  ASSERT_GE(first, 0);
  ASSERT_LE(first, 100);
  EXPECT_EQ(std::get<int>(host.prefs.at("PctUser")), first);
  // Forgetting the value in memory while keeping the store imitates a new launch.
  PctUser = -1;
  srand48(999);  // a later launch draws differently but must not redraw
  VexelUtil::CheckPcts();
  EXPECT_EQ(PctUser, first);
  // One write over both calls shows that the second took its value from the store.
  EXPECT_EQ(host.prefWrites, 1);
}

// A user passes when their percentile is at or below the limit, so 25 passes 25 and 26 does not. A
// limit of 0 is the exception: it shows to nobody, not even to percentile 0.
TEST_F(FramePrefs, CheckShowGate) {
  struct Row {
    int pctUser, pct;
    bool want;
  } rows[] = {{0, 0, false}, {0, 1, true}, {25, 25, true}, {26, 25, false}, {100, 100, true}, {100, 99, false}};
  for (const Row& r : rows) {
    PctUser = r.pctUser;
    EXPECT_EQ(VexelUtil::CheckShow(r.pct), r.want) << r.pctUser << " vs " << r.pct;
  }
}

TEST_F(FramePrefs, LaunchCounterStopsAtTwenty) {
  for (int i = 1; i <= 25; i++) {
    VexelUtil::IncrNoLaunches();
    EXPECT_EQ(std::get<int>(host.prefs.at("no_launches")), std::min(i, 20)) << "after " << i;
  }
  // Calls 21 to 25 find the count at 20 and do not write at all, rather than writing 20 again.
  EXPECT_EQ(host.prefWrites, 20);
  host.prefs["no_launches"] = 2147483647;  // a corrupt count neither overflows nor is rewritten
  VexelUtil::IncrNoLaunches();
  EXPECT_EQ(std::get<int>(host.prefs.at("no_launches")), 2147483647);
}

// The stored text is the time of postponement in seconds since 2013, or the word Ignore. With no
// entry the message is due at once.
TEST_F(FramePrefs, PostponedMessageIsDueAfterMoreThanADay) {
  EXPECT_TRUE(VexelUtil::NeedDisplayMessage("RateApp"));
  const int now = VexelUtil::SecondsSince2013();
  host.prefs["RateApp"] = std::to_string(now);
  EXPECT_FALSE(VexelUtil::NeedDisplayMessage("RateApp"));
  eng::Clock::advance(86400);
  EXPECT_FALSE(VexelUtil::NeedDisplayMessage("RateApp"));  // exactly a day: not yet (strictly greater)
  eng::Clock::advance(1);
  EXPECT_TRUE(VexelUtil::NeedDisplayMessage("RateApp"));

  // Ignore is permanent: even a thousand days later the message stays away.
  host.prefs["RateApp"] = std::string("Ignore");
  eng::Clock::advance(86400 * 1000.0);
  EXPECT_FALSE(VexelUtil::NeedDisplayMessage("RateApp"));

  // Text without a leading number reads as 0, a moment far more than a day ago, so a damaged entry
  // shows the message instead of hiding it for good.
  host.prefs["RateApp"] = std::string("not a number");
  EXPECT_TRUE(VexelUtil::NeedDisplayMessage("RateApp"));
  host.prefs["RateApp"] = std::string("-99999999999999999999999");  // atol saturates: no overflow after
  EXPECT_TRUE(VexelUtil::NeedDisplayMessage("RateApp"));
  host.prefs["RateApp"] = std::string("99999999999999999999999");
  EXPECT_FALSE(VexelUtil::NeedDisplayMessage("RateApp"));

  // A time in the future (clock set back) keeps the message away until a day past it.
  host.prefs["RateApp"] = std::to_string(VexelUtil::SecondsSince2013() + 1000);
  // The entry lies 1000 s ahead, so after 86400 s only 85400 s have passed since it; 1001 more
  // make 86401, just over a day.
  eng::Clock::advance(86400);
  EXPECT_FALSE(VexelUtil::NeedDisplayMessage("RateApp"));
  eng::Clock::advance(1001);
  EXPECT_TRUE(VexelUtil::NeedDisplayMessage("RateApp"));
}

TEST_F(FramePrefs, HasMadePurchaseFollowsTheStoreOrTheDeveloperSwitch) {
  EXPECT_FALSE(VexelUtil::HasMadePurchase());
  host.prefs["HasMadePurchase"] = true;
  EXPECT_TRUE(VexelUtil::HasMadePurchase());
  // With the store emptied, the switch alone has to give the answer.
  host.prefs.clear();
  DevHasMadePurchase = true;
  EXPECT_TRUE(VexelUtil::HasMadePurchase());
  DevHasMadePurchase = false;
}

TEST_F(FramePrefs, SecondsSince2013FollowsTheEngineClock) {
  struct tm start = {};
  start.tm_year = 113;
  start.tm_mday = 1;
  // The start is midnight on 1 January 2013 in local time, as mktime reads it (the zeroed month is
  // January), so the expected value holds in any time zone.
  time_t epoch = mktime(&start);
  // 90061 s is one day, one hour, one minute and one second; the 999999 microseconds must be cut
  // off, not rounded up to 90062.
  eng::Clock::setTime({static_cast<int64_t>(epoch) + 90061, 999999});
  EXPECT_EQ(VexelUtil::SecondsSince2013(), 90061);
  timeval t0 = VexelUtil::GetTimeOfDay();
  eng::Clock::advance(2.0007);
  EXPECT_EQ(VexelUtil::GetElapsedTime(t0), 2001);  // 2000.7 ms, rounded across the second boundary
}

}  // namespace
