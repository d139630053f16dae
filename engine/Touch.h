// Touch input and the back key. Targeted receivers register with a priority (lower values are asked
// first; equal priorities in registration order) and a swallow flag. A touch that begins is offered
// to the receivers in order; each that returns true from touchBegan claims it, and a swallowing
// claimer stops the offer. Moves, ends and cancels of that touch go only to its claimers.
// Receivers added during a dispatch are asked from the next event on; receivers removed during a
// dispatch are not called again. The host hands in SCREEN pixels (origin top-left, y down); the
// engine flips them with the window height into engine space (origin bottom-left, y up).
#pragma once

#include <memory>
#include <vector>

#include "engine/Geometry.h"

namespace eng {

class Touch {
 public:
  int getId() const { return id_; }
  Vec2 getLocation() const { return location_; }  // engine space
  Vec2 getPreviousLocation() const { return previous_; }
  Vec2 getStartLocation() const { return start_; }
  Vec2 getDelta() const { return location_ - previous_; }
  Vec2 getLocationInView() const { return view_; }  // screen pixels, origin top-left

 private:
  friend class TouchDispatcher;
  int id_ = 0;
  Vec2 location_, previous_, start_, view_;
};

class TouchReceiver {
 public:
  virtual ~TouchReceiver();                   // unregisters itself
  virtual bool touchBegan(Touch* touch) = 0;  // true: claims the touch
  virtual void touchMoved(Touch*) {}
  virtual void touchEnded(Touch*) {}
  virtual void touchCancelled(Touch*) {}
};

class TouchDispatcher {
 public:
  void addTargetedReceiver(TouchReceiver* receiver, int priority, bool swallows);  // once per receiver
  void removeReceiver(TouchReceiver* receiver);
  void removeAllReceivers();
  bool isRegistered(TouchReceiver* receiver) const;
  size_t receiverCount() const;
  void setEnabled(bool on) { enabled_ = on; }  // off: events are dropped (during scene transitions)
  bool isEnabled() const { return enabled_; }

  // --- host entry points: screen pixels, origin top-left
  void handleTouchDown(int id, float screenX, float screenY);
  void handleTouchMove(int id, float screenX, float screenY);
  void handleTouchUp(int id, float screenX, float screenY);
  void handleTouchCancel(int id, float screenX, float screenY);

  static constexpr size_t MaxTouches = 10;  // simultaneous touches; further downs are ignored

 private:
  struct Entry {
    TouchReceiver* receiver;
    int priority;
    bool swallows;
    bool alive;
    unsigned long order;
  };
  struct Active {
    Touch touch;
    std::vector<std::shared_ptr<Entry>> claimers;
  };
  enum class Phase { Moved, Ended, Cancelled };
  Active* findActive(int id);
  void setTouch(Touch* t, float sx, float sy, bool first);
  void deliver(int id, float sx, float sy, Phase phase);

  std::vector<std::shared_ptr<Entry>> entries_;  // sorted by priority, then order
  std::vector<Active> active_;
  unsigned long nextOrder_ = 0;
  bool enabled_ = true;
};

// --- the back key
class KeypadReceiver {
 public:
  virtual ~KeypadReceiver();  // unregisters itself
  virtual void keyBackClicked() {}
};

class KeypadDispatcher {
 public:
  void addReceiver(KeypadReceiver* receiver);  // once per receiver
  void removeReceiver(KeypadReceiver* receiver);
  void removeAllReceivers();
  bool isRegistered(KeypadReceiver* receiver) const;
  // Host entry: every registered receiver's keyBackClicked, in registration order.
  void dispatchBack();

 private:
  struct Entry {
    KeypadReceiver* receiver;
    bool alive;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace eng
