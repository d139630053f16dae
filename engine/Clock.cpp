/*
 * Gives the time as whole microseconds, taken from the system clock or, in manual mode, from a
 * stored counter. Every reading goes through NowMicros, and one mutex guards mode and counter
 * together, so worker threads see a matching pair. Setting or advancing the time takes effect only
 * after setManual(true).
 */
#include "engine/Clock.h"

#include <sys/time.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/Log.h"

namespace eng {
namespace {
// The manual clock is read by worker threads (log time stamps, web time-outs) too.
std::mutex ClockMutex;
bool Manual = false;
int64_t ManualMicros = 0;

int64_t RealMicros() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}
int64_t NowMicros() {
  std::lock_guard<std::mutex> lock(ClockMutex);
  return Manual ? ManualMicros : RealMicros();
}
}  // namespace

TimeOfDay Clock::now() {
  int64_t us = NowMicros();
  return TimeOfDay{us / 1000000, us % 1000000};
}

double Clock::nowSeconds() { return double(NowMicros()) / 1e6; }

time_t Clock::calendarSeconds() { return time_t(NowMicros() / 1000000); }

void Clock::setManual(bool manual) {
  std::lock_guard<std::mutex> lock(ClockMutex);
  // Only the change from real to manual copies the real time; a repeated setManual(true) keeps the
  // manual time reached so far.
  if (manual && !Manual) ManualMicros = RealMicros();
  Manual = manual;
}

bool Clock::isManual() {
  std::lock_guard<std::mutex> lock(ClockMutex);
  return Manual;
}

void Clock::setTime(TimeOfDay t) {
  std::lock_guard<std::mutex> lock(ClockMutex);
  if (!Manual) {
    log("clock: setTime ignored, the clock is real");
    return;
  }
  ManualMicros = t.seconds * 1000000 + t.microseconds;
}

void Clock::advance(double seconds) {
  std::lock_guard<std::mutex> lock(ClockMutex);
  if (!Manual || !(seconds >= 0) || !std::isfinite(seconds)) {
    log("clock: advance(%g) refused (%s)", seconds, Manual ? "not a forward step" : "the clock is real");
    return;
  }
  // Rounded, not cut off: 0.0166667 s adds 16667 microseconds.
  ManualMicros += int64_t(std::llround(seconds * 1e6));
}

}  // namespace eng
