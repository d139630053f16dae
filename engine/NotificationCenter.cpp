#include "engine/NotificationCenter.h"

#include <algorithm>
#include <deque>

namespace eng {

NotificationCenter* NotificationCenter::getInstance() {
  static auto* center = new NotificationCenter();
  return center;
}

void NotificationCenter::addObserver(const void* target, NotificationHandler handler, const std::string& name) {
  if (!handler) return;
  for (auto& o : observers_)
    if (o->target == target && o->name == name) return;
  observers_.push_back(std::make_shared<Observer>(Observer{target, std::move(handler), name, true}));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if ((*it)->target == target && (*it)->name == name) {
      (*it)->alive = false;
      observers_.erase(it);
      return;
    }
  }
}

int NotificationCenter::removeAllObservers(const void* target) {
  int n = 0;
  for (auto& o : observers_) {
    if (o->target == target) {
      o->alive = false;
      n++;
    }
  }
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](auto& o) { return !o->alive; }),
                   observers_.end());
  return n;
}

void NotificationCenter::removeAll() {
  for (auto& o : observers_) o->alive = false;
  observers_.clear();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  size_t n = 0;
  for (auto& o : observers_) n += o->name == name;
  return n;
}

// The post walks a snapshot of the observers of the name: one added during the post waits for the
// next post, one removed during it (alive cleared) is skipped from then on.
void NotificationCenter::postNotification(const std::string& name, Ref* payload) {
  std::vector<std::shared_ptr<Observer>> matching;
  for (auto& o : observers_)
    if (o->name == name) matching.push_back(o);
  if (matching.empty()) return;
  RefPtr<Ref> hold(payload);
  for (auto& o : matching) {
    if (!o->alive) continue;
    NotificationHandler handler = o->handler;  // the observer may remove itself while running
    handler(payload);
  }
}

void NotificationCenter::postNotificationOnMainThread(const std::string& name, Ref* payload) {
  // The hold travels with the function: delivered or dropped, the payload is released once.
  RefPtr<Ref> hold(payload);
  MainThreadQueue::post([name, hold] { NotificationCenter::getInstance()->postNotification(name, hold.get()); });
}

void NotificationCenter::postNotificationOnMainThread(const std::string& name, const std::string& text) {
  MainThreadQueue::post([name, text] {
    auto* s = new RefString(text);
    NotificationCenter::getInstance()->postNotification(name, s);
    s->release();
  });
}

// --- the hand-over queue
namespace {
std::mutex& QueueMutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::deque<std::function<void()>>& Queue() {
  static auto* q = new std::deque<std::function<void()>>();
  return *q;
}
}  // namespace

void MainThreadQueue::post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(QueueMutex());
  Queue().push_back(std::move(fn));
}

// Takes the whole queue under the lock and runs it outside, so a posted function may post again
// (it runs at the next drain) and workers are never blocked by main-thread work.
void MainThreadQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(QueueMutex());
    batch.swap(Queue());
  }
  for (auto& fn : batch) fn();
}

size_t MainThreadQueue::pending() {
  std::lock_guard<std::mutex> lock(QueueMutex());
  return Queue().size();
}

void MainThreadQueue::clear() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(QueueMutex());
    dropped.swap(Queue());
  }
}

}  // namespace eng
