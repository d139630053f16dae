// The node tree: draw order and z, transforms, anchors and bounding boxes, opacity cascade,
// ownership (a parent retains its children; removal releases them), enter/exit.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class NodeTest : public EngineTest {
 protected:
  std::vector<std::string> log;  // outlives the test body: nodes still exit in TearDown
};

// A colour layer draws one quad in its own colour, so the red byte names the node in the log.
LayerColor* Tagged(uint8_t id) { return LayerColor::create(Color4B(id, 0, 0, 255), 10, 10); }

std::vector<int> DrawnIds(const NullRenderer* r) {
  std::vector<int> ids;
  for (auto& d : r->draws())
    for (auto& q : d.quads) ids.push_back(q.v[0].r);
  return ids;
}

TEST_F(NodeTest, VisitsByZThenInsertionOrderWithNegativeZBeforeTheParent) {
  Scene* scene = RunScene();
  LayerColor* parent = Tagged(100);
  scene->addChild(parent);
  parent->addChild(Tagged(1), 2);
  parent->addChild(Tagged(2), -1);
  parent->addChild(Tagged(3), 0);
  parent->addChild(Tagged(4), 2);  // same z as 1: after it
  parent->addChild(Tagged(5), -1);
  Frame();
  EXPECT_EQ(DrawnIds(null()), (std::vector<int>{2, 5, 100, 3, 1, 4}));

  // Moving one to the front and hiding another.
  parent->getChildren()[0]->setLocalZOrder(-5);
  parent->getChildren()[2]->setVisible(false);
  Frame();
  EXPECT_EQ(DrawnIds(null()), (std::vector<int>{1, 2, 5, 100, 4}));
}

TEST_F(NodeTest, TransformsAnchorsAndBoundingBoxes) {
  struct Case {
    const char* name;
    Vec2 position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    Rect box;  // in the parent's space
  };
  const Case cases[] = {
      {"plain, anchor at the origin", {10, 20}, {0, 0}, {30, 40}, 1, 1, 0, {10, 20, 30, 40}},
      {"centred anchor", {100, 100}, {0.5f, 0.5f}, {30, 40}, 1, 1, 0, {85, 80, 30, 40}},
      {"scaled about the anchor", {100, 100}, {0.5f, 0.5f}, {30, 40}, 2, 0.5f, 0, {70, 90, 60, 20}},
      {"top-right anchor", {50, 50}, {1, 1}, {10, 10}, 1, 1, 0, {40, 40, 10, 10}},
      {"quarter turn clockwise", {0, 0}, {0, 0}, {30, 10}, 1, 1, 90, {0, -30, 10, 30}},
      {"half turn about the centre", {10, 10}, {0.5f, 0.5f}, {4, 2}, 1, 1, 180, {8, 9, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = Node::create();
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    Rect b = n->getBoundingBox();
    EXPECT_NEAR(b.getMinX(), c.box.getMinX(), 1e-3);
    EXPECT_NEAR(b.getMinY(), c.box.getMinY(), 1e-3);
    EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3);
    EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3);
    // The anchor point of the content lands on the position.
    Vec2 at = n->getNodeToParentTransform().apply(n->getAnchorPointInPoints());
    EXPECT_NEAR(at.x, c.position.x, 1e-3);
    EXPECT_NEAR(at.y, c.position.y, 1e-3);
  }
}

TEST_F(NodeTest, WorldAndNodeSpaceConversionsThroughNestedParents) {
  Node* outer = Node::create();
  outer->setPosition(100, 200);
  outer->setScale(2);
  Node* inner = Node::create();
  inner->setPosition(10, 0);
  inner->setRotation(90);  // clockwise: node +x points down in the parent
  inner->setContentSize(Size(5, 5));
  outer->addChild(inner);

  Vec2 w = inner->convertToWorldSpace(Vec2(1, 0));
  EXPECT_NEAR(w.x, 120, 1e-3);  // 100 + 2*10
  EXPECT_NEAR(w.y, 198, 1e-3);  // 200 - 2*1
  Vec2 back = inner->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
  Rect world = inner->getWorldBoundingBox();
  EXPECT_NEAR(world.getMinX(), 120, 1e-3);
  EXPECT_NEAR(world.getMinY(), 190, 1e-3);
  EXPECT_NEAR(world.size.width, 10, 1e-3);

  // A layer places its origin at its position whatever its anchor.
  Layer* layer = Layer::create();
  layer->setPosition(7, 9);
  layer->setScale(2);
  Vec2 o = layer->convertToWorldSpace(Vec2(0, 0));
  EXPECT_NEAR(o.x, 7, 1e-4);
  EXPECT_NEAR(o.y, 9, 1e-4);
}

TEST_F(NodeTest, OpacityCascadesToChildrenButColourDoesNotByDefault) {
  Scene* scene = RunScene();
  Layer* layer = Layer::create();
  scene->addChild(layer);
  LayerColor* tile = LayerColor::create(Color4B(255, 255, 255, 255), 4, 4);
  layer->addChild(tile);
  tile->setColor(Color3B(0, 0, 255));
  LayerColor* letter = LayerColor::create(Color4B(200, 100, 50, 255), 4, 4);
  tile->addChild(letter);
  layer->setOpacity(128);
  EXPECT_EQ(letter->getDisplayedOpacity(), 128);
  EXPECT_EQ(letter->getDisplayedColor(), Color3B(200, 100, 50));
  Frame();
  // Quads carry premultiplied colour: the letter at half opacity.
  const Quad& q = null()->draws().back().quads.back();
  EXPECT_EQ(q.v[0].a, 128);
  EXPECT_EQ(q.v[0].r, 200 * 128 / 255);
  letter->setCascadeOpacityEnabled(false);
  EXPECT_EQ(letter->getDisplayedOpacity(), 255);
  letter->setCascadeColorEnabled(true);
  EXPECT_EQ(letter->getDisplayedColor(), Color3B(0, 0, 50));
}

TEST_F(NodeTest, ParentOwnsChildrenAndRemovalReleasesThem) {
  long before = Ref::liveCount();
  Node* parent = Node::create();
  parent->retain();
  Node* child = Node::create();
  parent->addChild(child, 0, 42);
  AutoreleasePool::drain();  // only the parent's reference keeps the child now
  EXPECT_EQ(child->getReferenceCount(), 1);
  EXPECT_EQ(parent->getChildByTag(42), child);
  EXPECT_EQ(parent->getChildByTag(7), nullptr);
  child->removeFromParentAndCleanup(true);
  EXPECT_EQ(Ref::liveCount(), before + 1);  // the child is gone
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  Node* grandchild = Node::create();
  parent->addChild(grandchild);
  {
    LogCapture logs;
    grandchild->addChild(parent);  // a cycle: refused
    parent->addChild(grandchild);  // already a child: refused
    EXPECT_EQ(logs.lines.size(), 2u);
  }
  EXPECT_EQ(parent->getParent(), nullptr);
  EXPECT_EQ(parent->getChildrenCount(), 1u);
  parent->release();  // the subtree goes with it
  AutoreleasePool::drain();
  EXPECT_EQ(Ref::liveCount(), before);
}

// Records enter/exit calls of a node.
class Probe : public Node {
 public:
  static Probe* create(std::vector<std::string>* log, std::string name) {
    auto* p = new Probe();
    p->log_ = log;
    p->name_ = std::move(name);
    p->autorelease();
    return p;
  }
  void onEnter() override {
    log_->push_back("enter " + name_);
    Node::onEnter();
  }
  void onExit() override {
    log_->push_back("exit " + name_);
    Node::onExit();
  }

 private:
  std::vector<std::string>* log_ = nullptr;
  std::string name_;
};

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
  Scene* scene = Scene::create();
  Probe* a = Probe::create(&log, "a");
  scene->addChild(a);
  a->addChild(Probe::create(&log, "a1"));
  EXPECT_FALSE(a->isRunning());
  director()->runWithScene(scene);
  EXPECT_TRUE(log.empty()) << "the scene starts at the next frame";
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter a1"}));
  EXPECT_TRUE(a->isRunning());
  scene->addChild(Probe::create(&log, "late"));  // joins a running tree: enters at once
  EXPECT_EQ(log.back(), "enter late");
  log.clear();
  director()->replaceScene(Scene::create());
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit a1", "exit late"}));
}

}  // namespace
}  // namespace enginetest
