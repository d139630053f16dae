#pragma once
// One game: the board of its room, the words the server says the board holds, the players and their
// scores, what the local player has found, the hint pools and the clock; then, when it is over, its
// word lists in display order, prize, XP and statistics. GameCurrent is the game in progress.
// The model needs no engine; the drawing members (board, avatar, level badge) live in GameDraw.cpp.

#include <sys/time.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "rules/BoardRules.h"
#include "rules/RoomCatalog.h"

namespace eng {
class Node;
struct Vec2;
struct Rect;
struct Color3B;
}  // namespace eng
struct MySquare;

// One word of a board (or of the local player's finds, with the path the player traced).
class MyWord {
 public:
  MyWord(const std::string& word, const std::string& path, int score);
  std::string word;  // the letters
  std::string path;  // the squares in LetterMap code
  int score;         // as sent by the server
};

// One player of a game.
class MyPlayer {
 public:
  MyPlayer(int id, const std::string& name, int level, const std::string& avatar);
  int id;
  std::string name;
  int level;
  std::string avatar;  // stem of "avatars/<avatar>.png"
  int score = 0;       // running total in this game
  int wordCount = 0;
  std::string bestWord;
  int bestWordScore = 0;
  int winnings = 0;  // set when the game is finalised
  int position = 0;  // rank by score, 1 first (competition style)
};

// One statistic line: a ready-made text (statistics screen) or a value against the record (results).
class MyStat {
 public:
  MyStat(const std::string& name, const std::string& text);
  MyStat(const std::string& name, int value, int best);
  std::string name;
  std::string text;
  int value = 0;
  int best = 0;
  bool isNewRecord = false;  // value > best
};

// Results of judging a traced word.
enum PlayResult {
  PlayValid = 0,    // on the list and new: scored and sent
  PlayNotWord = 1,  // not on the board's list
  PlayAgain = 2,    // already found by the local player
};

class MyGame {
 public:
  // --- construction from the game description (the "^"-fields of "joined_room:")
  MyGame(const std::string& roomId, const std::string& gameId, const std::string& letters, const std::string& tileTypes,
         const std::string& wordList, const std::string& playerList, int localPlayerId);
  ~MyGame();
  MyGame(const MyGame&) = delete;
  MyGame& operator=(const MyGame&) = delete;
  // Makes `game` the game in progress, freeing the one it replaces (a no-op for the same game).
  static void SetCurrent(MyGame* game);
  // The scripted tutorial game on its fixed board, the opponent's two plays applied; not current.
  static MyGame* MakeTutorialGame();
  // Makes the tutorial game current and opens the game scene (defined with the tutorial script).
  static void ShowTutorial();

  // --- board tables (start-up) and board maths
  static void InitTileTypes();
  static void GetLetterScores();
  std::string WordMapToWord(const std::string& path) const;  // "" when a character names no square
  static float GetAngleBetweenSquares(const MySquare& from, const MySquare& to, float rotation);

  // --- the local player's words and hints
  int Play(const std::string& word, const std::string& path);  // a PlayResult
  std::string GetHint();      // path of a paid hint (5+ letters), "" when the pool is empty
  std::string GetHintFree();  // path of a free hint (3 letters or fewer), likewise

  // --- players and in-game records
  void AddOPlayer(int id, const std::string& name, int level, const std::string& avatar);
  MyPlayer* GetPlayerI(int i);  // 0: myPlayer, any other: opponent
  MyPlayer* FindPlayer(int id);
  void SortScores();
  bool HandleOJoin(const std::string& record);
  int HandleOPlay(const std::string& record);  // the play's score, 0 when ignored
  void HandleOPlay(int id, const std::string& word, int score, int total);
  void UpdateScores(const std::string& list);

  // --- clock (engine clock, so a manual clock drives it in tests)
  void StartClock();
  float GetTime();           // seconds since StartClock / GiveExtraTime
  float GetTimeRemaining();  // below 0 once time is up; always 60 in the tutorial
  void GiveExtraTime();

  // --- end of game (GameResults.cpp)
  // Finalises and credits the game, once: "HasPlayedOnce", the statistics, the XP, the coins and the
  // game's credit mark are written as one preference batch. False, writing nothing, when this game
  // was credited before (a rebuilt results screen) or is the tutorial.
  bool CreditResults();
  std::string CreditKey() const;  // game id and start time: server game ids repeat across its runs
  void FinalizeGame();
  void FinalizeLists();  // the word lists in display order and the forced position
  void CalculateWinnings();
  int CalculateXPEarned();
  void AddStats();
  static void StatIncr(const std::string& key, int amount);
  static bool StatMax(const std::string& key, int value);
  static bool StatMin(const std::string& key, int value, int def);
  static bool WordComesFirst(const MyWord* a, const MyWord* b);  // the display order of word lists

  // --- drawing (GameDraw.cpp); nodes made here belong to `parent`
  static float DrawBoard(eng::Node* parent, MyGame* game, const eng::Rect& area, std::vector<MySquare*>& squares,
                         bool showBonus);
  static eng::Node* DrawAvatar(eng::Node* parent, const eng::Vec2& position, MyPlayer* player, float size,
                               bool showLevel, bool onRight, float levelScale);
  static void DrawLevel(eng::Node* node, const eng::Vec2& point, MyPlayer* player, float size);
  static std::string GetStarPath(int level);
  static MyColor GetLevelColor(int level);
  // The pictures and fonts DrawAvatar (with its badge) and DrawBoard use, for loading them ahead.
  static std::vector<std::string> PlayerAssets(const MyPlayer* player);
  static std::vector<std::string> BoardAssets();

  // --- helpers for records
  static int ReadDecimal(const std::string& field);  // a number of a message, read as atoi reads it
  static std::string PraiseFor(int score);

  std::string roomId;
  MyRoom* room = nullptr;  // null when the id is not in the catalog
  std::string gameId;
  timeval startTime{};
  int gameTime = 0;
  bool isTutorial = false;
  bool hadExtraTime = false;
  int rows = 0;
  int cols = 0;
  std::string letters;
  std::vector<std::vector<std::string>> grid;  // grid[r][c]: one-letter strings
  std::string shape;
  std::string tileTypes;
  std::map<std::string, MyWord*> wordMap;
  std::vector<MyWord*> myWords;     // owned
  std::vector<MyWord*> foundWords;  // into allWords
  std::vector<MyWord*> allWords;    // owned
  std::vector<MyWord*> hintWords;   // into allWords
  std::vector<MyWord*> freeHintWords;
  int maxLength = 0;
  std::set<std::string> myPlayed;
  std::set<std::string> anyPlayed;
  int score = 0;
  int lastScore = 0;
  std::string praise;
  std::vector<MyPlayer*> players;  // owned, in score order
  MyPlayer* myPlayer = nullptr;
  MyPlayer* opponent = nullptr;
  int position = -1;
  int winnings = 0;
  int xpEarned = 0;
  int attempts = 0;
  std::vector<MyStat*> stats;  // owned
  bool isCredited = false;     // CreditResults has run on this game
  int coinsBefore = 0;         // the balances just before the credit
  int xpBefore = 0;

 private:
  std::string TakeHint(std::vector<MyWord*>& pool);
};

// The game in progress (owned; replace through MyGame::SetCurrent) and the local player's id in it.
extern MyGame* GameCurrent;
extern int MyPlayerId;
// Developer settings, off (-1) in the shipped program.
extern int DevSpeedUpGame;  // seconds of play instead of the room's
extern int DevForcePos;     // the local player's final position

// Time of play the tutorial always shows, and the extra time a player may get once.
constexpr float TutorialTimeRemaining = 60.0f;
constexpr int ExtraTimeSeconds = 30;
