// The director: scene changes at the next frame, transitions (cross-fade, fade through black) with
// their timing and who is entered when, touches held back during a transition, animation interval,
// end, and a whole session of scenes leaving nothing behind.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class DirectorTest : public EngineTest {
 protected:
  std::vector<std::string> log;  // outlives the test body: scenes still exit in TearDown
};

// A scene that records its life and paints one quad of its own colour.
class Probe : public Scene {
 public:
  static Probe* create(std::vector<std::string>* log, std::string name, uint8_t id) {
    auto* p = new Probe();
    p->init();
    p->log_ = log;
    p->name_ = std::move(name);
    p->addChild(LayerColor::create(Color4B(id, 0, 0, 255), 10, 10));
    p->autorelease();
    return p;
  }
  void onEnter() override {
    log_->push_back("enter " + name_);
    Scene::onEnter();
  }
  void onExit() override {
    log_->push_back("exit " + name_);
    Scene::onExit();
  }

 private:
  std::vector<std::string>* log_ = nullptr;
  std::string name_;
};

std::vector<int> Painted(const NullRenderer* r) {
  std::vector<int> ids;
  for (auto& d : r->draws())
    for (auto& q : d.quads) ids.push_back(q.v[0].r);
  return ids;
}

TEST_F(DirectorTest, ReplaceSceneAtOnceTakesEffectAtTheNextFrame) {
  director()->runWithScene(Probe::create(&log, "a", 1));
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  Frame();
  Scene* a = director()->getRunningScene();
  director()->replaceScene(Probe::create(&log, "b", 2));
  EXPECT_EQ(director()->getRunningScene(), a) << "the caller's scene survives its own callback";
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter b"}));
  EXPECT_EQ(Painted(null()), (std::vector<int>{2}));
}

TEST_F(DirectorTest, TransitionsShowBothScenesForTheirDurationThenHandOver) {
  struct Case {
    const char* name;
    std::function<Scene*(Scene*)> make;
    double duration;
    std::vector<int> early, late;  // painted at 20 % and 80 % of the duration
  };
  const Case cases[] = {
      {"cross-fade 0.5 s", [](Scene* s) { return TransitionCrossFade::create(0.5f, s); }, 0.5, {2, 1}, {2, 1}},
      {"fade through black 0.5 s", [](Scene* s) { return TransitionFade::create(0.5f, s); }, 0.5, {1, 0}, {2, 0}},
      {"fade through black 1.0 s", [](Scene* s) { return TransitionFade::create(1.0f, s); }, 1.0, {1, 0}, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    director()->runWithScene(Probe::create(&log, "a", 1));
    Frame();
    director()->replaceScene(c.make(Probe::create(&log, "b", 2)));
    Frame();  // the transition starts: b enters, a stays until the end
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b"}));
    EXPECT_FALSE(director()->getTouchDispatcher()->isEnabled());

    Frame(c.duration * 0.2);
    std::vector<int> early = Painted(null());
    Frame(c.duration * 0.6);
    std::vector<int> late = Painted(null());
    // Painted ids: the scenes' own quads (the cross-fade shows the outgoing scene through its
    // picture, id = the picture's premultiplied red) and the black veil (0).
    if (std::string(c.name).rfind("cross", 0) == 0) {
      ASSERT_EQ(early.size(), 3u);  // b, a into the picture, the picture over b
      EXPECT_EQ(early[0], 2);
      EXPECT_EQ(early[1], 1);
      EXPECT_EQ(early[2], 204) << "the outgoing picture at 80 % opacity";
      ASSERT_EQ(late.size(), 3u);
      EXPECT_EQ(late[2], 51) << "and at 20 %";
    } else {
      EXPECT_EQ(early, c.early);
      EXPECT_EQ(late, c.late);
    }
    EXPECT_EQ(log.size(), 2u);
    Frame(c.duration * 0.3);  // past the end: hands over at the next frame
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b", "exit a"}));
    EXPECT_STREQ(director()->getRunningScene()->kindName(), "Scene");
    EXPECT_EQ(Painted(null()), (std::vector<int>{2}));
    EXPECT_TRUE(director()->getTouchDispatcher()->isEnabled());
    director()->reset();
  }
}

TEST_F(DirectorTest, ASceneReplacedDuringATransitionLeavesWithBothOfItsScenes) {
  director()->runWithScene(Probe::create(&log, "a", 1));
  Frame();
  director()->replaceScene(TransitionFade::create(1, Probe::create(&log, "b", 2)));
  Frame();
  Frame(0.3);
  director()->replaceScene(Probe::create(&log, "c", 3));
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b", "exit a", "exit b", "enter c"}));
  EXPECT_TRUE(director()->getTouchDispatcher()->isEnabled());
}

TEST_F(DirectorTest, IntervalEndAndPurge) {
  director()->setAnimationInterval(1.0 / 60);
  EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
  {
    LogCapture logs;
    director()->setAnimationInterval(0);
    director()->setAnimationInterval(-1);
    EXPECT_EQ(logs.lines.size(), 2u);
  }
  EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
  EXPECT_FALSE(director()->isEnded());
  director()->end();
  EXPECT_TRUE(director()->isEnded());

  Scene* scene = RunScene();
  scene->addChild(Sprite::create("gfx/red.png"));
  Sprite::create("gfx/wide.png");  // made and dropped
  Frame();
  director()->purgeCachedData();
  EXPECT_EQ(TextureCache::getInstance()->count(), 1u);
}

// A reset drops the loaded pictures and fonts unless asked to keep them; either way the scenes,
// callbacks and actions go.
TEST_F(DirectorTest, ResetKeepsTheCachesOnlyWhenAsked) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    Scene* scene = RunScene();
    scene->addChild(Sprite::create("gfx/red.png"));
    scene->addChild(Label::create("AB", "fonts/tiny.fnt"));
    scene->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    Frame();
    size_t textures = TextureCache::getInstance()->count();
    ASSERT_GE(textures, 2u);  // the sprite's picture and the font's page
    director()->reset(keep);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getActionManager()->count(), 0u);
    EXPECT_EQ(TextureCache::getInstance()->count(), keep ? textures : 0u);
  }
}

TEST_F(DirectorTest, ASessionOfScreensLeavesNothingBehind) {
  long before = Ref::liveCount();
  for (int round = 0; round < 3; round++) {
    Scene* s = Scene::create();
    Layer* screen = Layer::create();
    s->addChild(screen);
    screen->addChild(Sprite::create("gfx/red.png"));
    screen->addChild(Label::create("AB", "fonts/tiny.fnt"));
    RenderTexture* rt = RenderTexture::create(16, 16);
    screen->addChild(rt);
    screen->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    screen->schedule([](float) {}, "tick", 0.1f);
    int observer;
    NotificationCenter::getInstance()->addObserver(
        &observer, [](Ref*) {}, "ev");
    NotificationCenter::getInstance()->removeObserver(&observer, "ev");
    director()->replaceScene(round == 1 ? static_cast<Scene*>(TransitionCrossFade::create(0.5f, s)) : s);
    for (int i = 0; i < 40; i++) Frame();
  }
  director()->replaceScene(Scene::create());
  Frame();
  director()->purgeCachedData();
  AutoreleasePool::drain();
  EXPECT_EQ(Ref::liveCount(), before + 1) << "only the last, empty scene";
  EXPECT_EQ(director()->getActionManager()->count(), 0u);
  EXPECT_EQ(director()->getScheduler()->count(), 0u);
  EXPECT_EQ(null()->liveTargets(), 0u);
}

}  // namespace
}  // namespace enginetest
