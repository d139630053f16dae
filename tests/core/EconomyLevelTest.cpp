// Balances, store packs, prices and purchase answers, and XP levels, against the recording fake host
// and the engine's notification centre.
#include <gtest/gtest.h>

#include <climits>

#include "economy/MyLevel.h"
#include "engine/NotificationCenter.h"
#include "frame/VexelUtil.h"
#include "tests/core/FakeHost.h"

namespace {

// Drives the balance, price, purchase and XP functions of MyLevel and checks three places where
// their results land: global tables, the fake host's preference store and the events posted. The
// fixture observes each name in this list and appends it to a log, so a test can compare both
// which events came and in what order. An event whose name is not listed here goes unnoticed by
// these tests. The tables are globals shared between tests, so the fixture rebuilds them before
// each test and clears the balances and prices after it.
const char* const WatchedEvents[] = {"coin_balance_changed", "hint_balance_changed", "xp_balance_changed",
                                     "purchase_changed",     "purchased_extra_time", "failed_purchase"};

class Economy : public ::testing::Test {
 protected:
  // The host member is built before this runs and destroyed after TearDown, so preference calls
  // made in either go to the map-backed store.
  void SetUp() override {
    // Each name gets its own observer, because the callback is not told which event fired and has
    // to capture the name. All share this fixture as their target, which lets TearDown remove them
    // with one call.
    for (const char* name : WatchedEvents)
      eng::NotificationCenter::getInstance()->addObserver(
          this,
          [this, name](eng::Ref* payload) {
            events.push_back(name);
            if (payload) withPayload.push_back(name);
          },
          name);
    Balances.clear();
    IABPriceServer.clear();
    // Starts as true so that a test can see a purchase answer switch it off.
    IsPurchaseOn = true;
    MyLevel::GetStorePackages();
    MyLevel::GetXPLevels();
    MyLevel::GetIABDefaultPrices();
  }
  void TearDown() override {
    // Balance and purchase events carry no payload: observers read the model.
    EXPECT_EQ(withPayload, std::vector<std::string>{});
    // The callbacks capture the fixture, so they must be gone before it is destroyed; a later
    // event would otherwise write into a dead object.
    eng::NotificationCenter::getInstance()->removeAllObservers(this);
    IsPurchaseOn = false;
    IABPriceServer.clear();
    Balances.clear();
  }
  // Throws when the key was never written or holds another type, so a missing write fails the test
  // instead of reading as 0.
  int Pref(const std::string& key) { return std::get<int>(host.prefs.at(key)); }
  FakeHost host;
  std::vector<std::string> events;
  std::vector<std::string> withPayload;
};

TEST_F(Economy, FirstLaunchWritesDefaultsLaterLaunchesKeepStoredValues) {
  // The store is empty here, so each load falls back to its default and also writes it, which the
  // Pref checks below confirm.
  for (BalanceType t : {BalanceCoins, BalanceHints, BalanceXP}) MyLevel::GetBalance(t);
  EXPECT_EQ(Balances[BalanceCoins], 300);
  EXPECT_EQ(Balances[BalanceHints], 8);
  EXPECT_EQ(Balances[BalanceXP], 0);
  EXPECT_EQ(Pref("coin_balance"), 300);
  EXPECT_EQ(Pref("hint_balance"), 8);
  EXPECT_EQ(Pref("xp_balance"), 0);
  // A stored 0 differs from an absent key: a player who spent everything stays at 0 and is not
  // given the 300 again.
  host.prefs["coin_balance"] = 0;
  host.prefs["hint_balance"] = 123;
  MyLevel::GetBalance(BalanceCoins);
  MyLevel::GetBalance(BalanceHints);
  EXPECT_EQ(Balances[BalanceCoins], 0);
  EXPECT_EQ(Balances[BalanceHints], 123);
  // A negative stored balance (only a damaged store has one) loads as 0 and is stored so.
  host.prefs["coin_balance"] = -7;
  host.prefs["hint_balance"] = INT_MIN;
  MyLevel::GetBalance(BalanceCoins);
  MyLevel::GetBalance(BalanceHints);
  EXPECT_EQ(Balances[BalanceCoins], 0);
  EXPECT_EQ(Balances[BalanceHints], 0);
  EXPECT_EQ(Pref("coin_balance"), 0);
  EXPECT_EQ(Pref("hint_balance"), 0);
  // Loading posts nothing, whether it wrote a default, kept a value or repaired a negative one.
  EXPECT_TRUE(events.empty());
}

// A change is computed from the stored value, with a negative one taken as 0 first, and the result
// is held between 0 and INT_MAX. So -5 plus 10 gives 10, not 5, and 2147483000 plus 1000000 stops
// at 2147483647.
TEST_F(Economy, IncrBalanceReloadsClampsAndPostsByKeyName) {
  struct Case {
    BalanceType type;
    int stored, delta, expected;
    const char* event;
  } cases[] = {
      {BalanceCoins, 30, -50, 0, "coin_balance_changed"},  // an overdraw stores 0
      {BalanceCoins, 300, 50, 350, "coin_balance_changed"},
      {BalanceHints, 8, -1, 7, "hint_balance_changed"},
      {BalanceXP, 90, 25, 115, "xp_balance_changed"},
      {BalanceCoins, 2147483000, 1000000, 2147483647, "coin_balance_changed"},  // no wrap to negative
      {BalanceCoins, INT_MIN, -50, 0, "coin_balance_changed"},                  // a damaged store: no wrap up
      {BalanceCoins, -2147483000, -1000000, 0, "coin_balance_changed"},
      {BalanceHints, -5, 10, 10, "hint_balance_changed"},  // a negative balance counts as 0
      {BalanceHints, 3, INT_MIN, 0, "hint_balance_changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Emptied for each row, so the comparison below proves exactly one event per change.
    events.clear();
    std::string key = MyLevel::GetBalancePrefName(c.type);
    host.prefs[key] = c.stored;
    Balances[c.type] = -12345;  // stale: the store is the source of truth
    MyLevel::IncrBalance(c.type, c.delta);
    EXPECT_EQ(Balances[c.type], c.expected);
    EXPECT_EQ(Pref(key), c.expected);
    EXPECT_EQ(events, (std::vector<std::string>{c.event}));
  }
  // A change of 0 must return before it touches the store, so neither counter may move. The one
  // event still in the log is from the last row above.
  int reads = host.prefReads, writes = host.prefWrites;
  MyLevel::IncrBalance(BalanceHints, 0);
  EXPECT_EQ(host.prefReads, reads);
  EXPECT_EQ(host.prefWrites, writes);
  EXPECT_EQ(events.size(), 1u);
  MyLevel::SetBalance(BalanceHints, -4);
  EXPECT_EQ(Balances[BalanceHints], 0);
  EXPECT_EQ(Pref("hint_balance"), 0);
  EXPECT_EQ(events.size(), 1u);  // setting is silent
}

TEST_F(Economy, PacksAndDefaultPrices) {
  struct Row {
    BalanceType type;
    const char* sku;
    int amount;
    const char* price;
  } rows[] = {{BalanceCoins, "coins_3000", 3000, "$0.99"},      {BalanceCoins, "coins_8000", 8000, "$1.99"},
              {BalanceCoins, "coins_20000", 20000, "$3.99"},    {BalanceCoins, "coins_60000", 60000, "$9.99"},
              {BalanceCoins, "coins_140000", 140000, "$19.99"}, {BalanceHints, "hints_10", 10, "$0.99"},
              {BalanceHints, "hints_45", 45, "$3.99"},          {BalanceHints, "hints_125", 125, "$9.99"},
              {BalanceHints, "hints_200", 200, "$14.99"}};
  // Fatal on a mismatch, because the loop indexes both lists by the same position; the order of
  // the packs is therefore checked too.
  ASSERT_EQ(StorePackages.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); i++) {
    SCOPED_TRACE(rows[i].sku);
    EXPECT_EQ(StorePackages[i]->type, rows[i].type);
    EXPECT_EQ(StorePackages[i]->sku, rows[i].sku);
    EXPECT_EQ(StorePackages[i]->amount, rows[i].amount);
    EXPECT_EQ(MyLevel::GetIABPrice(rows[i].sku, false), rows[i].price);
  }
  // Extra time has a default price although it is not among the packs.
  EXPECT_EQ(MyLevel::GetIABPrice(SKU_EXTRA_TIME, false), "$0.99");
  // An id without a price reads as Free, and the second argument only puts parentheses around the
  // answer.
  EXPECT_EQ(MyLevel::GetIABPrice("coins_1", false), "Free");
  EXPECT_EQ(MyLevel::GetIABPrice("coins_1", true), "(Free)");
  EXPECT_EQ(MyLevel::GetIABPrice("hints_10", true), "($0.99)");
}

TEST_F(Economy, PriceReportStripsThePrefixAndSkipsShortEntries) {
  // Entries are separated by ~ and fields by a backtick: id, then price, with further fields
  // ignored. The prefix qb. is cut from the id, so the first entry is stored as coins_3000.
  MyLevel::HandleIABInfo("qb.coins_3000`1,99 €~hints_10`£0.79`extra~qb.hints_45~`~qb.`x~hints_`~q`b.~~");
  EXPECT_EQ(MyLevel::GetIABPrice("coins_3000", false), "1,99 €");
  EXPECT_EQ(MyLevel::GetIABPrice("hints_10", false), "£0.79");
  // Its entry had no price field, so it was skipped and the default stays, as it does for
  // coins_8000, which the report did not name.
  EXPECT_EQ(MyLevel::GetIABPrice("hints_45", false), "$3.99");
  EXPECT_EQ(MyLevel::GetIABPrice("coins_8000", false), "$1.99");
  EXPECT_EQ(IABPriceServer.count("qb.coins_3000"), 0u);
  EXPECT_EQ(IABPriceServer.at(""), "x");  // "qb." alone names the empty id, harmlessly
  // An id shorter than the prefix is kept whole.
  EXPECT_EQ(IABPriceServer.count("q"), 1u);
  // A later report replaces a price from an earlier one, and an id without the prefix works the
  // same way.
  MyLevel::HandleIABInfo("coins_3000`$2.49");
  EXPECT_EQ(MyLevel::GetIABPrice("coins_3000", true), "($2.49)");
  MyLevel::HandleIABInfo("");
  // None of the reports, the empty one included, posts one of the watched events.
  EXPECT_TRUE(events.empty());
}

// Every answer ends the pending purchase and posts purchase_changed first. A pack's id then
// credits its amount, so 8 hints plus 45 make 53 and 300 coins plus 8000 make 8300. Extra time
// posts its own event without touching a balance or counting as a made purchase, and Error posts
// purchase_changed a second time before failed_purchase. Unknown ids do nothing more.
TEST_F(Economy, PurchaseAnswers) {
  struct Case {
    const char* result;
    int coins, hints;
    bool madePurchase;
    std::vector<std::string> events;
  } cases[] = {
      {"qb.hints_45", 300, 53, true, {"purchase_changed", "hint_balance_changed"}},
      {"coins_8000", 8300, 8, true, {"purchase_changed", "coin_balance_changed"}},
      {"qb.extra_time", 300, 8, false, {"purchase_changed", "purchased_extra_time"}},
      {"extra_time", 300, 8, false, {"purchase_changed", "purchased_extra_time"}},
      {"Error", 300, 8, false, {"purchase_changed", "purchase_changed", "failed_purchase"}},
      {"qb.Error", 300, 8, false, {"purchase_changed", "purchase_changed", "failed_purchase"}},
      {"error", 300, 8, false, {"purchase_changed"}},           // case matters: an unknown id
      {"qb.qb.hints_10", 300, 8, false, {"purchase_changed"}},  // one prefix only
      {"hints_10`x", 300, 8, false, {"purchase_changed"}},
      {"", 300, 8, false, {"purchase_changed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Each row starts from a store with just the two balances, so what an earlier row credited
    // cannot leak into its sums.
    host.prefs.clear();
    host.prefs["coin_balance"] = 300;
    host.prefs["hint_balance"] = 8;
    events.clear();
    // Set again for each row, since the previous answer cleared it and the check after the call
    // would otherwise pass without proof.
    IsPurchaseOn = true;
    MyLevel::HandleIABCallback(c.result);
    EXPECT_FALSE(IsPurchaseOn);
    EXPECT_EQ(Pref("coin_balance"), c.coins);
    EXPECT_EQ(Pref("hint_balance"), c.hints);
    EXPECT_EQ(VexelUtil::HasMadePurchase(), c.madePurchase);
    EXPECT_EQ(events, c.events);
  }
}

// Entry i of the table is the XP at which level i + 1 begins, 100 * i * i: entry 9 is 8100 and
// entry 99 is 980100.
TEST_F(Economy, XPTableAndLevelsAtBandEdges) {
  ASSERT_EQ(XPLevels.size(), 100u);
  EXPECT_EQ(XPLevels[0], 0);
  EXPECT_EQ(XPLevels[1], 100);
  EXPECT_EQ(XPLevels[2], 400);
  EXPECT_EQ(XPLevels[9], 8100);
  EXPECT_EQ(XPLevels[99], 980100);
  struct Case {
    int xp, level;
    // The share of the way from this level's start to the next one's. For 650 XP, level 3 runs
    // from 400 to 900, so it is 250 / 500 = 0.5. Level 100 has no next level and reads as full,
    // however large the XP.
    float partial;
  } cases[] = {{0, 1, 0.0f},
               {99, 1, 0.99f},
               {100, 2, 0.0f},
               {399, 2, 299.0f / 300.0f},
               {400, 3, 0.0f},
               {650, 3, 0.5f},
               {980099, 99, 19700.0f / 19701.0f},
               {980100, 100, 1.0f},
               {2000000000, 100, 1.0f}};
  for (const Case& c : cases) {
    MyLevel::CalcXPLevel(c.xp);
    EXPECT_EQ(XPLevel, c.level) << c.xp;
    EXPECT_FLOAT_EQ(XPLevelPartial, c.partial) << c.xp;
  }
  // Leaves level 3 and a fraction of 0.5 behind, so the next call shows which of the two a
  // negative XP changes.
  MyLevel::CalcXPLevel(650);
  MyLevel::CalcXPLevel(-1);  // keeps the level, resets the fraction
  EXPECT_EQ(XPLevel, 3);
  EXPECT_FLOAT_EQ(XPLevelPartial, 0.0f);
}

}  // namespace
