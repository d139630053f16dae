// Pictures and fonts loaded ahead of need: the warm pictures' memory bound, the queue the director
// works through between frames, the upload of finished decodes, and a sprite whose picture is still
// decoding: not waited for while it is off the screen, drawn with its real pixels once it is on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Preload.h"
#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

constexpr size_t WideBytes = 40 * 20 * 4;  // gfx/wide.png's pixels

class PreloadTest : public EngineTest {
 protected:
  void TearDown() override {
    TextureCache::setDecodingHeld(false);
    TextureCache::getInstance()->setWarmLimit(TextureCache::MaxWarmBytes);
    EngineTest::TearDown();
  }
  // Three pictures of gfx/wide.png's size under names of their own.
  void WriteWides() {
    for (const char* name : {"a", "b", "c"}) WriteFile(root_ + "/gfx/" + name + ".png", MakePng(40, 20, 0x102030ff));
  }
  // Decodes finish on the workers: waits for one (a bound only against a hang, not a measurement).
  static bool WaitDecoded(const Texture* t) {
    for (int i = 0; i < 5000 && !t->isDecoded(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return t->isDecoded();
  }
};

TEST_F(PreloadTest, WarmPicturesStayWithinTheBoundOldestUnclaimedFirst) {
  WriteWides();
  TextureCache* cache = TextureCache::getInstance();
  cache->setWarmLimit(2 * WideBytes);
  cache->prefetch("gfx/a.png");
  cache->prefetch("gfx/b.png");
  EXPECT_EQ(cache->warmBytes(), 2 * WideBytes);
  cache->prefetch("gfx/c.png");  // over the bound: a, the oldest, goes
  EXPECT_EQ(cache->getTextureForKey("gfx/a.png"), nullptr);
  EXPECT_TRUE(cache->isWarm("gfx/b.png"));
  EXPECT_TRUE(cache->isWarm("gfx/c.png"));
  EXPECT_EQ(cache->warmBytes(), 2 * WideBytes);

  // Asked for, a warm picture is an ordinary cached one: the same texture, no longer counted.
  Texture* b = cache->getTextureForKey("gfx/b.png");
  EXPECT_EQ(cache->addImage("gfx/b.png"), b);
  EXPECT_FALSE(cache->isWarm("gfx/b.png"));
  EXPECT_EQ(cache->warmBytes(), WideBytes);
  cache->prefetch("gfx/a.png");
  cache->prefetch("gfx/wide.png");  // c goes; b, claimed, is never dropped for the bound
  EXPECT_EQ(cache->getTextureForKey("gfx/c.png"), nullptr);
  EXPECT_EQ(cache->getTextureForKey("gfx/b.png"), b);
  EXPECT_EQ(cache->warmBytes(), 2 * WideBytes);

  // A warm picture dropped for the bound stays alive for a sprite that took it straight from the cache.
  Sprite* holder = Sprite::createWithTexture(cache->getTextureForKey("gfx/a.png"));
  holder->retain();
  cache->prefetch("gfx/c.png");
  EXPECT_EQ(cache->getTextureForKey("gfx/a.png"), nullptr);
  AutoreleasePool::drain();
  int w = 0, h = 0;
  EXPECT_TRUE(null()->TextureSize(holder->getTexture()->getId(), &w, &h));

  // Clean-up drops unused warm pictures with their count; a missing file is logged once, never warm.
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->warmBytes(), 0u);
  EXPECT_EQ(cache->getTextureForKey("gfx/c.png"), nullptr);
  LogCapture logs;
  cache->prefetch("gfx/none.png");
  cache->prefetch("gfx/none.png");
  EXPECT_EQ(logs.lines.size(), 1u);
  EXPECT_EQ(cache->warmBytes(), 0u);
  holder->release();
}

TEST_F(PreloadTest, TheQueueLoadsBetweenFramesFontsWithTheirPages) {
  RunScene();
  Preload::Add({"gfx/wide.png", "fonts/tiny.fnt", "gfx/wide.png", "", "gfx/red.png"});
  EXPECT_EQ(Preload::Pending(), 3u) << "repeats and empty names are not queued";
  Preload::Step();  // at least one, however short the frame's share
  EXPECT_LT(Preload::Pending(), 3u);
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(Preload::Pending(), 0u);
  TextureCache* cache = TextureCache::getInstance();
  EXPECT_TRUE(cache->isWarm("gfx/wide.png"));
  EXPECT_TRUE(cache->isWarm("gfx/red.png"));
  // The font went to the font cache, and its page is the font's, not a warm picture.
  Label* l = Label::create("ab", "fonts/tiny.fnt");
  EXPECT_TRUE(l->hasFont());
  EXPECT_NE(cache->getTextureForKey("fonts/tiny.png"), nullptr);
  EXPECT_FALSE(cache->isWarm("fonts/tiny.png"));

  Preload::Add({"gfx/half.png"});
  director()->reset();
  EXPECT_EQ(Preload::Pending(), 0u) << "a reset drops the queue";
}

TEST_F(PreloadTest, FinishedDecodesAreUploadedBetweenFramesOneAtLeast) {
  WriteWides();
  TextureCache* cache = TextureCache::getInstance();
  TextureCache::setDecodingHeld(true);
  cache->prefetch("gfx/a.png");
  cache->prefetch("gfx/b.png");
  Texture* a = cache->getTextureForKey("gfx/a.png");
  Texture* b = cache->getTextureForKey("gfx/b.png");
  cache->uploadFinished();
  EXPECT_TRUE(a->isDecoding() && b->isDecoding()) << "nothing finished: nothing taken, nobody waited";
  TextureCache::setDecodingHeld(false);
  ASSERT_TRUE(WaitDecoded(a) && WaitDecoded(b));
  cache->uploadFinished(0);  // no time at all still takes one
  EXPECT_EQ(int(a->isDecoding()) + int(b->isDecoding()), 1);
  cache->uploadFinished();
  EXPECT_FALSE(a->isDecoding() || b->isDecoding());
  int w = 0, h = 0;
  ASSERT_TRUE(null()->TextureSize(a->getId(), &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);
}

TEST_F(PreloadTest, ASpriteOffTheScreenDoesNotWaitForItsPictureAndDrawsItOnceOnScreen) {
  Scene* scene = RunScene();
  TextureCache::setDecodingHeld(true);
  Sprite* s = Sprite::create("gfx/wide.png");
  s->setPosition(director()->getWinSize().width + 100, 100);  // beyond the right edge
  scene->addChild(s);
  Texture* t = s->getTexture();
  ASSERT_TRUE(t->isDecoding());
  null()->setRecording(true);
  Frame();
  EXPECT_TRUE(t->isDecoding()) << "the frame waited for a picture nobody could see";
  EXPECT_TRUE(null()->draws().empty());

  s->setPosition(100, 100);  // slid in: the frame decodes it itself rather than wait for the workers
  Frame();
  EXPECT_FALSE(t->isDecoding());
  ASSERT_EQ(null()->draws().size(), 1u);
  EXPECT_EQ(null()->draws()[0].texture, t->getId());
  int w = 0, h = 0;
  ASSERT_TRUE(null()->TextureSize(t->getId(), &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);

  // Drawn into a target, a sprite has no screen to be off: it always gets its pixels.
  Sprite* other = Sprite::create("gfx/red.png");
  other->setPosition(-500, -500);
  other->retain();
  RenderTexture* rt = RenderTexture::create(8, 8);
  rt->retain();
  rt->beginWithClear(0, 0, 0, 0);
  other->visit();
  rt->end();
  EXPECT_FALSE(other->getTexture()->isDecoding());
  rt->release();
  other->release();
}

}  // namespace
}  // namespace enginetest
