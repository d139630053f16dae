// The end of a game: word order, prize, XP and every lifetime statistic rule, against the recording
// fake host's preference store.
#include <gtest/gtest.h>

#include <climits>

#include "engine/Clock.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"
#include "tests/core/FakeHost.h"

namespace {

// London 4x4:  W I N L / D N S O / Z E R Q / K M T P
const char* Board = "WINLDNSOZERQKMTP";

// Plays short games to their end and checks the ranking, prize, XP and stat_ preferences that
// FinalizeGame leaves behind. A test builds a game, feeds it local words through Play and the
// other player's through HandleOPlay, calls FinalizeGame, then reads the word lists, the stats
// lines and the stored keys. Keys put in host.prefs before FinalizeGame act as the earlier
// records. The store lives as long as the fixture object, so games within one test add up while
// each test starts with a new store.
class GameResults : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    eng::Clock::setManual(true);
  }
  void TearDown() override {
    MyGame::SetCurrent(nullptr);
    // A global that one test sets to 1; left in place it would force the local rank in tests that
    // run afterwards.
    DevForcePos = -1;
    eng::Clock::setManual(false);
  }
  // A London game of the local player 0 against player 1.
  MyGame* Make(const std::string& words, const std::string& roomId = "1") {
    // Path letters A to P index the 16 board letters row by row, so "FJO" picks squares 5, 9 and
    // 14: N, E, T.
    MyGame* g = new MyGame(roomId, "7_3", Board, std::string(16, '0'), words, "0`Me`5`m1~1`You`5`f1", 0);
    MyGame::SetCurrent(g);
    return g;
  }
  // An absent key reads as -999, so a result of 0 proves that a zero was really written.
  int Int(const std::string& key) {
    auto it = host.prefs.find(key);
    return it == host.prefs.end() ? -999 : std::get<int>(it->second);
  }
  std::string Str(const std::string& key) {
    auto it = host.prefs.find(key);
    return it == host.prefs.end() ? "<absent>" : std::get<std::string>(it->second);
  }
  static std::vector<std::string> Texts(const std::vector<MyWord*>& words) {
    std::vector<std::string> out;
    for (const MyWord* w : words) out.push_back(w->word);
    return out;
  }
  FakeHost host;
};

TEST_F(GameResults, WordListsAreOrderedByScoreLengthThenBytes) {
  // WINNER leads INNER by length at score 9. Among the 3s the three-letter words precede IN, with
  // NET before WIN in byte order. NINE comes last because its score is 1, although it is longer
  // than NET.
  MyGame* g = Make("BC`3~FJO`3~ABC`3~BCFJK`9~ABCFJK`9~CBFJ`1");
  g->Play("IN", "BC");
  g->Play("WINNER", "ABCFJK");
  g->Play("NET", "FJO");
  g->HandleOPlay("7_3`1`WIN`3`3");
  g->HandleOPlay("7_3`1`ZZZ`5`8");  // not on the board's list: never shown
  g->FinalizeGame();
  EXPECT_EQ(Texts(g->allWords), (std::vector<std::string>{"WINNER", "INNER", "NET", "WIN", "IN", "NINE"}));
  EXPECT_EQ(Texts(g->myWords), (std::vector<std::string>{"WINNER", "NET", "IN"}));
  EXPECT_EQ(Texts(g->foundWords), (std::vector<std::string>{"WINNER", "NET", "WIN", "IN"}));
}

TEST_F(GameResults, FirstGameWonSetsEveryStatisticAndNewRecords) {
  MyGame* g = Make("FJO`3~ABCFJK`9~BCFJK`7");
  g->Play("NET", "FJO");
  g->Play("WINNER", "ABCFJK");
  // NOPE is not on the list but still counts as an attempt: 2 valid words of 3 is 66.7, stored as
  // 66.
  g->Play("NOPE", "AB");
  g->FinalizeGame();
  EXPECT_EQ(g->position, 1);
  EXPECT_EQ(g->winnings, 100);
  EXPECT_EQ(g->myPlayer->winnings, 100);
  EXPECT_EQ(g->opponent->winnings, 0);
  EXPECT_EQ(g->xpEarned, 70);
  const std::pair<const char*, int> ints[] = {
      {"stat_no_games", 1},        {"stat_no_top_1", 1},        {"stat_word_count", 2},    {"stat_max_word_count", 2},
      {"stat_sum_game_score", 12}, {"stat_max_game_score", 12}, {"stat_sum_position", 1},  {"stat_min_position", 1},
      {"stat_sum_length", 9},      {"stat_max_word_score", 9},  {"stat_max_length", 6},    {"stat_no_word_attempts", 3},
      {"stat_max_accuracy", 66},   {"stat_sum_winnings", 100},  {"stat_max_winning", 100}, {"stat_sum_xp_earned", 70},
      {"stat_max_xp_earned", 70},
  };
  for (auto [key, value] : ints) EXPECT_EQ(Int(key), value) << key;
  EXPECT_EQ(Str("stat_max_word_score_word"), "WINNER");
  EXPECT_EQ(Str("stat_max_length_word"), "WINNER");

  struct Line {
    const char* name;
    int value;
  } lines[] = {{"XP Earned", 70}, {"Words Found", 2}, {"Score", 12},
               {"Best Word", 9},  {"Accuracy", 66},   {"Longest Word", 6}};
  ASSERT_EQ(g->stats.size(), std::size(lines));
  for (size_t i = 0; i < std::size(lines); i++) {
    SCOPED_TRACE(lines[i].name);
    EXPECT_EQ(g->stats[i]->name, lines[i].name);
    EXPECT_EQ(g->stats[i]->value, lines[i].value);
    EXPECT_EQ(g->stats[i]->best, 0);
    EXPECT_TRUE(g->stats[i]->isNewRecord);
    EXPECT_EQ(g->stats[i]->text, "");
  }
}

TEST_F(GameResults, LostGameWithoutWordsOrAttemptsTouchesOnlyItsKeys) {
  MyGame* g = Make("FJO`3");
  g->HandleOPlay("7_3`1`NET`3`3");
  g->FinalizeGame();
  EXPECT_EQ(g->position, 2);
  EXPECT_EQ(g->winnings, 0);
  EXPECT_EQ(g->opponent->winnings, 100);
  EXPECT_EQ(g->xpEarned, 25);
  // This total is written even when the game adds 0, while the keys in the loop below must not be
  // created. A maximum of 0, for one, does not beat an absent record, which itself counts as 0.
  EXPECT_EQ(Int("stat_word_count"), 0);
  EXPECT_EQ(Int("stat_min_position"), 2);  // an absent best position counts as 8
  EXPECT_EQ(Int("stat_sum_position"), 2);
  EXPECT_EQ(Int("stat_no_word_attempts"), 0);
  EXPECT_EQ(Int("stat_no_games"), 1);
  EXPECT_EQ(Int("stat_sum_winnings"), 0);
  EXPECT_EQ(Int("stat_max_xp_earned"), 25);
  for (const char* key : {"stat_sum_length", "stat_max_word_score", "stat_max_length", "stat_max_accuracy",
                          "stat_max_winning", "stat_no_top_1", "stat_max_word_count", "stat_max_game_score",
                          "stat_max_word_score_word", "stat_max_length_word"})
    EXPECT_EQ(host.prefs.count(key), 0u) << key;
  ASSERT_EQ(g->stats.size(), 6u);
  EXPECT_EQ(g->stats[3]->value, 0);  // Best Word
  EXPECT_EQ(g->stats[5]->value, 0);  // Longest Word
  for (size_t i = 1; i < 6; i++) EXPECT_FALSE(g->stats[i]->isNewRecord) << g->stats[i]->name;
  EXPECT_TRUE(g->stats[0]->isNewRecord);  // 25 XP beats an absent record
}

TEST_F(GameResults, RecordsAreComparedBeforeTheUpdateAndEqualsWriteNothing) {
  host.prefs["stat_max_word_score"] = 9;
  host.prefs["stat_max_word_score_word"] = std::string("OLD");
  host.prefs["stat_max_length"] = 3;
  host.prefs["stat_max_length_word"] = std::string("OLD");
  host.prefs["stat_max_xp_earned"] = 100;
  host.prefs["stat_max_game_score"] = 5;
  host.prefs["stat_min_position"] = 1;
  host.prefs["stat_no_games"] = 4;
  host.prefs["stat_no_top_1"] = 2;
  MyGame* g = Make("ABCFJK`9~FJO`9");
  g->Play("NET", "FJO");
  g->Play("WINNER", "ABCFJK");
  for (int i = 0; i < 6; i++) g->Play("NO", "AE");  // 2 of 8: accuracy 25
  g->FinalizeGame();
  EXPECT_EQ(Int("stat_max_word_score"), 9);
  EXPECT_EQ(Str("stat_max_word_score_word"), "OLD");  // equal score: no new record, nothing written
  EXPECT_EQ(Int("stat_max_length"), 6);
  EXPECT_EQ(Str("stat_max_length_word"), "WINNER");
  EXPECT_EQ(Int("stat_max_game_score"), 18);
  EXPECT_EQ(Int("stat_max_xp_earned"), 100);
  EXPECT_EQ(Int("stat_min_position"), 1);
  EXPECT_EQ(Int("stat_no_games"), 5);
  EXPECT_EQ(Int("stat_no_top_1"), 3);
  EXPECT_EQ(Int("stat_max_accuracy"), 25);
  // Lines: XP 70 vs 100, Score 18 vs 5, Best Word 9 vs 9, Longest 6 vs 3.
  EXPECT_EQ(g->stats[0]->best, 100);
  EXPECT_FALSE(g->stats[0]->isNewRecord);
  // The line keeps the record from before this game. If the new maximum were stored first, it
  // would compare 18 with 18 instead of 18 with 5.
  EXPECT_EQ(g->stats[2]->best, 5);
  EXPECT_TRUE(g->stats[2]->isNewRecord);
  EXPECT_EQ(g->stats[3]->best, 9);
  EXPECT_FALSE(g->stats[3]->isNewRecord);
  EXPECT_EQ(g->stats[5]->best, 3);
  EXPECT_TRUE(g->stats[5]->isNewRecord);
}

TEST_F(GameResults, BestAndLongestWordTieBreaks) {
  // Same score: the longer is the best word; same score and length: the smaller in byte order.
  // Among equally long words the earliest in word order is the longest.
  MyGame* g = Make("ABC`5~FJO`5~BC`5~BCFJK`2~ABCFJ`2");  // WIN NET IN INNER WINNE
  // WIN, NET and IN share score 5: IN drops out as the shorter, and NET sorts before WIN. INNER
  // beats WINNE for longest although WINNE is played first, so play order does not decide.
  g->Play("IN", "BC");
  g->Play("WIN", "ABC");
  g->Play("NET", "FJO");
  g->Play("WINNE", "ABCFJ");
  g->Play("INNER", "BCFJK");
  g->FinalizeGame();
  EXPECT_EQ(Str("stat_max_word_score_word"), "NET");
  EXPECT_EQ(Int("stat_max_word_score"), 5);
  EXPECT_EQ(Str("stat_max_length_word"), "INNER");
  EXPECT_EQ(Int("stat_max_length"), 5);
  EXPECT_EQ(Int("stat_sum_length"), 2 + 3 + 3 + 5 + 5);
}

TEST_F(GameResults, AccuracyTruncates) {
  MyGame* g = Make("FJO`1~ABC`1~BC`1");
  g->Play("NET", "FJO");
  g->Play("WIN", "ABC");
  g->Play("IN", "BC");
  for (int i = 0; i < 5; i++) g->Play("X", "A");
  g->FinalizeGame();
  EXPECT_EQ(g->stats[4]->value, 37);  // 3 of 8 = 37.5
  EXPECT_EQ(Int("stat_max_accuracy"), 37);
}

TEST_F(GameResults, TiedFirstPlacesBothWinTheWholePrize) {
  // Both players end on 3 points and share rank 1. The prize is twice the fee, 2 x 2500 = 5000,
  // paid to each in full instead of being split. The XP is the 70 of a London win times 2.5 = 175.
  MyGame* g = Make("FJO`3~ABC`3", "4");  // Dubai: fee 2500, factor 2.5
  g->Play("NET", "FJO");
  g->HandleOPlay("7_3`1`WIN`3`3");
  g->FinalizeGame();
  EXPECT_EQ(g->myPlayer->position, 1);
  EXPECT_EQ(g->opponent->position, 1);
  EXPECT_EQ(g->myPlayer->winnings, 5000);
  EXPECT_EQ(g->opponent->winnings, 5000);
  EXPECT_EQ(g->winnings, 5000);
  EXPECT_EQ(g->xpEarned, 175);
  EXPECT_EQ(Int("stat_no_top_1"), 1);
}

TEST_F(GameResults, BestPositionStoresTheFirstPlaceAndThenOnlyBetterOnes) {
  const std::pair<int, int> sequence[] = {{2, 2}, {2, 2}, {1, 1}, {2, 1}};  // position, stored best
  for (auto [place, best] : sequence) {
    MyGame* g = Make("FJO`3");
    // Without a play by the other player both stand at 0, a tie that ranks the local player first;
    // this one play drops it to second.
    if (place == 2) g->HandleOPlay("7_3`1`NET`3`3");
    g->FinalizeGame();
    ASSERT_EQ(g->position, place);
    EXPECT_EQ(Int("stat_min_position"), best);
  }
  EXPECT_EQ(Int("stat_sum_position"), 7);
  // The third argument stands in for a missing record, and only a strictly smaller value is
  // written: 8 against 8 is refused, 7 is stored. StatMax needs a strictly larger value and takes
  // a missing record as 0.
  EXPECT_FALSE(MyGame::StatMin("k", 8, 8));
  EXPECT_TRUE(MyGame::StatMin("k", 7, 8));
  EXPECT_FALSE(MyGame::StatMax("m", 0));
  EXPECT_EQ(host.prefs.count("m"), 0u);
}

TEST_F(GameResults, LifetimeSumsStopAtTheEndsOfInt) {
  // Adding 9 to INT_MAX - 1 would overflow, which is undefined for a signed int, so the sum has to
  // clamp. The attempts start near the other end, move up by one normally, and clamp only at the
  // direct StatIncr call.
  host.prefs["stat_sum_game_score"] = INT_MAX - 1;
  host.prefs["stat_no_word_attempts"] = INT_MIN + 1;
  MyGame* g = Make("FJO`3~ABCFJK`9");
  g->Play("WINNER", "ABCFJK");
  g->FinalizeGame();
  EXPECT_EQ(Int("stat_sum_game_score"), INT_MAX);
  EXPECT_EQ(Int("stat_no_word_attempts"), INT_MIN + 2);
  MyGame::StatIncr("stat_no_word_attempts", INT_MIN);
  EXPECT_EQ(Int("stat_no_word_attempts"), INT_MIN);
}

TEST_F(GameResults, LocalPlayerMissingFromTheListKeepsPositionStatsClean) {
  // Make puts player 0 in its list, so this game is built by hand with player 1 alone. The word is
  // still accepted, but the rank stays -1; stored as a best position, -1 would beat every real
  // place.
  MyGame* g = new MyGame("1", "7_3", Board, std::string(16, '0'), "FJO`3", "1`You`5`f1", 0);
  MyGame::SetCurrent(g);
  EXPECT_EQ(g->Play("NET", "FJO"), PlayValid);
  g->FinalizeGame();
  EXPECT_EQ(g->position, -1);
  EXPECT_EQ(g->winnings, 0);
  EXPECT_EQ(g->xpEarned, 25);
  EXPECT_EQ(host.prefs.count("stat_min_position"), 0u);
  EXPECT_EQ(host.prefs.count("stat_sum_position"), 0u);
  EXPECT_EQ(Int("stat_no_games"), 1);
}

TEST_F(GameResults, ForcedPositionOverridesTheRank) {
  // Player 1 leads 3 to 0, so the local rank would be 2. The forced rank also decides the prize,
  // so it has to be set before FinalizeGame runs.
  DevForcePos = 1;
  MyGame* g = Make("FJO`3");
  g->HandleOPlay("7_3`1`NET`3`3");
  g->FinalizeGame();
  EXPECT_EQ(g->position, 1);
  EXPECT_EQ(g->myPlayer->position, 1);
  EXPECT_EQ(g->winnings, 100);
}

}  // namespace
