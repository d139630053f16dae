// Crediting a finished game: once per game, everything in one preference batch, and a kill at any
// write of it finished by the next start-up so that nothing is lost and nothing doubled.
#include <gtest/gtest.h>

#include <climits>

#include "economy/MyLevel.h"
#include "engine/Clock.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"
#include "tests/core/FakeHost.h"

namespace {

// A store that stops taking writes after `writesLeft` of them: the process was killed there.
class KilledHost : public FakeHost {
 public:
  int writesLeft = INT_MAX;
  void SetPrefString(const std::string& k, const std::string& v) override {
    if (Allow()) FakeHost::SetPrefString(k, v);
  }
  void SetPrefInt(const std::string& k, int v) override {
    if (Allow()) FakeHost::SetPrefInt(k, v);
  }
  void SetPrefBool(const std::string& k, bool v) override {
    if (Allow()) FakeHost::SetPrefBool(k, v);
  }
  void SetPrefFloat(const std::string& k, float v) override {
    if (Allow()) FakeHost::SetPrefFloat(k, v);
  }
  int attempted = 0;

 private:
  bool Allow() {
    attempted++;
    return writesLeft-- > 0;
  }
};

using Store = std::map<std::string, FakeHost::PrefValue>;

class GameCredit : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    eng::Clock::setManual(true);
    eng::Clock::setTime({1700000000, 0});
  }
  void TearDown() override {
    MyGame::SetCurrent(nullptr);
    eng::Clock::setManual(false);
  }
  // A won London game: NET (3) and WINNER (9) against an opponent's 3.
  static MyGame* Won(const std::string& gameId = "1_1") {
    MyGame* g = new MyGame("1", gameId, "WINLDNSOZERQKMTP", std::string(16, '0'), "FJO`3~ABCFJK`9~BCFJK`7",
                           "0`Me`5`m1~1`You`5`f1", 0);
    MyGame::SetCurrent(g);
    g->StartClock();
    g->Play("NET", "FJO");
    g->Play("WINNER", "ABCFJK");
    g->HandleOPlay(gameId + "`1`IN`3`3");
    return g;
  }
  static Store Without(Store s, const std::string& key) {
    s.erase(key);
    return s;
  }
  const Store start{{"coin_balance", 250},
                    {"xp_balance", 40},
                    {"hint_balance", 8},
                    {"stat_no_games", 3},
                    {"stat_max_game_score", 30}};
};

TEST_F(GameCredit, CreditsEverythingOnceAndARepeatWritesNothing) {
  FakeHost host;
  host.prefs = start;
  MyGame* g = Won();
  ASSERT_TRUE(g->CreditResults());
  EXPECT_EQ(g->coinsBefore, 250);
  EXPECT_EQ(g->xpBefore, 40);
  EXPECT_EQ(std::get<int>(host.prefs["coin_balance"]), 350);
  EXPECT_EQ(std::get<int>(host.prefs["xp_balance"]), 110);
  EXPECT_EQ(Balances[BalanceCoins], 350);
  EXPECT_EQ(Balances[BalanceXP], 110);
  EXPECT_EQ(std::get<int>(host.prefs["stat_no_games"]), 4);
  EXPECT_EQ(std::get<int>(host.prefs["stat_max_game_score"]), 30);  // 12 is no record
  EXPECT_TRUE(std::get<bool>(host.prefs["HasPlayedOnce"]));
  EXPECT_EQ(std::get<std::string>(host.prefs["results_credited"]), g->CreditKey());
  EXPECT_EQ(std::get<std::string>(host.prefs["pref_journal"]), "");
  ASSERT_EQ(g->stats.size(), 6u);
  EXPECT_EQ(g->stats[2]->best, 30);  // compared with the record before this game

  // A second call for the same game (a rebuilt results screen) writes nothing at all.
  const int writes = host.prefWrites;
  EXPECT_FALSE(g->CreditResults());
  EXPECT_EQ(host.prefWrites, writes);
  EXPECT_EQ(std::get<int>(host.prefs["coin_balance"]), 350);
}

TEST_F(GameCredit, TheSameGameIdInALaterServerRunIsANewGame) {
  FakeHost host;
  host.prefs = start;
  Won("1_1")->CreditResults();
  // The embedded server numbers its games from 1 again after a restart: a game with the same id but
  // another start is credited; a copy of the credited game itself is not.
  eng::Clock::advance(90);
  MyGame* again = Won("1_1");
  EXPECT_TRUE(again->CreditResults());
  EXPECT_EQ(std::get<int>(host.prefs["coin_balance"]), 450);
  const std::string key = again->CreditKey();
  const timeval start = again->startTime;
  MyGame* copy = Won("1_1");  // frees `again`
  copy->startTime = start;
  ASSERT_EQ(copy->CreditKey(), key);
  EXPECT_FALSE(copy->CreditResults());
  EXPECT_EQ(std::get<int>(host.prefs["coin_balance"]), 450);
  EXPECT_EQ(std::get<int>(host.prefs["stat_no_games"]), 5);
  // The copy still has its lists in order and its prize worked out for display.
  EXPECT_EQ(copy->myWords.front()->word, "WINNER");
  EXPECT_EQ(copy->winnings, 100);
}

TEST_F(GameCredit, TheTutorialIsNeverCredited) {
  FakeHost host;
  MyGame* t = MyGame::MakeTutorialGame();
  MyGame::SetCurrent(t);
  EXPECT_FALSE(t->CreditResults());
  EXPECT_EQ(host.prefWrites, 0);
}

// The heart of it: kill the process at each write of the credit in turn, start again, and the store
// holds either the state before the game (killed before the batch was journalled) or exactly the
// state of one whole credit.
TEST_F(GameCredit, AKillAtAnyWriteLosesNothingAndDoublesNothing) {
  Store full;
  int total = 0;
  {
    KilledHost host;
    host.prefs = start;
    Won()->CreditResults();
    full = Without(host.prefs, "pref_journal");
    total = host.attempted;
  }
  ASSERT_GT(total, 10);
  for (int kill = 0; kill <= total; kill++) {
    Store afterKill;
    {
      KilledHost host;
      host.prefs = start;
      host.writesLeft = kill;
      Won()->CreditResults();
      afterKill = host.prefs;
    }
    FakeHost relaunch;
    relaunch.prefs = afterKill;
    VexelUtil::RecoverPrefBatch();
    Store now = Without(relaunch.prefs, "pref_journal");
    if (kill == 0)
      EXPECT_EQ(now, start) << "killed before the journal";
    else
      EXPECT_EQ(now, full) << "killed after write " << kill;
    // A second start-up finds nothing left to do.
    EXPECT_FALSE(VexelUtil::RecoverPrefBatch()) << kill;
  }
}

TEST_F(GameCredit, BatchReadsSeeHeldWritesAndABadJournalIsDropped) {
  FakeHost host;
  host.prefs["n"] = 1;
  VexelUtil::BeginPrefBatch();
  VexelUtil::SetPrefInt("n", 5);
  VexelUtil::SetPrefString("word", std::string("a`b~c:9:\0x", 10));
  EXPECT_EQ(VexelUtil::GetPrefInt("n", 0), 5);
  EXPECT_EQ(VexelUtil::GetPrefBool("n", true), true);  // another type answers the default
  EXPECT_EQ(host.prefWrites, 0);
  VexelUtil::CommitPrefBatch();
  EXPECT_FALSE(VexelUtil::IsPrefBatchOpen());
  EXPECT_EQ(std::get<int>(host.prefs["n"]), 5);
  EXPECT_EQ(std::get<std::string>(host.prefs["word"]), std::string("a`b~c:9:\0x", 10));

  const char* bad[] = {"I1:n", "I1:n9:5", "X1:n1:5", "I0:1:5", "I99999999:n1:5", "Ia:n1:5"};
  for (const char* journal : bad) {
    host.prefs["pref_journal"] = std::string(journal);
    host.prefs["n"] = 1;
    EXPECT_FALSE(VexelUtil::RecoverPrefBatch()) << journal;
    EXPECT_EQ(std::get<int>(host.prefs["n"]), 1) << journal;
    EXPECT_EQ(std::get<std::string>(host.prefs["pref_journal"]), "") << journal;
  }
  host.prefs["pref_journal"] = std::string("I1:n2:42B1:f1:1S1:s0:");
  EXPECT_TRUE(VexelUtil::RecoverPrefBatch());
  EXPECT_EQ(std::get<int>(host.prefs["n"]), 42);
  EXPECT_TRUE(std::get<bool>(host.prefs["f"]));
  EXPECT_EQ(std::get<std::string>(host.prefs["s"]), "");
}

}  // namespace
