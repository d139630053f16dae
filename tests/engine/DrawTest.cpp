// Drawing through the null renderer: sprite quads (geometry, tint, flip), batching of consecutive
// quads, clip nodes' scissor boxes, render textures with a custom blend function, shader programs
// with a float uniform, and the frame loop's order of work.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class DrawTest : public EngineTest {};

TEST_F(DrawTest, SpriteQuadIsTransformedOnTheCpuTintedAndPremultiplied) {
  Scene* scene = RunScene();
  Sprite* s = Sprite::create("gfx/wide.png");  // 40 x 20
  s->setPosition(100, 50);
  s->setScale(2);
  s->setColor(Color3B(255, 128, 0));
  s->setOpacity(255);
  scene->addChild(s);
  Frame();
  ASSERT_EQ(null()->draws().size(), 1u);
  const auto& d = null()->draws()[0];
  EXPECT_EQ(d.texture, s->getTexture()->getId());
  EXPECT_EQ(d.blend, BlendFunc());
  const Quad& q = d.quads[0];
  EXPECT_FLOAT_EQ(q.v[0].x, 60);  // 100 − 40 (half of 80)
  EXPECT_FLOAT_EQ(q.v[0].y, 30);
  EXPECT_FLOAT_EQ(q.v[2].x, 140);
  EXPECT_FLOAT_EQ(q.v[2].y, 70);
  EXPECT_FLOAT_EQ(q.v[0].v, 1);  // bottom edge samples the last picture row
  EXPECT_FLOAT_EQ(q.v[3].v, 0);
  EXPECT_EQ(q.v[0].g, 128);
  EXPECT_EQ(q.v[0].b, 0);

  s->setFlipY(true);
  s->setOpacity(0);  // invisible under the default blend
  Frame();
  EXPECT_TRUE(null()->draws().empty());
  s->setOpacity(51);
  Frame();
  const Quad& f = null()->draws()[0].quads[0];
  EXPECT_FLOAT_EQ(f.v[0].v, 0) << "flipped";
  EXPECT_EQ(f.v[0].a, 51);
  EXPECT_EQ(f.v[0].r, 51);
}

TEST_F(DrawTest, ConsecutiveQuadsOfOneTextureAndBlendAreBatched) {
  Scene* scene = RunScene();
  for (int i = 0; i < 10; i++) scene->addChild(Sprite::create("gfx/red.png"));
  Frame();
  EXPECT_EQ(null()->draws().size(), 1u);
  EXPECT_EQ(null()->draws()[0].quads.size(), 10u);
  // Alternating textures break the batch at each change; a different blend does too.
  scene->removeAllChildren();
  for (int i = 0; i < 6; i++) scene->addChild(Sprite::create(i % 2 ? "gfx/red.png" : "gfx/wide.png"));
  Sprite* additive = Sprite::create("gfx/wide.png");
  additive->setBlendFunc({BlendFactor::SrcAlpha, BlendFactor::One});
  scene->addChild(additive);
  null()->resetStats();
  Frame();
  EXPECT_EQ(null()->stats().drawCalls, 7);
  EXPECT_EQ(null()->stats().quads, 7);
  EXPECT_EQ(null()->draws().back().blend, (BlendFunc{BlendFactor::SrcAlpha, BlendFactor::One}));
}

TEST_F(DrawTest, ClipNodeScissorsItsSubtreeInWorldPixelsAndNests) {
  Scene* scene = RunScene();
  Node* holder = Node::create();
  holder->setPosition(100, 200);
  scene->addChild(holder);
  ClipNode* clip = ClipNode::create(Rect(10.7f, 20.2f, 50, 30));
  holder->addChild(clip);
  clip->addChild(Sprite::create("gfx/red.png"));
  ClipNode* inner = ClipNode::create(Rect(40, 0, 100, 100));
  clip->addChild(inner);
  inner->addChild(Sprite::create("gfx/wide.png"));
  scene->addChild(Sprite::create("gfx/red.png"));  // after the clip: unclipped
  Frame();
  const auto& d = null()->draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_TRUE(d[0].scissor);
  EXPECT_EQ(std::vector<int>(d[0].scissorBox, d[0].scissorBox + 4), (std::vector<int>{110, 220, 50, 30}));
  EXPECT_TRUE(d[1].scissor);  // the intersection: x from 140 to the outer box's 160
  EXPECT_EQ(std::vector<int>(d[1].scissorBox, d[1].scissorBox + 4), (std::vector<int>{140, 220, 20, 30}));
  EXPECT_FALSE(d[2].scissor);
}

// A node clipping on its own through the draw context, as a game node may; an engine clip node
// inside it intersects with its box and gives it back.
class SelfClip : public Node {
 public:
  static SelfClip* create() {
    auto* n = new SelfClip();
    n->autorelease();
    return n;
  }
  void visit(DrawContext& ctx, const AffineTransform& parent) override {
    ctx.setScissor(true, 0, 0, 100, 100);
    Node::visit(ctx, parent);
    ctx.setScissor(false, 0, 0, 0, 0);
  }
};

TEST_F(DrawTest, OwnScissorAndNestedClipNodesCombine) {
  Scene* scene = RunScene();
  SelfClip* outer = SelfClip::create();
  scene->addChild(outer);
  ClipNode* inner = ClipNode::create(Rect(50, 50, 100, 100));
  outer->addChild(inner);
  inner->addChild(Sprite::create("gfx/red.png"));
  outer->addChild(Sprite::create("gfx/wide.png"));  // after the nested clip: the outer box again
  scene->addChild(Sprite::create("gfx/red.png"));
  Frame();
  const auto& d = null()->draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(std::vector<int>(d[0].scissorBox, d[0].scissorBox + 4), (std::vector<int>{50, 50, 50, 50}));
  EXPECT_TRUE(d[1].scissor);
  EXPECT_EQ(std::vector<int>(d[1].scissorBox, d[1].scissorBox + 4), (std::vector<int>{0, 0, 100, 100}));
  EXPECT_FALSE(d[2].scissor);
}

TEST_F(DrawTest, RenderTextureDrawsNodesIntoItsTargetWithTheirBlendAndShowsThemFlipped) {
  Scene* scene = RunScene();
  RenderTexture* rt = RenderTexture::create(64, 32);
  ASSERT_NE(rt->getSprite(), nullptr);
  EXPECT_EQ(rt->getContentSize(), Size(64, 32));
  EXPECT_TRUE(rt->getSprite()->isFlipY());
  Sprite* shade = Sprite::create("gfx/wide.png");
  shade->setAnchorPoint(Vec2(0, 0));
  Sprite* hole = Sprite::create("gfx/red.png");
  hole->setPosition(20, 10);
  hole->setBlendFunc({BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha});
  null()->BeginFrame(540, 960);  // outside a frame, as screens build their pictures
  rt->beginWithClear(0, 0, 0, 0);
  shade->visit();
  hole->visit();
  rt->end();
  const auto& d = null()->draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].target, rt->getTargetId());
  EXPECT_EQ(d[1].target, rt->getTargetId());
  EXPECT_EQ(d[1].blend, (BlendFunc{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}));
  EXPECT_FLOAT_EQ(d[1].quads[0].v[0].x, 18.5f);  // target pixels, not the window's
  EXPECT_EQ(null()->stats().clears, 2);          // the scene's frame, then the picture

  rt->setPosition(270, 480);
  scene->addChild(rt);
  Frame();
  ASSERT_EQ(null()->draws().size(), 1u);
  const auto& shown = null()->draws()[0];
  EXPECT_EQ(shown.target, 0u);
  EXPECT_EQ(shown.texture, rt->getTexture()->getId());
  EXPECT_FLOAT_EQ(shown.quads[0].v[0].x, 238);
  EXPECT_FLOAT_EQ(shown.quads[0].v[0].v, 0) << "target rows are y-up";

  LogCapture logs;
  RenderTexture* bad = RenderTexture::create(0, 10);
  EXPECT_EQ(bad->getSprite(), nullptr);
  EXPECT_EQ(bad->getContentSize(), Size());
  bad->begin();  // harmless
  bad->end();
  EXPECT_EQ(logs.lines.size(), 1u);
}

TEST_F(DrawTest, ShaderProgramFromFilesWithAFloatUniform) {
  WriteText(root_ + "/shaders/vertex.vsh",
            "attribute vec4 a_position; attribute vec2 a_texCoord; uniform mat4 u_mvp;\n"
            "varying vec2 v_tex; void main() { v_tex = a_texCoord; gl_Position = u_mvp * a_position; }\n");
  WriteText(root_ + "/shaders/progress.fsh",
            "precision mediump float; varying vec2 v_tex; uniform sampler2D u_texture;\n"
            "uniform mediump float u_progress;\n"
            "void main() { gl_FragColor = v_tex.x < u_progress ? texture2D(u_texture, v_tex) : vec4(0.0); }\n");
  Scene* scene = RunScene();
  Sprite* bar = Sprite::create("gfx/wide.png");
  scene->addChild(bar);
  ShaderProgram* p = ShaderProgram::create("shaders/vertex.vsh", "shaders/progress.fsh");
  bar->setShaderProgram(p);
  p->bindAttribute("a_position", 0);
  p->bindAttribute("a_texCoord", 2);
  ASSERT_TRUE(p->link());
  p->updateUniforms();
  p->use();
  EXPECT_GE(p->getMvpLocation(), 0);
  EXPECT_GE(p->getTextureLocation(), 0);
  int loc = p->getUniformLocation("u_progress");
  ASSERT_GE(loc, 0);
  EXPECT_EQ(p->getUniformLocation("u_missing"), -1);
  p->setUniform1f(loc, 0.25f);
  EXPECT_FLOAT_EQ(null()->uniformValue(p->getProgramId(), loc), 0.25f);
  Frame();
  EXPECT_EQ(null()->draws()[0].program, p->getProgramId());

  // An unreadable file: one log line, never linked, the node draws with the built-in program.
  LogCapture logs;
  ShaderProgram* broken = ShaderProgram::create("shaders/vertex.vsh", "shaders/none.fsh");
  EXPECT_FALSE(broken->link());
  EXPECT_EQ(broken->getUniformLocation("u_progress"), -1);
  broken->setUniform1f(0, 1);  // ignored
  bar->setShaderProgram(broken);
  Frame();
  EXPECT_EQ(null()->draws()[0].program, 0u);
  EXPECT_GE(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("shaders/none.fsh"), std::string::npos);
}

}  // namespace
}  // namespace enginetest
