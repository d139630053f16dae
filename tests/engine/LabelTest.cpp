// Bitmap-font labels with the fixture font tiny.fnt (lineHeight 10, base 8; A, B, V advance 7,
// W advance 8 with 9 pixels of ink, i advance 3, space 4; kerning A-V −2): line breaks, word
// wrap on both sides of the width, alignment, sizes from the metrics, glyph quads.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestKit.h"

using namespace eng;

namespace enginetest {
namespace {

class LabelTest : public EngineTest {};

const char* Font = "fonts/tiny.fnt";

TEST_F(LabelTest, LayoutSizesFromTheFontMetrics) {
  struct Case {
    const char* name;
    const char* text;
    float width;
    Size size;
    int lines;
  };
  // "AB" is 7 + 7 = 14 wide, so two words with a space take 14 + 4 + 14 = 32: they share a line at
  // width 32 but not at 31. All three take 50. "AV" is 7 + 7 - 2 = 12, and "ABABAB" is 6 * 7 = 42,
  // which widens the label past the width of 10 it was given. Each line adds 10 to the height, the
  // empty one included.
  const Case cases[] = {
      {"one glyph", "A", 0, {7, 10}, 1},
      {"offset ink of B reaches its advance", "AB", 0, {14, 10}, 1},
      {"kerning pulls V under A", "AV", 0, {12, 10}, 1},
      {"ink wider than the advance counts", "W", 0, {9, 10}, 1},
      {"explicit line breaks", "AB\nA\n\nB", 0, {14, 40}, 4},
      {"wraps when the next word does not fit", "AB AB AB", 31, {14, 30}, 3},
      {"fits exactly at the width", "AB AB AB", 32, {32, 20}, 2},
      {"a word longer than the width keeps its own line", "i ABABAB i", 10, {42, 30}, 3},
      {"no width: no wrapping", "AB AB AB", 0, {50, 10}, 1},
      {"empty text", "", 0, {0, 0}, 0},
      {"characters missing from the font are skipped", "A?B", 0, {14, 10}, 1},
  };
  // One capture spans all the cases, so the single line expected below also shows that only the
  // "?" case logs anything.
  LogCapture logs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Label* l = Label::create(c.text, Font, c.width);
    ASSERT_TRUE(l->hasFont());
    EXPECT_FLOAT_EQ(l->getContentSize().width, c.size.width);
    EXPECT_FLOAT_EQ(l->getContentSize().height, c.size.height);
    EXPECT_EQ(l->getLineCount(), c.lines);
    EXPECT_EQ(l->getString(), c.text);
  }
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("U+003F"), std::string::npos) << logs.lines[0];
}

TEST_F(LabelTest, AlignmentPlacesLinesAgainstTheWidestAndGlyphsUseTheirOffsets) {
  struct Case {
    TextAlignment align;
    float secondLineX;  // left edge of "A" on the shorter line
  };
  // The first line is 14 wide and the second 7, which leaves 7 to share out: none before a
  // left-aligned line, half of it (3.5) when centred, all 7 when right-aligned.
  for (Case c : {Case{TextAlignment::Left, 0}, Case{TextAlignment::Center, 3.5f}, Case{TextAlignment::Right, 7}}) {
    SCOPED_TRACE(int(c.align));
    Label* l = Label::create("AB\nA", Font, 0, c.align);
    const auto& g = l->getPlacedGlyphs();
    ASSERT_EQ(g.size(), 3u);
    // Line 0, "A": top edge at the content top (20) less yoffset 2, 8 high.
    EXPECT_FLOAT_EQ(g[0].rect.getMinY(), 10);
    EXPECT_FLOAT_EQ(g[1].rect.getMinX(), 8);  // B: pen 7 + xoffset 1
    EXPECT_EQ(g[2].line, 1);
    EXPECT_FLOAT_EQ(g[2].rect.getMinX(), c.secondLineX);
    // The second line's top is at 20 - 10 = 10; less yoffset 2 and the height of 8, the bottom
    // edge is at 0.
    EXPECT_FLOAT_EQ(g[2].rect.getMinY(), 0);
  }
}

TEST_F(LabelTest, DrawsOneTexturedQuadPerInkedGlyphInItsColour) {
  Scene* scene = RunScene();
  Label* l = Label::create("A BA", Font);
  // With the anchor at the origin, the label's lower left corner is exactly its position, so the
  // vertices below can be read as 100, 200 plus the glyph's own rectangle.
  l->setAnchorPoint(Vec2(0, 0));
  l->setPosition(100, 200);
  l->setColor(Color3B(255, 0, 0));
  l->setOpacity(128);
  scene->addChild(l);
  Frame();
  ASSERT_EQ(null()->draws().size(), 1u) << "one batch for the whole label";
  const auto& d = null()->draws()[0];
  ASSERT_EQ(d.quads.size(), 3u);  // the space has no ink
  const Quad& a = d.quads[0];
  // Vertex 0 is the bottom left corner and 2 the top right. "A" is 6 by 8 and its bottom sits at
  // 10 - 2 - 8 = 0 in the label, giving 100..106 by 200..208.
  EXPECT_FLOAT_EQ(a.v[0].x, 100);
  EXPECT_FLOAT_EQ(a.v[0].y, 200);
  EXPECT_FLOAT_EQ(a.v[2].x, 106);
  EXPECT_FLOAT_EQ(a.v[2].y, 208);
  EXPECT_FLOAT_EQ(a.v[3].u, 0);
  EXPECT_FLOAT_EQ(a.v[3].v, 0);  // top-left of the glyph in the page
  // Vertex 1 is the bottom right corner: 6 by 8 pixels into a page of 64 by 16. v grows downwards
  // in the page while y grows upwards on the screen.
  EXPECT_FLOAT_EQ(a.v[1].u, 6.f / 64);
  EXPECT_FLOAT_EQ(a.v[1].v, 8.f / 16);
  EXPECT_EQ(a.v[0].r, 128);  // premultiplied red
  EXPECT_EQ(a.v[0].g, 0);
  EXPECT_EQ(a.v[0].a, 128);

  // The new text is laid out without another frame: two lines of 10 give a height of 20.
  l->setString("AB\nAB");
  EXPECT_EQ(l->getString(), "AB\nAB");
  EXPECT_FLOAT_EQ(l->getContentSize().height, 20);
}

TEST_F(LabelTest, BrokenOrMissingFontsGiveAnEmptyLabelAfterOneLogLine) {
  // Each file fails for a reason of its own: no font data at all, no characters, a character on an
  // undeclared page, a line height of zero, and a character line cut off midway. missing.fnt is
  // deliberately not written.
  WriteText(root_ + "/fonts/garbage.fnt", "this is not a font\n\x01\x02");
  WriteText(root_ + "/fonts/nochars.fnt", "common lineHeight=10 base=8\npage id=0 file=\"tiny.png\"\n");
  WriteText(root_ + "/fonts/badpage.fnt",
            "common lineHeight=10 base=8\nchar id=65 x=0 y=0 width=6 height=8 xadvance=7 page=3\n");
  WriteText(
      root_ + "/fonts/noheight.fnt",
      "common lineHeight=0 base=8\npage id=0 file=\"tiny.png\"\nchar id=65 x=0 y=0 width=6 height=8 xadvance=7\n");
  WriteText(root_ + "/fonts/truncated.fnt",
            "common lineHeight=10 base=8\npage id=0 file=\"tiny.png\"\nchar id=65 x=0 y");
  for (const char* file : {"fonts/missing.fnt", "fonts/garbage.fnt", "fonts/nochars.fnt", "fonts/badpage.fnt",
                           "fonts/noheight.fnt", "fonts/truncated.fnt"}) {
    SCOPED_TRACE(file);
    Scene* scene = RunScene();
    // Captured anew for each file, so the count of one covers both labels of this font and nothing
    // from earlier rounds.
    LogCapture logs;
    Label* l = Label::create("AB", file);
    Label::create("AB", file);  // a second label of the same font logs nothing more
    EXPECT_FALSE(l->hasFont());
    EXPECT_EQ(l->getContentSize(), Size());
    // The text is kept even though there is no font to lay it out with.
    EXPECT_EQ(l->getString(), "AB");
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find(file), std::string::npos) << logs.lines[0];
    scene->addChild(l);
    Frame();
    EXPECT_EQ(null()->stats().quads, 0);
    // Ends this round's scene, so the next file starts with a fresh one from RunScene().
    director()->reset();
  }
}

}  // namespace
}  // namespace enginetest
