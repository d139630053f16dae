/*
 * Implements actions that change a node over time or at a single moment, and the composites that
 * combine them. Something outside starts an action on a node and calls step(dt) on it; for timed
 * actions step turns elapsed time into a fraction from 0 to 1 and hands it to update, which writes
 * the value to the node. Sequence, Spawn and Repeat derive each child's fraction from their own
 * and call the child's update directly, while RepeatForever steps its child with real time. Start
 * values are read from the node in startWithTarget, so that must run before update. A null target_
 * means stopped, and composites test it after running a child.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Node.h"

namespace eng {
namespace {
// Factories return objects the caller does not own: whoever keeps one beyond the autorelease
// pool's next drain must retain it, as the composites do with their children.
template <class T>
T* Autoreleased(T* object) {
  object->autorelease();
  return object;
}
// Interpolates in float so that a falling range does not wrap in unsigned arithmetic: from 200 to
// 100 at t = 0.25 gives 175. The clamp keeps a t outside 0..1 from overflowing the byte.
uint8_t LerpByte(uint8_t from, uint8_t to, float t) {
  float v = float(from) + (float(to) - float(from)) * t;
  return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}
constexpr int MaxRoundsPerStep = 10000;  // a repeated action of tiny duration in a huge frame
}  // namespace

// --- Action
void Action::startWithTarget(Node* target) { originalTarget_ = target_ = target; }
// Clearing target_ is the stop signal for the whole hierarchy: the leaf updates then do nothing
// and the composites leave their loops. originalTarget_ keeps its value.
void Action::stop() { target_ = nullptr; }
bool Action::isDone() const { return true; }
void Action::step(float) {}
void Action::update(float) {}

// --- ActionInstant
void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  // Cleared on each start so that the same instant action can run again.
  done_ = false;
}
void ActionInstant::step(float) {
  // Set before update, because the callback run there may release this action and no member may be
  // touched afterwards.
  done_ = true;
  update(1);
}

// --- ActionInterval
bool ActionInterval::initWithDuration(float duration) {
  // A negative duration becomes 0, which step treats as complete on its first call.
  duration_ = std::max(0.f, duration);
  elapsed_ = 0;
  firstTick_ = true;
  return true;
}

// elapsed_ is not clamped to the duration, so the overshoot stays readable; RepeatForever relies
// on this to carry the excess into its next round.
bool ActionInterval::isDone() const { return elapsed_ >= duration_; }

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
  firstTick_ = true;
}

// The first step after the start counts no time: the frame's delta was spent before the action
// existed (it was started during the frame or between frames).
void ActionInterval::step(float dt) {
  if (firstTick_) {
    firstTick_ = false;
    elapsed_ = 0;
  } else {
    elapsed_ += dt;
  }
  // A zero duration goes straight to 1, which avoids a division by zero and still applies the
  // final value.
  float t = duration_ > 0 ? std::clamp(elapsed_ / duration_, 0.f, 1.f) : 1.f;
  if (duration_ <= 0) elapsed_ = 0;  // isDone() through elapsed >= duration
  update(t);
}

// --- MoveBy / MoveTo
MoveBy* MoveBy::create(float duration, Vec2 delta) {
  auto* a = new MoveBy();
  a->initWithDuration(duration);
  a->delta_ = delta;
  return Autoreleased(a);
}
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The start is taken when the action begins, not when it is created, so one action can be
  // started again from wherever the node then stands.
  start_ = target->getPosition();
}
void MoveBy::update(float t) {
  // Writes an absolute position computed from the start instead of adding to the current one, so
  // rounding does not build up over frames. Position changes made by others during the move are
  // overwritten.
  if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, Vec2 position) {
  auto* a = new MoveTo();
  a->initWithDuration(duration);
  a->end_ = position;
  return Autoreleased(a);
}
MoveTo* MoveTo::clone() const { return create(duration_, end_); }
void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // Must follow the base start, which reads start_. With the delta known, the inherited update
  // does the moving and ends at end_.
  delta_ = end_ - start_;
}

// --- ScaleTo / ScaleBy
ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
  auto* a = new ScaleTo();
  a->initWithDuration(duration);
  a->endX_ = sx;
  a->endY_ = sy;
  return Autoreleased(a);
}
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }
void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}
void ScaleTo::update(float t) {
  if (target_) target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
  auto* a = new ScaleBy();
  a->initWithDuration(duration);
  a->endX_ = sx;
  a->endY_ = sy;
  return Autoreleased(a);
}
ScaleBy* ScaleBy::clone() const { return create(duration_, endX_, endY_); }
// The opposite of a factor is its reciprocal, so 2 becomes 0.5. A factor of 0 has none and is
// passed on as 0 to avoid dividing by it.
ScaleBy* ScaleBy::reverse() const { return create(duration_, endX_ != 0 ? 1 / endX_ : 0, endY_ != 0 ? 1 / endY_ : 0); }
void ScaleBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  // endX_ and endY_ are factors here, not final scales: a node at scale 2 with factor 1.5 gets a
  // delta of 1 and ends at 3.
  deltaX_ = startX_ * endX_ - startX_;
  deltaY_ = startY_ * endY_ - startY_;
}

// --- RotateTo / RotateBy
RotateTo* RotateTo::create(float duration, float angle) {
  auto* a = new RotateTo();
  a->initWithDuration(duration);
  a->end_ = angle;
  return Autoreleased(a);
}
RotateTo* RotateTo::clone() const { return create(duration_, end_); }
void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Reduces the start to less than one full turn, then picks the shorter way round. From 350 to 10
  // the raw difference is -340, which becomes +20, so the node turns through 360 to 370 instead of
  // back almost a full circle.
  start_ = std::fmod(target->getRotation(), 360.f);
  diff_ = end_ - start_;
  diff_ = std::fmod(diff_, 360.f);
  if (diff_ > 180) diff_ -= 360;
  if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float delta) {
  auto* a = new RotateBy();
  a->initWithDuration(duration);
  a->delta_ = delta;
  return Autoreleased(a);
}
RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Unlike RotateTo, neither the start nor the delta is reduced, so a delta of 720 makes two full
  // turns.
  start_ = target->getRotation();
}
void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- fades and tints
FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  auto* a = new FadeTo();
  a->initWithDuration(duration);
  a->to_ = opacity;
  return Autoreleased(a);
}
FadeTo* FadeTo::clone() const { return create(duration_, to_); }
void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Fades begin at the node's opacity at that moment. FadeIn therefore does not jump to 0 first,
  // and on a node that is already opaque it changes nothing visible.
  from_ = target->getOpacity();
}
void FadeTo::update(float t) {
  if (target_) target_->setOpacity(LerpByte(from_, to_, t));
}

FadeIn* FadeIn::create(float duration) {
  auto* a = new FadeIn();
  a->initWithDuration(duration);
  a->to_ = 255;
  return Autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(duration_); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) {
  auto* a = new FadeOut();
  a->initWithDuration(duration);
  a->to_ = 0;
  return Autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
  auto* a = new TintTo();
  a->initWithDuration(duration);
  a->to_ = Color3B(r, g, b);
  return Autoreleased(a);
}
TintTo* TintTo::clone() const { return create(duration_, to_.r, to_.g, to_.b); }
void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}
void TintTo::update(float t) {
  if (target_)
    target_->setColor(Color3B(LerpByte(from_.r, to_.r, t), LerpByte(from_.g, to_.g, t), LerpByte(from_.b, to_.b, t)));
}

// --- DelayTime
DelayTime* DelayTime::create(float duration) {
  // Has no update of its own: the delay exists only as a duration that takes up time in the
  // enclosing composite.
  auto* a = new DelayTime();
  a->initWithDuration(duration);
  return Autoreleased(a);
}
DelayTime* DelayTime::clone() const { return create(duration_); }
DelayTime* DelayTime::reverse() const { return create(duration_); }

// --- Sequence
Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
  return create(std::vector<FiniteTimeAction*>(actions));
}
// Null entries are skipped. ends_ holds the running total of durations, so steps of 1, 0 and 2
// seconds give ends of 1, 1 and 3. The two vectors must stay the same length, since update indexes
// both with current_.
Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  auto* s = new Sequence();
  float total = 0;
  for (FiniteTimeAction* a : actions) {
    if (!a) continue;
    a->retain();
    s->actions_.push_back(a);
    total += a->getDuration();
    s->ends_.push_back(total);
  }
  s->initWithDuration(total);
  return Autoreleased(s);
}
Sequence::~Sequence() {
  for (auto* a : actions_) a->release();
}
Sequence* Sequence::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (auto* a : actions_) copies.push_back(a->clone());
  return create(copies);
}
Sequence* Sequence::reverse() const {
  std::vector<FiniteTimeAction*> copies;
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    FiniteTimeAction* r = (*it)->reverse();
    // One step without a reverse makes the whole sequence irreversible. The copies already made
    // are autoreleased, so leaving early does not leak them.
    if (!r) return nullptr;
    copies.push_back(r);
  }
  return create(copies);
}
void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}
void Sequence::stop() {
  // Only the step in progress needs stopping: earlier ones were stopped as they finished and later
  // ones were not started.
  if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
  currentStarted_ = false;
  // Moves past the last step so that the loop in update cannot resume.
  current_ = actions_.size();
  ActionInterval::stop();
}
// Time-driven: every step whose end lies before the sequence's time is started (if it was not),
// finished with update(1) and stopped, in order; then the step holding the time gets its fraction.
// A step's callback may stop the sequence (or destroy its node): target_ is then null and we leave.
void Sequence::update(float t) {
  float time = t * duration_;
  Node* target = target_;
  while (target_ && current_ < actions_.size()) {
    FiniteTimeAction* a = actions_[current_];
    float start = current_ == 0 ? 0.f : ends_[current_ - 1];
    float end = ends_[current_];
    // Steps start only when their turn comes, so each reads its start values after the previous
    // step has applied its final one.
    if (!currentStarted_) {
      currentStarted_ = true;
      a->startWithTarget(target);
      if (!target_) return;
    }
    // The test on t finishes every remaining step at the end even if rounding leaves time slightly
    // below the last end.
    if (t >= 1 || time >= end) {
      a->update(1);
      if (!target_) return;
      a->stop();
      currentStarted_ = false;
      current_++;
      continue;
    }
    // With steps of 1 and 2 seconds, t = 0.5 gives time 1.5: the first step is finished, and the
    // second gets (1.5 - 1) / 2 = 0.25.
    a->update(end > start ? std::clamp((time - start) / (end - start), 0.f, 1.f) : 1.f);
    return;
  }
}

// --- Spawn
Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
  return create(std::vector<FiniteTimeAction*>(actions));
}
Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  auto* s = new Spawn();
  float longest = 0;
  for (FiniteTimeAction* a : actions) {
    if (!a) continue;
    a->retain();
    s->actions_.push_back(a);
    // The spawn lasts as long as its longest child; shorter ones finish early and are marked in
    // finished_.
    longest = std::max(longest, a->getDuration());
  }
  s->finished_.assign(s->actions_.size(), false);
  s->initWithDuration(longest);
  return Autoreleased(s);
}
Spawn::~Spawn() {
  for (auto* a : actions_) a->release();
}
Spawn* Spawn::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (auto* a : actions_) copies.push_back(a->clone());
  return create(copies);
}
Spawn* Spawn::reverse() const {
  std::vector<FiniteTimeAction*> copies;
  for (auto* a : actions_) {
    FiniteTimeAction* r = a->reverse();
    if (!r) return nullptr;
    copies.push_back(r);
  }
  return create(copies);
}
void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  finished_.assign(actions_.size(), false);
  for (auto* a : actions_) {
    a->startWithTarget(target);
    // Starting a child can stop the spawn, so the remaining children must not be started.
    if (!target_) return;
  }
}
void Spawn::stop() {
  for (size_t i = 0; i < actions_.size(); i++)
    if (!finished_[i]) actions_[i]->stop();
  finished_.assign(actions_.size(), true);
  ActionInterval::stop();
}
void Spawn::update(float t) {
  float time = t * duration_;
  for (size_t i = 0; i < actions_.size() && target_; i++) {
    if (finished_[i]) continue;
    FiniteTimeAction* a = actions_[i];
    float d = a->getDuration();
    // With children of 1 and 2 seconds, t = 0.75 gives time 1.5: the first is finished with
    // update(1) and the second gets 0.75. Zero-length children finish on the first update.
    if (t >= 1 || d <= 0 || time >= d) {
      // Marked before the call, so that a stop() made from inside the child's update skips this
      // child.
      finished_[i] = true;
      a->update(1);
      if (!target_) return;
      a->stop();
    } else {
      a->update(time / d);
    }
  }
}

// --- Repeat
Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  if (!action) return nullptr;
  auto* r = new Repeat();
  action->retain();
  r->inner_ = action;
  // A count of 0 is raised to 1, so update always has at least one round to run.
  r->times_ = std::max(1u, times);
  r->initWithDuration(action->getDuration() * float(r->times_));
  return Autoreleased(r);
}
Repeat::~Repeat() {
  if (inner_) inner_->release();
}
Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }
Repeat* Repeat::reverse() const {
  FiniteTimeAction* r = inner_->reverse();
  return r ? create(r, times_) : nullptr;
}
void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  total_ = 0;
  // innerRunning_ tracks whether the child has been started without a matching stop, so that
  // neither call is made twice in a row.
  innerRunning_ = true;
  inner_->startWithTarget(target);
}
void Repeat::stop() {
  if (innerRunning_) inner_->stop();
  innerRunning_ = false;
  ActionInterval::stop();
}
void Repeat::update(float t) {
  Node* target = target_;
  float d = inner_->getDuration();
  float time = t * duration_;
  // Counts the rounds that should be over by now. Three rounds of 0.5 seconds last 1.5; at t =
  // 0.5, time is 0.75, so one round is complete and the last line gives the second (0.75 - 0.5) /
  // 0.5 = 0.5. At the end, or with a zero-length child, all rounds count as complete.
  unsigned completed = t >= 1 || d <= 0 ? times_ : std::min(times_, unsigned(time / d));
  // Catches up round by round, so a long frame still gives every skipped round its start, final
  // update and stop.
  while (target_ && total_ < completed) {
    if (!innerRunning_) {
      inner_->startWithTarget(target);
      innerRunning_ = true;
      if (!target_) return;
    }
    inner_->update(1);
    if (!target_) return;
    inner_->stop();
    innerRunning_ = false;
    total_++;
  }
  if (!target_ || total_ >= times_) return;
  if (!innerRunning_) {
    inner_->startWithTarget(target);
    innerRunning_ = true;
    if (!target_) return;
  }
  inner_->update(std::clamp((time - float(total_) * d) / d, 0.f, 1.f));
}

// --- RepeatForever
RepeatForever* RepeatForever::create(ActionInterval* action) {
  if (!action) return nullptr;
  auto* r = new RepeatForever();
  action->retain();
  r->inner_ = action;
  r->initWithDuration(action->getDuration());
  return Autoreleased(r);
}
RepeatForever::~RepeatForever() {
  if (inner_) inner_->release();
}
RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }
RepeatForever* RepeatForever::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? create(r) : nullptr;
}
void RepeatForever::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}
void RepeatForever::stop() {
  inner_->stop();
  ActionInterval::stop();
}
// The time past the end of one round starts the next, so the rhythm does not drift.
void RepeatForever::step(float dt) {
  Node* target = target_;
  inner_->step(dt);
  // Runs more than once when a frame spans several rounds. If the limit is reached, the unspent
  // time remains in the child's elapsed time for later frames.
  for (int round = 0; target_ && inner_->isDone() && round < MaxRoundsPerStep; round++) {
    // Must be read before the restart, which resets the elapsed time. A 1 second round that
    // reached 1.03 leaves 0.03 for the next.
    float leftover = inner_->getDuration() > 0 ? inner_->getElapsed() - inner_->getDuration() : 0.f;
    inner_->stop();
    inner_->startWithTarget(target);
    if (!target_) return;
    // An interval ignores the delta of its first step, so without this call the leftover below
    // would be swallowed and the rhythm would slip.
    inner_->step(0);                         // the start tick
    if (inner_->getDuration() <= 0) return;  // an instant round: once per frame
    if (leftover <= 0) return;
    inner_->step(leftover);
  }
}

// --- instant actions
CallFunc* CallFunc::create(std::function<void()> fn) {
  auto* a = new CallFunc();
  a->fn_ = std::move(fn);
  return Autoreleased(a);
}
CallFunc* CallFunc::clone() const { return create(fn_); }
// A call has no opposite, so the reversed action makes the same call.
CallFunc* CallFunc::reverse() const { return create(fn_); }
void CallFunc::update(float) {
  if (fn_) {
    auto fn = fn_;  // the call may release this action
    fn();
  }
}

Show* Show::create() { return Autoreleased(new Show()); }
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return Autoreleased(new Hide()); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

Place* Place::create(Vec2 position) {
  auto* a = new Place();
  a->position_ = position;
  return Autoreleased(a);
}
Place* Place::clone() const { return create(position_); }
void Place::update(float) {
  if (target_) target_->setPosition(position_);
}

RemoveSelf* RemoveSelf::create() { return Autoreleased(new RemoveSelf()); }
RemoveSelf* RemoveSelf::clone() const { return create(); }
void RemoveSelf::update(float) {
  // Leaves the removal to the action manager instead of doing it here, because this runs inside
  // one of the node's own actions: an enclosing sequence still reads its members after this
  // returns.
  if (target_) Director::getInstance()->getActionManager()->removeAfterStep(target_);
}

}  // namespace eng
