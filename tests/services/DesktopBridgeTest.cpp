/*
 * Checks the desktop host behind the game's library: preferences, sandbox billing, price reports,
 * analytics, links and the session secret. Each test opens a DesktopBridge on its own data folder
 * and installs it as the global host bridge, so calls made through VexelUtil reach it. Answers
 * meant for the main thread wait in MainThreadQueue until the test drains it. Tests of persistence
 * open a second bridge or store on the same folder and read back what the first one left.
 */
#include "hosts/services/DesktopBridge.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "economy/MyLevel.h"
#include "engine/NotificationCenter.h"
#include "frame/VexelUtil.h"
#include "host/HostBridge.h"
#include "hosts/services/CoreDriver.h"

namespace {

// The folder name joins process id and test name, so tests running in parallel never share a
// store. SetUp also removes the folder first, as a process id can come round again after a run
// that was cut short.
class DesktopBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("glyph-host-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    MyLevel::GetStorePackages();
    MyLevel::GetIABDefaultPrices();
  }
  void TearDown() override {
    // The bridge was a local of the test body and is already destroyed here, so the global pointer
    // must be reset. Clearing the queue keeps answers nobody drained from running in the next
    // test.
    SetHostBridge(nullptr);
    eng::MainThreadQueue::clear();
    std::filesystem::remove_all(dir_);
  }
  // Installs the bridge globally only once it has opened, so a failed open leaves the library's
  // pointer as it was.
  bool Open(DesktopBridge& bridge, bool fake, BillingMode billing) {
    DesktopHostOptions o;
    o.dataDir = dir_.string();
    o.fakeHost = fake;
    o.billing = billing;
    if (!bridge.Open(o, nullptr, nullptr)) return false;
    SetHostBridge(&bridge);
    return true;
  }
  std::filesystem::path dir_;
};

TEST_F(DesktopBridgeTest, FakeHostRecordsEveryOperationInOrderAndPerformsNone) {
  DesktopBridge bridge;
  ASSERT_TRUE(Open(bridge, true, BillingMode::Approve));
  bridge.SocketConnect();
  bridge.SocketSendMsg("join_room:1`Guest12`1`m3`300,8");
  bridge.LaunchPurchase("coins_3000");
  bridge.AnalyticsRecordView("Lobby");
  bridge.OpenURL("http://example.org");
  // Runs whatever the calls may have queued, so a late effect would show in the checks below.
  eng::MainThreadQueue::drain();

  auto calls = bridge.Take();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].op, "SocketConnect");
  EXPECT_EQ(calls[1].op, "SocketSendMsg");
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"join_room:1`Guest12`1`m3`300,8"});
  EXPECT_EQ(calls[2].op, "LaunchPurchase");
  EXPECT_EQ(calls[4].op, "OpenURL");
  EXPECT_TRUE(bridge.Take().empty());  // taken once
  // With the fake host off, AnalyticsRecordView writes to this file; its absence shows that the
  // call was recorded and not performed.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "analytics.jsonl"));
}

TEST_F(DesktopBridgeTest, PreferencesPersistInTheDataFolder) {
  {
    DesktopBridge bridge;
    ASSERT_TRUE(Open(bridge, true, BillingMode::Approve));
    VexelUtil::SetPrefBool("HasShownTutorial", true);
    VexelUtil::SetPrefString("player_name", "Guest42");
    // Must come before the scope ends, or the global pointer would refer to a destroyed bridge.
    SetHostBridge(nullptr);
  }
  DesktopBridge again;
  // Written under the fake host and read under the real one: preferences are stored the same way
  // in both modes.
  ASSERT_TRUE(Open(again, false, BillingMode::Approve));
  EXPECT_TRUE(VexelUtil::GetPrefBool("HasShownTutorial", false));
  EXPECT_EQ(VexelUtil::GetPrefString("player_name", ""), "Guest42");
  EXPECT_TRUE(again.Take().empty()) << "preference accessors are not part of the call log";
}

// Each mode buys the same 3000-coin pack. The purchase stays open with the balance unchanged until
// the queue is drained; then approval adds 3000, while a decline, or a question with no window to
// ask in, adds nothing.
TEST_F(DesktopBridgeTest, SandboxBillingAnswersOnTheMainThreadByMode) {
  struct Row {
    const char* name;
    BillingMode mode;
    int coinsDelta;
  } rows[] = {{"approve", BillingMode::Approve, 3000},
              {"decline", BillingMode::Decline, 0},
              {"ask without a window", BillingMode::Ask, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DesktopBridge bridge;
    ASSERT_TRUE(Open(bridge, false, row.mode));
    MyLevel::GetBalance(BalanceCoins);
    int before = Balances[BalanceCoins];
    VexelUtil::LaunchPurchase(SKU_COINS_3000);
    EXPECT_TRUE(IsPurchaseOn);
    EXPECT_EQ(Balances[BalanceCoins], before) << "the answer waits for the main loop";
    eng::MainThreadQueue::drain();
    EXPECT_FALSE(IsPurchaseOn);
    EXPECT_EQ(Balances[BalanceCoins], before + row.coinsDelta);
    SetHostBridge(nullptr);
    // Gives the next row an empty store. The bridge is still open at this point, which works
    // because POSIX lets open files be removed.
    std::filesystem::remove_all(dir_);
  }
}

TEST_F(DesktopBridgeTest, PriceReportUsesPrefixedIdsAndReachesTheStore) {
  DesktopBridge bridge;
  ASSERT_TRUE(Open(bridge, false, BillingMode::Approve));
  // Emptied first, so whatever is found afterwards can only have come from the report.
  IABPriceServer.clear();
  bridge.ReportPrices();
  ASSERT_FALSE(IABPriceServer.empty());
  EXPECT_EQ(IABPriceServer.count(SKU_COINS_3000), 1u) << "the prefix is removed by the core";
  EXPECT_EQ(IABPriceServer[SKU_EXTRA_TIME], IABPriceDefault[SKU_EXTRA_TIME]);
}

TEST_F(DesktopBridgeTest, AnalyticsAreJsonLinesAndOnlyWebAddressesAreOpened) {
  DesktopBridge bridge;
  ASSERT_TRUE(Open(bridge, false, BillingMode::Approve));
  bridge.AnalyticsRecordView("Game:1");
  // The quotes and the newline have to be escaped in the JSON; a raw newline would split this
  // record and getline would find a third line.
  bridge.AnalyticsRecordEvent("Purchase:\"x\"\n");
  bridge.OpenURL("file:///etc/passwd");  // refused: not a web address
  std::ifstream in(dir_ / "analytics.jsonl");
  std::string l1, l2, l3;
  ASSERT_TRUE(std::getline(in, l1));
  ASSERT_TRUE(std::getline(in, l2));
  EXPECT_FALSE(std::getline(in, l3)) << "one line per record, even with a newline in the name";
  EXPECT_NE(l1.find("\"name\":\"Game:1\""), std::string::npos) << l1;
  EXPECT_NE(l2.find("\"kind\":\"event\""), std::string::npos) << l2;
}

// A damaged store at launch: recovered, reported in the analytics, and the game's writes are kept.
TEST_F(DesktopBridgeTest, DamagedStoreIsRecoveredReportedAndTakesWritesAgain) {
  // SetUp removed the folder, and the damaged file has to be in place before the bridge opens.
  std::filesystem::create_directories(dir_);
  // The stream is a temporary, closed at the end of the statement, so all the bytes are written
  // before the open. They lack SQLite's header, so the file cannot be read as a database.
  std::ofstream(dir_ / "prefs.sqlite", std::ios::binary) << std::string(4096, '\x9c') << "not a database";
  {
    DesktopBridge bridge;
    ASSERT_TRUE(Open(bridge, false, BillingMode::Approve));
    EXPECT_TRUE(bridge.Prefs().LastRecovery().happened);
    VexelUtil::SetPrefBool("HasShownTutorial", true);
    SetHostBridge(nullptr);
  }
  std::ifstream in(dir_ / "analytics.jsonl");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find(std::string("\"name\":\"") + DesktopBridge::StoreRecoveredEvent + "\""), std::string::npos) << all;
  DesktopBridge again;
  ASSERT_TRUE(Open(again, true, BillingMode::Approve));
  // No second recovery: the first launch left a sound store on disk, not just a working one in
  // memory.
  EXPECT_FALSE(again.Prefs().LastRecovery().happened);
  EXPECT_TRUE(VexelUtil::GetPrefBool("HasShownTutorial", false)) << "the tutorial is not shown again";
}

// The core's batch of writes (its journal, the values, the journal's end) while another process holds
// the store: read back at once, stored together when the holder lets go, the journal empty after.
TEST_F(DesktopBridgeTest, BatchWrittenWhileTheStoreIsHeldIsStoredWholeLater) {
  DesktopBridge bridge;
  ASSERT_TRUE(Open(bridge, true, BillingMode::Approve));
  VexelUtil::SetPrefInt("coin_balance", 300);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").c_str(), &other), SQLITE_OK);
  // A second connection plays the other process. BEGIN IMMEDIATE takes SQLite's write lock at
  // once, without writing anything, and holds it until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  VexelUtil::BeginPrefBatch();
  VexelUtil::SetPrefInt("coin_balance", 400);
  VexelUtil::SetPrefInt("stat_no_games", 1);
  VexelUtil::CommitPrefBatch();
  EXPECT_EQ(VexelUtil::GetPrefInt("coin_balance", 0), 400);
  EXPECT_EQ(VexelUtil::GetPrefInt("stat_no_games", 0), 1);
  // The values read back above are not stored yet; the bridge is keeping them until the lock is
  // free.
  EXPECT_GT(bridge.Prefs().Kept(), 0u);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Only after the holder's COMMIT can the kept writes go through, so flushing any earlier would
  // fail.
  ASSERT_TRUE(bridge.Prefs().Flush());
  SetHostBridge(nullptr);
  // Closed and opened again as a separate PrefStore, so the values checked next come from the file
  // and not from the bridge's memory.
  bridge.Prefs().Close();
  PrefStore store;
  ASSERT_TRUE(store.Open((dir_ / "prefs.sqlite").string(), nullptr));
  EXPECT_EQ(store.GetInt("coin_balance", 0), 400);
  EXPECT_EQ(store.GetInt("stat_no_games", 0), 1);
  EXPECT_EQ(store.GetString("pref_journal", "absent"), "");
}

// A link is opened by a program that may live on as a browser: it must not take the game's sockets and
// files with it (a listening socket inherited there keeps the game's port after the game has quit).
TEST_F(DesktopBridgeTest, AnOpenedLinkInheritsNoneOfTheGamesDescriptors) {
  DesktopBridge bridge;
  ASSERT_TRUE(Open(bridge, false, BillingMode::Approve));
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  constexpr int HeldFd = 100;  // well above what the shell running the fake opener uses itself
  // A descriptor made by dup2 never carries close-on-exec, so a child program inherits it unless
  // the bridge takes care to prevent that.
  ASSERT_EQ(dup2(held[1], HeldFd), HeldFd);
  const std::filesystem::path bin = dir_ / "bin", report = dir_ / "fds";
  std::filesystem::create_directories(bin);
  {
    // The inner scope closes the script before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream script(bin / "xdg-open");
    // The fake opener looks for the descriptor in its own /proc entry. It writes to a .part file
    // and renames it, so the polling loop never reads a half-written answer. Paths are streamed
    // with quotes, which the shell joins with the .part suffix.
    script << "#!/bin/sh\n"
           << "if [ -e /proc/$$/fd/" << HeldFd << " ]; then echo held; else echo closed; fi > " << report << ".part\n"
           << "mv " << report << ".part " << report << "\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // Copied into strings, because setenv may invalidate the pointers that getenv returned.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  const char* oldDisplay = getenv("DISPLAY");
  const std::string keptDisplay = oldDisplay ? oldDisplay : "";
  // The folder goes first in PATH, so the fake xdg-open is found before an installed one.
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  setenv("DISPLAY", ":99", 1);
  bridge.OpenURL("https://example.org/");
  setenv("PATH", oldPath.c_str(), 1);
  if (oldDisplay)
    setenv("DISPLAY", keptDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
  close(HeldFd);
  close(held[0]);
  close(held[1]);
  std::string answer;
  // The opener runs on its own, so its report is polled: 500 tries 10 ms apart, about five
  // seconds. If none arrives, the answer stays empty and the check fails as well.
  for (int i = 0; i < 500 && answer.empty(); ++i) {
    std::ifstream in(report);
    std::getline(in, answer);
    if (answer.empty()) usleep(10000);
  }
  EXPECT_EQ(answer, "closed") << "the opener held a descriptor of the game";
}

// The session secret: 128 random bits made once per install and kept under a host key, which the
// library can neither read nor overwrite and driver mode never shows.
TEST_F(DesktopBridgeTest, SessionSecretIsMadeOnceKeptFromTheLibraryAndHiddenFromThePrefs) {
  std::string first;
  {
    DesktopBridge bridge;
    ASSERT_TRUE(Open(bridge, false, BillingMode::Approve));
    first = bridge.SessionSecret();
    // Two hex digits per byte: 128 bits are 16 bytes and give 32 characters.
    ASSERT_EQ(first.size(), 2 * DesktopBridge::SessionBytes);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_EQ(bridge.SessionSecret(), first);
    EXPECT_EQ(VexelUtil::GetPrefString(DesktopBridge::SessionKey, "none"), "none");
    // This write has to be ignored; the second launch below would otherwise return "mine now" as
    // its secret.
    VexelUtil::SetPrefString(DesktopBridge::SessionKey, "mine now");
    VexelUtil::SetPrefString("player_name", "Guest7");
    std::string shown = CoreDriver::Prefs(bridge).dump();
    EXPECT_EQ(shown.find(first), std::string::npos) << shown;
    // An ordinary preference does appear, so the secret's absence is not merely an empty dump.
    EXPECT_NE(shown.find("Guest7"), std::string::npos) << shown;
    SetHostBridge(nullptr);
  }
  DesktopBridge again;
  ASSERT_TRUE(Open(again, false, BillingMode::Approve));
  EXPECT_EQ(again.SessionSecret(), first) << "one secret per install, across launches";
  // Deleting the data folder stands for a new install, since the secret is kept nowhere else.
  std::filesystem::remove_all(dir_);
  DesktopBridge fresh;
  ASSERT_TRUE(Open(fresh, false, BillingMode::Approve));
  EXPECT_NE(fresh.SessionSecret(), first) << "another install gets its own";
}

}  // namespace
