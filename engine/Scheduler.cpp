#include "engine/Scheduler.h"

#include <algorithm>

namespace eng {

// Times are summed in double so that a 0.1 s interval stays on its frames over long runs; a timer
// runs at most once per tick (a long frame does not replay missed runs: dt tells the callback how
// much time passed), and the remainder beyond one interval is dropped so no backlog builds up.
namespace {
constexpr double Epsilon = 1e-7;  // float frame deltas summing to an interval must reach it
}

Scheduler::Timer* Scheduler::find(const void* target, const std::string& key) const {
  for (auto& t : timers_)
    if (!t->dead && t->target == target && t->key == key) return t.get();
  return nullptr;
}

void Scheduler::schedule(SchedulerFunc fn, const void* target, const std::string& key, float interval, unsigned repeat,
                         float delay, bool paused) {
  if (!fn) return;
  if (Timer* t = find(target, key)) {
    t->interval = std::max(0.f, interval);
    t->repeat = repeat;
    t->delay = std::max(0.f, delay);
    return;
  }
  auto t = std::make_unique<Timer>();
  t->fn = std::move(fn);
  t->target = target;
  t->key = key;
  t->interval = std::max(0.f, interval);
  t->repeat = repeat;
  t->delay = std::max(0.f, delay);
  t->paused = paused || isTargetPaused(target);
  timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const void* target, const std::string& key) {
  if (Timer* t = find(target, key)) t->dead = true;
  if (!updating_) compact();
}

void Scheduler::unscheduleAllForTarget(const void* target) {
  for (auto& t : timers_)
    if (t->target == target) t->dead = true;
  pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target), pausedTargets_.end());
  if (!updating_) compact();
}

void Scheduler::unscheduleAll() {
  for (auto& t : timers_) t->dead = true;
  pausedTargets_.clear();
  if (!updating_) compact();
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const { return find(target, key) != nullptr; }

void Scheduler::pauseTarget(const void* target) {
  for (auto& t : timers_)
    if (t->target == target) t->paused = true;
  if (std::find(pausedTargets_.begin(), pausedTargets_.end(), target) == pausedTargets_.end())
    pausedTargets_.push_back(target);
}

void Scheduler::resumeTarget(const void* target) {
  for (auto& t : timers_)
    if (t->target == target) t->paused = false;
  pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target), pausedTargets_.end());
}

bool Scheduler::isTargetPaused(const void* target) const {
  return std::find(pausedTargets_.begin(), pausedTargets_.end(), target) != pausedTargets_.end();
}

void Scheduler::update(float dt) {
  updating_++;
  // Timers are held by pointer, so ones added during the loop (appended) leave the running ones in
  // place; a dead timer keeps its function alive until compact(), after the loop.
  size_t n = timers_.size();
  for (size_t i = 0; i < n; i++) {
    Timer* t = timers_[i].get();
    if (t->dead || t->paused) continue;
    t->elapsed += dt;
    t->sinceRun += dt;
    double due = t->runs == 0 ? (t->delay > 0 ? t->delay : t->interval) : t->interval;
    if (t->elapsed + Epsilon < due) continue;
    float ran = float(t->sinceRun);
    t->elapsed = std::min(t->elapsed - due, t->interval > 0 ? t->interval : 0.0);
    if (t->elapsed < 0 || t->interval <= 0) t->elapsed = 0;
    t->sinceRun = 0;
    t->runs++;
    bool last = t->repeat != RepeatForever && t->runs > t->repeat;
    if (last) t->dead = true;  // before the call, so the callback may schedule the key anew
    t->fn(ran);
  }
  updating_--;
  if (!updating_) compact();
}

void Scheduler::compact() {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->dead; }), timers_.end());
}

size_t Scheduler::count() const {
  size_t n = 0;
  for (auto& t : timers_) n += !t->dead;
  return n;
}

}  // namespace eng
