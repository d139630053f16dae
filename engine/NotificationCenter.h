// Named events. Observers register a handler for a name with a target (the key for removal);
// postNotification calls every observer of the name synchronously, in registration order; an
// observer removed during a post is not called after its removal, one added during a post is not
// called by it. Main thread only.
//
// The hand-over queue is the one entry from other threads: a name with a payload, or any function,
// posted from any thread runs on the main thread when the director drains the queue (once per
// frame), in posting order, exactly once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace eng {

using NotificationHandler = std::function<void(Ref* payload)>;

class NotificationCenter {
 public:
  static NotificationCenter* getInstance();

  // A second registration of the same target and name is ignored.
  void addObserver(const void* target, NotificationHandler handler, const std::string& name);
  template <class T>
  void addObserver(T* target, void (T::*handler)(Ref*), const std::string& name) {
    addObserver(
        static_cast<const void*>(target), [target, handler](Ref* p) { (target->*handler)(p); }, name);
  }
  void removeObserver(const void* target, const std::string& name);
  int removeAllObservers(const void* target);  // returns how many were removed
  void removeAll();
  size_t observerCount(const std::string& name) const;

  // Calls the observers now; the payload is kept alive for the whole post.
  void postNotification(const std::string& name, Ref* payload = nullptr);

  // Any thread: delivers the name and payload through the hand-over queue. The payload is retained
  // until after delivery (its reference count is atomic); pass a `new` object and release your own
  // reference, since the autorelease pool is the main thread's.
  static void postNotificationOnMainThread(const std::string& name, Ref* payload = nullptr);
  // Any thread: the payload text is wrapped in a RefString on the main thread.
  static void postNotificationOnMainThread(const std::string& name, const std::string& text);

 private:
  struct Observer {
    const void* target;
    NotificationHandler handler;
    std::string name;
    bool alive;
  };
  std::vector<std::shared_ptr<Observer>> observers_;
};

// The locked hand-over queue.
class MainThreadQueue {
 public:
  static void post(std::function<void()> fn);  // any thread
  static void drain();                         // main thread: runs what was queued before the call
  static size_t pending();
  static void clear();  // drops queued work (tests, shutdown)
};

}  // namespace eng
