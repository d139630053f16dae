/*
 * Implements the scene tree: ownership of children, transforms, inherited colour and opacity,
 * life-cycle callbacks, timers, actions and the drawing walk. A parent holds one reference to each
 * child, and the child points back without owning. Setters mostly just mark cached state as dirty;
 * transforms and draw order are rebuilt when next asked for. running_ ties the parts together: it
 * is set by onEnter and cleared by onExit, and decides whether new children enter at once and
 * whether new timers and actions start paused. visit() refreshes the displayed values, then draws
 * a node between its negative and its other children.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/ShaderProgram.h"

namespace eng {
namespace {
// Taken by every addChild, so siblings of equal z draw in the order they were added, and a node
// removed and added again comes last.
unsigned long NextArrival = 1;
const std::string EmptyString;
const std::string UpdateKey = "#update";
constexpr float DegToRad = std::numbers::pi_v<float> / 180.f;
}  // namespace

Node* Node::create() {
  auto* n = new Node();
  n->init();
  n->autorelease();
  return n;
}

Node::Node() = default;

Node::~Node() {
  // A node freed while callbacks or actions still name it must never be reached by them again.
  Director* d = Director::getInstance();
  if (hasTimers_) d->getScheduler()->unscheduleAllForTarget(this);
  if (hasActions_) d->getActionManager()->removeAllActionsFromTarget(this);
  // A child may outlive this node if someone else retains it, so its back pointer is cleared
  // before the reference is dropped.
  for (Node* child : children_) {
    child->parent_ = nullptr;
    child->release();
  }
  if (program_) program_->release();
}

// --- geometry
void Node::setPosition(Vec2 p) {
  position_ = p;
  // Only this node's own matrix is cached. World transforms are multiplied up the parent chain on
  // request, so descendants need no marking.
  transformDirty_ = true;
}
void Node::setAnchorPoint(Vec2 anchor) {
  anchor_ = anchor;
  transformDirty_ = true;
}
// The anchor is a fraction of the content size: (0.5, 0.5) of 80 × 40 is (40, 20).
Vec2 Node::getAnchorPointInPoints() const {
  return Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
}
void Node::setContentSize(const Size& size) {
  contentSize_ = size;
  transformDirty_ = true;
}
void Node::setScale(float s) { setScale(s, s); }
void Node::setScale(float sx, float sy) {
  scaleX_ = sx;
  scaleY_ = sy;
  transformDirty_ = true;
}
void Node::setScaleX(float s) {
  scaleX_ = s;
  transformDirty_ = true;
}
void Node::setScaleY(float s) {
  scaleY_ = s;
  transformDirty_ = true;
}
void Node::setRotation(float degrees) {
  rotation_ = degrees;
  transformDirty_ = true;
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
  ignoreAnchor_ = ignore;
  transformDirty_ = true;
}

// --- appearance
Color3B Node::getDisplayedColor() const {
  // Climbs the parents on each call and so is current even between frames, unlike displayedColor_,
  // which changes only in updateDisplayed().
  if (!parent_ || !cascadeColor_) return color_;
  Color3B p = parent_->getDisplayedColor();
  return Color3B(uint8_t(color_.r * p.r / 255), uint8_t(color_.g * p.g / 255), uint8_t(color_.b * p.b / 255));
}
uint8_t Node::getDisplayedOpacity() const {
  if (!parent_ || !cascadeOpacity_) return opacity_;
  return uint8_t(opacity_ * parent_->getDisplayedOpacity() / 255);
}
// Uses the parent's cached values, so the parent must be updated first, as visit() does from the
// top down. Division rounds down: 128 under a parent at 128 gives 64.
void Node::updateDisplayed() {
  if (parent_ && cascadeOpacity_) {
    displayedOpacity_ = uint8_t(opacity_ * parent_->displayedOpacity_ / 255);
  } else {
    displayedOpacity_ = opacity_;
  }
  if (parent_ && cascadeColor_) {
    const Color3B& p = parent_->displayedColor_;
    displayedColor_ =
        Color3B(uint8_t(color_.r * p.r / 255), uint8_t(color_.g * p.g / 255), uint8_t(color_.b * p.b / 255));
  } else {
    displayedColor_ = color_;
  }
}
// Built from the cached displayed values, so it is current only after updateDisplayed(). Red 200
// at opacity 128 becomes 100.
Color4B Node::premultipliedColor() const {
  unsigned a = displayedOpacity_;
  return Color4B(uint8_t(displayedColor_.r * a / 255), uint8_t(displayedColor_.g * a / 255),
                 uint8_t(displayedColor_.b * a / 255), uint8_t(a));
}
void Node::setShaderProgram(ShaderProgram* program) {
  // Retained before the old one is released, so setting the same program again cannot free it.
  // Null returns the node to program id 0.
  if (program) program->retain();
  if (program_) program_->release();
  program_ = program;
}
ProgramId Node::programId() const { return program_ ? program_->getProgramId() : 0; }

const std::string& Node::getFileName() const { return EmptyString; }
const std::string& Node::getString() const { return EmptyString; }

// --- the tree
void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0, child ? child->tag_ : InvalidTag); }
void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->tag_ : InvalidTag); }
void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) return;
  // Linking an ancestor below its own descendant would make a cycle, and the walks along parent_
  // would never end.
  for (Node* p = this; p; p = p->parent_) {
    if (p == child) {
      log("node: a %s cannot become a child of itself or of its own subtree, ignored", child->kindName());
      return;
    }
  }
  if (child->parent_) {
    log("node: addChild of a %s that already has a parent, ignored", child->kindName());
    return;
  }
  child->retain();
  child->parent_ = this;
  child->localZ_ = localZOrder;
  child->tag_ = tag;
  child->arrival_ = NextArrival++;
  children_.push_back(child);
  orderDirty_ = true;
  // The child is fully linked before its callbacks run. Under a parent that is not running, it
  // enters later with the parent's onEnter.
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Exit callbacks and cleanup run while the child is still linked, so they can use its parent.
  // The release comes last because it may free the child.
  if (running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  if (cleanup) child->cleanup();
  // Look again: onExit may have changed the list.
  it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  orderDirty_ = true;
  child->parent_ = nullptr;
  child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

// The list is emptied before any callback runs: children added by a callback land in the new list
// and stay, and removeChild on one of the old ones finds nothing and returns.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
  std::vector<Node*> old;
  old.swap(children_);
  orderDirty_ = true;
  for (Node* child : old) {
    if (running_) {
      child->onExitTransitionDidStart();
      child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    child->release();
  }
}

// The parent's reference may be the last one, so this node may be gone when the call returns.
void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

// Looks at direct children only; with duplicate tags the one added earliest wins.
Node* Node::getChildByTag(int tag) const {
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

// Sorts a copy and leaves children_ in insertion order. Children added with z 0, -1, 0 are drawn
// second, first, third.
void Node::sortChildrenIfNeeded() const {
  if (!orderDirty_ && drawOrder_.size() == children_.size()) return;
  drawOrder_ = children_;
  std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [](const Node* a, const Node* b) {
    return a->localZ_ != b->localZ_ ? a->localZ_ < b->localZ_ : a->arrival_ < b->arrival_;
  });
  orderDirty_ = false;
}

std::vector<Node*> Node::getChildrenInDrawOrder() const {
  sortChildrenIfNeeded();
  return drawOrder_;
}

void Node::setLocalZOrder(int z) {
  localZ_ = z;
  // The order belongs to the parent's list, so the parent is marked, not this node.
  if (parent_) parent_->orderDirty_ = true;
}

// --- life cycle
// Children are walked over a retained copy: a callback may add or remove siblings.
template <class F>
static void ForChildren(const std::vector<Node*>& children, F fn) {
  if (children.empty()) return;
  std::vector<Node*> copy = children;
  // All are retained before the first callback, since that callback could drop the last reference
  // to a later sibling.
  for (Node* c : copy) c->retain();
  for (Node* c : copy) fn(c);
  for (Node* c : copy) c->release();
}

void Node::onEnter() {
  // Set before the children are walked, so a child added from a callback enters through addChild.
  running_ = true;
  resumeSchedulerAndActions();
  ForChildren(children_, [this](Node* c) {
    // An earlier callback may have removed this child, or removed and re-added it, in which case
    // it has already entered.
    if (c->parent_ == this && !c->running_) c->onEnter();
  });
}
void Node::onEnterTransitionDidFinish() {
  ForChildren(children_, [this](Node* c) {
    if (c->parent_ == this) c->onEnterTransitionDidFinish();
  });
}
void Node::onExitTransitionDidStart() {
  ForChildren(children_, [this](Node* c) {
    if (c->parent_ == this) c->onExitTransitionDidStart();
  });
}
void Node::onExit() {
  pauseSchedulerAndActions();
  // Cleared before the children exit, so timers and actions this node starts from here on begin
  // paused.
  running_ = false;
  ForChildren(children_, [this](Node* c) {
    if (c->parent_ == this && c->running_) c->onExit();
  });
}
// Stops the timers and actions of the whole subtree, whether or not it is running.
void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  ForChildren(children_, [](Node* c) { c->cleanup(); });
}

// --- transforms
// position · rotation (clockwise) · scale · (−anchor): the anchor point of the content lands on
// the position and is the pivot of scale and rotation.
AffineTransform Node::getNodeToParentTransform() const {
  if (!transformDirty_) return transform_;
  Vec2 ap = ignoreAnchor_ ? Vec2() : getAnchorPointInPoints();
  // Negated because positive degrees turn clockwise, while the matrix turns counterclockwise with
  // y up.
  float rad = -rotation_ * DegToRad;
  float cs = std::cos(rad), sn = std::sin(rad);
  if (rotation_ == 0) cs = 1, sn = 0;
  AffineTransform t;
  t.a = cs * scaleX_;
  t.b = sn * scaleX_;
  t.c = -sn * scaleY_;
  t.d = cs * scaleY_;
  // Chosen so that the anchor point lands on the position. Position (100, 50), anchor point (40,
  // 20) and scale 2 give tx 20 and ty 10, and (40, 20) then maps to 80 + 20 and 40 + 10.
  t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
  t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
  transform_ = t;
  transformDirty_ = false;
  return t;
}
AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  // Each ancestor is applied outside the result so far, so its matrix goes on the left.
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
  return t;
}
AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }
Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }
// The result is measured from the anchor point instead of the content's lower-left corner.
Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const {
  return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(Vec2 nodePoint) const {
  return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}
// Covers this node's content rectangle in the parent's space; children that reach outside it do
// not count.
Rect Node::getBoundingBox() const {
  return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}
Rect Node::getWorldBoundingBox() const {
  return getNodeToWorldTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- scheduling
void Node::scheduleKeyed(SchedulerFunc fn, const std::string& key, float interval, unsigned repeat, float delay) {
  // Never reset in this file: from now on entering, leaving and destruction involve the scheduler.
  // A timer made while the node is not running starts paused, and onEnter resumes it.
  hasTimers_ = true;
  Director::getInstance()->getScheduler()->schedule(std::move(fn), this, key, interval, repeat, delay, !running_);
}
void Node::unscheduleKey(const std::string& key) {
  if (hasTimers_) Director::getInstance()->getScheduler()->unschedule(this, key);
}
bool Node::isScheduledKey(const std::string& key) const {
  return hasTimers_ && Director::getInstance()->getScheduler()->isScheduled(this, key);
}
void Node::scheduleUpdate() {
  // The callback holds a plain this pointer, which stays valid because the destructor removes the
  // node's timers.
  scheduleKeyed([this](float dt) { update(dt); }, UpdateKey, 0, Scheduler::RepeatForever, 0);
}
void Node::unscheduleUpdate() { unscheduleKey(UpdateKey); }
void Node::unscheduleAllCallbacks() {
  if (hasTimers_) Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}
// Only nodes that ever scheduled or ran something touch the services: entering and leaving a big
// tree costs nothing there, and the scheduler keeps no record of nodes it never served.
void Node::pauseSchedulerAndActions() {
  Director* d = Director::getInstance();
  if (hasTimers_) d->getScheduler()->pauseTarget(this);
  if (hasActions_) d->getActionManager()->pauseTarget(this);
}
void Node::resumeSchedulerAndActions() {
  Director* d = Director::getInstance();
  if (hasTimers_) d->getScheduler()->resumeTarget(this);
  if (hasActions_) d->getActionManager()->resumeTarget(this);
}

// --- actions
Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  hasActions_ = true;
  // On a node that is not running the action is added paused and starts moving once onEnter
  // resumes it.
  Director::getInstance()->getActionManager()->addAction(action, this, !running_);
  return action;
}
void Node::stopAction(Action* action) {
  if (hasActions_) Director::getInstance()->getActionManager()->removeAction(action);
}
void Node::stopActionByTag(int tag) {
  if (hasActions_) Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}
void Node::stopAllActions() {
  if (hasActions_) Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}
Action* Node::getActionByTag(int tag) const {
  return hasActions_ ? Director::getInstance()->getActionManager()->getActionByTag(tag, const_cast<Node*>(this))
                     : nullptr;
}
int Node::getNumberOfRunningActions() const {
  return hasActions_
             ? Director::getInstance()->getActionManager()->numberOfRunningActionsInTarget(const_cast<Node*>(this))
             : 0;
}

// --- drawing
void Node::visit(DrawContext& ctx, const AffineTransform& parentTransform) {
  // Hides the whole subtree, and the displayed values below are not refreshed either.
  if (!visible_) return;
  // Must come before the children are visited, as they multiply by these values.
  updateDisplayed();
  AffineTransform world = parentTransform.concat(getNodeToParentTransform());
  sortChildrenIfNeeded();
  size_t i = 0, n = drawOrder_.size();
  // The list is sorted by z, so the first child at 0 or above ends this loop and the rest follow
  // the node's own drawing. It is walked without a copy, so drawing code must not change the
  // children.
  for (; i < n && drawOrder_[i]->localZ_ < 0; i++) drawOrder_[i]->visit(ctx, world);
  draw(ctx, world);
  for (; i < n; i++) drawOrder_[i]->visit(ctx, world);
}

void Node::visit() {
  // Starting in mid-tree, the ancestors' transforms are computed here, but inherited colour and
  // opacity come from the parent's cached values.
  AffineTransform parent = parent_ ? parent_->getNodeToWorldTransform() : AffineTransform::Identity;
  visit(*Director::getInstance()->getDrawContext(), parent);
}

void Node::draw(DrawContext&, const AffineTransform&) {}

// u0 goes to the left corners and u1 to the right, v0 to the bottom and v1 to the top. A caller
// with top-down texture rows passes the larger v as v0, as Label::draw does.
void Node::fillQuad(Quad* q, const AffineTransform& m, const Rect& r, float u0, float v0, float u1, float v1,
                    Color4B color) {
  float x0 = r.getMinX(), y0 = r.getMinY(), x1 = r.getMaxX(), y1 = r.getMaxY();
  // bottom-left, bottom-right, top-right, top-left
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; i++) {
    Vertex& v = q->v[i];
    v.x = m.a * xs[i] + m.c * ys[i] + m.tx;
    v.y = m.b * xs[i] + m.d * ys[i] + m.ty;
    v.u = us[i];
    v.v = vs[i];
    v.r = color.r;
    v.g = color.g;
    v.b = color.b;
    v.a = color.a;
  }
}

}  // namespace eng
