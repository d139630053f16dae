// The end of a game: word lists in display order, prize, XP and the player's statistics, and the one
// credit of all of them.
#include <algorithm>
#include <climits>

#include "economy/MyLevel.h"
#include "engine/Log.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"

namespace {
// What an absent "stat_min_position" counts as: the worst place the statistics screen shows.
constexpr int MinPositionAbsent = 8;
// The credit mark of the game credited last.
const char* const CreditedGameKey = "results_credited";
}  // namespace

bool MyGame::WordComesFirst(const MyWord* a, const MyWord* b) {
  if (a->score != b->score) return a->score > b->score;
  if (a->word.size() != b->word.size()) return a->word.size() > b->word.size();
  return a->word < b->word;
}

// Every write of a credit goes into one batch, so a kill at any moment leaves either none of them
// (the game was never credited; nothing of it has been shown) or, once the next start-up has
// finished the batch, all of them. The mark keyed by the game stops a second credit of the same game
// even if the object were rebuilt; the flag stops it for this object without reading the store.
bool MyGame::CreditResults() {
  if (isCredited || isTutorial) return false;
  isCredited = true;
  MyLevel::GetBalance(BalanceCoins);
  MyLevel::GetBalance(BalanceXP);
  coinsBefore = Balances[BalanceCoins];
  xpBefore = Balances[BalanceXP];
  const std::string key = CreditKey();
  if (VexelUtil::GetPrefString(CreditedGameKey, "") == key) {
    eng::log("results game %s credited before", key.c_str());
    FinalizeLists();
    CalculateWinnings();
    CalculateXPEarned();
    return false;
  }
  VexelUtil::BeginPrefBatch();
  VexelUtil::SetPrefBool("HasPlayedOnce", true);
  FinalizeGame();
  MyLevel::AddBalance(BalanceXP, xpEarned);
  MyLevel::AddBalance(BalanceCoins, winnings);
  VexelUtil::SetPrefString(CreditedGameKey, key);
  VexelUtil::CommitPrefBatch();
  eng::log("results game %s credited xp %d coins %d", key.c_str(), xpEarned, winnings);
  return true;
}

std::string MyGame::CreditKey() const {
  return gameId + "@" + std::to_string(long(startTime.tv_sec)) + "." + std::to_string(long(startTime.tv_usec));
}

void MyGame::FinalizeGame() {
  FinalizeLists();
  CalculateWinnings();
  CalculateXPEarned();
  AddStats();
}

void MyGame::FinalizeLists() {
  foundWords.clear();
  // anyPlayed is ordered byte-wise already.
  for (const std::string& text : anyPlayed) {
    auto it = wordMap.find(text);
    if (it != wordMap.end()) foundWords.push_back(it->second);
  }
  std::stable_sort(myWords.begin(), myWords.end(), WordComesFirst);
  std::stable_sort(foundWords.begin(), foundWords.end(), WordComesFirst);
  std::stable_sort(allWords.begin(), allWords.end(), WordComesFirst);
  if (DevForcePos != -1) {
    for (MyPlayer* p : players)
      if (p->id == MyPlayerId) {
        p->position = DevForcePos;
        position = DevForcePos;
        break;
      }
  }
}

void MyGame::CalculateWinnings() {
  int prize = room ? RoomManager::Prize(*room) : 0;
  for (MyPlayer* p : players) {
    // Players tied for first each take the whole prize.
    p->winnings = p->position == 1 ? prize : 0;
    if (p->id == MyPlayerId) winnings = p->winnings;
  }
}

int MyGame::CalculateXPEarned() {
  xpEarned = room ? RoomManager::XPForGame(*room, position == 1) : 0;
  return xpEarned;
}

// A lifetime sum stops at the ends of int: a damaged store (or years of play) must not wrap a total
// into a negative one, which would stay wrong for good.
void MyGame::StatIncr(const std::string& key, int amount) {
  long long sum = static_cast<long long>(VexelUtil::GetPrefInt(key, 0)) + amount;
  if (sum > INT_MAX) sum = INT_MAX;
  if (sum < INT_MIN) sum = INT_MIN;
  VexelUtil::SetPrefInt(key, static_cast<int>(sum));
}

bool MyGame::StatMax(const std::string& key, int value) {
  if (VexelUtil::GetPrefInt(key, 0) >= value) return false;
  VexelUtil::SetPrefInt(key, value);
  return true;
}

bool MyGame::StatMin(const std::string& key, int value, int def) {
  if (value >= VexelUtil::GetPrefInt(key, def)) return false;
  VexelUtil::SetPrefInt(key, value);
  return true;
}

void MyGame::AddStats() {
  struct Line {
    const char* name;
    const char* key;
    int best;
  };
  // Records as they stood before this game: each line is compared against these.
  Line lines[] = {
      {"XP Earned", "stat_max_xp_earned", 0}, {"Words Found", "stat_max_word_count", 0},
      {"Score", "stat_max_game_score", 0},    {"Best Word", "stat_max_word_score", 0},
      {"Accuracy", "stat_max_accuracy", 0},   {"Longest Word", "stat_max_length", 0},
  };
  for (Line& line : lines) line.best = VexelUtil::GetPrefInt(line.key, 0);

  int n = static_cast<int>(myWords.size());
  StatIncr("stat_word_count", n);
  StatMax("stat_max_word_count", n);
  StatIncr("stat_sum_game_score", score);
  StatMax("stat_max_game_score", score);
  // A local player missing from the player list has no rank (-1); counting it would corrupt the
  // average and the best position for good.
  if (position >= 1) {
    StatIncr("stat_sum_position", position);
    // The statistics screen shows an absent best position as 8, so the first game must store its
    // place whatever it is; a default of 2 would never record a second place.
    StatMin("stat_min_position", position, MinPositionAbsent);
  }

  int bestScore = 0;
  int longest = 0;
  if (n > 0) {
    int sumLength = 0;
    const MyWord* best = myWords[0];
    const MyWord* longestWord = myWords[0];
    for (const MyWord* w : myWords) {
      sumLength += static_cast<int>(w->word.size());
      if (w->score > best->score) best = w;
      if (w->word.size() > longestWord->word.size()) longestWord = w;
    }
    StatIncr("stat_sum_length", sumLength);
    bestScore = best->score;
    longest = static_cast<int>(longestWord->word.size());
    if (StatMax("stat_max_word_score", bestScore)) VexelUtil::SetPrefString("stat_max_word_score_word", best->word);
    if (StatMax("stat_max_length", longest)) VexelUtil::SetPrefString("stat_max_length_word", longestWord->word);
  }

  StatIncr("stat_no_word_attempts", attempts);
  int accuracy = attempts <= 0 ? 0 : static_cast<int>(static_cast<float>(n) / static_cast<float>(attempts) * 100.0f);
  StatMax("stat_max_accuracy", accuracy);
  StatIncr("stat_no_games", 1);
  if (position == 1) StatIncr("stat_no_top_1", 1);
  StatIncr("stat_sum_winnings", winnings);
  StatMax("stat_max_winning", winnings);
  StatIncr("stat_sum_xp_earned", xpEarned);
  StatMax("stat_max_xp_earned", xpEarned);

  for (MyStat* s : stats) delete s;
  stats.clear();
  const int values[] = {xpEarned, n, score, bestScore, accuracy, longest};
  for (size_t i = 0; i < std::size(lines); i++) stats.push_back(new MyStat(lines[i].name, values[i], lines[i].best));
}
