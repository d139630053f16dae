// Eases: wrappers around one interval action that reshape its time fraction. ActionEase is the base
// for eases written outside the engine: derive, override update(t) to pass a reshaped fraction to
// getInnerAction()->update(), and clone() / reverse(). Create them through initWithAction().
#pragma once

#include "engine/Action.h"

namespace eng {

class ActionEase : public ActionInterval {
 public:
  ~ActionEase() override;
  // Takes (retains) the inner action and its duration; false for a null action.
  bool initWithAction(ActionInterval* inner);
  ActionInterval* getInnerAction() const { return inner_; }

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;  // linear: passes t unchanged
  ActionEase* clone() const override = 0;
  ActionEase* reverse() const override = 0;

 protected:
  ActionInterval* inner_ = nullptr;
};

// An ease with a rate (the exponent of the curve).
class EaseRateAction : public ActionEase {
 public:
  bool initWithAction(ActionInterval* inner, float rate);
  float getRate() const { return rate_; }

 protected:
  float rate_ = 2;
};

class EaseIn : public EaseRateAction {  // t^rate
 public:
  static EaseIn* create(ActionInterval* inner, float rate);
  void update(float t) override;
  EaseIn* clone() const override;
  EaseRateAction* reverse() const override;
};

class EaseOut : public EaseRateAction {  // t^(1/rate)
 public:
  static EaseOut* create(ActionInterval* inner, float rate);
  void update(float t) override;
  EaseOut* clone() const override;
  EaseRateAction* reverse() const override;
};

class EaseInOut : public EaseRateAction {
 public:
  static EaseInOut* create(ActionInterval* inner, float rate);
  void update(float t) override;
  EaseInOut* clone() const override;
  EaseInOut* reverse() const override;
};

// The classic four-segment bounce that lands at 1.
class EaseBounceOut : public ActionEase {
 public:
  static EaseBounceOut* create(ActionInterval* inner);
  static float curve(float t);
  void update(float t) override;
  EaseBounceOut* clone() const override;
  ActionEase* reverse() const override;  // bounce-in
};

class EaseBounceIn : public ActionEase {
 public:
  static EaseBounceIn* create(ActionInterval* inner);
  void update(float t) override;
  EaseBounceIn* clone() const override;
  ActionEase* reverse() const override;
};

// Overshoots and settles like a spring; `period` is the oscillation period in time fractions.
class EaseElasticOut : public ActionEase {
 public:
  static EaseElasticOut* create(ActionInterval* inner, float period = 0.3f);
  static float curve(float t, float period);
  void update(float t) override;
  EaseElasticOut* clone() const override;
  ActionEase* reverse() const override;  // elastic-in
  float getPeriod() const { return period_; }

 private:
  float period_ = 0.3f;
};

class EaseElasticIn : public ActionEase {
 public:
  static EaseElasticIn* create(ActionInterval* inner, float period = 0.3f);
  void update(float t) override;
  EaseElasticIn* clone() const override;
  ActionEase* reverse() const override;

 private:
  float period_ = 0.3f;
};

}  // namespace eng
