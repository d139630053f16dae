// The action manager: every running action with its target node, stepped once per frame by the
// director in the order the actions were started. Actions and nodes may be stopped, started or
// destroyed from inside a step; a stopped action is never stepped again.
#pragma once

#include <vector>

#include "engine/Action.h"

namespace eng {

class ActionManager {
 public:
  void addAction(Action* action, Node* target, bool paused);  // retains the action
  void removeAction(Action* action);
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsFromTarget(Node* target);
  void removeAllActions();
  Action* getActionByTag(int tag, Node* target) const;
  int numberOfRunningActionsInTarget(Node* target) const;

  void pauseTarget(Node* target);
  void resumeTarget(Node* target);

  void update(float dt);
  size_t count() const;  // running actions

  // Nodes to take out of their parent once the current step is over (RemoveSelf).
  void removeAfterStep(Node* node);

 private:
  struct Record {
    Action* action = nullptr;
    Node* target = nullptr;
    bool paused = false, dead = false;
  };
  void kill(Record& r);
  void compact();

  std::vector<Record> records_;
  std::vector<Node*> pendingRemovals_;
  int updating_ = 0;
  size_t deadCount_ = 0;
};

}  // namespace eng
