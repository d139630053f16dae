// The game model: building a game from the server's description, judging the local player's words,
// the hint pools, other players' records, ranking and the clock (on the engine's manual clock).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "engine/Clock.h"
#include "game/MyGame.h"
#include "net/Connection.h"
#include "net/LobbyMessages.h"
#include "rules/RoomCatalog.h"
#include "tests/core/FakeHost.h"

namespace {

// London 4x4:  W I N L / D N S O / Z E R Q / K M T P  (paths: A=0 .. P=15)
const char* Board = "WINLDNSOZERQKMTP";
const char* Tiles = "0000000000000000";
// NET(3), WINNER(6), NINE(4), IN(2), INNER(5)
const char* Words = "FJO`3~ABCFJK`9~CBFJ`4~BC`2~BCFJK`7";

class GameModel : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    eng::Clock::setManual(true);
    eng::Clock::setTime({1700000000, 0});
    srand48(42);
  }
  void TearDown() override {
    MyGame::SetCurrent(nullptr);
    eng::Clock::setManual(false);
  }
  static MyGame* Make(const std::string& words = Words, const std::string& playersList = "0`RaiderMan`1`m6",
                      int me = 0) {
    MyGame* g = new MyGame("1", "1_1", Board, Tiles, words, playersList, me);
    MyGame::SetCurrent(g);
    return g;
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const FakeHost::Call& c : host.calls)
      if (c.op == "SocketSendMsg") out.push_back(c.args.at(0));
    return out;
  }
  FakeHost host;
};

TEST_F(GameModel, DescriptionBuildsBoardWordsPoolsAndPlayers) {
  MyGame* g = Make();
  EXPECT_EQ(g->room, RoomManager::Find("1"));
  EXPECT_EQ(g->gameTime, 60);
  EXPECT_EQ(g->rows, 4);
  EXPECT_EQ(g->cols, 4);
  EXPECT_EQ(g->shape, std::string(16, '1'));
  ASSERT_EQ(g->grid.size(), 4u);
  EXPECT_EQ(g->grid[0][0], "W");
  EXPECT_EQ(g->grid[2][1], "E");
  EXPECT_EQ(g->grid[3][3], "P");
  ASSERT_EQ(g->allWords.size(), 5u);
  EXPECT_EQ(g->allWords[0]->word, "NET");
  EXPECT_EQ(g->allWords[0]->path, "FJO");
  EXPECT_EQ(g->allWords[0]->score, 3);
  EXPECT_EQ(g->wordMap.at("WINNER")->score, 9);
  EXPECT_EQ(g->maxLength, 6);
  auto words = [](const std::vector<MyWord*>& pool) {
    std::vector<std::string> out;
    for (MyWord* w : pool) out.push_back(w->word);
    return out;
  };
  EXPECT_EQ(words(g->hintWords), (std::vector<std::string>{"WINNER", "INNER"}));
  EXPECT_EQ(words(g->freeHintWords), (std::vector<std::string>{"NET", "IN"}));  // NINE is in neither
  ASSERT_NE(g->myPlayer, nullptr);
  EXPECT_EQ(g->myPlayer->name, "RaiderMan");
  EXPECT_EQ(g->myPlayer->level, 1);
  EXPECT_EQ(g->myPlayer->avatar, "m6");
  EXPECT_EQ(g->opponent, nullptr);
  EXPECT_EQ(g->position, 1);
  EXPECT_EQ(MyPlayerId, 0);
  EXPECT_EQ(GameCurrent, g);
}

TEST_F(GameModel, MalformedWordAndPlayerRecordsAreSkipped) {
  // Too few fields; a path with separators or characters outside the alphabet; a square past the
  // board; scores read as atoi reads them ("x" 0, "12ab" 12); a later record of the same word replacing
  // the earlier.
  MyGame* g = Make("FJO~F:J`5~F,O`5~F^O`5~F J`5~ZZ`5~FJ`x~FJ`12ab~~`~FJO`8",
                   "0`Me`3~1`Few`2~2`Bad`lvl`f3~`~7`Hostile:,^`x`m1", 0);
  ASSERT_EQ(g->allWords.size(), 3u);
  EXPECT_EQ(g->wordMap.size(), 2u);
  EXPECT_EQ(g->wordMap.count(""), 0u);
  EXPECT_EQ(g->wordMap.at("NE")->score, 12);  // "12ab", the later of "x" and "12ab"
  EXPECT_EQ(g->wordMap.at("NET")->score, 8);  // the later record wins the map
  EXPECT_EQ(g->allWords[2]->score, 8);
  // Records of three fields are skipped (so no local player); a level "lvl" reads 0; a later
  // stranger joins the list but not the opponent's seat.
  EXPECT_EQ(g->myPlayer, nullptr);
  ASSERT_EQ(g->players.size(), 2u);
  ASSERT_NE(g->opponent, nullptr);
  EXPECT_EQ(g->opponent->id, 2);
  EXPECT_EQ(g->opponent->level, 0);
  ASSERT_NE(g->FindPlayer(7), nullptr);
  EXPECT_EQ(g->FindPlayer(7)->name, "Hostile:,^");
  EXPECT_EQ(g->FindPlayer(1), nullptr);
  EXPECT_EQ(g->position, -1);
}

TEST_F(GameModel, UnknownRoomGivesAnEmptyBoardAndNoCrash) {
  MyGame* g = new MyGame("11", "1_1", Board, Tiles, Words, "0`Me`1`m1", 0);
  MyGame::SetCurrent(g);
  EXPECT_EQ(g->room, nullptr);
  EXPECT_EQ(g->rows * g->cols, 0);
  EXPECT_EQ(g->Play("NET", "FJO"), PlayValid);  // words still judge against the list
  g->FinalizeGame();
  EXPECT_EQ(g->winnings, 0);
  EXPECT_EQ(g->xpEarned, 0);
}

TEST_F(GameModel, ShortLettersLeaveEmptyCellsAndUnspellablePaths) {
  MyGame* g = new MyGame("1", "1_1", "WIN", Tiles, "ABC`3~ABCD`4", "", 0);
  MyGame::SetCurrent(g);
  EXPECT_EQ(g->grid[0][2], "N");
  EXPECT_EQ(g->grid[0][3], "");
  EXPECT_EQ(g->grid[3][3], "");
  ASSERT_EQ(g->allWords.size(), 1u);
  EXPECT_EQ(g->allWords[0]->word, "WIN");
  EXPECT_EQ(g->position, -1);
}

TEST_F(GameModel, PlayJudgesScoresSendsAndCountsAttempts) {
  MyGame* g = Make();
  EXPECT_EQ(g->Play("NOPE", "ABE"), PlayNotWord);
  EXPECT_EQ(g->attempts, 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(g->score, 0);

  EXPECT_EQ(g->Play("NET", "FJO"), PlayValid);
  EXPECT_EQ(g->Play("WINNER", "ABCFJK"), PlayValid);
  EXPECT_EQ(g->score, 12);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1_1`play`0`NET`3`3", "1_1`play`0`WINNER`9`12"}));
  EXPECT_EQ(g->lastScore, 9);
  EXPECT_EQ(g->praise, "Great!");
  ASSERT_EQ(g->myWords.size(), 2u);
  EXPECT_EQ(g->myWords[1]->path, "ABCFJK");
  EXPECT_EQ(g->myPlayer->score, 12);
  EXPECT_EQ(g->myPlayer->wordCount, 2);
  EXPECT_EQ(g->myPlayer->bestWord, "WINNER");
  EXPECT_EQ(g->anyPlayed.count("NET"), 1u);

  EXPECT_EQ(g->Play("NET", "FJO"), PlayAgain);
  EXPECT_EQ(g->attempts, 4);
  EXPECT_EQ(g->score, 12);
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(g->myWords.size(), 2u);
  EXPECT_EQ(g->Play("", ""), PlayNotWord);

  // Playing offline (a developer switch) scores the same and sends nothing.
  DevPlayOffline = true;
  MyGame* offline = Make();
  EXPECT_EQ(offline->Play("NET", "FJO"), PlayValid);
  DevPlayOffline = false;
  EXPECT_EQ(offline->score, 3);
  EXPECT_EQ(offline->myPlayer->score, 3);
  EXPECT_EQ(Sent().size(), 2u);

  // Scores the server sends at the ends of int: the running total stops there.
  MyGame* big = Make("FJO`2147483647~ABCFJK`2147483647");
  EXPECT_EQ(big->Play("NET", "FJO"), PlayValid);
  EXPECT_EQ(big->Play("WINNER", "ABCFJK"), PlayValid);
  EXPECT_EQ(big->score, INT_MAX);
  EXPECT_EQ(big->myPlayer->score, INT_MAX);
}

TEST_F(GameModel, PraiseBands) {
  const std::pair<int, const char*> cases[] = {{100, "Outstanding!"},
                                               {40, "Outstanding!"},
                                               {39, "Incredible!"},
                                               {30, "Incredible!"},
                                               {29, "Amazing!"},
                                               {20, "Amazing!"},
                                               {19, "Well Done!"},
                                               {12, "Well Done!"},
                                               {11, "Great!"},
                                               {8, "Great!"},
                                               {7, "Good!"},
                                               {4, "Good!"},
                                               {3, ""},
                                               {0, ""}};
  for (auto [s, text] : cases) {
    MyGame* g = Make("FJO`" + std::to_string(s));
    ASSERT_EQ(g->Play("NET", "FJO"), PlayValid);
    EXPECT_EQ(g->praise, text) << s;
  }
}

TEST_F(GameModel, HintsNeverRepeatAndSkipFoundWords) {
  MyGame* g = Make();
  ASSERT_EQ(g->Play("WINNER", "ABCFJK"), PlayValid);
  EXPECT_EQ(g->GetHint(), "BCFJK");  // WINNER left the pool when found
  EXPECT_EQ(g->GetHint(), "");
  std::set<std::string> free;
  for (int i = 0; i < 2; i++) free.insert(g->GetHintFree());
  EXPECT_EQ(free, (std::set<std::string>{"FJO", "BC"}));
  EXPECT_EQ(g->GetHintFree(), "");

  MyGame* fours = Make("CBFJ`4~FJOP`4");
  EXPECT_EQ(fours->GetHint(), "");
  EXPECT_EQ(fours->GetHintFree(), "");
  // A word listed twice sits twice in its pool; finding it removes both.
  MyGame* twice = Make("FJO`3~FJO`3~BC`2");
  ASSERT_EQ(twice->freeHintWords.size(), 3u);
  twice->Play("NET", "FJO");
  EXPECT_EQ(twice->GetHintFree(), "BC");
  EXPECT_EQ(twice->GetHintFree(), "");
}

TEST_F(GameModel, SortScoresRanksCompetitionStyle) {
  struct Case {
    std::vector<int> scores;  // of players 0..n-1 (0 is local)
    std::vector<int> positions;
  } cases[] = {
      {{50, 50}, {1, 1}},
      {{0, 0}, {1, 1}},
      {{30, 50}, {2, 1}},
      {{50, 30}, {1, 2}},
  };
  for (const Case& c : cases) {
    MyGame* g = Make("", "0`A`1`m1~1`B`1`m2");
    for (size_t i = 0; i < c.scores.size(); i++) g->FindPlayer(static_cast<int>(i))->score = c.scores[i];
    g->SortScores();
    for (size_t i = 0; i < c.scores.size(); i++)
      EXPECT_EQ(g->FindPlayer(static_cast<int>(i))->position, c.positions[i]) << "player " << i;
    EXPECT_EQ(g->position, c.positions[0]);
    EXPECT_GE(g->players[0]->score, g->players[1]->score);
  }
  // Three players (the third arrives before the local one): 50, 50, 30 rank 1, 1, 3.
  MyGame* g = Make("", "1`B`1`m2~2`C`1`m3~0`A`1`m1");
  ASSERT_EQ(g->players.size(), 3u);
  g->FindPlayer(1)->score = 50;
  g->FindPlayer(0)->score = 50;
  g->FindPlayer(2)->score = 30;
  g->SortScores();
  EXPECT_EQ(g->FindPlayer(0)->position, 1);
  EXPECT_EQ(g->FindPlayer(1)->position, 1);
  EXPECT_EQ(g->FindPlayer(2)->position, 3);
  EXPECT_EQ(g->opponent->id, 1);  // the first other to arrive
}

TEST_F(GameModel, JoinPlayAndScoreRecordsCheckGameAndFields) {
  MyGame* g = Make();
  EXPECT_FALSE(g->HandleOJoin("2_2`1`Opp`4`f2"));  // another game
  EXPECT_FALSE(g->HandleOJoin("1_1`1`Opp`4"));     // too few fields
  EXPECT_EQ(g->opponent, nullptr);
  EXPECT_TRUE(g->HandleOJoin("1_1`1`O:p,p^~`4`f2"));  // separators inside a field stay text
  ASSERT_NE(g->opponent, nullptr);
  EXPECT_EQ(g->opponent->name, "O:p,p^~");
  EXPECT_TRUE(g->HandleOJoin("1_1`1`Again`9`m9"));  // known: true, nothing replaced
  EXPECT_EQ(g->opponent->name, "O:p,p^~");

  EXPECT_EQ(g->HandleOPlay("2_2`1`NET`3`3"), 0);
  EXPECT_EQ(g->HandleOPlay("1_1`1`NET`3"), 0);
  EXPECT_EQ(g->opponent->score, 0);
  EXPECT_EQ(g->HandleOPlay("1_1`9`NET`3`3"), 3);  // no such player: the score is reported, nothing changes
  EXPECT_EQ(g->anyPlayed.size(), 0u);
  EXPECT_EQ(g->HandleOPlay("1_1`1`NET`3`40"), 3);  // the sender's running total, not a sum
  EXPECT_EQ(g->opponent->score, 40);
  EXPECT_EQ(g->HandleOPlay("1_1`1`WINNER`9`49"), 9);
  EXPECT_EQ(g->HandleOPlay("1_1`1`INNER`9`58"), 9);  // a tie keeps the earlier best word
  EXPECT_EQ(g->opponent->bestWord, "WINNER");
  EXPECT_EQ(g->opponent->wordCount, 3);
  EXPECT_EQ(g->HandleOPlay("1_1`1`NE`junk`x"), 0);
  EXPECT_EQ(g->opponent->score, 0);
  EXPECT_EQ(g->position, 1);

  g->UpdateScores("1`70~0`12~9`99~5~0`");
  EXPECT_EQ(g->opponent->score, 70);
  EXPECT_EQ(g->myPlayer->score, 12);
  EXPECT_EQ(g->position, 2);
  EXPECT_EQ(g->players[0], g->opponent);
  g->UpdateScores("1`abc");
  EXPECT_EQ(g->opponent->score, 0);
  EXPECT_EQ(g->position, 1);
  g->UpdateScores("");
  EXPECT_EQ(g->position, 1);
}

TEST_F(GameModel, ReadDecimalReadsFieldsAsAtoiDoes) {
  const std::pair<const char*, int> cases[] = {{"0", 0},
                                               {"42", 42},
                                               {"-7", -7},
                                               {"+5", 5},
                                               {" 5", 5},
                                               {"\t\n\v\f\r 9", 9},
                                               {"2\n", 2},  // a trailing byte of the framing
                                               {"12\r", 12},
                                               {"12ab", 12},
                                               {"007", 7},
                                               {"", 0},
                                               {"x", 0},
                                               {"-", 0},
                                               {"+-3", 0},
                                               {"- 3", 0},
                                               {"\xa0"
                                                "5",
                                                0},  // only the C locale's blanks
                                               {"2147483647", 2147483647},
                                               {"-2147483648", INT_MIN},
                                               {"2147483648", INT_MAX},  // saturates
                                               {"-99999999999999999999", INT_MIN},
                                               {"99999999999999999999", INT_MAX}};
  for (auto [text, value] : cases) EXPECT_EQ(MyGame::ReadDecimal(text), value) << "'" << text << "'";
}

// The framing may leave a byte after a number ("2\n"): the local player must still find itself.
TEST_F(GameModel, NumbersWithATrailingByteStillNameThePlayerAndTheScores) {
  MyGame* g = LobbyMessages::GameFromJoinedRoom(
      "1", "joined_room:1_1^WINLDNSOZERQKMTP^0000000000000000^FJO`3\r^0`Bo`3 `m3~2`Ann`4\r`f2^2\n");
  ASSERT_NE(g, nullptr);
  MyGame::SetCurrent(g);
  EXPECT_EQ(MyPlayerId, 2);
  ASSERT_NE(g->myPlayer, nullptr);
  EXPECT_EQ(g->myPlayer->name, "Ann");
  EXPECT_EQ(g->myPlayer->level, 4);
  ASSERT_NE(g->opponent, nullptr);
  EXPECT_EQ(g->opponent->level, 3);
  ASSERT_EQ(g->wordMap.count("NET"), 1u);
  EXPECT_EQ(g->wordMap["NET"]->score, 3);
  EXPECT_EQ(g->HandleOPlay("1_1`0\r`NET`3`3\n"), 3);
  EXPECT_EQ(g->opponent->score, 3);
  g->UpdateScores("0` 7\r~2`12\r\n");
  EXPECT_EQ(g->opponent->score, 7);
  EXPECT_EQ(g->myPlayer->score, 12);
  EXPECT_EQ(g->position, 1);
}

TEST_F(GameModel, ClockRunsOnTheEngineClock) {
  MyGame* g = Make();
  g->StartClock();
  EXPECT_FLOAT_EQ(g->GetTimeRemaining(), 60.0f);
  eng::Clock::advance(12.5);
  EXPECT_NEAR(g->GetTime(), 12.5f, 1e-4);
  EXPECT_NEAR(g->GetTimeRemaining(), 47.5f, 1e-4);
  eng::Clock::advance(50);
  EXPECT_NEAR(g->GetTimeRemaining(), -2.5f, 1e-4);
  g->GiveExtraTime();
  EXPECT_TRUE(g->hadExtraTime);
  EXPECT_FLOAT_EQ(g->GetTimeRemaining(), 30.0f);
  eng::Clock::advance(10);
  EXPECT_NEAR(g->GetTimeRemaining(), 20.0f, 1e-4);
  g->isTutorial = true;
  eng::Clock::advance(100);
  EXPECT_FLOAT_EQ(g->GetTimeRemaining(), 60.0f);
}

TEST_F(GameModel, TutorialGameIsScriptedAndNeverRunsOut) {
  MyGame* g = MyGame::MakeTutorialGame();
  MyGame::SetCurrent(g);
  EXPECT_TRUE(g->isTutorial);
  EXPECT_EQ(g->wordMap.size(), 2u);
  EXPECT_EQ(g->wordMap.at("NET")->path, "FJO");
  EXPECT_EQ(g->wordMap.at("WINNER")->score, 9);
  ASSERT_NE(g->myPlayer, nullptr);
  ASSERT_NE(g->opponent, nullptr);
  EXPECT_EQ(g->myPlayer->name, "RaiderMan");
  EXPECT_EQ(g->opponent->name, "Jane");
  EXPECT_EQ(g->opponent->score, 9);
  EXPECT_EQ(g->opponent->bestWord, "HEATED");
  EXPECT_EQ(g->position, 2);
  EXPECT_TRUE(host.calls.empty());  // the opponent's script sends nothing
  g->StartClock();
  eng::Clock::advance(600);
  EXPECT_FLOAT_EQ(g->GetTimeRemaining(), 60.0f);
  EXPECT_EQ(g->Play("WINNER", "ABCFJK"), PlayValid);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1_1`play`0`WINNER`9`9"}));
  EXPECT_EQ(g->position, 1);
}

TEST_F(GameModel, ReplacingTheCurrentGameFreesTheOld) {
  MyGame* a = Make();
  MyGame* b = Make();
  EXPECT_NE(a, b);  // `a` is freed here; LeakSanitizer checks the rest
  EXPECT_EQ(GameCurrent, b);
  MyGame::SetCurrent(b);
  EXPECT_EQ(GameCurrent, b);
  delete b;
  EXPECT_EQ(GameCurrent, nullptr);
}

}  // namespace
