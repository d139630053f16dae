// The pace of a seat's plays: no faster than a person can trace. A floor under the time from the seat's
// previous play that grows with the word's length (MinPlayGap, which the bots plan by too), a cap on
// plays per second, and the batch of plays a device kept through a dropped connection and sends right
// after its rejoin, which is held only to the time since the seat's last play.
#pragma once
#include <deque>

#include "server/Limits.h"

// One seat's recent plays.
struct MyPaceState {
  double lastPlay = 0;        // the previous accepted play, or the moment play opened
  double batchUntil = -1;     // plays until then are a rejoin's batch
  std::deque<double> recent;  // accepted plays within the cap's window
};

class PlayPace {
 public:
  // The least time a person takes from one play to the next, a word of `letters` letters.
  static double MinPlayGap(int letters, const MyPaceLimits& limits = {});
  // A seat's pace from the moment play opens (the end of the start delay).
  static void Begin(MyPaceState& s, double playOpens);
  // The seat was taken back at `now`: the device's kept plays follow.
  static void Rejoined(MyPaceState& s, double now, const MyPaceLimits& limits);
  // Takes a play of `letters` letters at `now` when the pace allows it, and counts it; else the reason,
  // "pace" (sooner than the floor after the previous play) or "per_second" (over the cap).
  static const char* Take(MyPaceState& s, int letters, double now, const MyPaceLimits& limits);
};
