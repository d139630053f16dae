// Reference counting: every engine object that is shared (nodes, actions, textures, payloads)
// derives from Ref. A new object holds one reference; retain/release move the count; the object
// deletes itself at zero. Factories (`X::create`) hand out autoreleased objects: the pool drops its
// reference when the director drains it at the end of the frame, so an object nobody retained by
// then is freed. The pool belongs to the main thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace eng {

class Ref {
 public:
  Ref();
  virtual ~Ref();
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  void retain();
  void release();      // deletes the object when the count reaches zero
  Ref* autorelease();  // main thread only: one release at the next drain
  int getReferenceCount() const { return count_.load(std::memory_order_relaxed); }

  // Number of Ref objects alive in the process (tests use it to prove nothing leaks).
  static long liveCount();

 private:
  std::atomic<int> count_{1};
};

// The main thread's autorelease pool. An object autoreleased on another thread is released on the
// main thread when the hand-over queue next drains, so it outlives the worker's use of it.
class AutoreleasePool {
 public:
  static void setMainThread();  // the director's thread; until set, every thread counts as main
  static void add(Ref* object);
  static void drain();  // releases every object added since the last drain
  static size_t size();
};

// A reference-counted text, the payload of notifications.
class RefString : public Ref {
 public:
  static RefString* create(const std::string& text);  // autoreleased
  explicit RefString(std::string text) : text_(std::move(text)) {}
  const std::string& getString() const { return text_; }
  const char* getCString() const { return text_.c_str(); }

 private:
  std::string text_;
};

// Holds one reference for a C++ scope or member: retains on set, releases on reset/destruction.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) {
    if (p_) p_->retain();
  }  // NOLINT: implicit by design
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr& operator=(const RefPtr& o) {
    reset(o.p_);
    return *this;
  }
  ~RefPtr() {
    if (p_) p_->release();
  }
  void reset(T* p = nullptr) {
    if (p) p->retain();
    if (p_) p_->release();
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace eng
