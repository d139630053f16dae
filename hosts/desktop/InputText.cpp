#include "hosts/desktop/InputText.h"

#include <vector>

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t Joiner = 0x200D;

// One code point at `at`: its length in bytes (1 for a malformed or cut sequence, read as U+FFFD).
size_t DecodeAt(const std::string& s, size_t at, char32_t* cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(at);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || at + n > s.size()) {
    *cp = Replacement;
    return 1;
  }
  char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) {
      *cp = Replacement;
      return 1;
    }
    v = (v << 6) | (b(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
    *cp = Replacement;
    return 1;
  }
  *cp = v;
  return n;
}

void Encode(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += char(cp);
  } else if (cp < 0x800) {
    *out += char(0xC0 | (cp >> 6));
    *out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += char(0xE0 | (cp >> 12));
    *out += char(0x80 | ((cp >> 6) & 0x3F));
    *out += char(0x80 | (cp & 0x3F));
  } else {
    *out += char(0xF0 | (cp >> 18));
    *out += char(0x80 | ((cp >> 12) & 0x3F));
    *out += char(0x80 | ((cp >> 6) & 0x3F));
    *out += char(0x80 | (cp & 0x3F));
  }
}

bool In(char32_t cp, char32_t lo, char32_t hi) { return cp >= lo && cp <= hi; }

// Invisible by themselves: they only change the character before them.
bool IsSelector(char32_t cp) { return In(cp, 0xFE00, 0xFE0F) || In(cp, 0xE0100, 0xE01EF) || In(cp, 0xE0020, 0xE007F); }

// Code points that belong to the character before them.
bool Extends(char32_t cp) {
  return In(cp, 0x0300, 0x036F) || In(cp, 0x1AB0, 0x1AFF) || In(cp, 0x1DC0, 0x1DFF) || In(cp, 0x20D0, 0x20FF) ||
         In(cp, 0xFE20, 0xFE2F) || In(cp, 0x1F3FB, 0x1F3FF) || IsSelector(cp) || cp == Joiner;
}

bool IsRegionalLetter(char32_t cp) { return In(cp, 0x1F1E6, 0x1F1FF); }

// Byte offsets of every cluster start, and the text's end.
std::vector<size_t> Boundaries(const std::string& s) {
  std::vector<size_t> out;
  size_t i = 0;
  while (i < s.size()) {
    out.push_back(i);
    char32_t cp = 0;
    i += DecodeAt(s, i, &cp);
    bool joined = false;
    if (IsRegionalLetter(cp) && i < s.size()) {  // a flag is two of them
      char32_t next = 0;
      size_t n = DecodeAt(s, i, &next);
      if (IsRegionalLetter(next)) i += n;
    }
    while (i < s.size()) {
      char32_t next = 0;
      size_t n = DecodeAt(s, i, &next);
      if (!joined && !Extends(next)) break;
      i += n;
      joined = next == Joiner;  // the character after a joiner is part of this one
    }
  }
  out.push_back(s.size());
  return out;
}

}  // namespace

std::string InputText::Clean(const std::string& typed) {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    char32_t cp = 0;
    i += DecodeAt(typed, i, &cp);
    if (cp == '\n' || cp == '\r' || cp == '\t') cp = ' ';
    if (cp < 0x20 || In(cp, 0x7F, 0x9F)) continue;
    Encode(cp, &out);
  }
  return out;
}

size_t InputText::NextCluster(const std::string& text, size_t at) {
  for (size_t b : Boundaries(text))
    if (b > at) return b;
  return text.size();
}

size_t InputText::PreviousCluster(const std::string& text, size_t at) {
  size_t previous = 0;
  for (size_t b : Boundaries(text)) {
    if (b >= at) break;
    previous = b;
  }
  return previous;
}

std::string InputText::Drawable(const std::string& text, const std::function<bool(char32_t)>& hasGlyph,
                                const std::string& placeholder) {
  std::string out;
  std::vector<size_t> bounds = Boundaries(text);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    std::string visible;
    bool drawable = true;
    for (size_t i = bounds[k]; i < bounds[k + 1];) {
      char32_t cp = 0;
      i += DecodeAt(text, i, &cp);
      if (cp == Joiner || IsSelector(cp)) continue;
      if (!hasGlyph(cp)) drawable = false;
      Encode(cp, &visible);
    }
    out += drawable ? visible : placeholder;
  }
  return out;
}

void InputText::Reset(const std::string& text) {
  text_.clear();
  caret_ = 0;
  selected_ = false;
  Insert(text);
  selected_ = true;
}

void InputText::EraseSelection() {
  if (selected_) {
    text_.clear();
    caret_ = 0;
  }
  selected_ = false;
}

void InputText::Insert(const std::string& typed) {
  std::string clean = Clean(typed);
  if (clean.empty()) return;  // nothing typed leaves a selection as it was
  EraseSelection();
  if (text_.size() + clean.size() > MaxBytes) {
    // Cut at a cluster boundary of what is typed, so no half character is left behind.
    size_t room = MaxBytes - text_.size(), cut = 0;
    for (size_t b : Boundaries(clean))
      if (b <= room) cut = b;
    clean.resize(cut);
  }
  text_.insert(caret_, clean);
  caret_ += clean.size();
  // Typing next to a cluster can join it (an accent after a letter): keep the caret on a boundary.
  size_t before = PreviousCluster(text_, caret_ + 1);
  if (before < caret_ && NextCluster(text_, before) > caret_) caret_ = NextCluster(text_, before);
}

void InputText::Backspace() {
  if (selected_ || caret_ == 0) return EraseSelection();
  size_t from = PreviousCluster(text_, caret_);
  text_.erase(from, caret_ - from);
  caret_ = from;
}

void InputText::Delete() {
  if (selected_ || caret_ == text_.size()) return EraseSelection();
  text_.erase(caret_, NextCluster(text_, caret_) - caret_);
}

void InputText::Left() {
  if (selected_) {
    selected_ = false;
    caret_ = 0;
    return;
  }
  caret_ = PreviousCluster(text_, caret_);
}

void InputText::Right() {
  if (selected_) {
    selected_ = false;
    caret_ = text_.size();
    return;
  }
  caret_ = NextCluster(text_, caret_);
}

void InputText::Home() {
  selected_ = false;
  caret_ = 0;
}

void InputText::End() {
  selected_ = false;
  caret_ = text_.size();
}

void InputText::SelectAll() {
  selected_ = true;
  caret_ = text_.size();
}
