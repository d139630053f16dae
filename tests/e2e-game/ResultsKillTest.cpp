// A finished game's credit against the desktop host's real preference store (SQLite, one committed
// transaction per write) and a real SIGKILL: a child process credits game after game through the
// results screen's model operation, the test kills it at a random moment, then starts the core again
// on the same data folder, as the next launch would. Every game must be credited wholly or not at
// all: coins, XP and the lifetime statistics all count the same number of games.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "hosts/services/DesktopBridge.h"

namespace {

constexpr int Kills = 12;
// A win in London: the prize of 100 coins and 70 XP.
constexpr int Prize = 100, WinXP = 70;

// Start-ups that found a batch cut short by the kill and finished it.
int Finished = 0;

void StartCore(DesktopBridge* bridge, const std::string& dataDir) {
  eng::setLogHook([](const std::string& line) {
    if (line.find("prefs journal finished") != std::string::npos) Finished++;
  });
  eng::Director::getInstance()->reset();
  eng::Director::getInstance()->setWindowSize(540, 960);
  DesktopHostOptions options;
  options.dataDir = dataDir;
  options.fakeHost = true;
  std::string error;
  if (!bridge->Open(options, nullptr, &error)) {
    std::fprintf(stderr, "store not opened: %s\n", error.c_str());
    _exit(3);
  }
  SetHostBridge(bridge);
  VexelUtil::Init();  // finishes a batch the last kill interrupted
}

// The child: credits won games with distinct ids until it is killed (a fixed count could run out
// before the kill on a fast store); it dies with the test if the test dies first.
[[noreturn]] void CreditForever(const std::string& dataDir) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  DesktopBridge bridge;
  StartCore(&bridge, dataDir);
  for (long i = 0;; i++) {
    const std::string id = "1_" + std::to_string(getpid()) + "_" + std::to_string(i);
    auto* g =
        new MyGame("1", id, "WINLDNSOZERQKMTP", std::string(16, '0'), "FJO`3~ABCFJK`9", "0`Me`3`m3~1`Opp`4`f2", 0);
    MyGame::SetCurrent(g);
    g->StartClock();
    g->Play("NET", "FJO");
    g->CreditResults();
  }
}

struct Counts {
  int coins, xp, games, wins, winnings, xpEarned;
};

Counts Read(const std::string& dataDir) {
  DesktopBridge bridge;
  StartCore(&bridge, dataDir);
  Counts c{Balances[BalanceCoins],
           Balances[BalanceXP],
           VexelUtil::GetPrefInt("stat_no_games", 0),
           VexelUtil::GetPrefInt("stat_no_top_1", 0),
           VexelUtil::GetPrefInt("stat_sum_winnings", 0),
           VexelUtil::GetPrefInt("stat_sum_xp_earned", 0)};
  MyGame::SetCurrent(nullptr);
  SetHostBridge(nullptr);
  eng::Director::getInstance()->reset();
  eng::setLogHook(nullptr);
  return c;
}

TEST(ResultsKill, AKilledCreditIsWholeOrAbsentAfterTheNextLaunch) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("results_kill_" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(dir);
  srand48(getpid());
  int lastGames = 0;
  for (int k = 0; k < Kills; k++) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) CreditForever(dir);
    // Long enough for the store to open and some games to be credited, then anywhere in a game.
    usleep(useconds_t(150000 + lrand48() % 250000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed, exit status "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    Counts c = Read(dir);
    // Every game counted once everywhere, whatever write the kill interrupted.
    EXPECT_EQ(c.coins, CoinsStart + Prize * c.games) << "kill " << k;
    EXPECT_EQ(c.xp, WinXP * c.games) << "kill " << k;
    EXPECT_EQ(c.wins, c.games) << "kill " << k;
    EXPECT_EQ(c.winnings, Prize * c.games) << "kill " << k;
    EXPECT_EQ(c.xpEarned, WinXP * c.games) << "kill " << k;
    EXPECT_GE(c.games, lastGames) << "kill " << k;
    lastGames = c.games;
    // A second launch shows the same.
    Counts again = Read(dir);
    EXPECT_EQ(again.coins, c.coins);
    EXPECT_EQ(again.games, c.games);
  }
  EXPECT_GT(lastGames, 0);
  std::printf("%d games credited over %d kills; %d credits were cut short and finished at the next launch\n", lastGames,
              Kills, Finished);
  std::filesystem::remove_all(dir);
}

}  // namespace
