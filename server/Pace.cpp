#include "server/Pace.h"

#include <algorithm>

double PlayPace::MinPlayGap(int letters, const MyPaceLimits& limits) {
  return limits.gapSeconds + limits.gapPerLetterSeconds * std::max(letters, 0);
}

void PlayPace::Begin(MyPaceState& s, double playOpens) {
  s.lastPlay = playOpens;
  s.batchUntil = -1;
  s.recent.clear();
}

void PlayPace::Rejoined(MyPaceState& s, double now, const MyPaceLimits& limits) {
  s.batchUntil = now + limits.rejoinBatchSeconds;
}

const char* PlayPace::Take(MyPaceState& s, int letters, double now, const MyPaceLimits& limits) {
  double gap = MinPlayGap(letters, limits);
  if (now <= s.batchUntil) {
    // The batch was traced while the connection was down, after the last play we took: it arrives at once,
    // but it must still fit, at a person's pace, in the time since (with slack for the delay of the play
    // we measure from). So a rejoin cannot be used to pour out plays faster than anyone traces them.
    if (s.lastPlay + gap > now + MyPaceLimits::BatchSlackSeconds) return "pace";
    s.lastPlay += gap;
    return nullptr;
  }
  if (now - s.lastPlay < gap) return "pace";
  if (limits.playsPerSecond > 0) {
    size_t cap = std::max<size_t>(1, size_t(limits.playsPerSecond * MyPaceLimits::CapWindowSeconds));
    while (!s.recent.empty() && s.recent.front() <= now - MyPaceLimits::CapWindowSeconds) s.recent.pop_front();
    if (s.recent.size() >= cap) return "per_second";
    s.recent.push_back(now);
  }
  s.lastPlay = now;
  return nullptr;
}
