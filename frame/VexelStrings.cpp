// String, number and colour utilities. Everything works on bytes: UTF-8 text passes through unchanged
// except where a rule names ASCII letters.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "frame/VexelUtil.h"

std::vector<std::string> VexelUtil::split(const std::string& s, char sep) {
  std::vector<std::string> elems;
  return split(s, sep, elems);
}

// A separator at the very end adds no empty last piece; empty pieces inside are kept.
std::vector<std::string> VexelUtil::split(const std::string& s, char sep, std::vector<std::string>& elems) {
  size_t start = 0;
  while (start < s.size()) {
    size_t pos = s.find(sep, start);
    if (pos == std::string::npos) {
      elems.push_back(s.substr(start));
      break;
    }
    elems.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  return elems;
}

// Scanning resumes after the inserted text, so a `to` that contains `from` never grows without end.
std::string VexelUtil::StrReplace(std::string s, const std::string& from, const std::string& to) {
  if (from.empty() || s.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

std::string VexelUtil::ToUpper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string VexelUtil::ToLower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A player name passes through here before it is stored or sent: whatever survives cannot break a
// backquote-, tilde-, caret-, comma- or colon-separated message. Bytes of multi-byte characters go too.
std::string VexelUtil::StrSafe(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      out.push_back(c);
    else if (c >= 'A' && c <= 'Z')
      out.push_back(static_cast<char>(c - 'A' + 'a'));
  }
  return out;
}

std::string VexelUtil::StrSafe2(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '`' && c != '~' && c != '^') out.push_back(c);
  return out;
}

bool VexelUtil::IsStrSafe(const std::string& s) {
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string VexelUtil::AbbreviateText(const std::string& s, int n) {
  if (n < 0 || s.size() < static_cast<size_t>(n)) return s;
  return s.substr(0, static_cast<size_t>(n)) + "...";
}

std::string VexelUtil::GetFileNameFromPath(const std::string& path) {
  size_t pos = path.rfind('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string VexelUtil::IntToString(int n) { return std::to_string(n); }

std::string VexelUtil::LongToString(long n) { return std::to_string(n); }

// Stream formatting: six significant digits, no trailing zeros.
std::string VexelUtil::FloatToString(float f) {
  if (std::fabs(f) < 0.00001f) return "0";
  std::ostringstream out;
  out << f;
  return out.str();
}

std::string VexelUtil::Round2DP(float f) {
  return FloatToString(static_cast<float>(std::round(static_cast<double>(f) * 100.0) / 100.0));
}

// Only one separator is ever inserted: numbers of seven digits and more are shown in millions anyway,
// and abbreviated ones from six digits in thousands.
std::string VexelUtil::FormatNumber(int n, bool abbreviate) {
  if (n > 999999) return std::to_string(n / 1000000) + "M";
  if (n > 99999 && abbreviate) return std::to_string(n / 1000) + "k";
  if (n <= 999) return std::to_string(n);
  std::string digits = std::to_string(n);
  return digits.substr(0, digits.size() - 3) + " " + digits.substr(digits.size() - 3);
}

float VexelUtil::Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

int VexelUtil::ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool VexelUtil::IsBetweenInt(int v, int lo, int hi) { return lo <= v && v <= hi; }

bool VexelUtil::IsBetween(float v, float lo, float hi) { return lo <= v && v <= hi; }

// Minutes and seconds both truncate toward zero; a value beyond the range of long (or not a number)
// shows as 0:00 rather than being converted with undefined behaviour.
static void SplitMinsSecs(float seconds, long* mins, long* secs) {
  double s = static_cast<double>(seconds);
  if (!(std::fabs(s) < 1e15)) s = 0;
  long total = static_cast<long>(s);
  *mins = total / 60;
  *secs = total % 60;
}

std::string VexelUtil::GetTimeMinsSecs(float seconds) {
  long mins, secs;
  SplitMinsSecs(seconds, &mins, &secs);
  char buf[64];
  snprintf(buf, sizeof buf, "%ld:%02ld", mins, secs);
  return buf;
}

std::string VexelUtil::GetTimeMinsSecs2(float seconds) {
  long mins, secs;
  SplitMinsSecs(seconds, &mins, &secs);
  char buf[64];
  snprintf(buf, sizeof buf, "%ldm %02lds", mins, secs);
  return buf;
}

eng::Color3B VexelUtil::ColorFromInt(int rgb) {
  unsigned v = static_cast<unsigned>(rgb);
  return eng::Color3B(static_cast<uint8_t>((v >> 16) & 0xff), static_cast<uint8_t>((v >> 8) & 0xff),
                      static_cast<uint8_t>(v & 0xff));
}

float VexelUtil::MixColorFloat(float a, float b, float t) { return (1 - t) * a + t * b; }

// Each channel is clamped to a byte before truncation so a t outside 0..1 cannot wrap around.
static uint8_t MixByte(uint8_t a, uint8_t b, float t) {
  float v = VexelUtil::MixColorFloat(a, b, t);
  return static_cast<uint8_t>(VexelUtil::Clamp(v, 0.0f, 255.0f));
}

eng::Color3B VexelUtil::MixColors(eng::Color3B a, eng::Color3B b, float t) {
  return eng::Color3B(MixByte(a.r, b.r, t), MixByte(a.g, b.g, t), MixByte(a.b, b.b, t));
}
