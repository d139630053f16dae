#include "economy/MyLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/Log.h"
#include "frame/Events.h"
#include "frame/VexelUtil.h"

std::map<BalanceType, int> Balances;
int CoinsStart = 300;
int CoinsHourlyBonus = 50;

std::vector<MyStorePackage*> StorePackages;
std::string SKU_COINS_3000 = "coins_3000";
std::string SKU_COINS_8000 = "coins_8000";
std::string SKU_COINS_20000 = "coins_20000";
std::string SKU_COINS_60000 = "coins_60000";
std::string SKU_COINS_140000 = "coins_140000";
std::string SKU_HINTS_10 = "hints_10";
std::string SKU_HINTS_45 = "hints_45";
std::string SKU_HINTS_125 = "hints_125";
std::string SKU_HINTS_200 = "hints_200";
std::string SKU_EXTRA_TIME = "extra_time";
std::map<std::string, std::string> IABPriceDefault;
std::map<std::string, std::string> IABPriceServer;
int ExtraTimeReleased = 0;

bool DevInfiniteCoins = false;
bool DevInfiniteHints = false;
int DevForceXPLevel = -1;

std::vector<int> XPLevels;
int XPLevel = 0;
float XPLevelPartial = 0.0f;

namespace {
// Packs live for the run; the public list points into this store so a rebuild frees the old ones.
std::vector<std::unique_ptr<MyStorePackage>> PackageStore;

constexpr int HintsStart = 8;
constexpr int XPStart = 0;
// Marks an absent balance key: balances themselves are never negative.
constexpr int BalanceAbsent = -1;
const std::string SkuPrefix = "qb.";
const std::string PurchaseError = "Error";
const char* const ExtraTimeFreeTakenKey = "HasHadExtraTimeFree";
const char* const ExtraTimeOwedKey = "ExtraTimeOwed";

// Badge bands by upper level bound; the last band takes every higher level.
constexpr MyLevelBand LevelBands[] = {
    {5, "gfx/star_1.png", 0xC5AA6B},  {10, "gfx/star_2.png", 0xE69A73}, {15, "gfx/star_3.png", 0xB5BAB5},
    {20, "gfx/star_4.png", 0xFFD25A}, {25, "gfx/star_5.png", 0x94AEA4}, {35, "gfx/star_6.png", 0xF972F9},
    {45, "gfx/star_7.png", 0x4BB2FD}, {55, "gfx/star_8.png", 0x7BD708}, {MaxXPLevel, "gfx/star_9.png", 0xDE2021},
};
}  // namespace

MyStorePackage::MyStorePackage(BalanceType type_, const std::string& sku_, int amount_)
    : type(type_), sku(sku_), amount(amount_) {}

void MyLevel::GetStorePackages() {
  StorePackages.clear();
  PackageStore.clear();
  auto add = [](BalanceType type, const std::string& sku, int amount) {
    PackageStore.push_back(std::make_unique<MyStorePackage>(type, sku, amount));
    StorePackages.push_back(PackageStore.back().get());
  };
  add(BalanceCoins, SKU_COINS_3000, 3000);
  add(BalanceCoins, SKU_COINS_8000, 8000);
  add(BalanceCoins, SKU_COINS_20000, 20000);
  add(BalanceCoins, SKU_COINS_60000, 60000);
  add(BalanceCoins, SKU_COINS_140000, 140000);
  add(BalanceHints, SKU_HINTS_10, 10);
  add(BalanceHints, SKU_HINTS_45, 45);
  add(BalanceHints, SKU_HINTS_125, 125);
  add(BalanceHints, SKU_HINTS_200, 200);
}

void MyLevel::GetXPLevels() {
  XPLevels.assign(MaxXPLevel, 0);
  for (int i = 1; i < MaxXPLevel; i++) XPLevels[i] = static_cast<int>(std::pow(static_cast<float>(i), 2.0f) * 100.0f);
}

void MyLevel::GetIABDefaultPrices() {
  IABPriceDefault.clear();
  IABPriceDefault[SKU_COINS_3000] = "$0.99";
  IABPriceDefault[SKU_COINS_8000] = "$1.99";
  IABPriceDefault[SKU_COINS_20000] = "$3.99";
  IABPriceDefault[SKU_COINS_60000] = "$9.99";
  IABPriceDefault[SKU_COINS_140000] = "$19.99";
  IABPriceDefault[SKU_HINTS_10] = "$0.99";
  IABPriceDefault[SKU_HINTS_45] = "$3.99";
  IABPriceDefault[SKU_HINTS_125] = "$9.99";
  IABPriceDefault[SKU_HINTS_200] = "$14.99";
  IABPriceDefault[SKU_EXTRA_TIME] = "$0.99";
}

std::string MyLevel::GetBalancePrefName(BalanceType type) {
  switch (type) {
    case BalanceCoins:
      return "coin_balance";
    case BalanceHints:
      return "hint_balance";
    case BalanceXP:
      return "xp_balance";
  }
  return "";
}

int MyLevel::BalanceDefault(BalanceType type) {
  switch (type) {
    case BalanceCoins:
      return CoinsStart;
    case BalanceHints:
      return HintsStart;
    case BalanceXP:
      return XPStart;
  }
  return 0;
}

void MyLevel::GetBalance(BalanceType type) {
  int value = VexelUtil::GetPrefInt(GetBalancePrefName(type), BalanceAbsent);
  if (value == BalanceAbsent) {
    SetBalance(type, BalanceDefault(type));
    return;
  }
  if (value < 0) {
    // Only a damaged store holds one: every write clamps at 0, so the balance starts again from there.
    eng::log("balance %s stored as %d, read as 0", GetBalancePrefName(type).c_str(), value);
    SetBalance(type, 0);
    return;
  }
  Balances[type] = value;
}

void MyLevel::SetBalance(BalanceType type, int value) {
  if (value < 0) value = 0;
  Balances[type] = value;
  VexelUtil::SetPrefInt(GetBalancePrefName(type), value);
}

void MyLevel::IncrBalance(BalanceType type, int delta) {
  if (delta == 0) return;
  AddBalance(type, delta);
  Events::Post(GetBalancePrefName(type) + "_changed");
}

// The results screen credits a game when it is built and shows the change later, so the writing and
// the announcing are apart.
int MyLevel::AddBalance(BalanceType type, int delta) {
  GetBalance(type);
  if (delta == 0) return Balances[type];
  // Widen before adding: a large credit on a large balance must not wrap into a negative one, nor a
  // large fee into a positive one.
  long long sum = std::clamp<long long>(static_cast<long long>(Balances[type]) + delta, 0, INT32_MAX);
  SetBalance(type, static_cast<int>(sum));
  return Balances[type];
}

std::string MyLevel::StripSkuPrefix(const std::string& text) {
  if (text.compare(0, SkuPrefix.size(), SkuPrefix) == 0) return text.substr(SkuPrefix.size());
  return text;
}

std::string MyLevel::GetIABPrice(const std::string& sku, bool parentheses) {
  std::string price = "Free";
  if (auto it = IABPriceServer.find(sku); it != IABPriceServer.end())
    price = it->second;
  else if (auto it2 = IABPriceDefault.find(sku); it2 != IABPriceDefault.end())
    price = it2->second;
  return parentheses ? "(" + price + ")" : price;
}

void MyLevel::HandleIABInfo(const std::string& report) {
  eng::log("here %s", report.c_str());
  for (const std::string& entry : VexelUtil::split(report, '~')) {
    std::vector<std::string> fields = VexelUtil::split(entry, '`');
    if (fields.size() < 2) continue;
    IABPriceServer[StripSkuPrefix(fields[0])] = fields[1];
  }
}

void MyLevel::HandleIABCallback(const std::string& result) {
  VexelUtil::SetPurchaseOn(false);
  eng::log("iab HandleIABCallback %s", result.c_str());
  std::string sku = StripSkuPrefix(result);
  if (sku == PurchaseError) {
    FailedPurchase();
    return;
  }
  if (sku == SKU_EXTRA_TIME) {
    // The host answers purchases in the order they were launched, so the oldest released one is this.
    if (ExtraTimeReleased > 0) {
      ExtraTimeReleased--;
      VexelUtil::SetPrefInt(ExtraTimeOwedKey, VexelUtil::GetPrefInt(ExtraTimeOwedKey, 0) + 1);
      eng::log("iab extra time paid after its game was gone: owed to the next offer");
      return;
    }
    Events::Post("purchased_extra_time");
    return;
  }
  for (MyStorePackage* pack : StorePackages) {
    if (pack->sku != sku) continue;
    VexelUtil::SetPrefBool("HasMadePurchase", true);
    IncrBalance(pack->type, pack->amount);
    return;
  }
  eng::log("iab no pack for %s", sku.c_str());
}

void MyLevel::FailedPurchase() {
  VexelUtil::SetPurchaseOn(false);
  // A released purchase that fails settles it; the game screen waiting on a later one keeps waiting.
  if (ExtraTimeReleased > 0 && SKU_LAST == SKU_EXTRA_TIME) {
    ExtraTimeReleased--;
    eng::log("iab extra time failed after its game was gone");
    return;
  }
  Events::Post("failed_purchase");
}

// The free extra time is a one-time gift per install: the flag lives in the preference store so a
// reinstall, not a new game or a restart, gives it again.
// A paid one whose game was lost before the purchase's answer (the server gave the game up) cannot
// be given to that game any more: it is stored as owed and the next offer gives it free, with the
// two hints that come with it, so a purchase made is granted once.
bool MyLevel::IsExtraTimeFree() { return !VexelUtil::GetPrefBool(ExtraTimeFreeTakenKey, false) || IsExtraTimeOwed(); }

bool MyLevel::IsExtraTimeOwed() { return VexelUtil::GetPrefInt(ExtraTimeOwedKey, 0) > 0; }

void MyLevel::TakeFreeExtraTime() {
  if (!VexelUtil::GetPrefBool(ExtraTimeFreeTakenKey, false))
    VexelUtil::SetPrefBool(ExtraTimeFreeTakenKey, true);
  else if (int owed = VexelUtil::GetPrefInt(ExtraTimeOwedKey, 0); owed > 0)
    VexelUtil::SetPrefInt(ExtraTimeOwedKey, owed - 1);
}

void MyLevel::BuyExtraTime() { VexelUtil::LaunchPurchase(SKU_EXTRA_TIME); }

void MyLevel::ReleaseExtraTime() {
  ExtraTimeReleased++;
  eng::log("iab extra time awaited by a game that is gone");
}

std::string MyLevel::ExtraTimePrice() { return IsExtraTimeFree() ? "FREE" : GetIABPrice(SKU_EXTRA_TIME, false); }

void MyLevel::CalcXPLevel(int xp) {
  XPLevelPartial = 0.0f;
  for (int i = static_cast<int>(XPLevels.size()) - 1; i >= 0; i--) {
    if (XPLevels[i] > xp) continue;
    XPLevel = i + 1;
    if (i == static_cast<int>(XPLevels.size()) - 1)
      XPLevelPartial = 1.0f;
    else
      XPLevelPartial = static_cast<float>(xp - XPLevels[i]) / static_cast<float>(XPLevels[i + 1] - XPLevels[i]);
    break;
  }
  if (DevForceXPLevel != -1) XPLevel = DevForceXPLevel;
}

const MyLevelBand& MyLevel::BandOf(int level) {
  for (const MyLevelBand& band : LevelBands)
    if (level <= band.maxLevel) return band;
  return LevelBands[std::size(LevelBands) - 1];
}
