// Named events between the parts of the game, on the engine's notification centre. Posting at once is
// for the main thread; MainThreadNotification is the one entry for other threads: it hands the event
// to the main loop, which delivers it in posting order, exactly once.
#pragma once

#include <string>

#include "engine/Ref.h"

// One event on its way to the main thread. Holds a copy of the name and a reference to the payload
// from its creation until it is destroyed after delivery.
class MainThreadNotification : public eng::Ref {
 public:
  // Any thread: queues the event for the main loop and returns at once.
  static void postNotificationOnMainThread(const char* name, eng::Ref* payload);
  static void postNotificationOnMainThread(const char* name);

  // Main thread: posts the event to the centre now, then gives up the hand-over's hold.
  void postNotification();

  ~MainThreadNotification() override;

  const std::string& getName() const { return name_; }
  eng::Ref* getPayload() const { return payload_; }

 private:
  MainThreadNotification(const char* name, eng::Ref* payload);

  std::string name_;
  eng::Ref* payload_;
};

// Posting at once on the main thread, with no payload or with a text payload (an eng::RefString).
class Events {
 public:
  static void Post(const std::string& name);
  static void Post(const std::string& name, const std::string& text);
};
