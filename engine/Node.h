// The node: the element of the scene tree. A node has a position in its parent's space, an anchor
// point (the fraction of its content size that sits at the position and about which it scales and
// turns), a content size, a scale, a rotation (degrees, clockwise), a colour and an opacity, a
// visibility flag, a z order among its siblings (equal z keeps insertion order) and a tag. A parent
// retains its children. Drawing visits the tree in z order (negative z before the node itself) and
// sends CPU-transformed quads through the draw context.
//
// Opacity cascades: a node's displayed opacity is its own times its parent's displayed opacity, so
// fading a layer fades everything on it (can be turned off per node). Colour does not cascade by
// default (a tinted tile must not tint the letter on it); it can be turned on per node.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/DrawContext.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"

namespace eng {

class ShaderProgram;

class Node : public Ref {
 public:
  static constexpr int InvalidTag = -1;

  static Node* create();  // autoreleased
  Node();
  ~Node() override;
  virtual bool init() { return true; }
  virtual const char* kindName() const { return "Node"; }

  // --- geometry
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setAnchorPoint(Vec2 anchor);
  const Vec2& getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const;
  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return contentSize_; }
  void setScale(float s);
  void setScale(float sx, float sy);
  void setScaleX(float s);
  void setScaleY(float s);
  float getScale() const { return scaleX_; }  // the x scale
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  void setRotation(float degrees);
  float getRotation() const { return rotation_; }
  // Layers and scenes place their origin at the position whatever their anchor.
  void setIgnoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

  // --- appearance
  virtual void setVisible(bool visible) { visible_ = visible; }
  bool isVisible() const { return visible_; }
  virtual void setColor(const Color3B& color) { color_ = color; }
  const Color3B& getColor() const { return color_; }
  virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
  uint8_t getOpacity() const { return opacity_; }
  Color3B getDisplayedColor() const;  // with the cascade from the parents
  uint8_t getDisplayedOpacity() const;
  void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  void setShaderProgram(ShaderProgram* program);  // retained; nullptr: the built-in program
  ShaderProgram* getShaderProgram() const { return program_; }

  // --- what the node shows (for inspection: the driver's tree and find)
  virtual const std::string& getFileName() const;  // the picture file, "" for non-pictures
  virtual const std::string& getString() const;    // the text of a label, "" otherwise

  // --- the tree
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int localZOrder);
  virtual void addChild(Node* child, int localZOrder, int tag);
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  Node* getParent() const { return parent_; }
  Node* getChildByTag(int tag) const;
  const std::vector<Node*>& getChildren() const { return children_; }  // insertion order
  std::vector<Node*> getChildrenInDrawOrder() const;                   // sorted by z, stable
  size_t getChildrenCount() const { return children_.size(); }
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZ_; }
  void reorderChild(Node* child, int localZOrder) {
    if (child) child->setLocalZOrder(localZOrder);
  }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setName(const std::string& name) { name_ = name; }
  const std::string& getName() const { return name_; }

  // --- life cycle: entering and leaving the running scene
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  virtual void cleanup();  // stops actions and callbacks, recursively
  bool isRunning() const { return running_; }

  // --- transforms
  AffineTransform getNodeToParentTransform() const;
  AffineTransform getParentToNodeTransform() const;
  AffineTransform getNodeToWorldTransform() const;
  AffineTransform getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(Vec2 worldPoint) const;
  Vec2 convertToWorldSpace(Vec2 nodePoint) const;
  Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;  // relative to the anchor point
  Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;
  Rect getBoundingBox() const;       // the content rectangle in the parent's space
  Rect getWorldBoundingBox() const;  // the content rectangle in world (window pixel) space

  // --- scheduled callbacks of this node (paused while the node is not running)
  template <class T>
  void schedule(void (T::*fn)(float), float interval = 0, unsigned repeat = Scheduler::RepeatForever, float delay = 0) {
    T* self = static_cast<T*>(this);
    scheduleKeyed([self, fn](float dt) { (self->*fn)(dt); }, Scheduler::keyOf(fn), interval, repeat, delay);
  }
  template <class T>
  void scheduleOnce(void (T::*fn)(float), float delay) {
    schedule(fn, 0, 0, delay);
  }
  template <class T>
  void unschedule(void (T::*fn)(float)) {
    unscheduleKey(Scheduler::keyOf(fn));
  }
  template <class T>
  bool isScheduled(void (T::*fn)(float)) const {
    return isScheduledKey(Scheduler::keyOf(fn));
  }
  // Lambda forms, named by a key.
  void schedule(SchedulerFunc fn, const std::string& key, float interval = 0,
                unsigned repeat = Scheduler::RepeatForever, float delay = 0) {
    scheduleKeyed(std::move(fn), key, interval, repeat, delay);
  }
  void scheduleOnce(SchedulerFunc fn, float delay, const std::string& key) {
    scheduleKeyed(std::move(fn), key, 0, 0, delay);
  }
  void unschedule(const std::string& key) { unscheduleKey(key); }
  bool isScheduled(const std::string& key) const { return isScheduledKey(key); }
  // Every frame: calls update(dt).
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float) {}
  void unscheduleAllCallbacks();
  void unscheduleAllSelectors() { unscheduleAllCallbacks(); }
  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();

  // --- actions
  Action* runAction(Action* action);  // returns the action
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActions();
  Action* getActionByTag(int tag) const;
  int getNumberOfRunningActions() const;

  // --- drawing
  // Visits this node and its subtree with the parent's node-to-world transform.
  virtual void visit(DrawContext& ctx, const AffineTransform& parentTransform);
  // Visits with the director's draw context as a root (for drawing into a render texture).
  void visit();
  // Draws the node itself; `world` is its node-to-world transform.
  virtual void draw(DrawContext& ctx, const AffineTransform& world);

 protected:
  void scheduleKeyed(SchedulerFunc fn, const std::string& key, float interval, unsigned repeat, float delay);
  void unscheduleKey(const std::string& key);
  bool isScheduledKey(const std::string& key) const;
  void sortChildrenIfNeeded() const;
  // Fills a quad for the rectangle (0,0)-(w,h) of node space with texture coordinates.
  static void fillQuad(Quad* q, const AffineTransform& world, const Rect& rect, float u0, float v0, float u1, float v1,
                       Color4B color);
  Color4B premultipliedColor() const;  // displayed colour and opacity, premultiplied
  ProgramId programId() const;         // the node's program or 0
  // Recomputed during visit: the displayed values from the parent's.
  void updateDisplayed();

  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  bool visible_ = true, ignoreAnchor_ = false, running_ = false;
  bool cascadeOpacity_ = true, cascadeColor_ = false;
  Color3B color_;
  uint8_t opacity_ = 255;
  Color3B displayedColor_;
  uint8_t displayedOpacity_ = 255;
  int localZ_ = 0, tag_ = InvalidTag;
  unsigned long arrival_ = 0;
  std::string name_;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  mutable std::vector<Node*> drawOrder_;
  mutable bool orderDirty_ = false;
  mutable AffineTransform transform_;
  mutable bool transformDirty_ = true;
  ShaderProgram* program_ = nullptr;
  bool hasActions_ = false, hasTimers_ = false;
};

}  // namespace eng
