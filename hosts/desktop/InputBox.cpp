/*
 * Draws a modal text dialog as a node tree over the running scene and routes SDL events, touches
 * and the back key into it while it is open. Open builds the tree and Close tears it down, and a
 * non-null panel_ is what marks the box as open, so most entry points test it first. Key and text
 * events change edit_ or composing_, then Refresh redraws the field, caret and scroll from them.
 * Rectangles are laid out in the box's space and kept in the screen's space for hit tests. Confirm
 * is the one path that calls the callback.
 */
#include "hosts/desktop/InputBox.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/ttf/TtfLabel.h"

namespace desktop {

InputBox HostInputBox;

namespace {

// The box's proportions, as fractions of the window's width (a phone window is narrow and tall).
constexpr float BoxWidth = 0.86f, Pad = 0.05f, TitleSize = 0.062f, MessageSize = 0.042f, FieldHeight = 0.115f,
                FieldTextSize = 0.055f, ButtonHeight = 0.11f, ButtonTextSize = 0.045f, CaretWidth = 0.005f;
constexpr float BoxCentre = 0.56f;  // of the window's height: a little high, as over a phone's keyboard
const eng::Color4B Dim(0, 0, 0, 170), Border(96, 108, 150, 255), Face(28, 32, 50, 250), FieldColour(246, 246, 250, 255),
    SelectionColour(150, 185, 255, 255), CaretColour(30, 34, 52, 255), OkColour(52, 120, 246, 255),
    CancelColour(72, 78, 104, 255);
const eng::Color3B TitleColour(255, 255, 255), MessageColour(200, 205, 222), TypedColour(24, 26, 36);

// The game's font, opened a second time only to ask which characters it has.
struct FontFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // FT_New_Memory_Face reads from this buffer without copying it, so the bytes must stay unchanged
  // for as long as the face exists.
  std::vector<uint8_t> bytes;
  // Set before the first attempt, so a font that fails to load is logged once and not tried again
  // at each character.
  bool tried = false;
  ~FontFace() {
    // The face goes before the library that made it; bytes is destroyed after this body, so it
    // outlives both.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  bool Has(char32_t cp) {
    if (!tried) {
      tried = true;
      if (FT_Init_FreeType(&library) != 0 || !eng::FileUtils::readFile(InputBox::Font, &bytes) ||
          FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) != 0) {
        face = nullptr;
        eng::log("host input box cannot read %s: every character is shown as typed", InputBox::Font);
      }
    }
    // Glyph index 0 means the font lacks the character. Without a face every character counts as
    // present, so text is drawn as typed instead of as placeholders.
    return !face || FT_Get_Char_Index(face, FT_ULong(cp)) != 0;
  }
};
FontFace GameFont;

eng::LayerColor* Rectangle(eng::Node* parent, const eng::Color4B& colour, const eng::Rect& r) {
  auto* layer = eng::LayerColor::create(colour, r.size.width, r.size.height);
  layer->setPosition(r.origin.x, r.origin.y);
  parent->addChild(layer);
  return layer;
}

eng::TtfLabel* Text(eng::Node* parent, const std::string& text, float size, float width, eng::Color3B colour) {
  eng::TtfLabel* label = eng::TtfLabel::create(text, InputBox::Font, size, width, eng::TextAlignment::Center);
  label->setColor(colour);
  label->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  parent->addChild(label);
  return label;
}

// Returns its own rectangle, still in the box's space, so Build can draw a button and derive its
// hit area in one expression.
eng::Rect Button(eng::Node* box, const std::string& text, const eng::Color4B& colour, const eng::Rect& r, float size) {
  Rectangle(box, colour, r);
  eng::TtfLabel* label = Text(box, text, size, 0, TitleColour);
  label->setPosition(r.getMidX(), r.getMidY());
  return r;
}

eng::Rect Offset(const eng::Rect& r, eng::Vec2 by) {
  return eng::Rect(r.origin.x + by.x, r.origin.y + by.y, r.size.width, r.size.height);
}

// Measures by laying out a temporary label in the field's font; size must match that of typed_ or
// the caret drifts from the letters.
float TextWidth(const std::string& text, float size) {
  if (text.empty()) return 0;
  return eng::TtfLabel::create(text, InputBox::Font, size)->getContentSize().width;
}

}  // namespace

bool InputBox::FontHas(char32_t cp) { return GameFont.Has(cp); }

std::string InputBox::Shown(const std::string& text) {
  return InputText::Drawable(
      text, [this](char32_t cp) { return FontHas(cp); }, Placeholder);
}

void InputBox::Open(const std::string& title, const std::string& text, const std::string& current, bool hasWindow,
                    std::function<void(const std::string&)> done) {
  // Must come before done_ is set, because Close clears the callback. The old box's callback is
  // dropped uncalled.
  Close();
  hasWindow_ = hasWindow;
  done_ = std::move(done);
  // Filled before Build, whose closing Refresh draws from edit_.
  edit_.Reset(current);
  if (!registered_) {
    // Registered once and kept across openings; while the box is closed, touchBegan turns touches
    // down.
    eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
    registered_ = true;
  }
  Build(title, text);
  composing_.clear();
  if (hasWindow_) {
    // The input method's own window opens by the field (SDL counts from the top).
    const float height = eng::Director::getInstance()->getWinSize().height;
    SDL_Rect near{int(fieldRect_.getMinX()), int(height - fieldRect_.getMaxY()), int(fieldRect_.size.width),
                  int(fieldRect_.size.height)};
    SDL_SetTextInputRect(&near);
    SDL_StartTextInput();
  }
  eng::log("host input box \"%s\" open", title.c_str());
  Frame();
}

void InputBox::Build(const std::string& title, const std::string& text) {
  const eng::Size win = eng::Director::getInstance()->getWinSize();
  const float w = win.width, pad = Pad * w, bw = BoxWidth * w, inner = bw - 2 * pad;
  // A plain node holds it all: a layer would pass its dimming alpha on to the box.
  panel_ = eng::Node::create();
  // This reference keeps the panel alive while it has no parent, before the first Frame and
  // between scenes; Close releases it.
  panel_->retain();
  Rectangle(panel_, Dim, eng::Rect(0, 0, win.width, win.height));

  // Measured first: the box is as tall as its title and message need.
  eng::TtfLabel* titleLabel = Text(panel_, title, TitleSize * w, inner, TitleColour);
  eng::TtfLabel* messageLabel = Text(panel_, text, MessageSize * w, inner, MessageColour);
  const float th = titleLabel->getContentSize().height, mh = text.empty() ? 0 : messageLabel->getContentSize().height;
  const float fh = FieldHeight * w, bh = ButtonHeight * w;
  // Stacked from the top: title, optional message, field, buttons. With w = 400, pad is 20, the
  // field 46 and the buttons 44; a title 30 high and a message 40 high give
  // 20+30+(10+40)+20+46+20+44+20 = 250.
  const float bhTotal = pad + th + (mh > 0 ? pad * 0.5f + mh : 0) + pad + fh + pad + bh + pad;
  const eng::Vec2 at((w - bw) / 2, std::clamp(win.height * BoxCentre - bhTotal / 2, 0.0f, win.height - bhTotal));
  const float edge = std::max(2.0f, w * 0.004f);
  Rectangle(panel_, Border, eng::Rect(at.x - edge, at.y - edge, bw + 2 * edge, bhTotal + 2 * edge));
  eng::LayerColor* box = Rectangle(panel_, Face, eng::Rect(at.x, at.y, bw, bhTotal));
  // The labels go on the box, above its face.
  for (eng::TtfLabel* l : {titleLabel, messageLabel}) {
    // Held across the move, since removeFromParent gives up the panel's reference and could
    // otherwise free the label.
    l->retain();
    l->removeFromParent();
    box->addChild(l);
    l->release();
  }
  float y = bhTotal - pad - th / 2;
  titleLabel->setPosition(bw / 2, y);
  y -= th / 2;
  if (mh > 0) {
    messageLabel->setPosition(bw / 2, y - pad * 0.5f - mh / 2);
    y -= pad * 0.5f + mh;
  }
  messageLabel->setVisible(mh > 0);

  // The field: the typed text scrolls sideways inside it so the caret stays in view.
  fieldPad_ = pad * 0.4f;
  // y is now the bottom edge of the text above. In the 250-high example it is 150, so the field
  // starts at 150-20-46 = 84, one pad above the buttons' top at 64.
  const eng::Rect fieldLocal(pad, y - pad - fh, inner, fh);
  field_ = Rectangle(box, FieldColour, fieldLocal);
  fieldRect_ = Offset(fieldLocal, at);
  clip_ = eng::ClipNode::create(eng::Rect(fieldPad_, 0, inner - 2 * fieldPad_, fh));
  field_->addChild(clip_);
  selection_ = Rectangle(clip_, SelectionColour, eng::Rect(0, fh * 0.2f, 1, fh * 0.6f));
  typed_ = eng::TtfLabel::create("", Font, FieldTextSize * w);
  typed_->setColor(TypedColour);
  // Anchored at its left edge, so Refresh can set the text's start directly from the scroll.
  typed_->setAnchorPoint(eng::Vec2(0, 0.5f));
  clip_->addChild(typed_);
  caret_ = Rectangle(clip_, CaretColour, eng::Rect(0, fh * 0.18f, std::max(2.0f, CaretWidth * w), fh * 0.64f));

  // Two equal buttons with one pad between them: an inner width of 304 and a pad of 20 give 142
  // each.
  const float bw2 = (inner - pad) / 2;
  cancelRect_ = Offset(Button(box, "CANCEL", CancelColour, eng::Rect(pad, pad, bw2, bh), ButtonTextSize * w), at);
  okRect_ = Offset(Button(box, "OK", OkColour, eng::Rect(pad + bw2 + pad, pad, bw2, bh), ButtonTextSize * w), at);
  scroll_ = 0;
  Refresh();
}

void InputBox::Refresh() {
  if (!panel_) return;
  const float w = eng::Director::getInstance()->getWinSize().width, size = FieldTextSize * w;
  const float fh = field_->getContentSize().height, room = clip_->getClipRect().size.width;
  // What is being composed stands at the caret, or in place of the selection it will replace.
  const bool replacing = edit_.IsAllSelected() && !composing_.empty();
  const std::string before = replacing ? "" : edit_.Text().substr(0, edit_.Caret()) + composing_;
  const std::string after = replacing ? "" : edit_.Text().substr(edit_.Caret());
  typed_->setString(Shown(replacing ? composing_ : before + after));
  const float full = typed_->getContentSize().width;
  // With nothing after the caret the label's own width is the answer; otherwise the part before it
  // is measured, placeholders included, as that is what is drawn.
  const float caretX = replacing || after.empty() ? full : TextWidth(Shown(before), size);
  const float caretW = caret_->getContentSize().width;
  // Scrolls just enough to show the whole caret: with room 288, caret width 2 and the caret at
  // 350, scroll becomes 64. The next line does the same at the left edge, and text that fits
  // entirely resets the scroll to 0.
  if (caretX - scroll_ > room - caretW) scroll_ = caretX - room + caretW;
  if (caretX < scroll_) scroll_ = caretX;
  if (full + caretW <= room) scroll_ = 0;
  const float x0 = fieldPad_ - scroll_;
  typed_->setPosition(x0, fh / 2);
  caret_->setPosition(x0 + caretX, caret_->getPositionY());
  selection_->setVisible(edit_.IsAllSelected() && !replacing);
  selection_->setContentSize(eng::Size(full, selection_->getContentSize().height));
  selection_->setPosition(x0, selection_->getPositionY());
  // Restarts the blink, so the caret is visible right after each edit or move.
  blinkFrom_ = eng::Clock::nowSeconds();
  Frame();
}

void InputBox::Frame() {
  if (!panel_) return;
  eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
  // After a scene change the panel moves to the new scene, keeping the text and caret as they
  // were.
  if (scene && panel_->getParent() != scene) {
    panel_->removeFromParent();
    scene->addChild(panel_, Z);
  }
  const double t = eng::Clock::nowSeconds() - blinkFrom_;
  // Visible in the first half of each one-second cycle: 1.2 s gives phase 0.2 and shows it, 0.7 s
  // hides it. A selection hides the caret altogether.
  caret_->setVisible(!edit_.IsAllSelected() && std::fmod(std::max(0.0, t), 2 * BlinkSeconds) < BlinkSeconds);
}

void InputBox::Close() {
  if (!panel_) return;
  if (hasWindow_) SDL_StopTextInput();
  panel_->removeFromParent();
  panel_->release();
  panel_ = nullptr;
  // These nodes belong to the panel's tree, so the pointers must not outlive it.
  field_ = selection_ = caret_ = nullptr;
  clip_ = nullptr;
  typed_ = nullptr;
  done_ = nullptr;
}

void InputBox::Cancel() {
  if (!panel_) return;
  eng::log("host input box cancelled");
  Close();
}

void InputBox::Confirm() {
  if (!panel_) return;
  // Callback and text are taken out before Close, which clears done_. Calling it last, on a local
  // copy, lets the callback open another box without disturbing this answer.
  auto done = std::move(done_);
  std::string text = edit_.Text();
  Close();
  if (done) done(text);
}

void InputBox::Type(const std::string& utf8) {
  if (!panel_) return;
  edit_.Insert(utf8);
  Refresh();
}

bool InputBox::TakeBack() {
  if (!panel_) return false;
  Cancel();
  return true;
}

bool InputBox::TakeEvent(const SDL_Event& e) {
  if (!panel_) return false;
  switch (e.type) {
    case SDL_TEXTINPUT:
      // The committed text takes the place of the composition; left uncleared, both would be
      // drawn.
      composing_.clear();
      Type(e.text.text);
      return true;
    case SDL_TEXTEDITING:
      // An input method's text being composed shows at the caret until it is committed.
      composing_ = InputText::Clean(e.edit.text);
      Refresh();
      return true;
    case SDL_KEYUP:
      // Releases are taken as well, so the game doesn't see the end of a key press it was never
      // given.
      return true;
    case SDL_KEYDOWN:
      break;
    default:
      return false;
  }
  const SDL_Keycode key = e.key.keysym.sym;
  const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0, shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
  // Auto-repeat is ignored here and for Enter, so a key still held from before the box opened
  // doesn't close it at once.
  if ((key == SDLK_ESCAPE || key == SDLK_AC_BACK) && !e.key.repeat) {
    Cancel();
  } else if ((key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2) && !e.key.repeat) {
    Confirm();
  } else if ((ctrl && key == SDLK_v) || (shift && key == SDLK_INSERT)) {
    if (char* pasted = SDL_GetClipboardText()) {
      Type(pasted);
      // SDL hands over the clipboard copy, which must be freed with SDL_free. Insert has already
      // turned its line breaks into spaces and cut it to the limit.
      SDL_free(pasted);
    }
  } else if (ctrl && (key == SDLK_c || key == SDLK_x) && edit_.IsAllSelected()) {
    SDL_SetClipboardText(edit_.Text().c_str());
    // With everything selected, Backspace empties the text, which completes the cut.
    if (key == SDLK_x) edit_.Backspace();
  } else if (ctrl && key == SDLK_a) {
    edit_.SelectAll();
  } else if (key == SDLK_BACKSPACE) {
    edit_.Backspace();
  } else if (key == SDLK_DELETE) {
    edit_.Delete();
  } else if (key == SDLK_LEFT) {
    edit_.Left();
  } else if (key == SDLK_RIGHT) {
    edit_.Right();
  } else if (key == SDLK_HOME || key == SDLK_UP) {
    edit_.Home();
  } else if (key == SDLK_END || key == SDLK_DOWN) {
    edit_.End();
  }
  // Does nothing if the key closed the box, since panel_ is then null.
  Refresh();
  return true;
}

bool InputBox::touchBegan(eng::Touch*) { return panel_ != nullptr; }

void InputBox::touchEnded(eng::Touch* touch) {
  if (!panel_) return;
  const eng::Vec2 from = touch->getStartLocation(), at = touch->getLocation();
  // A press counts when it starts and ends in the same rectangle, so sliding off a button before
  // lifting abandons it.
  const auto pressed = [&](const eng::Rect& r) { return r.containsPoint(from) && r.containsPoint(at); };
  if (pressed(okRect_)) {
    Confirm();
  } else if (pressed(cancelRect_)) {
    Cancel();
  } else if (pressed(fieldRect_)) {
    edit_.End();
    Refresh();
  }
}

}  // namespace desktop
