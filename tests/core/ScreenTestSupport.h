// Shared set-up for the interface and screen tests: the frame's test fixture with the generated
// assets, the whole start-up initialisation on a 540x960 window, a scene to put layers in, and
// touches given in screen pixels (origin top-left) as a host gives them.
#pragma once

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "game/MyGame.h"
#include "net/Connection.h"
#include "tests/core/FrameTestSupport.h"

// While alive, the scene table holds the application's screens, as a host puts them in before
// launch; the table before it comes back at its end.
class AppScreens {
 public:
  AppScreens() { AppDelegate::RegisterScenes(); }

 private:
  PlaceholderScreens saved_;  // constructed first: keeps the table as it was
};

class ScreenTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
    VexelUtil::Init();
    JoinId = "";
    IsConnecting = HasConnected = false;
    IsPurchaseOn = false;
    ExtraTimeReleased = 0;
  }
  void TearDown() override {
    MyGame::SetCurrent(nullptr);
    JoinId = "";
    IsConnecting = HasConnected = false;
    IsPurchaseOn = false;
    IABPriceServer.clear();
    ExtraTimeReleased = 0;
    FrameTest::TearDown();
  }

  // A running scene holding `layer`; the layer is entered after one frame.
  eng::Scene* Run(eng::Node* layer) {
    eng::Scene* scene = eng::Scene::create();
    if (layer) scene->addChild(layer);
    eng::Director::getInstance()->runWithScene(scene);
    Frames(1);
    return scene;
  }

  // --- touches in screen pixels
  static eng::TouchDispatcher* Touches() { return eng::Director::getInstance()->getTouchDispatcher(); }
  static void Down(float x, float y) { Touches()->handleTouchDown(0, x, y); }
  static void Move(float x, float y) { Touches()->handleTouchMove(0, x, y); }
  static void Up(float x, float y) { Touches()->handleTouchUp(0, x, y); }
  static void Tap(float x, float y) {
    Down(x, y);
    Up(x, y);
  }
  // The centre of a top-down rectangle, in screen pixels.
  static eng::Vec2 Centre(const eng::Rect& r) {
    return eng::Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
  }
  static void TapRect(const eng::Rect& r) {
    eng::Vec2 c = Centre(r);
    Tap(c.x, c.y);
  }

  // Every label text under a node, depth first.
  static void Texts(eng::Node* node, std::vector<std::string>* out) {
    if (!node->getString().empty() && node->isVisible()) out->push_back(node->getString());
    for (eng::Node* c : node->getChildren()) Texts(c, out);
  }
  static std::vector<std::string> Texts(eng::Node* node) {
    std::vector<std::string> out;
    Texts(node, &out);
    return out;
  }
};
