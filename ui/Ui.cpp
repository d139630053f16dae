/*
 * Creates and places labels, sprites and rectangles, and supplies the geometry, effects and touch
 * patterns that screens share. Nodes are positioned in engine coordinates with y growing upwards,
 * while rectangles are top-down with their origin at the upper left; AddRect, GetRect and Contains
 * convert between the two. Text passes through CheckStrings when a label is built. A touch goes
 * through Began, Moved and Ended in that order, and MyScrollList wraps a MyToolTouch to tell a
 * drag from a tap. The bounce curve is computed once in Build and then looked up per update.
 */
#include "ui/Ui.h"

#include <cmath>

#include "engine/ActionEase.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/audio/SoundPlayer.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"

namespace {
// A node anchored at its centre unless the caller says otherwise.
eng::Sprite* Place(eng::Node* parent, eng::Sprite* s, eng::Vec2 position, eng::Vec2 anchor, int z) {
  s->setPosition(position);
  s->setAnchorPoint(anchor);
  if (parent) parent->addChild(s, z);
  return s;
}
// A missing picture has no size: it keeps scale 1 instead of an infinite one.
float Fit(float length, float natural) { return natural > 0 ? length / natural : 1.0f; }
}  // namespace

void MyScrollItem::Highlight(bool on) {
  if (highlight) highlight->setVisible(on);
}

// --- text

std::string Ui::GetFont(const std::string& name) {
  return "fonts_bm/" + (name.empty() ? std::string("MuseoSans_700") : name) + ".fnt";
}

// Makes a single label without wrapping; a "|" in the text is not split here, unlike in the
// overload that takes a width.
eng::Label* Ui::AddText(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                        float scale, eng::Vec2 anchor, eng::Color3B color, int z) {
  eng::Label* label = eng::Label::create(VexelUtil::CheckStrings(text), GetFont(font));
  label->setPosition(position);
  label->setScale(scale);
  label->setAnchorPoint(anchor);
  label->setColor(color);
  if (parent) parent->addChild(label, z);
  return label;
}

// Lines go downwards from the given y, each its own label, spaced by its height and a fixed gap.
static eng::Label* AddLines(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                            float width, float scale, eng::Vec2 anchor, eng::TextAlignment alignment,
                            eng::Color3B color, int z, float* yOut) {
  // Looked up before splitting, so separators in the resulting text count too.
  std::string looked = VexelUtil::CheckStrings(text);
  float y = position.y;
  eng::Label* last = nullptr;
  if (!looked.empty()) {
    for (const std::string& line : VexelUtil::split(looked, '|')) {
      // The width is what the lines may take on screen; the label wraps in its own, unscaled units.
      eng::Label* label = eng::Label::create(line, Ui::GetFont(font), scale > 0 ? width / scale : width, alignment);
      label->setPosition(position.x, y);
      label->setScale(scale);
      label->setAnchorPoint(anchor);
      label->setColor(color);
      if (parent) parent->addChild(label, z);
      y -= label->getContentSize().height * scale + TextLineGapDesign * MyScaleFull;
      last = label;
    }
  }
  if (yOut) *yOut = y;
  return last;
}

eng::Label* Ui::AddText(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                        float width, float scale, eng::Vec2 anchor, eng::TextAlignment alignment, eng::Color3B color,
                        int z) {
  return AddLines(parent, text, font, position, width, scale, anchor, alignment, color, z, nullptr);
}

// The result is an engine y below the last line with the gap already taken off, ready for the next
// block. Empty text returns the given y unchanged.
float Ui::AddTextReturnY(eng::Node* parent, const std::string& text, const std::string& font, eng::Vec2 position,
                         float width, float scale, eng::Vec2 anchor, eng::Color3B color, int z) {
  float y = position.y;
  AddLines(parent, text, font, position, width, scale, anchor, eng::TextAlignment::Center, color, z, &y);
  return y;
}

MyLabelShadow* Ui::AddTextShadow(eng::Node* parent, const std::string& text, const std::string& font,
                                 eng::Vec2 position, float scale, eng::Vec2 anchor, eng::Color3B color,
                                 eng::Color3B shadow, float offset, int z) {
  MyLabelShadow* l = MyLabelShadow::create(text, font, scale, anchor, color, shadow, offset);
  l->setPosition(position);
  if (parent) parent->addChild(l, z);
  return l;
}

// --- sprites

eng::Sprite* Ui::AddSprite(eng::Node* parent, const std::string& file, eng::Vec2 position, float scale,
                           eng::Vec2 anchor, eng::Color3B color, int z) {
  eng::Sprite* s = eng::Sprite::create(file);
  s->setScale(scale);
  s->setColor(color);
  return Place(parent, s, position, anchor, z);
}

// The one scale applies to both axes, so the height follows: a picture 200 wide asked for 50 is
// drawn at 0.25.
eng::Sprite* Ui::AddSpriteWidth(eng::Node* parent, const std::string& file, eng::Vec2 position, float width,
                                eng::Vec2 anchor, int z) {
  eng::Sprite* s = eng::Sprite::create(file);
  s->setScale(Fit(width, s->getContentSize().width));
  return Place(parent, s, position, anchor, z);
}

eng::Sprite* Ui::AddSpriteWidth(eng::Node* parent, const std::string& file, eng::Vec2 position, float width,
                                eng::Vec2 anchor, eng::Color3B color, int z) {
  eng::Sprite* s = AddSpriteWidth(parent, file, position, width, anchor, z);
  s->setColor(color);
  return s;
}

eng::Sprite* Ui::AddSpriteHeight(eng::Node* parent, const std::string& file, eng::Vec2 position, float height,
                                 eng::Vec2 anchor, int z) {
  eng::Sprite* s = eng::Sprite::create(file);
  s->setScale(Fit(height, s->getContentSize().height));
  return Place(parent, s, position, anchor, z);
}

eng::Sprite* Ui::AddRect(eng::Node* parent, const eng::Rect& r, eng::Color3B color, int z) {
  eng::Sprite* s = eng::Sprite::create("gfx/pixel.png");
  // Turns the top-down corner into an engine centre: with Height 2000, a rect at (0, 100) sized
  // 400 x 50 is centred at (200, 1875).
  s->setPosition(r.origin.x + r.size.width / 2, Height - (r.origin.y + r.size.height / 2));
  eng::Size px = s->getContentSize();
  s->setScale(Fit(r.size.width, px.width), Fit(r.size.height, px.height));
  s->setColor(color);
  if (parent) parent->addChild(s, z);
  return s;
}

// --- geometry and effects

eng::Rect Ui::GetRect(const eng::Node* node) {
  float w = node->getContentSize().width * node->getScaleX();
  float h = node->getContentSize().height * node->getScaleY();
  return eng::Rect(node->getPositionX() - w / 2, Height - (node->getPositionY() + h / 2), w, h);
}

eng::Rect Ui::GetRectTexture(const eng::RenderTexture* texture) {
  // The size comes from the texture's pixels; without a texture the rect is empty.
  eng::Size size = texture->getTexture() ? eng::Size(float(texture->getTexture()->getPixelsWide()),
                                                     float(texture->getTexture()->getPixelsHigh()))
                                         : eng::Size();
  float w = size.width * texture->getScaleX(), h = size.height * texture->getScaleY();
  return eng::Rect(texture->getPositionX() - w / 2, Height - (texture->getPositionY() + h / 2), w, h);
}

// The point is in engine coordinates and is flipped to match the top-down rect.
bool Ui::Contains(const eng::Rect& r, eng::Vec2 p) { return r.containsPoint(eng::Vec2(p.x, Height - p.y)); }

// scale is the wanted size and the limit wins: a node 500 wide at scale 1 with a maximum of 400
// ends at 0.8.
void Ui::FormatNodeMaxWidth(eng::Node* node, float scale, float maxWidth) {
  float w = node->getContentSize().width;
  if (w * scale > maxWidth)
    node->setScale(maxWidth / w);
  else if (node->getScale() != scale)
    node->setScale(scale);
}

// Takes 0.35 of duration in all: 0.15 to grow, 0.1 to hold and 0.1 to return. It ends at scale, so
// pass the node's resting scale.
void Ui::Throb(eng::Node* node, float scale, float factor, float duration) {
  node->runAction(
      eng::Sequence::create({eng::ScaleTo::create(0.15f * duration, scale * factor),
                             eng::DelayTime::create(0.1f * duration), eng::ScaleTo::create(0.1f * duration, scale)}));
}

void Ui::PlayEffect(const std::string& name, float pitch) {
  if (DevMuteSFX || !VexelUtil::GetSFX()) return;
  eng::SoundPlayer::Play("sfx/" + name + ".ogg", pitch, 0.0f, 1.0f);
}

eng::ShaderProgram* Ui::AddShader(eng::Node* node, const std::string& name) {
  eng::ShaderProgram* p = eng::ShaderProgram::create("shaders/vertex.vsh", "shaders/" + name + ".fsh");
  node->setShaderProgram(p);
  // Attribute locations take effect at link time, so both must be bound before link().
  p->bindAttribute("a_position", 0);
  p->bindAttribute("a_texCoord", 2);
  // A program that does not link (link logs why) leaves the node drawing without it.
  if (p->link()) p->updateUniforms();
  p->use();
  return p;
}

eng::RenderTexture* Ui::GetCoinFrame(int coins, bool tint) {
  constexpr float LabelScale = 0.4f, FrameHeight = 94, MidX = 100, RightInset = 50, Padding = 165;
  eng::Label* label = eng::Label::create(std::to_string(coins), "fonts_bm/MuseoSans_700.fnt");
  label->setAnchorPoint(eng::Vec2(0, 0.5f));
  label->setPosition(120, 49);
  label->setScale(LabelScale);
  if (tint) label->setColor(eng::Color3B(158, 172, 187));
  // Padding is the room beside the number. A label 200 wide gives 80 + 165 = 245; the middle piece
  // then covers 245 - 150 = 95 from x 100, ending at 195, exactly where the right piece begins.
  float w = label->getContentSize().width * LabelScale + Padding;
  eng::RenderTexture* rt = eng::RenderTexture::create(int(w), int(FrameHeight));
  // This extra reference passes to the caller, who has to release the texture.
  rt->retain();
  auto piece = [](const char* file, float x, float stretch) {
    eng::Sprite* s = eng::Sprite::create(file);
    s->setAnchorPoint(eng::Vec2(0, 0.5f));
    s->setPosition(x, 47);
    // A stretch of 0 keeps the piece at its natural width.
    if (stretch > 0) s->setScaleX(Fit(stretch, s->getContentSize().width));
    return s;
  };
  rt->begin();
  piece("gfx/coin_frame_left.png", 0, 0)->visit();
  piece("gfx/coin_frame_mid.png", MidX, w - 150)->visit();
  piece("gfx/coin_frame_right.png", w - RightInset, 0)->visit();
  // Drawn after the pieces so that the number lies on top of them.
  label->visit();
  rt->end();
  // The tag carries the frame's width to the caller.
  rt->setTag(int(w));
  return rt;
}

void Ui::KillTexture(const std::string& file) { eng::TextureCache::getInstance()->removeTextureForKey(file); }

// Takes 0xRRGGBB: 0x1F6789 becomes (31, 103, 137).
eng::Color3B Ui::Hex(unsigned rgb) {
  return eng::Color3B(uint8_t((rgb >> 16) & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t(rgb & 0xFF));
}

// --- MyLabelShadow

MyLabelShadow* MyLabelShadow::create(const std::string& text, const std::string& font, float scale, eng::Vec2 anchor,
                                     eng::Color3B color, eng::Color3B shadow, float offset) {
  auto* l = new MyLabelShadow();
  l->init();
  l->autorelease();
  // The anchor is applied to the two labels inside, so the node itself stays at its own origin.
  l->setAnchorPoint(eng::Vec2(0, 0));
  std::string looked = VexelUtil::CheckStrings(text);
  l->shadowLabel = eng::Label::create(looked, Ui::GetFont(font));
  l->shadowLabel->setScale(scale);
  l->shadowLabel->setAnchorPoint(anchor);
  l->shadowLabel->setColor(shadow);
  // A black shadow is a soft one; a coloured shadow is drawn solid.
  if (shadow.r == 0) l->shadowLabel->setOpacity(100);
  // A positive offset moves the shadow right and down. It is added before the main label and so
  // lies beneath it.
  l->shadowLabel->setPosition(offset, -offset);
  l->addChild(l->shadowLabel);
  l->mainLabel = eng::Label::create(looked, Ui::GetFont(font));
  l->mainLabel->setScale(scale);
  l->mainLabel->setAnchorPoint(anchor);
  l->mainLabel->setColor(color);
  l->addChild(l->mainLabel);
  return l;
}

// Sets the text as given, without the lookup that create does, and keeps the current scale; call
// FitWidth again if the new text may be too wide.
void MyLabelShadow::SetText(const std::string& text) {
  shadowLabel->setString(text);
  mainLabel->setString(text);
}

float MyLabelShadow::GetWidth() const { return mainLabel->getContentSize().width * mainLabel->getScale(); }

void MyLabelShadow::FitWidth(float scale, float maxWidth) {
  // Starts from the wanted scale and not the current one, so repeated calls do not shrink the text
  // further. A width of 500 at scale 1 with a maximum of 400 gives 0.8.
  const float natural = mainLabel->getContentSize().width * scale;
  const float fitted = natural > maxWidth && natural > 0 ? scale * maxWidth / natural : scale;
  mainLabel->setScale(fitted);
  shadowLabel->setScale(fitted);
}

// --- MyClipNode

MyClipNode* MyClipNode::create(const eng::Rect& clip) {
  auto* n = new MyClipNode();
  n->init();
  n->setClipRect(clip);
  n->autorelease();
  return n;
}

// --- CatchAllLayer

CatchAllLayer* CatchAllLayer::create(unsigned char opacity, MenuCallback callback) {
  auto* l = new CatchAllLayer();
  l->init();
  l->autorelease();
  l->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  l->setTexture("gfx/pixel.png");
  l->setColor(eng::Color3B::Black);
  l->setOpacity(opacity);
  l->setPosition(Width / 2, Height / 2);
  eng::Size px = l->getContentSize();
  l->setScale(Fit(Width, px.width), Fit(Height, px.height));
  l->callback_ = std::move(callback);
  return l;
}

void CatchAllLayer::onEnter() {
  eng::Sprite::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
}

void CatchAllLayer::onExit() {
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  eng::Sprite::onExit();
}

bool CatchAllLayer::touchBegan(eng::Touch*) {
  // Without a callback, or while hidden, the touch is not claimed. Otherwise the callback runs on
  // the press itself, not on release.
  if (!isVisible() || !callback_) return false;
  // Keeps itself alive while the callback may remove it from the scene.
  retain();
  callback_(this);
  release();
  return true;
}

// --- EaseBounceOut2

EaseBounceOut2* EaseBounceOut2::create(eng::ActionInterval* inner, float e) {
  auto* a = new EaseBounceOut2();
  if (!a->initWithAction(inner)) {
    delete a;
    return nullptr;
  }
  a->Build(e);
  a->autorelease();
  return a;
}

// The curve is a chain of parabolas: one fall to 1, then n hops whose dips shrink by e^2 each.
void EaseBounceOut2::Build(float restitution) {
  // The factor must stay below 1, or the hops would not shrink and the loop below would not end.
  if (restitution >= 1) restitution = 0.5f;
  if (restitution < 0) restitution = 0;
  e = restitution;
  float v = 1;
  int i = 0;
  // Counts hops until their height e^(2i) is no longer above the limit. With e = 0.5 and a limit
  // of 0.01 the heights run 1, 0.25, 0.0625, 0.0156, 0.0039, giving n = 5.
  while (v > MinBounceHeight) {
    v = std::pow(e, float(2 * i));
    i++;
  }
  n = i;
  // The fall lasts 1 unit and hop j lasts 2e^j, up and down. With e = 0.5 and n = 2 the total is
  // 2.5, so the segments end at 0.4, 0.8 and 1.
  float total = 1;
  for (int j = 1; j <= n; j++) total += 2 * std::pow(e, float(j));
  // Index 0 is the fall, whose centre and offset stay 0; hops use 1 to n.
  ends.assign(n + 1, 0);
  centres.assign(n + 1, 0);
  coefficients.assign(n + 1, 0);
  offsets.assign(n + 1, 0);
  ends[0] = 1 / total;
  coefficients[0] = 1 / ((1 / total) * (1 / total));
  for (int j = 1; j <= n; j++) {
    ends[j] = ends[j - 1] + 2 * std::pow(e, float(j)) / total;
    float half = (ends[j] - ends[j - 1]) / 2;
    centres[j] = ends[j - 1] + half;
    offsets[j] = 1 - std::pow(e, float(2 * j));
    // Chosen so the parabola reaches 1 at both ends of the hop. In the example above, hop 1 has
    // half 0.2 and offset 0.75, giving 0.25 / 0.04 = 6.25. With e = 0 the hops have no length,
    // hence the check.
    coefficients[j] = half > 0 ? (1 - offsets[j]) / (half * half) : 0;
  }
}

float EaseBounceOut2::GetResult(float t) const {
  if (t == 1) return 1;
  // Takes the first segment that ends after t; the final return covers a last end that rounding
  // leaves just below 1.
  for (int i = 0; i <= n; i++)
    if (ends[i] > t) return coefficients[i] * (t - centres[i]) * (t - centres[i]) + offsets[i];
  return 1;
}

void EaseBounceOut2::update(float t) { inner_->update(GetResult(t)); }

// Passes the already limited e, so Build arrives at the same curve.
EaseBounceOut2* EaseBounceOut2::clone() const { return create(inner_->clone(), e); }

eng::ActionEase* EaseBounceOut2::reverse() const { return eng::EaseBounceOut::create(inner_->reverse()); }

// --- MyAction

MyAction::MyAction(int action_, float from_, float to_, float duration_)
    : action(action_),
      from(from_),
      to(to_),
      range(to_ - from_),
      duration(duration_),
      value(from_),
      start(VexelUtil::GetTimeOfDay()) {}

bool MyAction::Update() {
  // Progress follows elapsed time, not the number of calls, and is capped at duration. From 10 to
  // 30 over 2 with 500 elapsed, t is 0.5 and value 15. A duration of 0 gives the end value and
  // true at once.
  float t = std::min(float(VexelUtil::GetElapsedTime(start)) / 1000.0f, duration);
  value = duration > 0 ? range * t / duration + from : to;
  return t >= duration;
}

// --- touch patterns

void MyToolTouch::Began(eng::Vec2 point, const Finder& find) {
  moved = 0;
  touched = find(point);
}

void MyToolTouch::Moved(eng::Vec2 delta) {
  float before = moved;
  // Adds up the path length, so moving back does not undo it. With a slop of 20, steps of 12 and 9
  // make 21 and cancel the tap.
  moved += std::fabs(delta.x) + std::fabs(delta.y);
  float slop = TapSlopDesign * MyScaleFull;
  if (before < slop && moved >= slop) touched = nullptr;
}

MyScrollItem* MyToolTouch::Ended(eng::Vec2 point, const Finder& find) {
  // Compares addresses, so the list behind find must not be rebuilt or resized between press and
  // release.
  if (touched && find(point) == touched) return touched;
  return nullptr;
}

void MyScrollList::Began(eng::Vec2 point, const MyToolTouch::Finder& find) {
  startY = content ? content->getPositionY() : 0;
  accumulated = 0;
  dragging = false;
  // Clearing the speed and steps keeps an earlier glide from carrying into this touch.
  velocity = eng::Vec2();
  steps.clear();
  tap.Began(point, find);
}

void MyScrollList::Moved(eng::Vec2 delta) {
  tap.Moved(delta);
  // Signed, unlike the tap's path: moving up and back down cancels out and starts no drag.
  accumulated += delta.y;
  if (dragging) {
    steps.push_back(delta.y);
    // Measured from the start position, so a finger pulled past a limit must come back before the
    // content moves again.
    if (content) content->setPositionY(VexelUtil::Clamp(startY + accumulated, 0, maxOffset));
  }
  // Checked last, so the move that crosses the threshold shifts nothing and records no step. With
  // a threshold of 30, moves of 20 and 15 start the drag; a further 5 puts the content at startY +
  // 40, within the limits.
  if (!dragging && std::fabs(accumulated) >= DragStartDesign * MyScaleFull) dragging = true;
}

MyScrollItem* MyScrollList::Ended(eng::Vec2 point, const MyToolTouch::Finder& find, bool* glide) {
  *glide = false;
  if (dragging) {
    // A finger lifted before any step was recorded causes neither a glide nor a tap.
    if (steps.empty()) return nullptr;
    float sum = 0;
    int count = 0;
    // Averages the newest steps: with 10, 20, 30 recorded and two averaged, the speed is 25.
    for (auto it = steps.rbegin(); it != steps.rend() && count < ScrollStepsAveraged; ++it, ++count) sum += *it;
    velocity = eng::Vec2(0, sum / float(count));
    *glide = true;
    return nullptr;
  }
  return tap.Ended(point, find);
}

// Advances the glide by one step and returns false once the speed is low enough to stop. It relies
// on dragging still being set after Ended; the next Began resets it.
bool MyScrollList::Deaccelerate() {
  velocity = velocity * ScrollFriction;
  bool going = !(std::fabs(velocity.x) <= StopScrollSpeed && std::fabs(velocity.y) <= StopScrollSpeed);
  if (dragging && content) content->setPositionY(VexelUtil::Clamp(content->getPositionY() + velocity.y, 0, maxOffset));
  return going;
}
