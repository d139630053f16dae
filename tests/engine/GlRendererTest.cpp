// The GL back end on a headless context: blend factors, scissor, render targets and the framebuffer
// they return to, textures and their orientation, custom programs with a float uniform, batching.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"

namespace eng {
namespace {

constexpr int kSize = 64;

Quad Rect(float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Quad q;
  // bottom-left, bottom-right, top-right, top-left; v = 0 is the first (top) texture row.
  q.v[0] = Vertex{x0, y0, 0, 1, r, g, b, a};
  q.v[1] = Vertex{x1, y0, 1, 1, r, g, b, a};
  q.v[2] = Vertex{x1, y1, 1, 0, r, g, b, a};
  q.v[3] = Vertex{x0, y1, 0, 0, r, g, b, a};
  return q;
}

class GlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    ASSERT_TRUE(gl.Open(kSize, kSize));
    ASSERT_TRUE(renderer.Init());
    renderer.BeginFrame(kSize, kSize);
  }
  void TearDown() override {
    renderer.Shutdown();
    gl.Close();
  }
  // Pixel at (x, y) in target pixels, origin bottom-left, exactly as stored (premultiplied).
  std::array<int, 4> Stored(int x, int y) {
    std::vector<uint8_t> flushed;
    EXPECT_TRUE(renderer.ReadPixels(x, y, 1, 1, &flushed));  // draws what is batched
    uint8_t px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
  }
  // Pixel as the renderer reports it: straight colour.
  std::array<int, 4> Straight(int x, int y) {
    std::vector<uint8_t> px;
    EXPECT_TRUE(renderer.ReadPixels(x, y, 1, 1, &px));
    if (px.size() != 4) return {-1, -1, -1, -1};
    return {px[0], px[1], px[2], px[3]};
  }
  std::array<int, 4> Opaque(int x, int y) {
    std::vector<uint8_t> px;
    EXPECT_TRUE(renderer.ReadOpaquePixels(x, y, 1, 1, &px));
    if (px.size() != 4) return {-1, -1, -1, -1};
    return {px[0], px[1], px[2], px[3]};
  }
  static void ExpectNear(std::array<int, 4> actual, std::array<int, 4> expected, int tolerance,
                         const std::string& what) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " channel " << k;
    }
  }

  HeadlessGl gl;
  GlRenderer renderer;
};

TEST_F(GlRendererTest, EveryBlendFactorCombinesSourceAndDestinationAsGlDefines) {
  // Destination: straight (0.5, 0.25, 1.0) at alpha 0.5, stored premultiplied.
  const float dst[4] = {0.25f, 0.125f, 0.5f, 0.5f};
  const float src[4] = {100 / 255.f, 50 / 255.f, 150 / 255.f, 200 / 255.f};
  auto factor = [&](BlendFactor f, int k) -> float {
    switch (f) {
      case BlendFactor::Zero:
        return 0;
      case BlendFactor::One:
        return 1;
      case BlendFactor::SrcColor:
        return src[k];
      case BlendFactor::OneMinusSrcColor:
        return 1 - src[k];
      case BlendFactor::DstColor:
        return dst[k];
      case BlendFactor::OneMinusDstColor:
        return 1 - dst[k];
      case BlendFactor::SrcAlpha:
        return src[3];
      case BlendFactor::OneMinusSrcAlpha:
        return 1 - src[3];
      case BlendFactor::DstAlpha:
        return dst[3];
      case BlendFactor::OneMinusDstAlpha:
        return 1 - dst[3];
    }
    return -1;
  };
  const BlendFactor all[] = {BlendFactor::Zero,     BlendFactor::One,
                             BlendFactor::SrcColor, BlendFactor::OneMinusSrcColor,
                             BlendFactor::DstColor, BlendFactor::OneMinusDstColor,
                             BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
                             BlendFactor::DstAlpha, BlendFactor::OneMinusDstAlpha};
  // Each factor once as source (against OneMinusSrcAlpha) and once as destination (against One).
  std::vector<BlendFunc> cases;
  for (BlendFactor f : all) cases.push_back({f, BlendFactor::OneMinusSrcAlpha});
  for (BlendFactor f : all) cases.push_back({BlendFactor::One, f});
  for (size_t i = 0; i < cases.size(); ++i) {
    renderer.Clear(0.5f, 0.25f, 1.0f, 0.5f);
    Quad q = Rect(0, 0, kSize, kSize, 100, 50, 150, 200);
    renderer.DrawQuads(&q, 1, 0, cases[i], 0);
    std::array<int, 4> expected;
    for (int k = 0; k < 4; ++k) {
      float v = src[k] * factor(cases[i].src, k) + dst[k] * factor(cases[i].dst, k);
      expected[k] = static_cast<int>(std::lround(std::fmin(1.0f, v) * 255));
    }
    ExpectNear(Stored(10, 10), expected, 3,
               "case " + std::to_string(i) + " src " + std::to_string(int(cases[i].src)) + " dst " +
                   std::to_string(int(cases[i].dst)));
  }
}

// A one-pixel black and white checkerboard drawn at a seventh of its size, so that each screen pixel's
// centre falls on one texel's centre: plain linear sampling shows that texel (black or white), mipmaps
// show the average grey. Pictures of other sizes have no mipmaps in ES 2.0 but must still draw.
TEST_F(GlRendererTest, PowerOfTwoPicturesAreMipmappedWhenDrawnSmall) {
  auto checkerboard = [](int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t v = ((x + y) & 1) ? 255 : 0;
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    return px;
  };
  struct Row {
    const char* name;
    int w, h;
    int lo, hi;  // the drawn pixel's grey level
  } rows[] = {{"64x64 averages", 64, 64, 100, 155}, {"60x60 still draws", 60, 60, 0, 255}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> px = checkerboard(row.w, row.h);
    TextureId tex = renderer.CreateTexture(row.w, row.h, px.data());
    ASSERT_NE(tex, 0u);
    renderer.Clear(1, 0, 0, 1);  // red shows through a texture that could not be sampled
    Quad q = Rect(0, 0, float(row.w) / 7, float(row.h) / 7, 255, 255, 255, 255);
    renderer.DrawQuads(&q, 1, tex, BlendFunc{BlendFactor::One, BlendFactor::Zero}, 0);
    std::array<int, 4> c = Stored(3, 3);
    EXPECT_EQ(c[0], c[1]) << "grey, not red";
    EXPECT_GE(c[0], row.lo);
    EXPECT_LE(c[0], row.hi);
    renderer.DeleteTexture(tex);
  }
}

// The renderer makes the mipmap levels itself; every level must hold what the driver's own
// glGenerateMipmap makes from the same picture, so pictures drawn small look as they always did. Square,
// wide and one-texel-wide pictures of random premultiplied texels; the levels are read back through a
// framebuffer (the driver must allow levels other than 0 there).
TEST_F(GlRendererTest, MipmapLevelsMatchTheDriversOwn) {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions || !std::strstr(extensions, "GL_OES_fbo_render_mipmap"))
    GTEST_SKIP() << "this driver cannot read mipmap levels back";
  auto readLevel = [](GLuint texture, int level, int w, int h) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    std::vector<uint8_t> px(size_t(w) * h * 4);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << "level " << level;
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glDeleteFramebuffers(1, &fbo);
    return px;
  };
  srand(11);
  for (auto [w, h] : {std::pair{64, 64}, std::pair{128, 16}, std::pair{1, 32}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i + 3] = uint8_t(rand());
      for (size_t k = 0; k < 3; ++k) px[i + k] = uint8_t(rand() % (px[i + 3] + 1));
    }
    TextureId ours = renderer.CreateTexture(w, h, px.data());
    ASSERT_NE(ours, 0u);
    GLuint driver = 0;
    glGenTextures(1, &driver);
    glBindTexture(GL_TEXTURE_2D, driver);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    int lw = w, lh = h, level = 0;
    for (;; ++level) {
      EXPECT_EQ(readLevel(renderer.TextureName(ours), level, lw, lh), readLevel(driver, level, lw, lh))
          << "level " << level << " (" << lw << "x" << lh << ")";
      if (lw == 1 && lh == 1) break;
      lw = lw > 1 ? lw / 2 : 1;
      lh = lh > 1 ? lh / 2 : 1;
    }
    EXPECT_EQ(level, int(std::log2(std::max(w, h))));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screen));
    glDeleteTextures(1, &driver);
    renderer.DeleteTexture(ours);
  }
}

TEST_F(GlRendererTest, ScissorClipsDrawingButNotClearing) {
  renderer.Clear(0, 0, 0, 1);
  renderer.SetScissor(true, 8, 16, 10, 20);  // x 8..17, y 16..35
  Quad q = Rect(0, 0, kSize, kSize, 255, 0, 0, 255);
  renderer.DrawQuads(&q, 1, 0, BlendFunc{}, 0);
  ExpectNear(Opaque(8, 16), {255, 0, 0, 255}, 0, "inside, bottom-left corner");
  ExpectNear(Opaque(17, 35), {255, 0, 0, 255}, 0, "inside, top-right corner");
  ExpectNear(Opaque(7, 20), {0, 0, 0, 255}, 0, "left of the box");
  ExpectNear(Opaque(10, 36), {0, 0, 0, 255}, 0, "above the box");
  renderer.Clear(0, 1, 0, 1);
  ExpectNear(Opaque(60, 60), {0, 255, 0, 255}, 0, "clear ignores the scissor box");
  renderer.SetScissor(false, 0, 0, 0, 0);
  renderer.DrawQuads(&q, 1, 0, BlendFunc{}, 0);
  ExpectNear(Opaque(60, 60), {255, 0, 0, 255}, 0, "scissor off");
}

TEST_F(GlRendererTest, RenderTargetIsYUpRestoresTheHostFramebufferAndTakesAHole) {
  TextureId colour = 0;
  TargetId target = renderer.CreateTarget(32, 32, &colour);
  ASSERT_NE(target, 0u);
  int w = 0, h = 0;
  ASSERT_TRUE(renderer.TextureSize(colour, &w, &h));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);

  renderer.Clear(0, 0, 1, 1);
  renderer.SetScissor(true, 0, 0, 1, 1);  // must not leak into the target
  renderer.BeginTarget(target);
  renderer.Clear(0, 0, 0, 0);
  Quad fill = Rect(0, 0, 32, 32, 255, 255, 255, 255);
  renderer.DrawQuads(&fill, 1, 0, BlendFunc{}, 0);
  Quad red = Rect(0, 0, 32, 16, 255, 0, 0, 255);  // lower half red
  renderer.DrawQuads(&red, 1, 0, BlendFunc{}, 0);
  // Punch a transparent hole: (Zero, OneMinusSrcAlpha) with an opaque source clears to nothing.
  Quad hole = Rect(20, 20, 28, 28, 255, 255, 255, 255);
  renderer.DrawQuads(&hole, 1, 0, BlendFunc{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}, 0);
  ExpectNear(Stored(24, 24), {0, 0, 0, 0}, 0, "hole in the target");
  ExpectNear(Stored(4, 4), {255, 0, 0, 255}, 0, "lower half in the target");
  Quad half = Rect(0, 30, 2, 32, 0, 64, 0, 128);  // premultiplied half-alpha green, replacing
  renderer.DrawQuads(&half, 1, 0, BlendFunc{BlendFactor::One, BlendFactor::Zero}, 0);
  ExpectNear(Straight(0, 31), {0, 128, 0, 128}, 1, "ReadPixels reports straight colour");
  renderer.EndTarget();

  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(gl.ScreenFramebuffer()));
  ExpectNear(Opaque(0, 0), {0, 0, 255, 255}, 0, "screen cleared before the target was drawn");

  // Draw the target's texture upright: its first row is its bottom row, so v runs bottom-up here.
  renderer.SetScissor(false, 0, 0, 0, 0);
  Quad show = Rect(0, 0, 32, 32, 255, 255, 255, 255);
  for (Vertex& v : show.v) v.v = 1 - v.v;
  renderer.DrawQuads(&show, 1, colour, BlendFunc{}, 0);
  ExpectNear(Opaque(4, 4), {255, 0, 0, 255}, 0, "lower half shows red");
  ExpectNear(Opaque(4, 28), {255, 255, 255, 255}, 0, "upper half shows white");
  ExpectNear(Opaque(24, 24), {0, 0, 255, 255}, 0, "the hole shows the screen through it");
  renderer.DeleteTarget(target);
  EXPECT_FALSE(renderer.TextureSize(colour, &w, &h));
}

TEST_F(GlRendererTest, TextureFirstRowIsTopAndVertexColourTints) {
  // 2x2 texture, rows top-down: red, green / blue, white.
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  TextureId tex = renderer.CreateTexture(2, 2, texels);
  ASSERT_NE(tex, 0u);
  renderer.Clear(0, 0, 0, 1);
  Quad q = Rect(0, 0, 32, 32, 255, 255, 255, 255);
  renderer.DrawQuads(&q, 1, tex, BlendFunc{}, 0);
  Quad tinted = Rect(32, 0, 64, 32, 128, 128, 128, 255);  // half grey tint
  renderer.DrawQuads(&tinted, 1, tex, BlendFunc{}, 0);
  ExpectNear(Opaque(2, 30), {255, 0, 0, 255}, 1, "top-left texel");
  ExpectNear(Opaque(30, 30), {0, 255, 0, 255}, 1, "top-right texel");
  ExpectNear(Opaque(2, 2), {0, 0, 255, 255}, 1, "bottom-left texel");
  ExpectNear(Opaque(62, 2), {128, 128, 128, 255}, 1, "tinted white texel");
  std::vector<uint8_t> column;  // a read of several rows comes back top row first
  ASSERT_TRUE(renderer.ReadOpaquePixels(2, 0, 1, 32, &column));
  ASSERT_EQ(column.size(), 32u * 4);
  EXPECT_EQ(column[0], 255);           // top: red
  EXPECT_EQ(column[31 * 4 + 2], 255);  // bottom: blue
  EXPECT_EQ(renderer.CreateTexture(0, 4, texels), 0u);
  EXPECT_EQ(renderer.CreateTexture(GlRenderer::MaxTextureSide + 1, 1, texels), 0u);
}

TEST_F(GlRendererTest, CustomProgramWithFloatUniformFillsFromTheLeft) {
  const char* vs =
      "attribute vec4 a_position; attribute vec2 a_texCoord; uniform mat4 u_mvp;\n"
      "varying vec2 v_tex;\n"
      "void main() { gl_Position = u_mvp * a_position; v_tex = a_texCoord; }\n";
  const char* fs =
      "precision mediump float; varying vec2 v_tex; uniform float u_progress;\n"
      "void main() { gl_FragColor = v_tex.x <= u_progress ? vec4(1.0) : vec4(0.0, 0.0, 0.0, 1.0); }\n";
  std::string error;
  ProgramId prog = renderer.CreateProgram(vs, fs, {{"a_position", 0}, {"a_texCoord", 2}}, &error);
  ASSERT_NE(prog, 0u) << error;
  int location = renderer.UniformLocation(prog, "u_progress");
  ASSERT_GE(location, 0);
  EXPECT_EQ(renderer.UniformLocation(prog, "u_missing"), -1);
  renderer.SetUniform1f(prog, location, 0.25f);
  Quad q = Rect(0, 0, kSize, kSize, 255, 255, 255, 255);
  renderer.DrawQuads(&q, 1, 0, BlendFunc{BlendFactor::One, BlendFactor::Zero}, prog);
  ExpectNear(Opaque(10, 30), {255, 255, 255, 255}, 0, "left of a quarter");
  ExpectNear(Opaque(20, 30), {0, 0, 0, 255}, 0, "right of a quarter");
  renderer.SetUniform1f(prog, location, 0.75f);
  renderer.DrawQuads(&q, 1, 0, BlendFunc{BlendFactor::One, BlendFactor::Zero}, prog);
  ExpectNear(Opaque(40, 30), {255, 255, 255, 255}, 0, "left of three quarters");
  ExpectNear(Opaque(52, 30), {0, 0, 0, 255}, 0, "right of three quarters");

  // Bad source reports which stage failed.
  EXPECT_EQ(renderer.CreateProgram("void main() { nonsense; }", fs, {}, &error), 0u);
  EXPECT_NE(error.find("vertex"), std::string::npos) << error;
  EXPECT_EQ(renderer.CreateProgram(vs, "void main() { nonsense; }", {}, &error), 0u);
  EXPECT_NE(error.find("fragment"), std::string::npos) << error;
}

TEST_F(GlRendererTest, QuadsBatchUntilStateChangesAndLongRunsAreSplit) {
  const uint8_t texel[4] = {255, 255, 255, 255};
  TextureId tex = renderer.CreateTexture(1, 1, texel);
  renderer.Clear(0, 0, 0, 1);
  std::vector<Quad> many;
  for (size_t i = 0; i < GlRenderer::MaxBatchQuads + 10; ++i) {
    many.push_back(Rect(0, 0, 1, 1, 255, 255, 255, 255));
  }
  many.back() = Rect(63, 63, 64, 64, 0, 255, 0, 255);               // the last quad must still be drawn
  renderer.DrawQuads(many.data(), many.size(), 0, BlendFunc{}, 0);  // 2 draws
  Quad q = Rect(2, 2, 3, 3, 255, 255, 255, 255);
  renderer.DrawQuads(&q, 1, 0, BlendFunc{}, 0);                                           // joins the open batch
  renderer.DrawQuads(&q, 1, tex, BlendFunc{}, 0);                                         // texture change: 3
  renderer.DrawQuads(&q, 1, tex, BlendFunc{BlendFactor::SrcAlpha, BlendFactor::One}, 0);  // blend: 4
  renderer.EndFrame();
  EXPECT_EQ(renderer.DrawCallsThisFrame(), 4);
  ExpectNear(Opaque(63, 63), {0, 255, 0, 255}, 0, "last quad of the long run");
}

}  // namespace
}  // namespace eng
