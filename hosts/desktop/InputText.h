// The text being edited in the host's input box: UTF-8 edited by clusters (a letter with its accents,
// an emoji with its modifiers and joined parts, a flag's two letters), so the caret never stands
// inside one and Backspace removes what the player sees as one character. Opened with its whole text
// selected, so the first key typed replaces it. Also the text as drawn in a given font: a cluster the
// font cannot draw shows as one placeholder instead of a row of empty boxes or nothing. No SDL, no GL.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class InputText {
 public:
  // --- limits
  static constexpr size_t MaxBytes = 128;  // typing or pasting more is cut at a cluster boundary

  // --- editing
  void Reset(const std::string& text);  // cleaned like typed text, whole text selected
  // At the caret, replacing the selection: control characters are dropped, line breaks and tabs
  // become spaces, malformed UTF-8 becomes U+FFFD; what would pass MaxBytes is left out.
  void Insert(const std::string& typed);
  void Backspace();  // the selection, else the cluster before the caret
  void Delete();     // the selection, else the cluster after the caret
  void Left();
  void Right();
  void Home();
  void End();
  void SelectAll();

  // --- state
  const std::string& Text() const { return text_; }
  size_t Caret() const { return caret_; }  // byte offset, always at a cluster boundary
  bool IsAllSelected() const { return selected_ && !text_.empty(); }

  // --- clusters and drawing
  // The byte offset of the cluster boundary after / before `at` (the text's ends stay put).
  static size_t NextCluster(const std::string& text, size_t at);
  static size_t PreviousCluster(const std::string& text, size_t at);
  // The text with every cluster the font cannot draw (hasGlyph false for one of its visible code
  // points) replaced by `placeholder`; the invisible joiners and selectors are left out.
  static std::string Drawable(const std::string& text, const std::function<bool(char32_t)>& hasGlyph,
                              const std::string& placeholder);
  // Typed text cleaned as Insert cleans it, whole.
  static std::string Clean(const std::string& typed);

 private:
  void EraseSelection();

  std::string text_;
  size_t caret_ = 0;
  bool selected_ = false;
};
