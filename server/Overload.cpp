#include "server/Overload.h"

#include "server/Limits.h"

MyOverloadWatch::MyOverloadWatch(double lag, double ratio, int n, double admit)
    : lagMs(lag), busyRatio(ratio), admitBusy(admit), threads(n < 1 ? 1 : n) {}

// Lateness alone reacts only once the queues are already deep: a crowd of new games admitted while the
// threads still keep up then pushes them far behind, and the games under way pay for it for a whole
// game. Busy threads are the earlier sign, so either starts an overload. It ends after a second with
// neither, so joins are not let in and shed again at every tick.
bool MyOverloadWatch::Tick(double now, double lateMs, double cpuSeconds, long gamesInPlay) {
  if (windowStart < 0) {
    windowStart = now;
    windowCpu = cpuSeconds;
  } else if (now - windowStart >= MyServerLimits::BusyWindowSeconds) {
    busy = (cpuSeconds - windowCpu) / ((now - windowStart) * threads);
    windowStart = now;
    windowCpu = cpuSeconds;
    // Both signals above come only once the games admitted are already more than the threads can carry,
    // and a game admitted plays for its whole minute. So new games are admitted against what the games in
    // play cost now: if N of them keep the threads `busy`, about N * admitBusy / busy fit. Games still in
    // their start delay do not play yet, so they count against the budget but not in it.
    bool isJudged =
        admitBusy > 0 && gamesInPlay >= MyServerLimits::BudgetMinGames && busy >= MyServerLimits::BudgetMinBusy;
    gameBudget = isJudged ? long(double(gamesInPlay) * admitBusy / busy) : 0;
  }
  // A window's reading stands until the next one's.
  bool isLate = lateMs >= lagMs, isBusy = busy >= busyRatio;
  bool was = isOverloaded;
  if (isLate || isBusy) {
    lastSignal = now;
    if (!isOverloaded) {
      isOverloaded = true;
      overloadStart = now;
      counted = now;
      why = isLate ? "late" : "busy";
    }
  } else if (isOverloaded && now - lastSignal >= 1) {
    isOverloaded = false;
  }
  if (isOverloaded && now - counted >= 1) {
    overloadSeconds++;
    counted += 1;
  }
  return was != isOverloaded;
}
