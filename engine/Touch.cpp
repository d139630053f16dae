/*
 * Turns the host's touch events into calls on registered receivers, and the back key into a call
 * to each keypad receiver. A down walks the sorted entries and, if a receiver claims it, leaves a
 * record in active_; moves, ups and cancels find that record by touch id in deliver, which does
 * nothing for an id without one. Callbacks may add or remove receivers, so the dispatch loops walk
 * copies of the lists and check alive before each call.
 */
#include "engine/Touch.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Log.h"

namespace eng {

// Entries are shared between the list and any dispatch walking a snapshot of it; removal clears
// `alive`, so a receiver removed (or destroyed) mid-dispatch is skipped from then on.

TouchReceiver::~TouchReceiver() { Director::getInstance()->getTouchDispatcher()->removeReceiver(this); }

void TouchDispatcher::addTargetedReceiver(TouchReceiver* receiver, int priority, bool swallows) {
  if (!receiver || isRegistered(receiver)) return;
  auto e = std::make_shared<Entry>(Entry{receiver, priority, swallows, true, nextOrder_++});
  // The new entry has the highest order so far, so it lands behind its equals: with priorities 0,
  // 0, 5 in the list, another 0 goes in at index 2.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), e, [](const auto& a, const auto& b) {
    return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
  });
  entries_.insert(at, std::move(e));
}

void TouchDispatcher::removeReceiver(TouchReceiver* receiver) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->receiver == receiver) {
      (*it)->alive = false;
      entries_.erase(it);
      break;
    }
  }
  // Touches in progress hold their own references to the entry, so it has to leave their claimer
  // lists too. A touch left with no claimers keeps its record until its up or cancel.
  for (auto& a : active_)
    a.claimers.erase(
        std::remove_if(a.claimers.begin(), a.claimers.end(), [&](auto& c) { return c->receiver == receiver; }),
        a.claimers.end());
}

void TouchDispatcher::removeAllReceivers() {
  // Marked before the lists are cleared, because a running dispatch still holds these entries in
  // its copy. Touches in progress are dropped without a touchCancelled.
  for (auto& e : entries_) e->alive = false;
  entries_.clear();
  active_.clear();
}

bool TouchDispatcher::isRegistered(TouchReceiver* receiver) const {
  for (auto& e : entries_)
    if (e->receiver == receiver) return true;
  return false;
}

size_t TouchDispatcher::receiverCount() const { return entries_.size(); }

// The pointer goes into active_ and holds only until that vector next changes.
TouchDispatcher::Active* TouchDispatcher::findActive(int id) {
  for (auto& a : active_)
    if (a.touch.id_ == id) return &a;
  return nullptr;
}

void TouchDispatcher::setTouch(Touch* t, float sx, float sy, bool first) {
  Vec2 gl = Director::getInstance()->convertToGL(Vec2(sx, sy));
  // A first position is its own predecessor, so getDelta() is zero on a down; later calls shift
  // the old location into previous_.
  t->previous_ = first ? gl : t->location_;
  t->location_ = gl;
  t->view_ = Vec2(sx, sy);
  if (first) t->start_ = gl;
}

void TouchDispatcher::handleTouchDown(int id, float sx, float sy) {
  if (!enabled_) return;
  if (findActive(id)) {
    // A down without its up: the old touch is cancelled first so its claimers are not left hanging.
    handleTouchCancel(id, sx, sy);
  }
  // Tested after the cancel above, which gives back a slot: with ten touches active, a repeated
  // down for one of them finds nine and goes on.
  if (active_.size() >= MaxTouches) {
    log("touch: more than %zu touches at once, touch %d ignored", MaxTouches, id);
    return;
  }
  Touch touch;
  touch.id_ = id;
  setTouch(&touch, sx, sy, true);
  std::vector<std::shared_ptr<Entry>> snapshot = entries_;
  std::vector<std::shared_ptr<Entry>> claimers;
  for (auto& e : snapshot) {
    if (!e->alive) continue;
    Touch copy = touch;
    if (e->receiver->touchBegan(&copy)) {
      // A receiver that removed itself inside touchBegan gets no claim, yet its true still
      // swallows the touch; the flag is read from the entry, which the snapshot keeps alive.
      if (e->alive) claimers.push_back(e);
      if (e->swallows) break;
    }
  }
  // A later receiver's touchBegan may have removed an earlier claimer, and removeReceiver could
  // not reach this list, as it is not in active_ yet.
  claimers.erase(std::remove_if(claimers.begin(), claimers.end(), [](auto& c) { return !c->alive; }), claimers.end());
  if (claimers.empty()) return;
  active_.push_back(Active{touch, std::move(claimers)});
}

void TouchDispatcher::deliver(int id, float sx, float sy, Phase phase) {
  Active* a = findActive(id);
  if (!a) return;
  setTouch(&a->touch, sx, sy, false);
  // Copied out because a callback may change active_ or the claimer list, which would leave the
  // pointer a dangling.
  Touch touch = a->touch;
  std::vector<std::shared_ptr<Entry>> claimers = a->claimers;
  if (phase != Phase::Moved) {
    // An ended or cancelled touch loses its record before the callbacks run, so its id is already
    // free for them.
    active_.erase(active_.begin() + (a - active_.data()));
  }
  for (auto& c : claimers) {
    if (!c->alive) continue;
    Touch copy = touch;
    switch (phase) {
      case Phase::Moved:
        c->receiver->touchMoved(&copy);
        break;
      case Phase::Ended:
        c->receiver->touchEnded(&copy);
        break;
      case Phase::Cancelled:
        c->receiver->touchCancelled(&copy);
        break;
    }
  }
}

void TouchDispatcher::handleTouchMove(int id, float sx, float sy) {
  if (enabled_) deliver(id, sx, sy, Phase::Moved);
}
void TouchDispatcher::handleTouchUp(int id, float sx, float sy) {
  if (enabled_) {
    // While events are off, an up still clears the record, without telling the claimers; otherwise
    // the id would go on taking one of the MaxTouches slots.
    deliver(id, sx, sy, Phase::Ended);
  } else if (Active* a = findActive(id)) {
    active_.erase(active_.begin() + (a - active_.data()));
  }
}
// Not tied to enabled_: claimers hear of a cancel even while other events are dropped.
void TouchDispatcher::handleTouchCancel(int id, float sx, float sy) { deliver(id, sx, sy, Phase::Cancelled); }

// --- back key
KeypadReceiver::~KeypadReceiver() { Director::getInstance()->getKeypadDispatcher()->removeReceiver(this); }

void KeypadDispatcher::addReceiver(KeypadReceiver* receiver) {
  if (!receiver || isRegistered(receiver)) return;
  entries_.push_back(std::make_shared<Entry>(Entry{receiver, true}));
}

void KeypadDispatcher::removeReceiver(KeypadReceiver* receiver) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->receiver == receiver) {
      (*it)->alive = false;
      entries_.erase(it);
      return;
    }
  }
}

void KeypadDispatcher::removeAllReceivers() {
  for (auto& e : entries_) e->alive = false;
  entries_.clear();
}

bool KeypadDispatcher::isRegistered(KeypadReceiver* receiver) const {
  for (auto& e : entries_)
    if (e->receiver == receiver) return true;
  return false;
}

void KeypadDispatcher::dispatchBack() {
  // The copy keeps the loop valid when a handler adds or removes receivers.
  auto snapshot = entries_;
  for (auto& e : snapshot)
    if (e->alive) e->receiver->keyBackClicked();
}

}  // namespace eng
