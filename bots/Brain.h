// A bot's game, planned up front from the board's words: which words a person of the bot's level would
// find, in which order, and when each would be traced. Pure and seeded: the same words, level, floor
// and generator state give the same plan; no clock, no sockets.
#pragma once
#include <functional>
#include <random>
#include <vector>

#include "bots/Limits.h"

// One word of the board as the brain sees it.
struct MyBotWord {
  int letters = 0;
  int score = 0;                   // its final score on the board
  int tier = MyBotLimits::Rarest;  // BotTiers::Of the word
};

// One planned play: seconds from the moment play opens, and the index of the word in the board's list.
struct MyBotPlay {
  double at = 0;
  int word = 0;
};

// The pace a person is held to, which a bot never beats: the least time from one play (or the opening)
// to a play of so many letters, and at most playsPerSecond * windowSeconds plays in any window.
struct MyBotFloor {
  std::function<double(int letters)> minGap;
  double playsPerSecond = 0;  // 0: no cap
  double windowSeconds = 5;
};

class BotBrain {
 public:
  // The level a bot plays at, whatever was claimed: MyBotLimits::MinLevel..MaxLevel.
  static int ClampLevel(long long claimed);
  // The plan for one game of `playSeconds` seconds of play, in time order, every play before its end.
  static std::vector<MyBotPlay> Plan(const std::vector<MyBotWord>& words, long long level, double playSeconds,
                                     const MyBotFloor& floor, std::mt19937_64& rng);
};
