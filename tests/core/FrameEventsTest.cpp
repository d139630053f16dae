// Events at once and through the main-thread hand-over, and the two life-cycle events.
#include <thread>

#include "frame/Events.h"
#include "tests/core/FrameTestSupport.h"

namespace {

using FrameEvents = FrameTest;

// Collects every delivery of the names it observes: name, payload text, and the host calls made so far.
struct Recorder {
  // Holds copies, because a payload may be released once its delivery is over.
  struct Got {
    std::string name, text;
    size_t hostCallsBefore;
  };
  std::vector<Got> got;
  // Optional; without a host the count of earlier calls is recorded as 0.
  FakeHost* host = nullptr;
  void Observe(const std::string& name) {
    eng::NotificationCenter::getInstance()->addObserver(
        this,
        [this, name](eng::Ref* p) {
          auto* s = dynamic_cast<eng::RefString*>(p);
          got.push_back({name, s ? s->getString() : "<none>", host ? host->calls.size() : 0});
        },
        name);
  }
  // The callbacks capture this recorder, so they must not outlive it.
  ~Recorder() { eng::NotificationCenter::getInstance()->removeAllObservers(this); }
};

TEST_F(FrameEvents, PostAtOnceDeliversTextPayloadsSynchronously) {
  Recorder rec;
  rec.Observe("socket_msg");
  // With false as the last argument the observers run before the call returns, so no frame is
  // needed before the check.
  VexelUtil::PostNotification("socket_msg", "o_play:1`2`abc", false);
  ASSERT_EQ(rec.got.size(), 1u);
  EXPECT_EQ(rec.got[0].text, "o_play:1`2`abc");
  Events::Post("socket_msg");
  EXPECT_EQ(rec.got.back().text, "<none>");
}

TEST_F(FrameEvents, HandOverFromAnotherThreadDeliversOnceInOrderOnTheNextFrame) {
  Recorder rec;
  rec.Observe("execute_url_result");
  rec.Observe("on_download_file");
  // Taken after the observers are registered, so the later comparison counts only what the posts
  // create.
  const long liveBefore = eng::Ref::liveCount();
  constexpr int N = 200;
  std::thread poster([] {
    // The two names alternate, which makes the check cover the order across events and not just
    // within one.
    for (int i = 0; i < N; i++)
      VexelUtil::PostNotification(i % 2 ? "on_download_file" : "execute_url_result", std::to_string(i), true);
  });
  // After the join all posts are queued and the log can be read without a race.
  poster.join();
  EXPECT_TRUE(rec.got.empty());                  // nothing runs on the posting thread
  EXPECT_GT(eng::Ref::liveCount(), liveBefore);  // the payloads are held while queued
  Frames(1);
  ASSERT_EQ(rec.got.size(), static_cast<size_t>(N));
  for (int i = 0; i < N; i++) {
    EXPECT_EQ(rec.got[i].text, std::to_string(i));
    EXPECT_EQ(rec.got[i].name, i % 2 ? "on_download_file" : "execute_url_result");
  }
  Frames(1);
  EXPECT_EQ(rec.got.size(), static_cast<size_t>(N));  // exactly once
  EXPECT_EQ(eng::Ref::liveCount(), liveBefore);       // every payload and carrier released
}

TEST_F(FrameEvents, HandedOverPayloadOutlivesItsPosterAndNoObserverIsNoError) {
  const long liveBefore = eng::Ref::liveCount();
  Recorder rec;
  rec.Observe("grabbed_photo");
  // The queue takes its own reference, so the payload lives on after the poster's release and is
  // freed once delivered. The second post has no payload and no observer, and must pass through
  // the same frame without trouble.
  std::thread poster([] {
    auto* payload = new eng::RefString("photo.png");
    MainThreadNotification::postNotificationOnMainThread("grabbed_photo", payload);
    payload->release();  // the poster keeps nothing
    MainThreadNotification::postNotificationOnMainThread("nobody_listens");
  });
  poster.join();
  Frames(1);
  ASSERT_EQ(rec.got.size(), 1u);
  EXPECT_EQ(rec.got[0].text, "photo.png");
  EXPECT_EQ(eng::Ref::liveCount(), liveBefore);
}

TEST_F(FrameEvents, DroppedQueueStillReleasesPayloads) {
  const long liveBefore = eng::Ref::liveCount();
  VexelUtil::PostNotification("on_download_file", "x", true);
  // Discards the queued post without delivering it, so the payload has to be released by the
  // dropped entry itself.
  eng::MainThreadQueue::clear();
  EXPECT_EQ(eng::Ref::liveCount(), liveBefore);
}

TEST_F(FrameEvents, ResumeAndPausePostTheirEventBeforeTouchingTheConnection) {
  Recorder rec;
  rec.host = &host;
  rec.Observe("onResume");
  rec.Observe("onPause");
  VexelUtil::OnResume();
  // Forgets what OnResume recorded, so the 0 expected for onPause speaks about OnPause alone.
  host.calls.clear();
  VexelUtil::OnPause();
  ASSERT_EQ(rec.got.size(), 2u);
  EXPECT_EQ(rec.got[0].name, "onResume");
  EXPECT_EQ(rec.got[0].hostCallsBefore, 0u);
  EXPECT_EQ(rec.got[1].name, "onPause");
  EXPECT_EQ(rec.got[1].hostCallsBefore, 0u);
}

TEST_F(FrameEvents, LeavingObserversAreNotCalled) {
  {
    Recorder gone;
    // The recorder ends with this block, and its destructor takes the observer away.
    gone.Observe("socket_msg");
  }
  EXPECT_EQ(eng::NotificationCenter::getInstance()->observerCount("socket_msg"), 0u);
  VexelUtil::PostNotification("socket_msg", "late", false);  // reaches nobody, harms nothing
}

}  // namespace
