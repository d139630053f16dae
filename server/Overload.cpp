#include "server/Overload.h"

#include "server/Limits.h"

MyOverloadWatch::MyOverloadWatch(double lag, double ratio, int n)
    : lagMs(lag), busyRatio(ratio), threads(n < 1 ? 1 : n) {}

// Lateness alone reacts only once the queues are already deep: a crowd of new games admitted while the
// threads still keep up then pushes them far behind, and the games under way pay for it for a whole
// game. Busy threads are the earlier sign, so either starts an overload. It ends after a second with
// neither, so joins are not let in and shed again at every tick.
bool MyOverloadWatch::Tick(double now, double lateMs, double cpuSeconds) {
  if (windowStart < 0) {
    windowStart = now;
    windowCpu = cpuSeconds;
  } else if (now - windowStart >= MyServerLimits::BusyWindowSeconds) {
    busy = (cpuSeconds - windowCpu) / ((now - windowStart) * threads);
    windowStart = now;
    windowCpu = cpuSeconds;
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
