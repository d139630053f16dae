/*
 * Builds the overlay for one balance afresh on each Show: it lays out the frame, title, close
 * button, pack rows and an optional note, and records their touch areas in items. Touches run
 * through touch_, which looks items up with ItemAt, and a completed tap ends in PerformTool, which
 * may launch a purchase and close. Closing takes two steps: Hide empties items and starts the
 * fade, then HideDelay removes the nodes and clears showing. The layout is worked out in top-down
 * y and flipped when nodes are placed.
 */
#include "ui/StoreLayer.h"

#include "engine/Director.h"
#include "engine/ttf/TtfLabel.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"

namespace {
constexpr uint8_t DimmerOpacity = 180;
constexpr uint8_t LineOpacity = 45, RowHighlightOpacity = 30, NoteOpacity = 170;
const char* const PriceFont = "fonts/MuseoSans_700.ttf";
}  // namespace

StoreLayer* StoreLayer::create(MenuCallback callback) {
  auto* s = new StoreLayer();
  s->init();
  s->autorelease();
  s->callback_ = std::move(callback);
  return s;
}

void StoreLayer::onEnter() {
  eng::Layer::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
}

void StoreLayer::onExit() {
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  eng::Layer::onExit();
}

void StoreLayer::Show(BalanceType type, bool notEnough) {
  const float u = MyScaleFull;
  // A HideDelay still pending from a Hide less than 0.1 s ago would otherwise empty the overlay
  // that is being built here.
  unschedule(&StoreLayer::HideDelay);
  removeAllChildren();
  showing = true;
  items.clear();
  // touched points into items, so it must not outlive the clear above.
  touch_.touched = nullptr;

  dimmer = CatchAllLayer::create(0, [this](eng::Node*) { Hide(); });
  addChild(dimmer, 0);
  content = eng::Node::create();
  addChild(content, 1);

  std::vector<MyStorePackage*> packs;
  for (MyStorePackage* p : StorePackages)
    if (p->type == type) packs.push_back(p);
  const bool purchased = VexelUtil::HasMadePurchase();
  const float fw = 0.92f * Width, r = 240 * u, rw = fw - 100 * u;
  // Each pack adds one row of 240u; the rest is header and footer. Three packs give 1160u after a
  // purchase and 1360u before one, where the extra 200u make room for the note.
  const float fh = (purchased ? 440 : 640) * u + float(packs.size()) * r;
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };

  eng::Sprite* frame = eng::Sprite::create("gfx/store_frame.png");
  eng::Size fs = frame->getContentSize();
  frame->setScale(fs.width > 0 ? fw / fs.width : 1, fs.height > 0 ? fh / fs.height : 1);
  frame->setPosition(Width / 2, Height / 2);
  frame->setColor(Ui::Hex(0x1F6789));
  content->addChild(frame, 0);

  float y = (Height - fh) / 2 + 175 * u;
  // notEnough changes the coin title alone; hints read the same either way.
  std::string text = type == BalanceHints ? "MORE HINTS!" : notEnough ? "Not Enough Coins!" : "MORE COINS!";
  title = Ui::AddText(content, text, "", at(Width / 2, y), 0.9f * u, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 2);
  eng::Sprite* close = Ui::AddSpriteWidth(content, "gfx/close.png", at(Width / 2 + fw / 2 - 110 * u, y), 105 * u,
                                          eng::Vec2(0.5f, 0.5f), 2);
  // Stored ahead of the frame, whose area also covers the button: ItemAt returns the first match.
  items.push_back(MyScrollItem(KindClose, Ui::GetRect(close)));

  // The first row's centre lies 175u + 270u = 445u below the frame's top, so its upper edge is at
  // 325u.
  y += 270 * u;
  const float textHalf = (fw - 200 * u) / 2;
  for (MyStorePackage* p : packs) {
    std::string left = type == BalanceHints ? std::to_string(p->amount) + " HINTS"
                                            : VexelUtil::FormatNumber(p->amount, false) + "  COINS";
    eng::TtfLabel* l = eng::TtfLabel::create(left, PriceFont, 70 * u);
    l->setAnchorPoint(eng::Vec2(0, 0.5f));
    l->setPosition(at(Width / 2 - textHalf, y));
    content->addChild(l, 2);
    eng::TtfLabel* price = eng::TtfLabel::create(MyLevel::GetIABPrice(p->sku, false), PriceFont, 70 * u);
    price->setAnchorPoint(eng::Vec2(1, 0.5f));
    price->setPosition(at(Width / 2 + textHalf, y));
    content->addChild(price, 2);
    Ui::AddRect(content, eng::Rect(Width / 2 - rw / 2, y - r / 2 - BorderSmall / 2, rw, BorderSmall),
                eng::Color3B::White, 2)
        ->setOpacity(LineOpacity);
    eng::Sprite* hl = Ui::AddRect(content, eng::Rect(Width / 2 - rw / 2, y - r / 2, rw, r), eng::Color3B::White, 1);
    hl->setOpacity(RowHighlightOpacity);
    hl->setVisible(false);
    // The touch area spans the whole frame width, while the visible highlight is inset by 50u on
    // both sides.
    MyScrollItem row(KindPack, eng::Rect(Width / 2 - fw / 2, y - r / 2, fw, r));
    // The sku travels in name, which PerformTool hands to LaunchPurchase.
    row.name = p->sku;
    row.highlight = hl;
    items.push_back(row);
    y += r;
  }
  if (!purchased) {
    Ui::AddRect(content, eng::Rect(Width / 2 - rw / 2, y - r / 2 - BorderSmall / 2, rw, BorderSmall),
                eng::Color3B::White, 2)
        ->setOpacity(LineOpacity);
    const std::string note = VexelUtil::DirectText("store");
    eng::Node* noteLayer = eng::Node::create();
    noteLayer->setCascadeOpacityEnabled(true);
    noteLayer->setOpacity(NoteOpacity);
    content->addChild(noteLayer, 2);
    if (!note.empty()) {
      Ui::AddTextReturnY(noteLayer, note, "", at(Width / 2, y), fw - 150 * u, 0.45f * u, eng::Vec2(0.5f, 0.5f),
                         eng::Color3B::White, 0);
      // The note's lines stand in the middle between the last row's line and the frame's bottom edge.
      float top = Height, bottom = 0;
      // Measured while noteLayer still stands at 0, so the label positions count as screen
      // positions for GetRect.
      for (eng::Node* line : noteLayer->getChildren()) {
        const eng::Rect r = Ui::GetRect(line);
        top = std::min(top, r.getMinY());
        bottom = std::max(bottom, r.getMaxY());
      }
      const float space = y - r / 2, frameBottom = (Height + fh) / 2;
      // Shifts by the difference of the two middles: a note from 1000 to 1100 in a gap from 1000
      // to 1300 gives (2100 - 2300) / 2 = -100, which is 100 down.
      noteLayer->setPositionY((top + bottom - space - frameBottom) / 2);  // engine y grows upwards
    }
  }
  // Goes in last, so it catches what the close button and rows leave. A press on bare frame is
  // thereby claimed here and does nothing beyond the click sound.
  items.push_back(MyScrollItem(KindFrame, eng::Rect(Width / 2 - fw / 2, (Height - fh) / 2, fw, fh)));

  dimmer->runAction(eng::FadeTo::create(0.1f, DimmerOpacity));
  // The slide ends at 0, the place the touch areas were computed for.
  content->setPosition(0, -150 * u);
  content->runAction(eng::EaseOut::create(eng::MoveTo::create(0.075f, eng::Vec2(0, 0)), 1.5f));
}

void StoreLayer::Hide() {
  if (!showing) return;
  if (dimmer) dimmer->runAction(eng::FadeTo::create(0.1f, 0));
  // Nothing in the overlay reacts while it fades.
  items.clear();
  touch_.touched = nullptr;
  // The delay equals the fade time. showing stays true until it runs out, so IsShowing still
  // reports true during the fade.
  scheduleOnce(&StoreLayer::HideDelay, 0.1f);
}

void StoreLayer::HideDelay(float) {
  removeAllChildren();
  dimmer = nullptr;
  content = nullptr;
  title = nullptr;
  showing = false;
}

// The item must be a copy held outside items, since Hide clears that list.
void StoreLayer::PerformTool(MyScrollItem* item) {
  Ui::PlayEffect("click", 1);
  if (item->kind == KindPack) {
    VexelUtil::LaunchPurchase(item->name);
    Hide();
  } else if (item->kind == KindClose) {
    Hide();
  }
}

MyScrollItem* StoreLayer::ItemAt(eng::Vec2 point) {
  for (MyScrollItem& i : items)
    if (Ui::Contains(i.rect, point)) return &i;
  return nullptr;
}

bool StoreLayer::touchBegan(eng::Touch* touch) {
  touch_.touched = nullptr;
  if (!showing) return false;
  touch_.Began(touch->getLocation(), [this](eng::Vec2 p) { return ItemAt(p); });
  // Returning false leaves a press outside the frame unclaimed here, so the dimmer's callback can
  // close the overlay.
  if (!touch_.touched) return false;
  touch_.touched->Highlight(true);
  return true;
}

void StoreLayer::touchMoved(eng::Touch* touch) {
  MyScrollItem* before = touch_.touched;
  touch_.Moved(touch->getDelta());
  // Moved drops the item once the finger has travelled too far for a tap; the saved pointer is
  // then needed to unlight it.
  if (before && !touch_.touched) before->Highlight(false);
}

void StoreLayer::touchEnded(eng::Touch* touch) {
  // Saved before the reset because a release elsewhere gives no hit, yet the pressed row must
  // still go dark.
  MyScrollItem* pressed = touch_.touched;
  MyScrollItem* hit = touch_.Ended(touch->getLocation(), [this](eng::Vec2 p) { return ItemAt(p); });
  if (pressed) pressed->Highlight(false);
  touch_.touched = nullptr;
  if (hit) {
    MyScrollItem copy = *hit;  // Hide empties the list
    PerformTool(&copy);
  }
}

// A touch taken away before its release presses nothing and leaves no button lit.
void StoreLayer::touchCancelled(eng::Touch*) {
  if (touch_.touched) touch_.touched->Highlight(false);
  touch_.touched = nullptr;
}
