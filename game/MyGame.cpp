/*
 * Holds the state of one game and keeps scores and ranks in step. The constructor cuts the word
 * and player lists at '~' and '`' and fills the word map, the hint pools and the players. Play
 * judges a local word against that map, and a valid one goes through the same HandleOPlay as plays
 * arriving as records, so both update the player, the set of played words and the ranking alike.
 * Score and player changes end in SortScores, which keeps positions current.
 */
#include "game/MyGame.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/Log.h"
#include "frame/VexelUtil.h"
#include "game/MySquare.h"
#include "net/Connection.h"

MyGame* GameCurrent = nullptr;
int MyPlayerId = 0;
int DevSpeedUpGame = -1;
int DevForcePos = -1;

namespace {
// Pool limits by word length: paid hints are long words, free hints short ones; 4 letters is neither.
constexpr size_t PaidHintMinLength = 5;
constexpr size_t FreeHintMaxLength = 3;
}  // namespace

MyWord::MyWord(const std::string& word_, const std::string& path_, int score_)
    : word(word_), path(path_), score(score_) {}

MyPlayer::MyPlayer(int id_, const std::string& name_, int level_, const std::string& avatar_)
    : id(id_), name(name_), level(level_), avatar(avatar_) {}

MyStat::MyStat(const std::string& name_, const std::string& text_) : name(name_), text(text_) {}

MyStat::MyStat(const std::string& name_, int value_, int best_)
    : name(name_), value(value_), best(best_), isNewRecord(value_ > best_) {}

int MyGame::ReadDecimal(const std::string& field) {
  // The server and the peers write and read numbers the way atoi does, so a field such as "2\n" or
  // "12\r" must read as 2 or 12, not as nothing: blanks, a sign, the digits, the rest ignored. Past the
  // ends of int atoi has no defined answer; these saturate at the ends instead.
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) i++;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  // One past INT_MAX is the magnitude of INT_MIN, so "-2147483648" reads exactly while the same
  // digits without a sign clamp to 2147483647. Capping at each digit also keeps v * 10 from
  // overflowing on a long field.
  constexpr long long Limit = static_cast<long long>(INT_MAX) + 1;
  long long v = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; i++) v = std::min(Limit, v * 10 + (field[i] - '0'));
  if (negative) v = -v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

MyGame::MyGame(const std::string& roomId_, const std::string& gameId_, const std::string& letters_,
               const std::string& tileTypes_, const std::string& wordList, const std::string& playerList,
               int localPlayerId)
    : roomId(roomId_), gameId(gameId_) {
  room = RoomManager::Find(roomId);
  if (room) {
    gameTime = DevSpeedUpGame != -1 ? DevSpeedUpGame : room->gameTime;
    rows = room->rows;
    cols = room->cols;
    shape = room->shape;
  } else {
    // No board to play on; the game stays empty rather than guessing a size.
    eng::log("game unknown room %s", roomId.c_str());
  }
  // Must be set before the player list is read, because AddOPlayer compares each id with it to
  // pick out myPlayer.
  MyPlayerId = localPlayerId;
  startTime = VexelUtil::GetTimeOfDay();

  letters = letters_;
  if (static_cast<int>(letters.size()) < rows * cols)
    eng::log("game %s letters %zu short of %d", gameId.c_str(), letters.size(), rows * cols);
  // Letters fill the grid row by row: with 4 columns, letter 6 lands in row 1, column 2. Squares
  // past the end of the letters get an empty string, so the grid keeps its full size.
  size_t next = 0;
  grid.resize(rows);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++, next++)
      grid[r].push_back(next < letters.size() ? std::string(1, letters[next]) : std::string());

  tileTypes = tileTypes_;

  int skipped = 0;
  for (const std::string& record : VexelUtil::split(wordList, '~')) {
    std::vector<std::string> fields = VexelUtil::split(record, '`');
    if (fields.size() < 2) {
      skipped++;
      continue;
    }
    // A record carries a path and a score, and the word is spelled from the board: on the tutorial
    // letters FJO gives NET.
    std::string word = WordMapToWord(fields[0]);
    if (word.empty()) {
      // A path naming no square of the board would enter an empty word every trace could match.
      skipped++;
      continue;
    }
    MyWord* w = new MyWord(word, fields[0], ReadDecimal(fields[1]));
    // When two paths spell one word, the map keeps the later record, while both stay in allWords,
    // through which they are freed.
    wordMap[word] = w;
    allWords.push_back(w);
    if (word.size() >= PaidHintMinLength)
      hintWords.push_back(w);
    else if (word.size() <= FreeHintMaxLength)
      freeHintWords.push_back(w);
    maxLength = std::max(maxLength, static_cast<int>(word.size()));
  }
  if (skipped) eng::log("game %s skipped %d word records", gameId.c_str(), skipped);

  for (const std::string& record : VexelUtil::split(playerList, '~')) {
    std::vector<std::string> fields = VexelUtil::split(record, '`');
    if (fields.size() >= 4) AddOPlayer(ReadDecimal(fields[0]), fields[1], ReadDecimal(fields[2]), fields[3]);
  }
  SortScores();
}

// wordMap, foundWords and the hint pools point into allWords, so deleting through them as well
// would free words twice.
MyGame::~MyGame() {
  for (MyWord* w : allWords) delete w;
  for (MyWord* w : myWords) delete w;
  for (MyPlayer* p : players) delete p;
  for (MyStat* s : stats) delete s;
  if (GameCurrent == this) GameCurrent = nullptr;
}

void MyGame::SetCurrent(MyGame* game) {
  if (GameCurrent == game) return;
  MyGame* old = GameCurrent;
  // The new game is installed before the old one is deleted; in the other order the game scene's
  // pointer would be null while the old destructor runs.
  GameCurrent = game;
  delete old;
}

MyGame* MyGame::MakeTutorialGame() {
  // The join record must repeat the game id "1_1" or HandleOJoin rejects it. The plays pass
  // running totals, so 3 and then 6 points arrive as 3 and 9.
  MyGame* g = new MyGame("1", "1_1", "WINLDNSOZERQKMTP", "0000000000000000", "FJO`3~ABCFJK`9", "0`RaiderMan`1`m6", 0);
  g->HandleOJoin("1_1`1`Jane`4`m2");
  g->HandleOPlay(1, "DOT", 3, 3);
  g->HandleOPlay(1, "HEATED", 6, 9);
  g->isTutorial = true;
  return g;
}

void MyGame::InitTileTypes() { BoardRules::InitTileTypes(); }

void MyGame::GetLetterScores() { BoardRules::InitLetterScores(); }

std::string MyGame::WordMapToWord(const std::string& path) const { return BoardRules::PathToWord(path, letters); }

float MyGame::GetAngleBetweenSquares(const MySquare& from, const MySquare& to, float rotation) {
  return BoardRules::AngleBetween(MyCell{from.col, from.row}, MyCell{to.col, to.row}, rotation);
}

std::string MyGame::PraiseFor(int s) {
  if (s >= 40) return "Outstanding!";
  if (s >= 30) return "Incredible!";
  if (s >= 20) return "Amazing!";
  if (s >= 12) return "Well Done!";
  if (s >= 8) return "Great!";
  if (s >= 4) return "Good!";
  return "";
}

int MyGame::Play(const std::string& word, const std::string& path) {
  // Repeats and wrong words count too, since accuracy divides finds by attempts: 3 finds in 4
  // attempts give 75.
  attempts += 1;
  auto it = wordMap.find(word);
  if (it == wordMap.end()) return PlayNotWord;
  if (myPlayed.count(word)) return PlayAgain;
  int s = it->second->score;
  // Word scores come from the server; a total that would pass the ends of int stops there.
  long long total = static_cast<long long>(score) + s;
  score = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
  myPlayed.insert(word);
  // A separate copy keeps the path the player traced and lets the destructor free myWords
  // independently of allWords.
  myWords.push_back(new MyWord(word, path, s));
  // A found word must not be offered as a hint. Walking backwards keeps the remaining indices
  // valid after an erase, and going through the whole pool catches a word listed under several
  // paths.
  for (std::vector<MyWord*>* pool : {&hintWords, &freeHintWords})
    for (size_t i = pool->size(); i-- > 0;)
      if ((*pool)[i]->word == word) pool->erase(pool->begin() + static_cast<long>(i));
  if (!DevPlayOffline) VexelUtil::SocketSendMsg(Connection::PlayMessage(gameId, MyPlayerId, word, s, score));
  HandleOPlay(MyPlayerId, word, s, score);
  lastScore = s;
  praise = PraiseFor(s);
  return PlayValid;
}

std::string MyGame::TakeHint(std::vector<MyWord*>& pool) {
  if (pool.empty()) return "";
  // The empty check above must come first, as the modulo would divide by zero. Erasing the entry
  // keeps it from being drawn again; the word itself stays in allWords.
  size_t index = static_cast<size_t>(lrand48()) % pool.size();
  std::string path = pool[index]->path;
  pool.erase(pool.begin() + static_cast<long>(index));
  return path;
}

std::string MyGame::GetHint() { return TakeHint(hintWords); }

std::string MyGame::GetHintFree() { return TakeHint(freeHintWords); }

void MyGame::AddOPlayer(int id, const std::string& name, int level, const std::string& avatar) {
  // Once both sides are known, later joins are ignored, as is a repeated id. Until the local
  // player appears, further strangers still enter the list, but the first one stays the opponent.
  if (myPlayer && opponent) return;
  if (FindPlayer(id)) return;
  MyPlayer* p = new MyPlayer(id, name, level, avatar);
  if (id == MyPlayerId)
    myPlayer = p;
  else if (!opponent)
    opponent = p;
  players.push_back(p);
}

MyPlayer* MyGame::GetPlayerI(int i) { return i == 0 ? myPlayer : opponent; }

MyPlayer* MyGame::FindPlayer(int id) {
  for (MyPlayer* p : players)
    if (p->id == id) return p;
  return nullptr;
}

void MyGame::SortScores() {
  std::stable_sort(players.begin(), players.end(),
                   [](const MyPlayer* a, const MyPlayer* b) { return a->score > b->score; });
  // Equal scores share a place and the next place is skipped: 9, 9, 3 rank 1, 1, 3.
  for (size_t i = 0; i < players.size(); i++) {
    if (i == 0 || players[i]->score != players[i - 1]->score)
      players[i]->position = static_cast<int>(i) + 1;
    else
      players[i]->position = players[i - 1]->position;
  }
  position = -1;
  if (MyPlayer* me = FindPlayer(MyPlayerId)) position = me->position;
}

bool MyGame::HandleOJoin(const std::string& record) {
  std::vector<std::string> f = VexelUtil::split(record, '`');
  // Fields are game id, player id, name, level and avatar. True means the record belonged to this
  // game, even if AddOPlayer ignored the player.
  if (f.size() < 5 || f[0] != gameId) return false;
  AddOPlayer(ReadDecimal(f[1]), f[2], ReadDecimal(f[3]), f[4]);
  SortScores();
  return true;
}

int MyGame::HandleOPlay(const std::string& record) {
  std::vector<std::string> f = VexelUtil::split(record, '`');
  if (f.size() < 5 || f[0] != gameId) return 0;
  int s = ReadDecimal(f[3]);
  HandleOPlay(ReadDecimal(f[1]), f[2], s, ReadDecimal(f[4]));
  return s;
}

void MyGame::HandleOPlay(int id, const std::string& word, int s, int total) {
  MyPlayer* p = FindPlayer(id);
  if (!p) return;
  // The total replaces the old score instead of adding to it, so an earlier play that never
  // arrived is made good by the next one.
  p->score = total;
  p->wordCount += 1;
  if (s > p->bestWordScore) {
    p->bestWord = word;
    p->bestWordScore = s;
  }
  anyPlayed.insert(word);
  SortScores();
}

void MyGame::UpdateScores(const std::string& list) {
  for (const std::string& record : VexelUtil::split(list, '~')) {
    std::vector<std::string> f = VexelUtil::split(record, '`');
    if (f.size() < 2) continue;
    if (MyPlayer* p = FindPlayer(ReadDecimal(f[0]))) p->score = ReadDecimal(f[1]);
  }
  // Ranking once after all records avoids places computed from a mix of old and new scores.
  SortScores();
}

void MyGame::StartClock() { startTime = VexelUtil::GetTimeOfDay(); }

float MyGame::GetTime() { return static_cast<float>(VexelUtil::GetElapsedTime(startTime)) * 0.001f; }

float MyGame::GetTimeRemaining() {
  if (isTutorial) return TutorialTimeRemaining;
  // Extra time replaces the room's time because the clock restarts with it: 12 seconds after it is
  // given, 18 remain.
  return static_cast<float>(hadExtraTime ? ExtraTimeSeconds : gameTime) - GetTime();
}

void MyGame::GiveExtraTime() {
  hadExtraTime = true;
  // Without this restart, a player 90 seconds in would be at 30 - 90, still out of time. CreditKey
  // also uses startTime, so the key changes here.
  startTime = VexelUtil::GetTimeOfDay();
}
