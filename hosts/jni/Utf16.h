// Conversion between UTF-8 and UTF-16 for the JNI bridge. JNI's own "UTF" string functions speak
// modified UTF-8, which writes every character outside the Basic Multilingual Plane as two 3-byte
// surrogates and refuses real 4-byte sequences; converting through UTF-16 keeps every character intact.
// Malformed input (a stray continuation byte, an overlong or truncated sequence, a lone surrogate)
// becomes U+FFFD instead of corrupting its neighbours. No JNI header is needed here.
#pragma once

#include <cstdint>
#include <string>

namespace jnihost {

// UTF-8 bytes to UTF-16 code units.
std::u16string Utf8ToUtf16(const std::string& in);
// UTF-16 code units to UTF-8 bytes.
std::string Utf16ToUtf8(const char16_t* in, size_t length);
inline std::string Utf16ToUtf8(const std::u16string& in) { return Utf16ToUtf8(in.data(), in.size()); }

}  // namespace jnihost
