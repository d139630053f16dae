// The notification centre (order, removal during a post, payload lifetime) and the hand-over queue
// from other threads (order per poster, exactly once, payloads released after delivery).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class NotificationTest : public EngineTest {
 protected:
  NotificationCenter* center() { return NotificationCenter::getInstance(); }
};

TEST_F(NotificationTest, ObserversRunInRegistrationOrderAndRemovalDuringAPostIsHonoured) {
  std::vector<std::string> calls;
  // Only the addresses matter, as the identity of each target; the values are never read.
  int a, b, c, d;  // targets
  center()->addObserver(
      &a,
      [&](Ref*) {
        calls.push_back("a");
        center()->removeObserver(&b, "ev");  // b is not called after its removal
        center()->addObserver(
            &d, [&](Ref*) { calls.push_back("d"); }, "ev");  // waits for the next post
      },
      "ev");
  center()->addObserver(
      &b, [&](Ref*) { calls.push_back("b"); }, "ev");
  center()->addObserver(
      &c,
      [&](Ref*) {
        calls.push_back("c");
        center()->removeObserver(&c, "ev");
      },
      "ev");
  center()->addObserver(
      &c, [&](Ref*) { calls.push_back("c again"); }, "ev");  // same target+name: ignored
  center()->addObserver(
      &c, [&](Ref*) { calls.push_back("other"); }, "other");
  // a removes b before its turn and adds d too late for this post, then c runs and removes itself.
  // In the second post a's removal of b finds nothing and its repeated registration of d is
  // ignored, so d runs once.
  center()->postNotification("ev");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  calls.clear();
  center()->postNotification("ev");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "d"}));
  // c already left "ev", so only its registration for "other" is counted.
  EXPECT_EQ(center()->removeAllObservers(&c), 1);  // "other"
  center()->postNotification("other");
  center()->postNotification("nobody listens");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "d"}));
}

TEST_F(NotificationTest, PayloadStaysAliveForThePostEvenIfAnObserverDropsItsHold) {
  // Created with one reference, which the first observer gives up. The second can still read the
  // text only because the post holds a reference of its own while it runs.
  RefString* text = new RefString("hello");
  std::string seen;
  int a, b;
  center()->addObserver(
      &a, [&](Ref* p) { p->release(); }, "msg");  // drops the only reference
  center()->addObserver(
      &b, [&](Ref* p) { seen = static_cast<RefString*>(p)->getString(); }, "msg");
  long before = Ref::liveCount();
  center()->postNotification("msg", text);
  EXPECT_EQ(seen, "hello");
  EXPECT_EQ(Ref::liveCount(), before - 1) << "released after the last observer returned";
}

TEST_F(NotificationTest, HandOverFromOtherThreadsArrivesInOrderExactlyOnceOnTheMainThread) {
  constexpr int Threads = 4, PerThread = 300;
  std::vector<std::vector<int>> received(Threads);
  std::thread::id mainId = std::this_thread::get_id();
  bool offMain = false;
  int target;
  center()->addObserver(
      &target,
      [&](Ref* p) {
        offMain = offMain || std::this_thread::get_id() != mainId;
        const std::string& s = static_cast<RefString*>(p)->getString();
        // "2:17" goes to poster 2 as number 17. The poster is read from a single digit, so Threads
        // must not exceed 10.
        received[size_t(s[0] - '0')].push_back(std::stoi(s.substr(2)));
      },
      "socket_msg");
  // Taken before RunScene(), which is why the scene accounts for the one extra object at the end.
  long before = Ref::liveCount();
  // Holds the posters back until all are started, so that their posts really overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < Threads; t++) {
    posters.emplace_back([t, &go] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < PerThread; i++) {
        std::string text = std::to_string(t) + ":" + std::to_string(i);
        // Odd numbers travel as a payload object and even ones as plain text, so the order checked
        // below must hold across both overloads.
        if (i % 2) {
          auto* payload = new RefString(text);  // the poster keeps no reference
          NotificationCenter::postNotificationOnMainThread("socket_msg", payload);
          payload->release();
        } else {
          NotificationCenter::postNotificationOnMainThread("socket_msg", text);
        }
      }
    });
  }
  go = true;
  RunScene();
  // received is touched only by callbacks run from Frame() and by this thread, so it needs no
  // lock.
  while (true) {  // frames drain the queue while the posters are still at it
    bool done = true;
    for (auto& r : received) done = done && r.size() == size_t(PerThread);
    if (done) break;
    Frame();
  }
  for (auto& p : posters) p.join();
  // One more drain after the last poster has ended: a message delivered twice would make its list
  // longer than the expected 0 to 299.
  Frame();
  EXPECT_FALSE(offMain);
  for (int t = 0; t < Threads; t++) {
    std::vector<int> expected(PerThread);
    for (int i = 0; i < PerThread; i++) expected[size_t(i)] = i;
    EXPECT_EQ(received[size_t(t)], expected) << "poster " << t;
  }
  EXPECT_EQ(MainThreadQueue::pending(), 0u);
  AutoreleasePool::drain();
  EXPECT_EQ(Ref::liveCount(), before + 1) << "payloads are released after delivery (the scene remains)";
}

TEST_F(NotificationTest, AnObjectAutoreleasedOnAWorkerLivesUntilTheMainThreadDrains) {
  long before = Ref::liveCount();
  RefString* made = nullptr;
  // The worker has ended, and its autoreleased reference with it, before the text is read. What
  // keeps the object alive is the reference held by the queued post.
  std::thread worker([&] {
    made = RefString::create("from a worker");
    NotificationCenter::postNotificationOnMainThread("worker_msg", made);
  });
  worker.join();
  AutoreleasePool::drain();  // the main pool does not hold it
  EXPECT_EQ(made->getString(), "from a worker");
  std::string seen;
  int target;
  // Registered after the post was made, yet still called: observers are looked up when the queue
  // is drained, not when the message is posted.
  NotificationCenter::getInstance()->addObserver(
      &target, [&](Ref* p) { seen = static_cast<RefString*>(p)->getString(); }, "worker_msg");
  MainThreadQueue::drain();
  EXPECT_EQ(seen, "from a worker");
  EXPECT_EQ(Ref::liveCount(), before);
}

TEST_F(NotificationTest, QueuedWorkRunsInOrderAndWorkItPostsWaitsForTheNextDrain) {
  std::vector<int> order;
  // A drain runs only the work queued before it began. 3 is posted while 1 runs, so the first
  // drain gives 1, 2 and the second adds 3; work that posts itself again therefore cannot keep a
  // single drain going for ever.
  MainThreadQueue::post([&] {
    order.push_back(1);
    MainThreadQueue::post([&] { order.push_back(3); });
  });
  MainThreadQueue::post([&] { order.push_back(2); });
  MainThreadQueue::drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  MainThreadQueue::drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // Dropped work releases what it held.
  long before = Ref::liveCount();
  auto* payload = new RefString("x");
  NotificationCenter::postNotificationOnMainThread("gone", payload);
  // From here only the queue holds the payload, so the count returns to its earlier value only if
  // clear() releases it without delivery.
  payload->release();
  MainThreadQueue::clear();
  EXPECT_EQ(Ref::liveCount(), before);
}

}  // namespace
}  // namespace enginetest
