/*
 * Bends the time of a wrapped interval action: update() turns the fraction t into another one and
 * hands it to the inner action's update(). Nothing here steps the inner action; it is only
 * started, updated and stopped through the ease. Each create() sets up a new ease and returns it
 * autoreleased, or null when there is no inner action, so initialisation must succeed before the
 * other calls, which use inner_ unchecked.
 */
#include "engine/ActionEase.h"

#include <cmath>
#include <numbers>

namespace eng {
namespace {
template <class T>
T* Finish(T* e, bool ok) {
  if (!ok) {
    delete e;
    return nullptr;
  }
  e->autorelease();
  return e;
}
constexpr float TwoPi = 2 * std::numbers::pi_v<float>;
}  // namespace

// --- ActionEase
ActionEase::~ActionEase() {
  if (inner_) inner_->release();
}
bool ActionEase::initWithAction(ActionInterval* inner) {
  if (!inner) return false;
  // Retained before the old one is released, so passing the action already held cannot destroy it.
  inner->retain();
  if (inner_) inner_->release();
  inner_ = inner;
  // The duration is copied once; changing the inner action's duration later does not alter the
  // ease's.
  return initWithDuration(inner->getDuration());
}
void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}
void ActionEase::stop() {
  inner_->stop();
  ActionInterval::stop();
}
void ActionEase::update(float t) { inner_->update(t); }

bool EaseRateAction::initWithAction(ActionInterval* inner, float rate) {
  rate_ = rate;
  return ActionEase::initWithAction(inner);
}

// --- rate eases
EaseIn* EaseIn::create(ActionInterval* inner, float rate) {
  auto* e = new EaseIn();
  return Finish(e, e->initWithAction(inner, rate));
}
void EaseIn::update(float t) { inner_->update(std::pow(t, rate_)); }
// The inner action is cloned too, since it holds the start state of one target.
EaseIn* EaseIn::clone() const { return create(inner_->clone(), rate_); }
// An inner action without a reverse gives null here, and create() then returns null as well.
EaseRateAction* EaseIn::reverse() const { return EaseOut::create(inner_->reverse(), rate_); }

EaseOut* EaseOut::create(ActionInterval* inner, float rate) {
  auto* e = new EaseOut();
  return Finish(e, e->initWithAction(inner, rate));
}
void EaseOut::update(float t) { inner_->update(rate_ > 0 ? std::pow(t, 1 / rate_) : t); }
EaseOut* EaseOut::clone() const { return create(inner_->clone(), rate_); }
EaseRateAction* EaseOut::reverse() const { return EaseIn::create(inner_->reverse(), rate_); }

EaseInOut* EaseInOut::create(ActionInterval* inner, float rate) {
  auto* e = new EaseInOut();
  return Finish(e, e->initWithAction(inner, rate));
}
void EaseInOut::update(float t) {
  float u = t * 2;
  // The halves meet at 0.5 and mirror each other: with rate 2, t = 0.25 gives 0.125 and t = 0.75
  // gives 0.875.
  inner_->update(u < 1 ? 0.5f * std::pow(u, rate_) : 1 - 0.5f * std::pow(2 - u, rate_));
}
EaseInOut* EaseInOut::clone() const { return create(inner_->clone(), rate_); }
EaseInOut* EaseInOut::reverse() const { return create(inner_->reverse(), rate_); }

// --- bounce: a fall and three ever smaller hops (heights 1/4, 1/16, 1/64 of the fall)
float EaseBounceOut::curve(float t) {
  if (t >= 1) return 1;
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    // Shifting t to the middle of the hop makes the parabola lowest there and 1 at both ends, so
    // the segments join. t = 0.5 gives about 0.0156 + 0.75 = 0.766.
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
EaseBounceOut* EaseBounceOut::create(ActionInterval* inner) {
  auto* e = new EaseBounceOut();
  return Finish(e, e->initWithAction(inner));
}
void EaseBounceOut::update(float t) { inner_->update(curve(t)); }
EaseBounceOut* EaseBounceOut::clone() const { return create(inner_->clone()); }
ActionEase* EaseBounceOut::reverse() const { return EaseBounceIn::create(inner_->reverse()); }

EaseBounceIn* EaseBounceIn::create(ActionInterval* inner) {
  auto* e = new EaseBounceIn();
  return Finish(e, e->initWithAction(inner));
}
void EaseBounceIn::update(float t) { inner_->update(1 - EaseBounceOut::curve(1 - t)); }
EaseBounceIn* EaseBounceIn::clone() const { return create(inner_->clone()); }
ActionEase* EaseBounceIn::reverse() const { return EaseBounceOut::create(inner_->reverse()); }

// --- elastic: a decaying sine around the end value
float EaseElasticOut::curve(float t, float period) {
  // The ends are returned exactly, because the decayed sine is not quite zero at t = 1.
  if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
  if (period <= 0) period = 0.3f;
  // A quarter period's shift starts the sine at -1, so the curve leaves from 0. With period 0.3, t
  // = 0.15 gives about 1.35, so the inner action must accept fractions beyond 1.
  float s = period / 4;
  return std::pow(2.f, -10 * t) * std::sin((t - s) * TwoPi / period) + 1;
}
EaseElasticOut* EaseElasticOut::create(ActionInterval* inner, float period) {
  auto* e = new EaseElasticOut();
  e->period_ = period;
  return Finish(e, e->initWithAction(inner));
}
void EaseElasticOut::update(float t) { inner_->update(curve(t, period_)); }
EaseElasticOut* EaseElasticOut::clone() const { return create(inner_->clone(), period_); }
ActionEase* EaseElasticOut::reverse() const { return EaseElasticIn::create(inner_->reverse(), period_); }

EaseElasticIn* EaseElasticIn::create(ActionInterval* inner, float period) {
  auto* e = new EaseElasticIn();
  e->period_ = period;
  return Finish(e, e->initWithAction(inner));
}
// Flipping both time and value mirrors the out curve, so the swing comes first and can pass
// fractions below 0.
void EaseElasticIn::update(float t) { inner_->update(1 - EaseElasticOut::curve(1 - t, period_)); }
EaseElasticIn* EaseElasticIn::clone() const { return create(inner_->clone(), period_); }
ActionEase* EaseElasticIn::reverse() const { return EaseElasticOut::create(inner_->reverse(), period_); }

}  // namespace eng
