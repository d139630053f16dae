// The scheduler: callbacks per target, run every frame, at an interval, or once after a delay,
// with a repeat count. The director ticks it once per frame (never while paused). Scheduling,
// unscheduling (of itself or another) and pausing from inside a callback are all safe: removed
// callbacks are never called again, new ones start on the next tick. Main thread only: other
// threads hand work over through MainThreadQueue (NotificationCenter.h).
#pragma once

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

using SchedulerFunc = std::function<void(float dt)>;

class Scheduler {
 public:
  static constexpr unsigned RepeatForever = UINT_MAX;

  // Runs `fn` for `target` under `key`: first after `delay` seconds when a delay is given, else after
  // one interval; then every `interval` seconds (every tick when 0), `repeat` more times after the first run
  // (RepeatForever: until unscheduled). `dt` is the time since the previous run (or since
  // scheduling). Scheduling an existing target+key changes its interval, repeat and delay.
  void schedule(SchedulerFunc fn, const void* target, const std::string& key, float interval, unsigned repeat,
                float delay, bool paused);
  void unschedule(const void* target, const std::string& key);
  void unscheduleAllForTarget(const void* target);
  void unscheduleAll();
  bool isScheduled(const void* target, const std::string& key) const;

  // --- pausing per target (nodes outside the running scene are paused)
  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;

  void update(float dt);  // one tick
  size_t count() const;   // live callbacks

  // The key under which a member function is scheduled (its bytes), so the same member can be
  // unscheduled by naming it again.
  template <class F>
  static std::string keyOf(F member) {
    std::string key(sizeof(F) + 1, '\0');
    key[0] = '#';
    std::memcpy(key.data() + 1, &member, sizeof(F));
    return key;
  }

 private:
  struct Timer {
    SchedulerFunc fn;
    const void* target = nullptr;
    std::string key;
    double interval = 0, delay = 0, elapsed = 0, sinceRun = 0;
    unsigned repeat = 0, runs = 0;
    bool paused = false, dead = false;
  };
  Timer* find(const void* target, const std::string& key) const;
  void compact();

  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<const void*> pausedTargets_;  // paused before anything was scheduled for them
  int updating_ = 0;
};

}  // namespace eng
