/*
 * Shows modal message boxes and reports which button was pressed. Show builds the box from text
 * keys and records one entry per button; the touch handlers look buttons up in those entries, and
 * a press goes to SetClickedNo, which closes the box, stores the index and calls the owner.
 * DialogCurrent tells the owner which dialog was answered. The static helpers at the end open
 * common dialogs and handle their answers, so their button order and the indexes tested there have
 * to agree.
 */
#include "ui/DialogLayer.h"

#include "economy/MyLevel.h"
#include "engine/Director.h"
#include "engine/ttf/TtfLabel.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"

// Holds the type of the dialog shown last. Hide leaves it unchanged so that the callback can still
// read it; code that asks about an open dialog has to check IsShowing as well.
int DialogCurrent = 0;

namespace {
const eng::Color3B TitleColor(0xEE, 0xE1, 0x77);
const eng::Color3B ExtraLine1Color(204, 204, 204);
constexpr size_t ShortTitleBytes = 18;  // shorter titles show larger
constexpr uint8_t ShadeOpacity = 70;
constexpr uint8_t PressedOpacity = 80;
}  // namespace

DialogLayer* DialogLayer::create(MenuCallback callback) {
  auto* d = new DialogLayer();
  d->init();
  d->autorelease();
  d->callback_ = std::move(callback);
  return d;
}

void DialogLayer::onEnter() {
  eng::Layer::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
}

void DialogLayer::onExit() {
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  eng::Layer::onExit();
}

void DialogLayer::Show(DialogType type, const std::string& title, const std::string& text,
                       const std::string& buttonKeys) {
  const float u = MyScaleFull;
  const bool extra = type == DialogExtraTime;
  showing = true;
  DialogCurrent = type;
  // Only the newest dialog's buttons can be pressed, even when an older box is still drawn
  // beneath.
  buttons.clear();
  const float d = 0.88f * Width;

  // A second dialog over a first adds its shade and box over the old ones.
  Ui::AddRect(this, eng::Rect(0, 0, Width, Height), eng::Color3B::Black, 0)->setOpacity(ShadeOpacity);

  container = eng::Node::create();
  addChild(container, 1);
  eng::Sprite* box = Ui::AddSpriteWidth(container, extra ? "gfx/dialog_box2.png" : "gfx/dialog_box.png",
                                        eng::Vec2(Width / 2, Height / 2), d, eng::Vec2(0.5f, 0.5f), 0);
  // B is the box's height on screen and C its centre. Rows are placed as fractions of B from C,
  // measured downwards, so they follow the size of the image.
  const float B = box->getContentSize().height * box->getScaleY();
  const float C = Height / 2;
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };

  if (!title.empty()) {
    std::string t = VexelUtil::CheckStrings(title);
    eng::Label* l = eng::Label::create(t, "fonts_bm/MuseoSans_900.fnt");
    l->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    l->setPosition(at(Width / 2, C - (extra ? 0.38f : 0.35f) * B));
    // The length is counted in bytes, so an accented letter in UTF-8 counts more than once. A
    // title of 17 bytes gets 0.85, one of 18 gets 0.7.
    l->setScale((t.size() < ShortTitleBytes ? 0.85f : 0.7f) * u);
    l->setColor(TitleColor);
    container->addChild(l, 1);
  }

  std::vector<std::string> lines = VexelUtil::split(VexelUtil::CheckStrings(text), '|');
  float y = C - 0.18f * B;
  textLabel = nullptr;
  if (extra) {
    Ui::AddSpriteWidth(container, "gfx/extra_time.png", at(Width / 2, y + 0.07f * B), 0.27f * B, eng::Vec2(0.5f, 0.5f),
                       1);
    // From C - 0.18 B this puts the first line at C + 0.08 B, the second at C + 0.14 B and the
    // price at C + 0.21 B. Two lines are laid out even if the text has fewer, so the price keeps
    // its place.
    y += 0.26f * B;
    for (size_t i = 0; i < 2; i++) {
      std::string line = i < lines.size() ? lines[i] : std::string();
      textLabel = Ui::AddText(container, line, "", at(Width / 2, y), 0.55f * u, eng::Vec2(0.5f, 0.5f),
                              i == 0 ? ExtraLine1Color : eng::Color3B::White, 1);
      y += i == 0 ? 0.06f * B : 0.07f * B;
    }
    eng::TtfLabel* p = eng::TtfLabel::create(MyLevel::ExtraTimePrice(), "fonts/MuseoSans_700.ttf", 65 * u);
    p->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    p->setPosition(at(Width / 2, y));
    container->addChild(p, 1);
  } else {
    for (const std::string& line : lines) {
      eng::Label* l =
          eng::Label::create(line, "fonts_bm/MuseoSans_700.fnt", 0.74f * d / (0.5f * u), eng::TextAlignment::Left);
      l->setAnchorPoint(eng::Vec2(0, 1));
      l->setPosition(at(Width / 2 - 0.365f * d, y));
      l->setScale(0.5f * u);
      container->addChild(l, 1);
      // The next paragraph starts below the real height of this one, so wrapped text pushes the
      // rest down.
      y += l->getContentSize().height * l->getScaleY() + 60 * u;
      textLabel = l;
    }
  }

  std::vector<std::string> keys = VexelUtil::split(buttonKeys, '|');
  const float w = 0.4f * d, gap = 0.01f * w;
  const float n = float(keys.size());
  const float rowY = C + (extra ? 0.363f : 0.325f) * B;
  // Centre of the first button, with the row centred as a whole. Two buttons of 0.4 d and a gap of
  // 0.004 d span 0.804 d, so their centres lie 0.202 d to the left and right of the middle.
  float x = Width / 2 - (n * w + (n - 1) * gap) / 2 + w / 2;
  for (size_t j = 0; j < keys.size(); j++, x += w + gap) {
    eng::Vec2 p = at(x, rowY);
    eng::Sprite* b = Ui::AddSpriteWidth(container, keys[j] == "msg_no_thanks" ? "gfx/button3.png" : "gfx/button2.png",
                                        p, w, eng::Vec2(0.5f, 0.5f), 1);
    eng::Sprite* pressed = Ui::AddSpriteWidth(container, "gfx/button2_press.png", p, w, eng::Vec2(0.5f, 0.5f), 2);
    pressed->setOpacity(PressedOpacity);
    pressed->setVisible(false);
    std::string caption = VexelUtil::DirectText(keys[j]);
    // A key without a text shows itself, so the button is not left blank.
    if (caption.empty()) caption = keys[j];
    eng::Label* l = eng::Label::create(VexelUtil::ToUpper(caption), "fonts_bm/MuseoSans_700.fnt");
    l->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    l->setPosition(p);
    l->setScale(0.5f * u);
    container->addChild(l, 3);
    MyScrollItem item(0, Ui::GetRect(b));
    item.index = int(j);
    item.name = keys[j];
    // A plain pointer to a sprite owned by the container, so the entries have to be dropped
    // whenever the children are.
    item.highlight = pressed;
    buttons.push_back(item);
  }

  // The box slides down into place in 0.1 seconds. The button rectangles were taken before this
  // shift, so they match the final position.
  container->setPosition(0, 100 * u);
  container->runAction(eng::EaseOut::create(eng::MoveTo::create(0.1f, eng::Vec2(0, 0)), 1.5f));
}

// Removes every box, stacked ones included, and with them the sprites that buttons and touch_
// refer to, so both are reset too.
void DialogLayer::Hide() {
  removeAllChildren();
  container = nullptr;
  textLabel = nullptr;
  buttons.clear();
  touch_.touched = nullptr;
  showing = false;
}

void DialogLayer::SetClickedNo(int index) {
  // Closing comes before the callback, because the callback may show the next dialog, which a
  // later Hide would remove.
  Hide();
  clickedNo = index;
  if (callback_) callback_(this);
}

MyScrollItem* DialogLayer::ButtonAt(eng::Vec2 point) {
  for (MyScrollItem& b : buttons)
    if (Ui::Contains(b.rect, point)) return &b;
  return nullptr;
}

bool DialogLayer::touchBegan(eng::Touch* touch) {
  touch_.moved = 0;
  touch_.touched = nullptr;
  if (!showing) return false;
  touch_.Began(touch->getLocation(), [this](eng::Vec2 p) { return ButtonAt(p); });
  if (touch_.touched) touch_.touched->Highlight(true);
  // An open dialog claims touches beside its buttons as well, which keeps them from whatever lies
  // below.
  return true;
}

void DialogLayer::touchMoved(eng::Touch* touch) {
  MyScrollItem* before = touch_.touched;
  touch_.Moved(touch->getDelta());
  // Moved may let go of the button during a drag; its highlight then goes out at once.
  if (before && !touch_.touched) before->Highlight(false);
}

void DialogLayer::touchEnded(eng::Touch* touch) {
  MyScrollItem* hit = touch_.Ended(touch->getLocation(), [this](eng::Vec2 p) { return ButtonAt(p); });
  if (hit) {
    Ui::PlayEffect("click", 1);
    // The index is copied because SetClickedNo clears buttons, which leaves hit pointing at
    // nothing.
    int index = hit->index;
    touch_.touched = nullptr;
    SetClickedNo(index);
    return;
  }
  if (touch_.touched) touch_.touched->Highlight(false);
  touch_.touched = nullptr;
}

// Each call counts as one launch, so it belongs where the program runs it once per start. True
// means the dialog was really opened.
bool DialogLayer::CheckRateApp(DialogLayer* dialog) {
  VexelUtil::IncrNoLaunches();
  if (VexelUtil::GetPrefInt("no_launches", 0) < RateLaunchesNeeded) return false;
  if (!VexelUtil::NeedDisplayMessage("RateApp")) return false;
  if (dialog) dialog->Show(DialogRateApp, "msg_rate", "msg_rate_text", "msg_no_thanks|msg_sure");
  return dialog != nullptr;
}

// True lets the caller go on to the feature. False means it is locked, whether or not there was a
// dialog to say so.
bool DialogLayer::CheckUnlockFeature(DialogLayer* dialog, const std::string& key) {
  if (VexelUtil::IsFeatureUnlocked(key, XPLevel)) return true;
  if (dialog)
    dialog->Show(DialogUnlockFeature, VexelUtil::UnlockFeatureTitle(key), VexelUtil::UnlockFeatureText(key), "msg_ok");
  return false;
}

// True means the answer is fully dealt with. After the no-network dialog it asks for a new
// connection but returns false, so the caller can still react. For the rating dialog, 0 is "no
// thanks" and stores the time, 1 is "sure" and stores "Ignore".
bool DialogLayer::HandleGenericDialog(int clicked) {
  if (DialogCurrent == DialogRateApp) {
    if (clicked == 0) {
      VexelUtil::SetPrefString("RateApp", std::to_string(VexelUtil::SecondsSince2013()));
    } else if (clicked == 1) {
      VexelUtil::GoToStoreLink("");
      VexelUtil::SetPrefString("RateApp", "Ignore");
    }
    return true;
  }
  if (DialogCurrent == DialogNoNetwork) VexelUtil::SocketConnect();
  return false;
}

// A touch taken away before its release presses nothing and leaves no button lit.
void DialogLayer::touchCancelled(eng::Touch*) {
  if (touch_.touched) touch_.touched->Highlight(false);
  touch_.touched = nullptr;
}
