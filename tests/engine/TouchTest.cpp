// Targeted touch dispatch: priority order, claiming, swallowing, delivery of moves and ends to the
// claimers only, receivers added or removed during a dispatch, the y flip from screen pixels, and
// the back key.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class TouchTest : public EngineTest {
 protected:
  TouchDispatcher* touches() { return director()->getTouchDispatcher(); }
};

struct Receiver : TouchReceiver {
  Receiver(std::string n, std::vector<std::string>* l, bool c) : name(std::move(n)), log(l), claims(c) {}
  bool touchBegan(Touch* t) override {
    log->push_back(name + " began");
    location = t->getLocation();
    if (onBegan) onBegan();
    return claims;
  }
  void touchMoved(Touch* t) override {
    log->push_back(name + " moved");
    delta = t->getDelta();
  }
  void touchEnded(Touch*) override { log->push_back(name + " ended"); }
  void touchCancelled(Touch*) override { log->push_back(name + " cancelled"); }
  std::string name;
  std::vector<std::string>* log;
  bool claims;
  std::function<void()> onBegan;
  Vec2 location, delta;
};

TEST_F(TouchTest, LowerPriorityFirstAndASwallowingClaimStopsTheOffer) {
  std::vector<std::string> log;
  Receiver screen("screen", &log, true), bar("bar", &log, false), dialog("dialog", &log, true);
  touches()->addTargetedReceiver(&screen, 1, true);
  touches()->addTargetedReceiver(&bar, -1, true);
  touches()->addTargetedReceiver(&dialog, -150, true);
  touches()->handleTouchDown(0, 10, 20);
  touches()->handleTouchMove(0, 15, 25);
  touches()->handleTouchUp(0, 15, 25);
  EXPECT_EQ(log, (std::vector<std::string>{"dialog began", "dialog moved", "dialog ended"}));

  // Without the dialog, the bar declines and the screen claims.
  log.clear();
  touches()->removeReceiver(&dialog);
  touches()->handleTouchDown(0, 10, 20);
  touches()->handleTouchUp(0, 10, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"bar began", "screen began", "screen ended"}));

  // The engine point has its origin at the bottom-left: y flipped by the window height (960).
  EXPECT_EQ(screen.location, Vec2(10, 940));
}

TEST_F(TouchTest, NonSwallowingClaimersShareTheTouchAndEqualPrioritiesKeepRegistrationOrder) {
  std::vector<std::string> log;
  Receiver a("a", &log, true), b("b", &log, true), c("c", &log, false);
  touches()->addTargetedReceiver(&a, 0, false);
  touches()->addTargetedReceiver(&b, 0, false);
  touches()->addTargetedReceiver(&c, 0, true);
  touches()->addTargetedReceiver(&a, -10, true);  // a second registration is ignored
  touches()->handleTouchDown(3, 0, 0);
  touches()->handleTouchMove(3, 4, 2);
  touches()->handleTouchCancel(3, 4, 2);
  touches()->handleTouchMove(3, 5, 5);  // after the cancel: nobody
  EXPECT_EQ(log, (std::vector<std::string>{"a began", "b began", "c began", "a moved", "b moved", "a cancelled",
                                           "b cancelled"}));
  EXPECT_EQ(a.delta, Vec2(4, -2));
}

TEST_F(TouchTest, ReceiversAddedOrRemovedDuringADispatchAreSafe) {
  std::vector<std::string> log;
  auto late = std::make_unique<Receiver>("late", &log, true);
  auto doomed = std::make_unique<Receiver>("doomed", &log, true);
  Receiver first("first", &log, false);
  first.onBegan = [&] {
    touches()->addTargetedReceiver(late.get(), -5, true);  // asked from the next touch on
    doomed.reset();                                        // destroyed mid-dispatch: unregisters itself
  };
  touches()->addTargetedReceiver(&first, 0, false);
  touches()->addTargetedReceiver(doomed.get(), 1, true);
  touches()->handleTouchDown(0, 1, 1);
  touches()->handleTouchUp(0, 1, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first began"}));
  first.onBegan = nullptr;
  touches()->handleTouchDown(0, 1, 1);
  touches()->handleTouchUp(0, 1, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first began", "late began", "late ended"}));

  // A claimer removed while its touch is down gets nothing more.
  log.clear();
  touches()->handleTouchDown(1, 1, 1);
  touches()->removeReceiver(late.get());
  touches()->handleTouchUp(1, 1, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"late began"}));
}

TEST_F(TouchTest, BackKeyReachesEveryRegisteredReceiverOnce) {
  struct Back : KeypadReceiver {
    void keyBackClicked() override { hits++; }
    int hits = 0;
  };
  Back a, b;
  KeypadDispatcher* keys = director()->getKeypadDispatcher();
  keys->addReceiver(&a);
  keys->addReceiver(&a);
  keys->addReceiver(&b);
  keys->dispatchBack();
  keys->removeReceiver(&b);
  keys->dispatchBack();
  EXPECT_EQ(a.hits, 2);
  EXPECT_EQ(b.hits, 1);
}

// A screen layer takes the back key only while it is in the running scene.
class BackLayer : public Layer, public KeypadReceiver {
 public:
  static BackLayer* create() {
    auto* l = new BackLayer();
    l->init();
    l->autorelease();
    return l;
  }
  void keyBackClicked() override { hits++; }
  int hits = 0;
};

TEST_F(TouchTest, LayersTakeTheBackKeyWhileInTheRunningScene) {
  KeypadDispatcher* keys = director()->getKeypadDispatcher();
  BackLayer* screen = BackLayer::create();
  RefPtr<BackLayer> keep(screen);
  screen->setKeypadEnabled(true);
  keys->dispatchBack();
  EXPECT_EQ(screen->hits, 0) << "not entered yet";
  Scene* scene = RunScene();
  scene->addChild(screen);
  keys->dispatchBack();
  EXPECT_EQ(screen->hits, 1);
  director()->replaceScene(Scene::create());
  Frame();
  keys->dispatchBack();
  EXPECT_EQ(screen->hits, 1) << "left with its scene";
}

}  // namespace
}  // namespace enginetest
