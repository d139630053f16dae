// Events on the engine's notification centre, and the hand-over from other threads. The hand-over
// rides the engine's locked main-thread queue, which the director drains once a frame in posting
// order; the queued function holds the MainThreadNotification, so the payload lives until the last
// observer has returned, and is released even when the queue is dropped without running.
#include "frame/Events.h"

#include "engine/NotificationCenter.h"
#include "frame/VexelUtil.h"

MainThreadNotification::MainThreadNotification(const char* name, eng::Ref* payload)
    : name_(name ? name : ""), payload_(payload) {
  if (payload_) payload_->retain();
}

MainThreadNotification::~MainThreadNotification() {
  if (payload_) payload_->release();
}

void MainThreadNotification::postNotificationOnMainThread(const char* name, eng::Ref* payload) {
  eng::RefPtr<MainThreadNotification> hold(new MainThreadNotification(name, payload));
  hold->release();  // the creation reference; the queued function keeps the one of `hold`
  eng::MainThreadQueue::post([hold]() { hold->postNotification(); });
}

void MainThreadNotification::postNotificationOnMainThread(const char* name) {
  postNotificationOnMainThread(name, nullptr);
}

void MainThreadNotification::postNotification() {
  eng::NotificationCenter::getInstance()->postNotification(name_, payload_);
}

void Events::Post(const std::string& name) { eng::NotificationCenter::getInstance()->postNotification(name); }

void Events::Post(const std::string& name, const std::string& text) {
  eng::RefPtr<eng::RefString> payload(new eng::RefString(text));
  payload->release();
  eng::NotificationCenter::getInstance()->postNotification(name, payload.get());
}

// Off the main thread nothing may touch the autorelease pool, so the payload is made with `new` and
// handed over with the poster's reference dropped at once.
void VexelUtil::PostNotification(const std::string& name, const std::string& text, bool onMainThread) {
  if (!onMainThread) {
    Events::Post(name, text);
    return;
  }
  eng::RefString* payload = new eng::RefString(text);
  MainThreadNotification::postNotificationOnMainThread(name.c_str(), payload);
  payload->release();
}

// The resume event comes first so a screen's resume handler runs before "isConnecting".
void VexelUtil::OnResume() {
  Events::Post("onResume");
  SocketConnect();
}

void VexelUtil::OnPause() {
  Events::Post("onPause");
  SocketDisconnect(false);
}
