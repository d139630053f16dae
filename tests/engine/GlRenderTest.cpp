// One headless frame of a small scene through the director and the GL renderer, checked at known
// pixels: a sprite, a tinted half-transparent sprite, a TrueType label, a clip node, a render texture
// with a hole cut by (Zero, OneMinusSrcAlpha), and a progress shader that fills from the left.
//
// The 128 x 128 window in 32-pixel cells (engine y up):
//   y 96..128  red sprite | green tinted sprite at half opacity | progress sprite, 64 wide, at 0.25
//   y 40..88   the label "HH"
//   y 0..32    render texture (white, hole 8..24) | bitmap label "AB" | clip node cutting a blue layer
//              to x 64..96
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"
#include "engine/ttf/TtfLabel.h"
#include "tests/engine/EngineTestKit.h"

namespace eng {
namespace {

constexpr int kSide = 128;
const char* kFont = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

const char* kProgressVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_Position = u_mvp * a_position;
  v_texCoord = a_texCoord;
  v_color = a_color;
}
)";

// Shows the texture where the horizontal texture coordinate is within u_progress, nothing elsewhere.
const char* kProgressFragment = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec4 v_color;
uniform sampler2D u_texture;
uniform float u_progress;
void main() {
  float shown = step(v_texCoord.x, u_progress);
  gl_FragColor = v_color * texture2D(u_texture, v_texCoord) * shown;
}
)";

Texture* Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px(8 * 8 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
  }
  return Texture::createWithData(8, 8, px.data());
}

Sprite* Block(Texture* texture, float x, float y, float w, float h) {
  Sprite* s = Sprite::createWithTexture(texture);
  s->setAnchorPoint(Vec2(0, 0));
  s->setPosition(x, y);
  s->setScale(w / 8, h / 8);
  return s;
}

// A PNG whose compressed pixels are scrambled behind checksums that still match: sound to every check
// short of decoding it.
std::vector<uint8_t> ScrambledPixels(std::vector<uint8_t> png) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length =
        uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    uint8_t* type = &png[at + 4];
    if (std::memcmp(type, "IDAT", 4) == 0) {
      for (uint32_t i = 2; i < length; i++) type[4 + i] ^= 0x5a;
      const uLong crc = crc32(0, type, length + 4);
      for (int k = 0; k < 4; k++) type[4 + length + k] = uint8_t(crc >> (24 - 8 * k));
    }
    at += 12 + length;
  }
  return png;
}

class GlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    ASSERT_TRUE(gl.Open(kSide, kSide));
    ASSERT_TRUE(renderer.Init());
    Director* d = Director::getInstance();
    d->reset();
    d->setRenderer(&renderer);
    d->setWindowSize(kSide, kSide);
    d->setClearColor(Color4F{0, 0, 0, 1});
    // The fixture bitmap font with an all-white page, in a fresh asset root.
    char folder[] = "/tmp/glyph-glrender-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    assets = folder;
    std::filesystem::create_directories(assets + "/fonts");
    enginetest::WriteFile(assets + "/fonts/tiny.png", enginetest::MakePng(64, 16, 0xffffffff));
    std::filesystem::copy_file(std::string(GLYPH_TEST_FIXTURES) + "/tiny.fnt", assets + "/fonts/tiny.fnt");
    FileUtils::setAssetRoot(assets);
  }
  void TearDown() override {
    Director::getInstance()->reset();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::drain();
    Director::getInstance()->setRenderer(nullptr);
    BMFont::purgeCache();
    renderer.Shutdown();
    gl.Close();
    std::filesystem::remove_all(assets);
  }
  // Pixel at engine coordinates (origin bottom-left).
  std::array<int, 3> At(int x, int y) const {
    size_t i = (static_cast<size_t>(kSide - 1 - y) * kSide + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  void ExpectPixel(int x, int y, std::array<int, 3> want, const char* what) const {
    std::array<int, 3> got = At(x, y);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k], want[k], 3) << what << " at (" << x << "," << y << ") channel " << k;
    }
  }

  HeadlessGl gl;
  GlRenderer renderer;
  std::vector<uint8_t> frame;  // rows top-down
  std::string assets;
};

TEST_F(GlRenderTest, SmallSceneShowsEveryDrawingFeatureWhereItBelongs) {
  Director* d = Director::getInstance();
  Scene* scene = Scene::create();
  Texture* white = Solid(255, 255, 255, 255);
  scene->addChild(Block(Solid(255, 0, 0, 255), 0, 96, 32, 32));

  Sprite* tinted = Block(white, 32, 96, 32, 32);
  tinted->setColor(Color3B(0, 255, 0));
  tinted->setOpacity(128);
  scene->addChild(tinted);

  ShaderProgram* progress = ShaderProgram::createWithSources(kProgressVertex, kProgressFragment);
  progress->bindAttribute("a_position", 0);
  progress->bindAttribute("a_color", 1);
  progress->bindAttribute("a_texCoord", 2);
  ASSERT_TRUE(progress->link());
  progress->updateUniforms();
  int location = progress->getUniformLocation("u_progress");
  ASSERT_GE(location, 0);
  progress->setUniform1f(location, 0.25f);
  Sprite* bar = Block(white, 64, 96, 64, 32);
  bar->setShaderProgram(progress);
  scene->addChild(bar);

  TtfLabel* label = TtfLabel::create("HH", kFont, 40);
  ASSERT_TRUE(label->hasFont());
  label->setPosition(64, 64);
  scene->addChild(label);

  // Glyph A covers node x 0..6, B 8..14 (fixture metrics), both y 0..8; doubled from (34, 6).
  Label* letters = Label::create("AB", "fonts/tiny.fnt");
  ASSERT_TRUE(letters->hasFont());
  letters->setAnchorPoint(Vec2(0, 0));
  letters->setPosition(34, 6);
  letters->setScale(2);
  scene->addChild(letters);

  ClipNode* clip = ClipNode::create(Rect(0, 0, 32, 32));
  clip->setPosition(64, 0);
  LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), kSide, kSide);
  blue->setPosition(-64, 0);
  clip->addChild(blue);
  scene->addChild(clip);

  RenderTexture* rt = RenderTexture::create(32, 32);
  ASSERT_NE(rt->getTargetId(), 0u);
  rt->setAnchorPoint(Vec2(0, 0));
  rt->setPosition(0, 0);
  scene->addChild(rt);
  rt->beginWithClear(1, 1, 1, 1);
  Sprite* hole = Block(white, 8, 8, 16, 16);
  hole->setBlendFunc(BlendFunc{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha});
  hole->retain();
  hole->visit();
  rt->end();
  hole->release();

  d->runWithScene(scene);
  d->drawFrame();
  ASSERT_TRUE(renderer.ReadOpaquePixels(0, 0, kSide, kSide, &frame));

  ExpectPixel(16, 112, {255, 0, 0}, "sprite");
  ExpectPixel(48, 112, {0, 128, 0}, "tinted sprite at half opacity over black");
  ExpectPixel(70, 112, {255, 255, 255}, "progress, inside the first quarter");
  ExpectPixel(90, 112, {0, 0, 0}, "progress, past the first quarter");
  ExpectPixel(124, 112, {0, 0, 0}, "progress, far right");
  ExpectPixel(80, 16, {0, 0, 255}, "inside the clip box");
  ExpectPixel(63, 16, {0, 0, 0}, "left of the clip box");
  ExpectPixel(100, 16, {0, 0, 0}, "right of the clip box");
  ExpectPixel(80, 40, {0, 0, 0}, "above the clip box");
  ExpectPixel(4, 4, {255, 255, 255}, "render texture");
  ExpectPixel(28, 28, {255, 255, 255}, "render texture, top-right");
  ExpectPixel(16, 16, {0, 0, 0}, "the hole shows the black screen");
  ExpectPixel(40, 14, {255, 255, 255}, "bitmap glyph A");
  ExpectPixel(48, 14, {0, 0, 0}, "between A and B");
  ExpectPixel(56, 14, {255, 255, 255}, "bitmap glyph B");
  ExpectPixel(40, 26, {0, 0, 0}, "above the glyphs");

  // The label: ink inside its box, nothing just outside it.
  Rect box = label->getWorldBoundingBox();
  ASSERT_GT(box.size.width, 20);
  ASSERT_GT(box.size.height, 20);
  int ink = 0;
  for (int y = int(box.getMinY()); y < int(box.getMaxY()); ++y) {
    for (int x = int(box.getMinX()); x < int(box.getMaxX()); ++x) {
      if (At(x, y)[0] > 200) ++ink;
    }
  }
  EXPECT_GT(ink, 100) << "the label's letters are drawn";
  for (int x = 0; x < kSide; ++x) {
    ExpectPixel(x, int(box.getMaxY()) + 2, {0, 0, 0}, "row above the label");
    ExpectPixel(x, int(box.getMinY()) - 2, {0, 0, 0}, "row below the label");
  }
}

// Picture files are decoded on worker threads and taken at their first draw: every sprite of the first
// frame shows its own picture, however many are still waiting (15 files in a 4 x 4 grid of 32-pixel
// cells). A file damaged behind a sound structure keeps the size its header gives, draws nothing in
// the last cell and is logged once, by name, when first drawn.
TEST_F(GlRenderTest, PicturesDecodedOnWorkersShowInTheFirstFrame) {
  auto colour = [](int i) { return std::array<int, 3>{16 * i + 8, 255 - 16 * i, (37 * i) % 256}; };
  std::filesystem::create_directories(assets + "/pics");
  Scene* scene = Scene::create();
  for (int i = 0; i < 16; i++) {
    const std::string file = "pics/p" + std::to_string(i) + ".png";
    std::array<int, 3> c = colour(i);
    std::vector<uint8_t> png =
        enginetest::MakePng(24, 24, uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | 0xff);
    enginetest::WriteFile(assets + "/" + file, i == 15 ? ScrambledPixels(png) : png);
    Sprite* s = Sprite::create(file);
    ASSERT_NE(s->getTexture(), nullptr) << file << ": refused before it is decoded";
    EXPECT_EQ(s->getContentSize(), Size(24, 24)) << file;
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(float(i % 4 * 32 + 4), float(i / 4 * 32 + 4));
    scene->addChild(s);
  }
  enginetest::LogCapture logs;
  Director::getInstance()->runWithScene(scene);
  Director::getInstance()->drawFrame();
  ASSERT_TRUE(renderer.ReadOpaquePixels(0, 0, kSide, kSide, &frame));
  for (int i = 0; i < 15; i++)
    ExpectPixel(i % 4 * 32 + 16, i / 4 * 32 + 16, colour(i), ("picture " + std::to_string(i)).c_str());
  ExpectPixel(3 * 32 + 16, 3 * 32 + 16, {0, 0, 0}, "the damaged picture");
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("pics/p15.png"), std::string::npos) << logs.lines[0];
  Director::getInstance()->drawFrame();
  EXPECT_EQ(logs.lines.size(), 1u) << "logged once";
}

// Every generated fragment shader, with the generated vertex shader, must link on a true ES 2.0
// context the way the game builds them (a_position 0, a_texCoord 2); the progress fill shows the
// left part up to u_progress and nothing right of it.
TEST_F(GlRenderTest, GeneratedShadersLinkOnEs2AndProgressFillsFromTheLeft) {
  const std::string folder = std::string(GLYPH_ASSET_DIR) + "/shaders";
  if (!std::filesystem::exists(folder + "/vertex.vsh")) GTEST_SKIP() << "no generated shaders in " << folder;
  int fragments = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".fsh") continue;
    ++fragments;
    ShaderProgram* program = ShaderProgram::create(folder + "/vertex.vsh", entry.path().string());
    program->bindAttribute("a_position", 0);
    program->bindAttribute("a_texCoord", 2);
    EXPECT_TRUE(program->link()) << entry.path();
    program->updateUniforms();
  }
  EXPECT_GT(fragments, 0);

  ShaderProgram* progress = ShaderProgram::create(folder + "/vertex.vsh", folder + "/progress.fsh");
  progress->bindAttribute("a_position", 0);
  progress->bindAttribute("a_texCoord", 2);
  ASSERT_TRUE(progress->link());
  progress->updateUniforms();
  progress->setUniform1f(progress->getUniformLocation("u_progress"), 0.5f);
  Scene* scene = Scene::create();
  Sprite* bar = Block(Solid(255, 255, 255, 255), 0, 0, kSide, 32);
  bar->setShaderProgram(progress);
  scene->addChild(bar);
  Director::getInstance()->runWithScene(scene);
  Director::getInstance()->drawFrame();
  ASSERT_TRUE(renderer.ReadOpaquePixels(0, 0, kSide, kSide, &frame));
  ExpectPixel(10, 16, {255, 255, 255}, "left of one half");
  ExpectPixel(60, 16, {255, 255, 255}, "just left of one half");
  ExpectPixel(68, 16, {0, 0, 0}, "just right of one half");
  ExpectPixel(120, 16, {0, 0, 0}, "far right");
}

}  // namespace
}  // namespace eng
