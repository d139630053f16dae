// The toolkit: the bounce ease's curve, the linear animator on the manual clock, multi-line text,
// shadowed labels, touch rectangles, and the tap and scrolling-list patterns.
#include <gtest/gtest.h>

#include "tests/core/ScreenTestSupport.h"
#include "ui/Ui.h"

namespace {

// Checks the building blocks the screens and dialogs share, mostly without a screen: easing,
// animator, tap and list objects are driven by direct calls, so each test feeds exact times,
// points or steps and reads the result back. Only the tests that need running actions or
// dispatched touches put a node on a scene with Run. Distances in design units are multiplied by
// MyScaleFull, so the limits hold at whatever size the test screen has.
class UiToolkit : public ScreenTest {};

TEST_F(UiToolkit, BounceEaseCurve) {
  eng::MoveBy* inner = eng::MoveBy::create(1, eng::Vec2(10, 0));
  EaseBounceOut2* half = EaseBounceOut2::create(inner, 0.5f);
  EXPECT_EQ(half->n, 5);
  EXPECT_FLOAT_EQ(half->GetResult(0), 0);
  EXPECT_FLOAT_EQ(half->GetResult(1), 1);
  // The first hop dips to 1 - e^2 at its middle, and the fall ends exactly at 1.
  EXPECT_NEAR(half->GetResult(half->centres[1]), 0.75f, 1e-5);
  // Sampled a hair before the end of the fall, so the falling piece of the curve gives the value,
  // not the first hop that starts there.
  EXPECT_NEAR(half->GetResult(half->ends[0] - 1e-6f), 1.0f, 1e-3);
  // Out-of-range restitutions.
  struct Case {
    // The upper bound is exclusive: 1.0 already falls back to 0.5, while a negative value is
    // raised to 0.
    float e, asIf;
  } cases[] = {{1.2f, 0.5f}, {1.0f, 0.5f}, {-0.3f, 0.0f}};
  for (const Case& c : cases) {
    EaseBounceOut2* a = EaseBounceOut2::create(eng::MoveBy::create(1, eng::Vec2()), c.e);
    EaseBounceOut2* b = EaseBounceOut2::create(eng::MoveBy::create(1, eng::Vec2()), c.asIf);
    EXPECT_EQ(a->n, b->n) << "e=" << c.e;
    for (float t : {0.1f, 0.45f, 0.8f, 0.97f}) EXPECT_FLOAT_EQ(a->GetResult(t), b->GetResult(t)) << "e=" << c.e;
  }
  // Smaller restitution, fewer bounces; a clone keeps e.
  EXPECT_LT(EaseBounceOut2::create(eng::MoveBy::create(1, eng::Vec2()), 0.1f)->n, half->n);
  EXPECT_FLOAT_EQ(half->clone()->e, 0.5f);
}

TEST_F(UiToolkit, BounceEaseDrivesItsInnerAction) {
  eng::Node* node = eng::Node::create();
  Run(node);
  node->runAction(EaseBounceOut2::create(eng::MoveTo::create(1, eng::Vec2(100, 0)), 0.3f));
  // 70 frames at 60 a second outlast the one-second action, so the node must rest exactly on its
  // target.
  Frames(70);
  EXPECT_FLOAT_EQ(node->getPositionX(), 100);
}

TEST_F(UiToolkit, LinearAnimatorFollowsTheClock) {
  // From 100 to 200 in 2 s: after 1 s the value is 100 + 100 * 1/2 = 150 and Update reports
  // unfinished; at 3 s it is held at 200 and Update returns true.
  MyAction a(3, 100, 200, 2);
  eng::Clock::advance(1.0);
  EXPECT_FALSE(a.Update());
  EXPECT_FLOAT_EQ(a.value, 150);
  eng::Clock::advance(2.0);
  EXPECT_TRUE(a.Update());
  EXPECT_FLOAT_EQ(a.value, 200);
}

TEST_F(UiToolkit, MultiLineTextStepsDownByHeightAndGap) {
  eng::Node* parent = eng::Node::create();
  eng::Label* last = Ui::AddText(parent, "one|two two|three", "", eng::Vec2(10, 500), 0, 0.5f, eng::Vec2(0.5f, 0.5f),
                                 eng::TextAlignment::Center, eng::Color3B::White, 3);
  ASSERT_EQ(parent->getChildrenCount(), 3u);
  EXPECT_EQ(last, parent->getChildren()[2]);
  float y = 500;
  for (eng::Node* n : parent->getChildren()) {
    EXPECT_FLOAT_EQ(n->getPositionY(), y);
    EXPECT_EQ(n->getLocalZOrder(), 3);
    // The step is the label's height after its 0.5 scale plus a 40-unit gap. It is also taken
    // after the last line, so y ends where a following text would start, which is what
    // AddTextReturnY must return.
    y -= n->getContentSize().height * 0.5f + 40 * MyScaleFull;
  }
  EXPECT_FLOAT_EQ(Ui::AddTextReturnY(parent, "one|two two|three", "", eng::Vec2(10, 500), 0, 0.5f,
                                     eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 0),
                  y);
  EXPECT_EQ(
      Ui::AddText(parent, "", "", eng::Vec2(), 0, 1, eng::Vec2(), eng::TextAlignment::Left, eng::Color3B::White, 0),
      nullptr);
  // Keys are looked up.
  MyStrings["greet"] = "Hello";
  EXPECT_EQ(Ui::AddText(parent, "greet", "", eng::Vec2(), 1, eng::Vec2(), eng::Color3B::White, 0)->getString(),
            "Hello");
}

TEST_F(UiToolkit, ShadowOpacityDependsOnTheShadowsRed) {
  // Only the red part of the two shadow colours matters here: red 0 gives opacity 100 despite
  // green and blue at 50, red 1 gives a solid 255.
  MyLabelShadow* soft =
      MyLabelShadow::create("12", "", 1, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, eng::Color3B(0, 50, 50), 7);
  MyLabelShadow* solid =
      MyLabelShadow::create("12", "", 1, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, eng::Color3B(1, 0, 0), 7);
  EXPECT_EQ(soft->shadowLabel->getOpacity(), 100);
  EXPECT_EQ(solid->shadowLabel->getOpacity(), 255);
  EXPECT_EQ(soft->shadowLabel->getPosition(), eng::Vec2(7, -7));
  // The shadow is drawn first, so under the main label.
  EXPECT_EQ(soft->getChildren()[0], soft->shadowLabel);
  soft->SetText("345");
  EXPECT_EQ(soft->shadowLabel->getString(), "345");
  EXPECT_EQ(soft->mainLabel->getString(), "345");
  EXPECT_GT(soft->GetWidth(), 0);
}

TEST_F(UiToolkit, RectanglesAreTopDown) {
  eng::Node* parent = eng::Node::create();
  eng::Sprite* r = Ui::AddRect(parent, eng::Rect(10, 20, 100, 40), eng::Color3B::Red, 0);
  eng::Rect back = Ui::GetRect(r);
  EXPECT_NEAR(back.origin.x, 10, 1e-3);
  EXPECT_NEAR(back.origin.y, 20, 1e-3);
  EXPECT_NEAR(back.size.width, 100, 1e-3);
  EXPECT_NEAR(back.size.height, 40, 1e-3);
  // The rectangle's centre is 20 + 40/2 = 40 below the top edge, and engine y grows upwards, hence
  // Height - 40.
  EXPECT_FLOAT_EQ(r->getPositionY(), Height - 40);
  // An engine point is tested flipped.
  EXPECT_TRUE(Ui::Contains(back, eng::Vec2(50, Height - 30)));
  EXPECT_FALSE(Ui::Contains(back, eng::Vec2(50, 30)));
}

// A list of two items, touched through the tap pattern.
struct TapCase {
  const char* name;
  std::vector<eng::Vec2> path;  // engine points: down, moves..., up
  int expectKind;               // -1: nothing performed
};

TEST_F(UiToolkit, TapPattern) {
  const float slop = 50 * MyScaleFull;
  std::vector<MyScrollItem> items = {MyScrollItem(1, eng::Rect(0, 0, 200, 200)),
                                     MyScrollItem(2, eng::Rect(300, 0, 200, 200))};
  // Returns pointers into items, so the vector must not grow while a press is being followed.
  auto find = [&](eng::Vec2 p) -> MyScrollItem* {
    for (auto& i : items)
      if (Ui::Contains(i.rect, p)) return &i;
    return nullptr;
  };
  // Both items are 200 high from the top of the screen, so this engine y runs through their
  // middles.
  const float top = Height - 100;
  TapCase cases[] = {
      {"still", {{100, top}, {100, top}}, 1},
      {"moved under the slop", {{100, top}, {100 + slop * 0.3f, top}, {100, top + slop * 0.3f}}, 1},
      {"moved to the slop and back", {{100, top}, {100 + slop * 0.5f, top}, {100, top}, {100, top}}, -1},
      {"released on another item", {{100, top}, {350, top}}, -1},
      {"pressed outside", {{250, top}, {250, top}}, -1},
  };
  for (const TapCase& c : cases) {
    MyToolTouch t;
    t.Began(c.path.front(), find);
    // The slop limits the distance travelled, not the final offset: half a slop out and half back
    // adds up to a whole one and spoils the tap. Paths of two points send no move at all, so
    // "released on another item" fails only because the release finds a different item than the
    // press.
    for (size_t i = 1; i + 1 < c.path.size(); i++) t.Moved(c.path[i] - c.path[i - 1]);
    if (c.path.size() > 2) t.Moved(c.path.back() - c.path[c.path.size() - 2]);
    MyScrollItem* hit = t.Ended(c.path.back(), find);
    EXPECT_EQ(hit ? hit->kind : -1, c.expectKind) << c.name;
  }
}

TEST_F(UiToolkit, ScrollListDragsClampsAndGlides) {
  const float f = MyScaleFull;
  eng::Node* content = eng::Node::create();
  MyScrollList list;
  list.content = content;
  list.maxOffset = 500;
  auto none = [](eng::Vec2) -> MyScrollItem* { return nullptr; };
  bool glide = false;

  // Under 20 units nothing moves.
  list.Began(eng::Vec2(10, 10), none);
  list.Moved(eng::Vec2(0, 19 * f));
  EXPECT_FLOAT_EQ(content->getPositionY(), 0);
  EXPECT_FALSE(list.dragging);
  // Crossing it starts the drag without a jump; later moves follow the whole accumulated drag.
  list.Moved(eng::Vec2(0, 2 * f));
  EXPECT_TRUE(list.dragging);
  EXPECT_FLOAT_EQ(content->getPositionY(), 0);
  // The step that crosses the threshold moves nothing itself, but its distance is kept: 19 + 2
  // units, then 10 more, put the content at 21 * f + 10.
  list.Moved(eng::Vec2(0, 10));
  EXPECT_FLOAT_EQ(content->getPositionY(), 21 * f + 10);
  list.Moved(eng::Vec2(0, 10000));
  EXPECT_FLOAT_EQ(content->getPositionY(), 500);  // clamped
  list.Moved(eng::Vec2(0, -20000));
  EXPECT_FLOAT_EQ(content->getPositionY(), 0);
  // Five steps recorded: the glide takes the newest three.
  list.Moved(eng::Vec2(0, 30));
  list.Moved(eng::Vec2(0, 60));
  EXPECT_EQ(list.Ended(eng::Vec2(), none, &glide), nullptr);
  EXPECT_TRUE(glide);
  // The recorded steps are 10, 10000, -20000, 30 and 60; the clamped position does not shorten
  // them, so the average uses the full -20000.
  EXPECT_FLOAT_EQ(list.velocity.y, (-20000.0f + 30 + 60) / 3);

  // One step: its own speed; the glide slows and stops at the threshold.
  content->setPositionY(100);
  list.Began(eng::Vec2(), none);
  list.Moved(eng::Vec2(0, 25 * f));
  list.Moved(eng::Vec2(0, 12));
  list.Ended(eng::Vec2(), none, &glide);
  EXPECT_TRUE(glide);
  // Began dropped the earlier steps, and the 25-unit step that started the drag is not recorded,
  // which leaves 12 as the only one to average.
  EXPECT_FLOAT_EQ(list.velocity.y, 12);
  float before = content->getPositionY();
  int frames = 0;
  while (list.Deaccelerate() && frames < 1000) frames++;
  // The cap keeps a glide that never slows down from hanging the test.
  EXPECT_LT(frames, 1000);
  EXPECT_GT(content->getPositionY(), before);
  EXPECT_LE(std::fabs(list.velocity.y), StopScrollSpeed);
}

TEST_F(UiToolkit, CatchAllClaimsOnlyWhileVisible) {
  int calls = 0;
  CatchAllLayer* barrier = CatchAllLayer::create(0, [&](eng::Node*) { calls++; });
  Run(barrier);
  Tap(10, 10);
  EXPECT_EQ(calls, 1);
  barrier->setVisible(false);
  Tap(10, 10);
  EXPECT_EQ(calls, 1);
}

}  // namespace
