// The host's input box: a modal box the desktop host draws over the game (the phone's text dialog),
// with the title, the message (several lines), a text field with a caret, and CANCEL and OK. Typing
// comes from SDL's text input, so accents, other scripts and emoji arrive as UTF-8 (an input method's
// text shows at the caret while it is composed); what the game's font cannot draw shows as a
// placeholder box. Enter or OK confirms and hands the text to `done`; Escape, CANCEL or the back key
// closes it without an answer. While it is open it takes every key, touch and back press, so none
// reaches the game. Driver mode types into it (CoreApp.cpp's "type").
#pragma once

#include <functional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Touch.h"
#include "hosts/desktop/InputText.h"

union SDL_Event;

namespace eng {
class Node;
class LayerColor;
class TtfLabel;
class ClipNode;
}  // namespace eng

namespace desktop {

class InputBox final : public eng::TouchReceiver {
 public:
  // --- look
  static constexpr const char* Font = "fonts/MuseoSans_700.ttf";
  static constexpr const char* Placeholder = "\u25A1";  // for what the font cannot draw
  static constexpr int Z = (1 << 20) - 1;               // under the host's toasts, over the game
  static constexpr int TouchPriority = -100001;         // ahead of the game and the host's overlay
  static constexpr double BlinkSeconds = 0.5;           // the caret's on and off time

  // --- life cycle (main thread)
  // Shows the box; one already open is replaced without an answer. `hasWindow`: SDL's text input is
  // started (headless, only the driver types).
  void Open(const std::string& title, const std::string& text, const std::string& current, bool hasWindow,
            std::function<void(const std::string&)> done);
  bool IsOpen() const { return panel_ != nullptr; }
  void Confirm();  // answers with the text and closes
  void Cancel();   // closes without an answer
  void Close();    // as Cancel; for the host closing
  // Every frame: follow the running scene, blink the caret.
  void Frame();

  // --- input while open
  void Type(const std::string& utf8);  // as typed at the caret
  // A window event: typing, the editing keys, Enter, Escape, paste and copy. True when the box took it
  // (every key while it is open); false when closed or for events that are not keys.
  bool TakeEvent(const SDL_Event& event);
  // The back key (the driver's "back", the phone's): cancels; true when the box was open.
  bool TakeBack();

  const InputText& Edit() const { return edit_; }

  // --- touches: taken while open; CANCEL and OK answer
  bool touchBegan(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;

 private:
  void Build(const std::string& title, const std::string& text);
  void Refresh();  // the field after an edit
  std::string Shown(const std::string& text);
  bool FontHas(char32_t cp);

  InputText edit_;
  std::string composing_;  // an input method's uncommitted text
  std::function<void(const std::string&)> done_;
  bool hasWindow_ = false, registered_ = false;
  double blinkFrom_ = 0;
  eng::Node* panel_ = nullptr;  // the dimmed screen and everything on it; retained
  eng::LayerColor* field_ = nullptr;
  eng::ClipNode* clip_ = nullptr;
  eng::TtfLabel* typed_ = nullptr;
  eng::LayerColor* selection_ = nullptr;
  eng::LayerColor* caret_ = nullptr;
  eng::Rect okRect_, cancelRect_, fieldRect_;  // in the screen's space
  float fieldPad_ = 0, scroll_ = 0;
};

// The host's one input box.
extern InputBox HostInputBox;

}  // namespace desktop
