/*
 * Gives a derived screen its header, scrolling list and top bar, and turns touches into taps,
 * drags and glides. Touches are fed to scroll, which asks GetScrollItem what lies under the finger
 * and on release hands back an item to perform, a request to glide, or neither. A tapped item goes
 * through PerformTool to the derived screen's PerformItem. Item rectangles are measured from the
 * top of the screen and node positions from the bottom, so mixing the two misplaces touches.
 * BuildList has to run before a screen fills listLayer.
 */
#include "screens/ListScreen.h"

#include "engine/Director.h"
#include "engine/Texture.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"

eng::Vec2 ListScreen::At(float x, float topDownY) { return eng::Vec2(x, Height - topDownY); }

void ListScreen::BuildHeader(eng::Node* parent, const std::string& title, int z) {
  const float s = MyScaleFull;
  eng::Node* header = eng::Node::create();
  parent->addChild(header, z);
  eng::Sprite* top = Ui::AddSprite(header, "gfx/bg_top.png", At(0, 0), 1, eng::Vec2(0, 1), eng::Color3B::White, 0);
  eng::Size ts = top->getContentSize();
  // Width and height are scaled separately to fill the header exactly; an empty picture would
  // divide by zero.
  if (ts.width > 0 && ts.height > 0) top->setScale(Width / ts.width, HeaderHeight * s / ts.height);
  eng::Sprite* back = Ui::AddSprite(header, "gfx/back_and_icon.png", At(BackX * s, TitleY * s), BackScale * s,
                                    eng::Vec2(0, 0.5f), eng::Color3B::White, 1);
  // The touch area is a square as high as the scaled picture, centred on the title's row and
  // starting at the picture's left edge.
  const float side = back->getContentSize().height * back->getScaleY();
  fixedItems.push_back(MyScrollItem(KindBack, eng::Rect(BackX * s, TitleY * s - side / 2, side, side)));
  Ui::AddText(header, title, "", At(Width / 2, TitleY * s), TitleScale * s, eng::Vec2(0.5f, 0.5f), eng::Color3B::White,
              1);
}

// The list is cut off at its own top, so rows scrolled up pass under the header instead of over it.
void ListScreen::BuildList(float clipTop, int z) {
  listClip = MyClipNode::create(eng::Rect(0, 0, Width, Height - clipTop));
  addChild(listClip, z);
  listLayer = eng::Node::create();
  listClip->addChild(listLayer);
  scroll.content = listLayer;
}

void ListScreen::BuildBar() {
  commonBar = CommonLayer::create(
      BarRow * MyScaleFull, [this](eng::Node* sender) { menuCallback(sender); }, false, true);
  addChild(commonBar, 10);
  setKeypadEnabled(true);
}

MyScrollItem* ListScreen::GetScrollItem(eng::Vec2 point) {
  for (MyScrollItem& item : fixedItems)
    if (Ui::Contains(item.rect, point)) return &item;
  // The list's offset is taken off the touch instead of being added to each item: with the list
  // moved up by 100, a touch at y 500 is tested as 400.
  const eng::Vec2 inList(point.x, point.y - (listLayer ? listLayer->getPositionY() : 0));
  // Only what shows inside the clip can be tapped: an item scrolled under the header cannot.
  if (listClip && !Ui::Contains(eng::Rect(0, Height - listClip->getClipRect().size.height, Width,
                                          listClip->getClipRect().size.height),
                                point))
    return nullptr;
  for (MyScrollItem& item : listItems)
    if (Ui::Contains(item.rect, inList)) return &item;
  return nullptr;
}

void ListScreen::PerformTool(MyScrollItem* item) {
  Ui::PlayEffect("click", 1.0f);
  if (item->kind == KindBack)
    VexelUtil::PrevScene(1);
  else
    PerformItem(item);
}

void ListScreen::deaccelerateScrolling(float) {
  if (!scroll.Deaccelerate()) unschedule(&ListScreen::deaccelerateScrolling);
}

void ListScreen::menuCallback(eng::Node*) {}

void ListScreen::keyBackClicked() {
  // The bar gets the key first; the screen is left when the bar did not use it.
  if (commonBar && commonBar->KeyBackClicked()) return;
  VexelUtil::PrevScene(1);
}

void ListScreen::onEnter() {
  eng::Layer::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
}

void ListScreen::onExit() {
  // A glide still running must not go on for a screen that has been left.
  unschedule(&ListScreen::deaccelerateScrolling);
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  eng::TextureCache::getInstance()->removeUnusedTextures();
  eng::Layer::onExit();
}

bool ListScreen::touchBegan(eng::Touch* touch) {
  scroll.Began(touch->getLocation(), [this](eng::Vec2 p) { return GetScrollItem(p); });
  // The touch is claimed even where no item lies, so a drag can start on empty space.
  return true;
}

void ListScreen::touchMoved(eng::Touch* touch) { scroll.Moved(touch->getDelta()); }

void ListScreen::touchEnded(eng::Touch* touch) {
  unschedule(&ListScreen::CheckTouchBeganDelay);
  bool glide = false;
  MyScrollItem* item = scroll.Ended(
      touch->getLocation(), [this](eng::Vec2 p) { return GetScrollItem(p); }, &glide);
  if (glide) schedule(&ListScreen::deaccelerateScrolling);
  // Performed last, because the action may leave the screen or rebuild its items.
  if (item) PerformTool(item);
}

// A cancelled touch neither taps nor glides.
void ListScreen::touchCancelled(eng::Touch*) {
  unschedule(&ListScreen::CheckTouchBeganDelay);
  scroll.tap.touched = nullptr;
  scroll.dragging = false;
}
