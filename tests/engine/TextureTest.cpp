// Pictures: sizes of PNG and JPEG files through the texture cache, premultiplied decoding, the
// cache's keys and clean-up, and bad files (missing, truncated, garbage) giving empty sprites.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

// Feeds picture files and generated bytes through the image decoder, the texture cache and
// sprites, and compares what each of them reports. Files are found under the fixture's asset root,
// and a null renderer takes the place of a real one, so a test can ask it for texture sizes, live
// textures and quads drawn. A sprite shares the cache's texture for its file, which is why
// clean-up of the cache depends on the sprites still alive.
class TextureTest : public EngineTest {};

TEST_F(TextureTest, SizesComeFromTheFilesAndSpritesTakeThem) {
  struct Case {
    const char* file;
    int w, h;
  };
  for (Case c : {Case{"gfx/red.png", 3, 5}, Case{"gfx/wide.png", 40, 20}, Case{"rooms/bg.jpg", 8, 4}}) {
    SCOPED_TRACE(c.file);
    Texture* t = TextureCache::getInstance()->addImage(c.file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), c.w);
    EXPECT_EQ(t->getPixelsHigh(), c.h);
    int rw = 0, rh = 0;
    ASSERT_TRUE(null()->TextureSize(t->getId(), &rw, &rh));  // the renderer knows it too
    EXPECT_EQ(rw, c.w);
    EXPECT_EQ(rh, c.h);
    Sprite* s = Sprite::create(c.file);
    EXPECT_EQ(s->getTexture(), t) << "one texture per file";
    EXPECT_EQ(s->getContentSize(), Size(float(c.w), float(c.h)));
    EXPECT_EQ(s->getFileName(), c.file);
  }
}

TEST_F(TextureTest, DecodingPremultipliesAlpha) {
  std::vector<uint8_t> png = MakePng(1, 1, 0xff804080);  // straight (255, 128, 64) at alpha 128
  Image image;
  std::string error;
  ASSERT_TRUE(Image::decode(png.data(), png.size(), &image, &error)) << error;
  ASSERT_EQ(image.rgba.size(), 4u);
  // Each colour is multiplied by alpha / 255: 255 gives 128, 128 gives 64.25 and is stored as 64,
  // 64 gives 32.1 and is stored as 32. Alpha itself is unchanged.
  EXPECT_EQ(image.rgba[0], 128);
  EXPECT_EQ(image.rgba[1], 64);
  EXPECT_EQ(image.rgba[2], 32);
  EXPECT_EQ(image.rgba[3], 128);
}

TEST_F(TextureTest, SpritesAreRepicturedByFileNameAndKeepTheirPictureOnFailure) {
  Sprite* s = Sprite::create("gfx/red.png");
  ASSERT_TRUE(s->setTexture("gfx/wide.png"));
  EXPECT_EQ(s->getContentSize(), Size(40, 20));
  EXPECT_EQ(s->getFileName(), "gfx/wide.png");
  LogCapture logs;
  EXPECT_FALSE(s->setTexture("gfx/none.png"));
  EXPECT_EQ(s->getFileName(), "gfx/wide.png");
  EXPECT_EQ(s->getContentSize(), Size(40, 20));
  EXPECT_EQ(logs.lines.size(), 1u);
}

TEST_F(TextureTest, BadPictureFilesLogOnceAndGiveAnEmptySpriteOfSizeZero) {
  std::vector<uint8_t> png = MakePng(16, 16, 0x123456ff);
  std::vector<uint8_t> jpg = MakeJpeg(64, 64);
  WriteFile(root_ + "/bad/truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
  // Eight bytes are the PNG signature alone, with no chunk after it.
  WriteFile(root_ + "/bad/header-only.png", std::vector<uint8_t>(png.begin(), png.begin() + 8));
  WriteFile(root_ + "/bad/truncated.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 40));
  WriteFile(root_ + "/bad/cut.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + long(jpg.size() * 6 / 10)));
  WriteFile(root_ + "/bad/garbage.png", std::vector<uint8_t>(300, 0xab));
  WriteFile(root_ + "/bad/empty.png", {});
  std::vector<uint8_t> liar = png;  // a valid signature over a damaged header chunk
  // Bytes 12 to 29 are the header chunk's type, its 13 bytes of data and the first byte of its
  // checksum; the signature and the chunk's length stay intact.
  for (size_t i = 12; i < 30 && i < liar.size(); i++) liar[i] ^= 0x5a;
  WriteFile(root_ + "/bad/corrupt-header.png", liar);
  std::vector<uint8_t> flipped = png;  // a byte of the pixels changed under their chunk's checksum
  // A PNG ends with a 12-byte end chunk, and the 4 bytes before that are the previous chunk's
  // checksum, so 20 from the end lands in that chunk's data.
  flipped[flipped.size() - 20] ^= 0x01;
  WriteFile(root_ + "/bad/flipped-pixels.png", flipped);
  std::vector<uint8_t> unended = jpg;  // whole but for its end marker
  unended.resize(unended.size() - 2);
  WriteFile(root_ + "/bad/no-end.jpg", unended);
  for (const char* file :
       {"bad/missing.png", "bad/truncated.png", "bad/header-only.png", "bad/truncated.jpg", "bad/cut.jpg",
        "bad/garbage.png", "bad/empty.png", "bad/corrupt-header.png", "bad/flipped-pixels.png", "bad/no-end.jpg"}) {
    SCOPED_TRACE(file);
    Scene* scene = RunScene();
    LogCapture logs;
    Sprite* s = Sprite::create(file);
    Sprite::create(file);  // asking again logs nothing more
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), Size());
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find(file), std::string::npos) << logs.lines[0];
    scene->addChild(s);
    Frame();
    // A sprite without a texture may sit in the scene, but the frame must draw nothing for it.
    EXPECT_EQ(null()->stats().quads, 0);
    director()->reset();
  }
}

TEST_F(TextureTest, CacheRemovesByKeyAndDropsOnlyUnusedTextures) {
  TextureCache* cache = TextureCache::getInstance();
  Sprite* kept = Sprite::create("gfx/red.png");
  // The drain below would otherwise free the sprite, and red.png would lose its only user.
  kept->retain();
  cache->addImage("gfx/wide.png");
  uint8_t px[4] = {1, 2, 3, 4};
  cache->addTexture("made", Texture::createWithData(1, 1, px));
  // Clears temporary references, so that they do not count as use in the clean-up below. The three
  // entries are red.png, wide.png and made.
  AutoreleasePool::drain();
  EXPECT_EQ(cache->count(), 3u);
  cache->removeTextureForKey("made");
  EXPECT_EQ(cache->getTextureForKey("made"), nullptr);
  // Taken after made has left the cache, so the drop of one checked below is due to wide.png
  // alone.
  size_t liveBefore = null()->liveTextures();
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->count(), 1u);  // the sprite still uses red.png
  EXPECT_EQ(null()->liveTextures(), liveBefore - 1) << "wide.png left the renderer";
  EXPECT_EQ(cache->getTextureForKey("gfx/red.png"), kept->getTexture());
  kept->release();
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->count(), 0u);
}

}  // namespace
}  // namespace enginetest
