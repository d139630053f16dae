#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Node.h"

namespace eng {

// Records live in one vector in start order. Removal only marks a record dead (its action stays
// retained) while a step is running; compact() releases dead actions once the step is over, so an
// action stopped from inside its own step is never freed under its feet.

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  for (auto& r : records_) {
    if (!r.dead && r.action == action) {
      // One action object holds one target's start state; a second node needs a clone().
      log("actions: a %s already running is not started again", r.target == target ? "node's action" : "shared action");
      return;
    }
  }
  action->retain();
  records_.push_back(Record{action, target, paused, false});
  action->startWithTarget(target);
}

void ActionManager::kill(Record& r) {
  if (r.dead) return;
  r.dead = true;
  deadCount_++;
  r.action->stop();
}

void ActionManager::removeAction(Action* action) {
  for (auto& r : records_)
    if (!r.dead && r.action == action) kill(r);
  if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  for (auto& r : records_) {
    if (!r.dead && r.target == target && r.action->getTag() == tag) {
      kill(r);
      break;
    }
  }
  if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  for (auto& r : records_)
    if (!r.dead && r.target == target) kill(r);
  if (!updating_) compact();
}

void ActionManager::removeAllActions() {
  for (auto& r : records_) kill(r);
  if (!updating_) compact();
  for (Node* n : pendingRemovals_) n->release();
  pendingRemovals_.clear();
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
  for (auto& r : records_)
    if (!r.dead && r.target == target && r.action->getTag() == tag) return r.action;
  return nullptr;
}

int ActionManager::numberOfRunningActionsInTarget(Node* target) const {
  int n = 0;
  for (auto& r : records_) n += !r.dead && r.target == target;
  return n;
}

void ActionManager::pauseTarget(Node* target) {
  for (auto& r : records_)
    if (r.target == target) r.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  for (auto& r : records_)
    if (r.target == target) r.paused = false;
}

void ActionManager::removeAfterStep(Node* node) {
  if (!node) return;
  node->retain();
  pendingRemovals_.push_back(node);
}

void ActionManager::update(float dt) {
  updating_++;
  size_t n = records_.size();  // actions started during the step begin on the next one
  for (size_t i = 0; i < n; i++) {
    if (records_[i].dead || records_[i].paused) continue;
    Action* action = records_[i].action;
    Node* target = records_[i].target;
    target->retain();  // a callback may remove the node from its parent
    action->step(dt);
    if (!records_[i].dead && action->isDone()) kill(records_[i]);
    target->release();  // may destroy the node, which removes (marks) its remaining actions
  }
  updating_--;
  if (!updating_) {
    std::vector<Node*> removals;
    removals.swap(pendingRemovals_);
    for (Node* node : removals) {
      node->removeFromParentAndCleanup(true);
      node->release();
    }
    compact();
  }
}

void ActionManager::compact() {
  if (deadCount_ == 0) return;
  std::vector<Action*> released;
  records_.erase(std::remove_if(records_.begin(), records_.end(),
                                [&](const Record& r) {
                                  if (r.dead) released.push_back(r.action);
                                  return r.dead;
                                }),
                 records_.end());
  deadCount_ = 0;
  for (Action* a : released) a->release();  // last: a release can destroy nodes and re-enter
}

size_t ActionManager::count() const { return records_.size() - deadCount_; }

}  // namespace eng
