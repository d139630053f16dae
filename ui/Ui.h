// The interface toolkit every screen is built from: labels (plain, multi-line, shadowed), sprites
// placed and scaled in one call, flat rectangles, touch rectangles, a few effects, sound effects,
// the coin frame picture; and the small classes shared by the screens: touchable items, the
// shadowed label, the clip node, the full-screen touch barrier, the bouncing ease, the linear value
// animator, and the tap and scrolling-list touch patterns.
//
// Positions are engine points (origin bottom-left). Touch rectangles are top-down (origin top-left);
// a touch at engine point (x, y) is tested as (x, Height - y).
#pragma once

#include <sys/time.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ActionEase.h"
#include "engine/ClipNode.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/ShaderProgram.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"

// A screen's callback: the owner learns that `sender` (a dialog, the top bar, the store) has
// something for it.
using MenuCallback = std::function<void(eng::Node* sender)>;

// Limits and constants of the touch patterns.
inline constexpr float TapSlopDesign = 50.0f;      // total finger travel (design units) that cancels a tap
inline constexpr float DragStartDesign = 20.0f;    // vertical travel that starts a list drag
inline constexpr float StopScrollSpeed = 3.0f;     // glide stops at or below this speed
inline constexpr float ScrollFriction = 0.95f;     // velocity kept per glide frame
inline constexpr int ScrollStepsAveraged = 3;      // newest drag steps that set the glide speed
inline constexpr float TextLineGapDesign = 40.0f;  // gap between lines of a multi-line text

class MyLabelShadow;

// One touchable item of a screen.
class MyScrollItem {
 public:
  MyScrollItem() = default;
  explicit MyScrollItem(int kind) : kind(kind) {}
  MyScrollItem(int kind, const eng::Rect& rect) : kind(kind), rect(rect) {}
  void Highlight(bool on);  // shows or hides the highlight node, if any

  int kind = 0;
  int index = 0;
  eng::Rect rect;  // top-down
  std::string name;
  eng::Node* highlight = nullptr;  // owned by the scene graph
};

// Toolkit operations.
class Ui {
 public:
  // --- text (every text goes through the text table first)
  static std::string GetFont(const std::string& name);  // "fonts_bm/<name>.fnt"; "" -> MuseoSans_700
  static eng::Label* AddText(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                             float scale, eng::Vec2 anchor, eng::Color3B color, int z);
  // Lines split at "|"; returns the last label (nullptr for an empty text).
  static eng::Label* AddText(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                             float width, float scale, eng::Vec2 anchor, eng::TextAlignment alignment,
                             eng::Color3B color, int z);
  // Centred lines; returns the y below the last line.
  static float AddTextReturnY(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                              float width, float scale, eng::Vec2 anchor, eng::Color3B color, int z);
  static MyLabelShadow* AddTextShadow(eng::Node* parent, const std::string& text, const std::string& font,
                                      eng::Vec2 position, float scale, eng::Vec2 anchor, eng::Color3B color,
                                      eng::Color3B shadow, float offset, int z);

  // --- sprites and shapes
  static eng::Sprite* AddSprite(eng::Node* parent, const std::string& file, eng::Vec2 position, float scale,
                                eng::Vec2 anchor, eng::Color3B color, int z);
  static eng::Sprite* AddSpriteWidth(eng::Node* parent, const std::string& file, eng::Vec2 position, float width,
                                     eng::Vec2 anchor, int z);
  static eng::Sprite* AddSpriteWidth(eng::Node* parent, const std::string& file, eng::Vec2 position, float width,
                                     eng::Vec2 anchor, eng::Color3B color, int z);
  static eng::Sprite* AddSpriteHeight(eng::Node* parent, const std::string& file, eng::Vec2 position, float height,
                                      eng::Vec2 anchor, int z);
  static eng::Sprite* AddRect(eng::Node* parent, const eng::Rect& topDown, eng::Color3B color, int z);

  // --- geometry and effects
  static eng::Rect GetRect(const eng::Node* node);  // top-down rectangle of a centre-anchored node
  static eng::Rect GetRectTexture(const eng::RenderTexture* texture);
  static bool Contains(const eng::Rect& topDown, eng::Vec2 enginePoint);  // the touch test
  static void FormatNodeMaxWidth(eng::Node* node, float scale, float maxWidth);
  static void Throb(eng::Node* node, float scale, float factor, float duration);
  static void PlayEffect(const std::string& name, float pitch);
  static eng::ShaderProgram* AddShader(eng::Node* node, const std::string& name);
  static eng::RenderTexture* GetCoinFrame(int coins, bool tint);  // the caller owns one reference
  static void KillTexture(const std::string& file);
  static eng::Color3B Hex(unsigned rgb);  // 0xRRGGBB
};

// A text drawn twice: a shadow under the main label.
class MyLabelShadow : public eng::Layer {
 public:
  static MyLabelShadow* create(const std::string& text, const std::string& font, float scale, eng::Vec2 anchor,
                               eng::Color3B color, eng::Color3B shadow, float offset);
  const char* kindName() const override { return "LabelShadow"; }
  void SetText(const std::string& text);
  float GetWidth() const;
  // Both labels at `scale`, or smaller so the text is at most maxWidth wide.
  void FitWidth(float scale, float maxWidth);
  eng::Label* shadowLabel = nullptr;
  eng::Label* mainLabel = nullptr;
};

// Children cut to a rectangle given in the node's own space.
class MyClipNode : public eng::ClipNode {
 public:
  static MyClipNode* create(const eng::Rect& clip);
};

// A full-screen black barrier of some opacity that, while visible, claims every touch down and calls
// its target.
class CatchAllLayer : public eng::Sprite, public eng::TouchReceiver {
 public:
  static CatchAllLayer* create(unsigned char opacity, MenuCallback callback);
  const char* kindName() const override { return "CatchAllLayer"; }
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  static constexpr int TouchPriority = -1;

 private:
  MenuCallback callback_;
};

// Bounce-out ease with a chosen restitution `e` (the height ratio of one bounce to the next).
class EaseBounceOut2 : public eng::ActionEase {
 public:
  static EaseBounceOut2* create(eng::ActionInterval* inner, float e);
  void update(float t) override;
  EaseBounceOut2* clone() const override;
  eng::ActionEase* reverse() const override;
  float GetResult(float t) const;
  static constexpr float MinBounceHeight = 0.01f;

  float e = 0.5f;
  int n = 0;
  std::vector<float> ends, centres, coefficients, offsets;

 private:
  void Build(float restitution);
};

// One number animated linearly over wall-clock time.
class MyAction {
 public:
  MyAction(int action, float from, float to, float duration);
  bool Update();  // advances value; true once it has reached `to`
  int action;
  float from, to, range, duration, value;
  timeval start;
};

// The tap pattern of tool buttons: press on an item, travel under the slop, release on the same item.
class MyToolTouch {
 public:
  using Finder = std::function<MyScrollItem*(eng::Vec2 enginePoint)>;
  void Began(eng::Vec2 point, const Finder& find);
  void Moved(eng::Vec2 delta);
  // The item to perform, or nullptr.
  MyScrollItem* Ended(eng::Vec2 point, const Finder& find);
  MyScrollItem* touched = nullptr;
  float moved = 0;
};

// The vertically scrolling list with inertia, on top of the tap pattern. The owner schedules
// Deaccelerate every frame when Ended asks for it.
class MyScrollList {
 public:
  void Began(eng::Vec2 point, const MyToolTouch::Finder& find);
  void Moved(eng::Vec2 delta);
  // Returns the item to perform (a tap), or nullptr; *glide is set when the glide should start.
  MyScrollItem* Ended(eng::Vec2 point, const MyToolTouch::Finder& find, bool* glide);
  // One glide frame; false once the glide has stopped.
  bool Deaccelerate();
  eng::Node* content = nullptr;
  float maxOffset = 0;
  float startY = 0;
  float accumulated = 0;
  bool dragging = false;
  std::vector<float> steps;
  eng::Vec2 velocity;
  MyToolTouch tap;
};
