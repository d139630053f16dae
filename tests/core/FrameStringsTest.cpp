// String, number, time-format and colour utilities, with the message separators as hostile input.
#include <gtest/gtest.h>

#include "frame/VexelUtil.h"

using V = VexelUtil;
using Pieces = std::vector<std::string>;

// Every separator closes a piece, even an empty one, while text after the last separator counts
// only if there is some. So "a|" gives one piece, "|" gives one empty piece, and "1~2~~" gives
// "1", "2" and a single empty piece. The text table relies on the same rule for its empty entries.
TEST(FrameStrings, SplitKeepsInnerEmptyPiecesButNoTrailingOne) {
  struct Row {
    const char* s;
    char sep;
    Pieces want;
  } rows[] = {
      {"a||b", '|', {"a", "", "b"}},
      {"a|", '|', {"a"}},
      {"", '|', {}},
      {"|", '|', {""}},
      {"|a", '|', {"", "a"}},
      {"abc", '|', {"abc"}},
      {"x`y``z`", '`', {"x", "y", "", "z"}},
      {"1~2~~", '~', {"1", "2", ""}},
      {"caf\xc3\xa9^\xf0\x9f\x98\x80", '^', {"caf\xc3\xa9", "\xf0\x9f\x98\x80"}},
  };
  for (const Row& r : rows) EXPECT_EQ(V::split(r.s, r.sep), r.want) << "split of \"" << r.s << "\"";
}

TEST(FrameStrings, SplitAppendingFormAppendsAndReturnsTheList) {
  Pieces list = {"keep"};
  // The list is filled in place after what it already holds, and the returned list has the same
  // contents.
  Pieces got = V::split("a,b", ',', list);
  EXPECT_EQ(list, (Pieces{"keep", "a", "b"}));
  EXPECT_EQ(got, list);
}

// The search goes on after the inserted text, so replacing "a" by "aa" in "aaa" gives six letters
// and stops; rescanning would never end. An empty search text matches nothing and leaves the input
// as it is.
TEST(FrameStrings, StrReplaceNeverRescansInsertedText) {
  struct Row {
    const char *s, *from, *to, *want;
  } rows[] = {
      {"aaa", "a", "aa", "aaaaaa"},
      {"Level {level} of {level}", "{level}", "6", "Level 6 of 6"},
      {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
      {"a`b`c", "`", "", "abc"},
      {"x~y", "~", "~~", "x~~y"},
      {"no match", "zz", "y", "no match"},
  };
  for (const Row& r : rows) EXPECT_EQ(V::StrReplace(r.s, r.from, r.to), r.want) << r.s << " / " << r.from;
}

// Letters are lowered, digits, "_" and "-" stay, and the rest goes: spaces, punctuation,
// separators and each byte of a multi-byte character. The result may be empty, and an empty text
// still passes IsStrSafe.
TEST(FrameStrings, StrSafeDropsSeparatorsAndMultiByteCharacters) {
  struct Row {
    const char *in, *want;
  } rows[] = {
      {"John Smith!", "johnsmith"},
      {"a`b~c^d,e:f|g", "abcdefg"},
      {"Ann_Lee-2", "ann_lee-2"},
      {"Jos\xc3\xa9\xf0\x9f\x98\x80", "jos"},
      {"`~^,:|", ""},
      {"", ""},
  };
  for (const Row& r : rows) {
    std::string out = V::StrSafe(r.in);
    EXPECT_EQ(out, r.want) << r.in;
    EXPECT_TRUE(V::IsStrSafe(out)) << r.in;
  }
  // The second form drops "`", "~" and "^" but lets the comma through, so its result may still be
  // cut by a comma split.
  EXPECT_EQ(V::StrSafe2("a`b~c^d,e"), "abcd,e");
  EXPECT_FALSE(V::IsStrSafe("a b"));
}

// The bytes of an accented letter must pass through untouched: changing them one at a time, as if
// each were a character, could break the UTF-8 sequence.
TEST(FrameStrings, CaseChangesTouchOnlyAsciiLetters) {
  EXPECT_EQ(V::ToUpper("msg_ok \xc3\xa9z"), "MSG_OK \xc3\xa9Z");
  EXPECT_EQ(V::ToLower("ABC-\xc3\x89Z"), "abc-\xc3\x89z");
}

// From a million up the number is cut to whole millions whatever the flag says, so 2500000 gives
// "2M". From 100000 the flag cuts to whole thousands, 123456 giving "123k"; otherwise one space
// goes before the last three digits. Both cuts drop the remainder without rounding. Negative
// numbers come out as plain digits, with neither separator nor suffix.
TEST(FrameStrings, FormatNumberInsertsOneSeparatorOrAbbreviates) {
  struct Row {
    int n;
    bool abbreviate;
    const char* want;
  } rows[] = {
      {999, false, "999"},
      {1000, false, "1 000"},
      {12345, true, "12 345"},
      {99999, true, "99 999"},
      {100000, true, "100k"},
      {123456, true, "123k"},
      {123456, false, "123 456"},
      {999999, false, "999 999"},
      {1000000, false, "1M"},
      {2500000, true, "2M"},
      {0, false, "0"},
      {-5, false, "-5"},
      {-123456, true, "-123456"},
      {2147483647, false, "2147M"},
  };
  for (const Row& r : rows) EXPECT_EQ(V::FormatNumber(r.n, r.abbreviate), r.want) << r.n << " " << r.abbreviate;
}

TEST(FrameStrings, NumberTexts) {
  EXPECT_EQ(V::IntToString(-42), "-42");
  // Tiny values of either sign become a bare "0", with no exponent and no minus sign.
  EXPECT_EQ(V::FloatToString(0.000001f), "0");
  EXPECT_EQ(V::FloatToString(-0.000009f), "0");
  EXPECT_EQ(V::FloatToString(2.5f), "2.5");
  EXPECT_EQ(V::FloatToString(1.0f / 3.0f), "0.333333");
  // As floats, 2.345 is stored slightly above its written value and -1.005 slightly nearer zero,
  // so they round to 2.35 and -1. Trailing zeros are dropped.
  EXPECT_EQ(V::Round2DP(2.345f), "2.35");
  EXPECT_EQ(V::Round2DP(-1.005f), "-1");
  EXPECT_EQ(V::Round2DP(3.0f), "3");
}

// The fraction of a second is cut, so 75.9 s is 75 s, shown as 1:15. Seconds are padded to two
// digits, minutes are not.
TEST(FrameStrings, TimeTextsTruncateTowardZero) {
  struct Row {
    float s;
    const char *mmss, *ms;
  } rows[] = {
      {75.9f, "1:15", "1m 15s"}, {59.99f, "0:59", "0m 59s"},    {600.0f, "10:00", "10m 00s"},
      {0.0f, "0:00", "0m 00s"},  {3599.0f, "59:59", "59m 59s"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(V::GetTimeMinsSecs(r.s), r.mmss) << r.s;
    EXPECT_EQ(V::GetTimeMinsSecs2(r.s), r.ms) << r.s;
  }
  EXPECT_EQ(V::GetTimeMinsSecs(1e30f), "0:00");  // out of range: no undefined conversion
}

TEST(FrameStrings, ClampsAndRangesIncludeBothEnds) {
  EXPECT_EQ(V::ClampInt(-1, 0, 10), 0);
  EXPECT_EQ(V::ClampInt(11, 0, 10), 10);
  EXPECT_EQ(V::ClampInt(10, 0, 10), 10);
  EXPECT_FLOAT_EQ(V::Clamp(0.5f, 0, 1), 0.5f);
  EXPECT_FLOAT_EQ(V::Clamp(2, 0, 1), 1);
  EXPECT_TRUE(V::IsBetweenInt(3, 3, 5));
  EXPECT_TRUE(V::IsBetweenInt(5, 3, 5));
  EXPECT_FALSE(V::IsBetweenInt(6, 3, 5));
  EXPECT_FALSE(V::IsBetweenInt(2, 3, 5));
}

TEST(FrameStrings, ColoursFromIntsAndMixes) {
  // The integer is read as 0xRRGGBB with red in the highest of the three bytes; -1 has all bits
  // set and so gives white.
  EXPECT_EQ(V::ColorFromInt(0xEEE177), eng::Color3B(0xEE, 0xE1, 0x77));
  EXPECT_EQ(V::ColorFromInt(-1), eng::Color3B(255, 255, 255));
  // The last argument is the share of the second value: 10 + (20 - 10) * 0.25 = 12.5.
  EXPECT_FLOAT_EQ(V::MixColorFloat(10, 20, 0.25f), 12.5f);
  // Half way between 0 and 255 is 127.5, which is cut to 127 in either direction.
  EXPECT_EQ(V::MixColors({0, 100, 255}, {255, 200, 0}, 0.5f), eng::Color3B(127, 150, 127));
  // A share of 2 would reach 510, which does not fit a colour byte; the result has to stop at 255
  // instead of wrapping.
  EXPECT_EQ(V::MixColors({0, 0, 0}, {255, 255, 255}, 2.0f), eng::Color3B(255, 255, 255));
}

TEST(FrameStrings, SmallTextHelpers) {
  // The limit counts the characters kept, not the dots, so a limit of 3 can give six characters.
  EXPECT_EQ(V::AbbreviateText("abcdef", 3), "abc...");
  EXPECT_EQ(V::AbbreviateText("ab", 3), "ab");
  EXPECT_EQ(V::GetFileNameFromPath("avatars/m01.png"), "m01.png");
  EXPECT_EQ(V::GetFileNameFromPath("plain"), "plain");
}
