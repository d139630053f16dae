// The one engine clock: time of day (seconds + microseconds), calendar seconds and the frame
// delta all read it. Real by default; manual for tests and driver mode, where time moves only
// when set or advanced, so animations and timers are deterministic.
#pragma once

#include <cstdint>
#include <ctime>

namespace eng {

struct TimeOfDay {
  int64_t seconds = 0;       // since the epoch
  int64_t microseconds = 0;  // 0..999999
};

class Clock {
 public:
  // --- reading
  static TimeOfDay now();
  static double nowSeconds();       // now() as one number
  static time_t calendarSeconds();  // now().seconds as time_t

  // --- manual mode
  static void setManual(bool manual);  // entering manual mode freezes at the current real time
  static bool isManual();
  static void setTime(TimeOfDay t);     // manual mode only (ignored, with a log line, otherwise)
  static void advance(double seconds);  // manual mode only; negative values are refused
};

}  // namespace eng
