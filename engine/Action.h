// Actions: changes of a node over time, run by the action manager. An interval action maps the
// time fraction t (0..1) to the node's state in update(t); instant actions happen once. Composite
// actions (Sequence, Spawn, Repeat, RepeatForever) drive their children by time, so a long frame
// passes the leftover time on to the next step: a sequence of short steps inside one frame ends in
// the right state, and every step's end (and every CallFunc) happens exactly once, in order.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace eng {

class Node;

// --- bases
class Action : public Ref {
 public:
  static constexpr int InvalidTag = -1;

  virtual Action* clone() const = 0;
  virtual Action* reverse() const = 0;  // nullptr for actions that have no reverse (the "To" kind)
  virtual void startWithTarget(Node* target);
  virtual void stop();
  virtual bool isDone() const;
  virtual void step(float dt);   // called once per frame by the action manager
  virtual void update(float t);  // t: the time fraction 0..1

  Node* getTarget() const { return target_; }
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  Node* target_ = nullptr;
  Node* originalTarget_ = nullptr;
  int tag_ = InvalidTag;
};

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  void setDuration(float d) { duration_ = d; }
  FiniteTimeAction* clone() const override = 0;
  FiniteTimeAction* reverse() const override = 0;

 protected:
  float duration_ = 0;
};

class ActionInstant : public FiniteTimeAction {
 public:
  bool isDone() const override { return done_; }
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  ActionInstant* clone() const override = 0;
  ActionInstant* reverse() const override = 0;

 protected:
  bool done_ = false;
};

class ActionInterval : public FiniteTimeAction {
 public:
  bool initWithDuration(float duration);
  float getElapsed() const { return elapsed_; }
  bool isDone() const override;
  void step(float dt) override;
  void startWithTarget(Node* target) override;
  ActionInterval* clone() const override = 0;
  ActionInterval* reverse() const override = 0;

 protected:
  float elapsed_ = 0;
  bool firstTick_ = true;
};

// --- position, scale, rotation
class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, Vec2 delta);
  MoveBy* clone() const override;
  MoveBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  Vec2 delta_, start_;
};

class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, Vec2 position);
  MoveTo* clone() const override;
  MoveTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;

 private:
  Vec2 end_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float scaleX, float scaleY);
  ScaleTo* clone() const override;
  ScaleTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float scale);
  static ScaleBy* create(float duration, float scaleX, float scaleY);
  ScaleBy* clone() const override;
  ScaleBy* reverse() const override;
  void startWithTarget(Node* target) override;
};

// Turns the shorter way round to the angle (degrees, clockwise).
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float duration, float angle);
  RotateTo* clone() const override;
  RotateTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  float end_ = 0, start_ = 0, diff_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float delta);
  RotateBy* clone() const override;
  RotateBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  float delta_ = 0, start_ = 0;
};

// --- opacity and colour
class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  FadeTo* clone() const override;
  FadeTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  uint8_t to_ = 255, from_ = 255;
};

class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float duration);  // to 255
  FadeIn* clone() const override;
  FadeTo* reverse() const override;  // a FadeOut
};

class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float duration);  // to 0
  FadeOut* clone() const override;
  FadeTo* reverse() const override;  // a FadeIn
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
  static TintTo* create(float duration, Color3B color) { return create(duration, color.r, color.g, color.b); }
  TintTo* clone() const override;
  TintTo* reverse() const override { return nullptr; }
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  Color3B to_, from_;
};

// --- time and composition
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  DelayTime* clone() const override;
  DelayTime* reverse() const override;
  void update(float) override {}
};

// Runs its actions one after another; null entries are skipped.
class Sequence : public ActionInterval {
 public:
  static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  ~Sequence() override;
  Sequence* clone() const override;
  Sequence* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  std::vector<FiniteTimeAction*> actions_;
  std::vector<float> ends_;  // each action's end time in the sequence
  size_t current_ = 0;       // the action being run
  bool currentStarted_ = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  ~Spawn() override;
  Spawn* clone() const override;
  Spawn* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  std::vector<FiniteTimeAction*> actions_;
  std::vector<bool> finished_;
};

// Runs an action a number of times.
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  ~Repeat() override;
  Repeat* clone() const override;
  Repeat* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  FiniteTimeAction* inner_ = nullptr;
  unsigned times_ = 1, total_ = 0;
  bool innerRunning_ = false;
};

// Runs an interval action again and again, carrying leftover time into the next round.
class RepeatForever : public ActionInterval {
 public:
  static RepeatForever* create(ActionInterval* action);
  ~RepeatForever() override;
  RepeatForever* clone() const override;
  RepeatForever* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  ActionInterval* getInnerAction() const { return inner_; }

 private:
  ActionInterval* inner_ = nullptr;
};

// --- instant actions
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> fn);
  CallFunc* clone() const override;
  CallFunc* reverse() const override;
  void update(float t) override;

 private:
  std::function<void()> fn_;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  Show* clone() const override;
  ActionInstant* reverse() const override;
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  Hide* clone() const override;
  ActionInstant* reverse() const override;
  void update(float t) override;
};

class Place : public ActionInstant {
 public:
  static Place* create(Vec2 position);
  Place* clone() const override;
  Place* reverse() const override { return nullptr; }
  void update(float t) override;

 private:
  Vec2 position_;
};

// Removes the node from its parent (with cleanup) at the end of the frame's action step.
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create();
  RemoveSelf* clone() const override;
  RemoveSelf* reverse() const override { return nullptr; }
  void update(float t) override;
};

}  // namespace eng
