#pragma once
// The player's economy: the three balances (coins, hints, XP) kept in the preference store and
// announced on every change, the store's packs and product ids with their prices, the host's
// billing answers turned into credited balances, and the XP table that turns XP into a level.

#include <map>
#include <string>
#include <vector>

#include "rules/RoomCatalog.h"

enum BalanceType {
  BalanceCoins = 0,
  BalanceHints = 1,
  BalanceXP = 2,
};

// One pack the store sells.
class MyStorePackage {
 public:
  MyStorePackage(BalanceType type, const std::string& sku, int amount);
  BalanceType type;  // coins or hints
  std::string sku;   // bare product id
  int amount;        // units credited
};

// A level band: the badge picture and colour of levels up to `maxLevel`.
struct MyLevelBand {
  int maxLevel;
  const char* starPath;
  unsigned color;
};

class MyLevel {
 public:
  // --- start-up
  static void GetStorePackages();     // the nine packs, in store order
  static void GetXPLevels();          // the 100 level thresholds
  static void GetIABDefaultPrices();  // built-in prices of the ten products

  // --- balances (never negative; the preference store is the source of truth)
  static void GetBalance(BalanceType type);              // loads, writing the default when absent
  static void SetBalance(BalanceType type, int value);   // stores, silently
  static void IncrBalance(BalanceType type, int delta);  // reloads, adds, stores, posts "<key>_changed"
  static int AddBalance(BalanceType type, int delta);    // the same, silently; the new balance
  static std::string GetBalancePrefName(BalanceType type);
  static int BalanceDefault(BalanceType type);

  // --- prices and purchases
  static std::string GetIABPrice(const std::string& sku, bool parentheses);  // server, built-in, or "Free"
  static void HandleIABInfo(const std::string& report);                      // "id`price~..." from the host
  static void HandleIABCallback(const std::string& result);                  // a product id or "Error"
  static void FailedPurchase();
  static std::string StripSkuPrefix(const std::string& text);  // drops a leading "qb."

  // --- extra time: the first on an install is free, later ones are bought (SKU_EXTRA_TIME)
  static bool IsExtraTimeFree();        // the free one has not been taken yet, or a paid one is owed
  static bool IsExtraTimeOwed();        // the next free one is a paid one owed (the install's gift is taken)
  static void TakeFreeExtraTime();      // records the free one as taken, else takes one owed
  static void BuyExtraTime();           // launches the purchase for the running game
  static void ReleaseExtraTime();       // that game is gone before the answer: a purchase made is owed instead
  static std::string ExtraTimePrice();  // "FREE" while free, else the product's price

  // --- levels
  static void CalcXPLevel(int xp);  // sets XPLevel and XPLevelPartial
  static const MyLevelBand& BandOf(int level);
};

// --- balances
extern std::map<BalanceType, int> Balances;
extern int CoinsStart;
extern int CoinsHourlyBonus;

// --- store
extern std::vector<MyStorePackage*> StorePackages;
extern std::string SKU_COINS_3000, SKU_COINS_8000, SKU_COINS_20000, SKU_COINS_60000, SKU_COINS_140000;
extern std::string SKU_HINTS_10, SKU_HINTS_45, SKU_HINTS_125, SKU_HINTS_200;
extern std::string SKU_EXTRA_TIME;
extern std::map<std::string, std::string> IABPriceDefault;
extern std::map<std::string, std::string> IABPriceServer;
extern int ExtraTimeReleased;  // extra-time purchases launched whose game was gone before their answer

// --- developer switches, off in the shipped program
extern bool DevInfiniteCoins;
extern bool DevInfiniteHints;
extern int DevForceXPLevel;

// --- levels
constexpr int MaxXPLevel = 100;
extern std::vector<int> XPLevels;  // XPLevels[i]: XP at which level i + 1 begins
extern int XPLevel;                // 0 until first computed
extern float XPLevelPartial;       // 0..1 towards the next level
