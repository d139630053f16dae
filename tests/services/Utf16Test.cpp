// The JNI bridge converts through UTF-16 so that every character survives; malformed UTF-8 must not
// corrupt its neighbours.
#include "hosts/jni/Utf16.h"

#include <gtest/gtest.h>

namespace {

// Each row is checked in both directions, so a fault in one converter cannot be hidden by a
// matching fault in the other.
TEST(Utf16, EveryPlaneRoundTrips) {
  struct Row {
    const char* name;
    // The string types carry their own length, which the embedded NUL row needs: its explicit
    // length of 3 keeps the byte after the NUL.
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {"ascii with separators", "Guest`~^,:|", u"Guest`~^,:|"},
      {"two-byte", "Zo\xC3\xAB", u"Zo\u00EB"},
      {"three-byte", "\xE4\xB8\xAD", u"\u4E2D"},
      {"emoji outside the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"empty", "", u""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(jnihost::Utf8ToUtf16(r.utf8), r.utf16);
    EXPECT_EQ(jnihost::Utf16ToUtf8(r.utf16), r.utf8);
  }
}

// Each rejected byte yields one U+FFFD of its own, so F0 9F 98 gives three. Only one direction is
// checked, since a replacement cannot be turned back into the original byte.
TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
  struct Row {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated at the end", "a\xF0\x9F\x98", u"a\uFFFD\uFFFD\uFFFD"},
      {"lead followed by ascii", "\xE4z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead byte", "\xFF", u"\uFFFD"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(jnihost::Utf8ToUtf16(r.utf8), r.utf16);
  }
  // Lone surrogates from the Java side.
  std::u16string lone = {u'a', static_cast<char16_t>(0xD83D), u'b', static_cast<char16_t>(0xDE00)};
  // The b between the halves stops them from pairing up. The expected literal is split because a
  // hex escape would swallow that b.
  EXPECT_EQ(jnihost::Utf16ToUtf8(lone),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

}  // namespace
