/*
 * Counts references atomically and deletes an object when its last one goes. Autoreleased objects
 * wait in one shared vector, and drain drops one reference per entry. Once setMainThread has run,
 * add sends objects from other threads to MainThreadQueue instead.
 */
#include "engine/Ref.h"

#include <cassert>
#include <thread>

#include "engine/NotificationCenter.h"

namespace eng {
namespace {
std::atomic<long> Live{0};
std::vector<Ref*>& Pool() {
  static std::vector<Ref*>* pool = new std::vector<Ref*>();  // lives for the process
  return *pool;
}
}  // namespace

Ref::Ref() { Live.fetch_add(1, std::memory_order_relaxed); }
Ref::~Ref() { Live.fetch_sub(1, std::memory_order_relaxed); }

void Ref::retain() { count_.fetch_add(1, std::memory_order_relaxed); }

void Ref::release() {
  // fetch_sub returns the old count: 2 leaves one holder, 1 means this was the last. acq_rel shows
  // earlier holders' writes to the deleting thread.
  int before = count_.fetch_sub(1, std::memory_order_acq_rel);
  assert(before > 0);
  if (before == 1) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::add(this);
  return this;
}

long Ref::liveCount() { return Live.load(std::memory_order_relaxed); }

static std::atomic<bool> HaveMain{false};  // set once, before any worker starts
static std::thread::id MainId;

void AutoreleasePool::setMainThread() {
  // Stored before HaveMain, so a thread that sees the flag also sees the id.
  MainId = std::this_thread::get_id();
  HaveMain = true;
}

void AutoreleasePool::add(Ref* object) {
  if (HaveMain && std::this_thread::get_id() != MainId) {
    MainThreadQueue::post([object] { object->release(); });
    return;
  }
  Pool().push_back(object);
}

void AutoreleasePool::drain() {
  // Objects autoreleased while draining (a destructor making a temporary) wait for the next drain.
  std::vector<Ref*> batch;
  // The swap keeps the loop's iterators valid when a destructor adds to the pool.
  batch.swap(Pool());
  for (Ref* r : batch) r->release();
}

size_t AutoreleasePool::size() { return Pool().size(); }

RefString* RefString::create(const std::string& text) {
  auto* s = new RefString(text);
  s->autorelease();
  return s;
}

}  // namespace eng
