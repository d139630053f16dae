// The game's clocks. All time is read from the engine clock so that a manual clock (tests, driver
// mode) moves the second counter and the elapsed-time measures too.
#include <climits>
#include <cmath>

#include "engine/Clock.h"
#include "frame/VexelUtil.h"

struct tm y2013 = {};

// y2013 is set by Init; a counter read before Init (a test, a host callback) sets it up itself
// rather than measuring from year 1900.
static time_t Epoch2013() {
  if (y2013.tm_year != 113) {
    y2013 = {};
    y2013.tm_year = 113;
    y2013.tm_mon = 0;
    y2013.tm_mday = 1;
  }
  struct tm copy = y2013;  // mktime normalises its argument
  return mktime(&copy);
}

int VexelUtil::SecondsSince2013() { return static_cast<int>(difftime(eng::Clock::calendarSeconds(), Epoch2013())); }

timeval VexelUtil::GetTimeOfDay() {
  eng::TimeOfDay t = eng::Clock::now();
  timeval tv;
  tv.tv_sec = static_cast<time_t>(t.seconds);
  tv.tv_usec = static_cast<suseconds_t>(t.microseconds);
  return tv;
}

int VexelUtil::GetElapsedTime(timeval start) {
  timeval now = GetTimeOfDay();
  double ms = static_cast<double>(now.tv_sec - start.tv_sec) * 1000.0 +
              static_cast<double>(now.tv_usec - start.tv_usec) / 1000.0 + 0.5;
  ms = std::trunc(ms);
  if (!(ms > INT_MIN && ms < INT_MAX)) return ms > 0 ? INT_MAX : INT_MIN;  // a start from another age
  return static_cast<int>(ms);
}
