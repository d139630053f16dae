// TrueType text: sizes from the font's metrics, explicit breaks and word wrap, alignment of the ink,
// rendering only on change, UTF-8 (valid and broken), and bad fonts giving an empty label.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/ttf/TtfLabel.h"
#include "engine/ttf/TtfRaster.h"

namespace eng {
namespace {

// Renders short texts with a real font and checks the bitmaps from TtfRaster and the labels built
// by TtfLabel. Glyph sizes depend on the font, so most checks compare one render with another or
// use loose bounds instead of fixed pixel counts. The fixture gathers log lines through a hook,
// and its TearDown also empties the autorelease pool and the raster's cache, so no test inherits
// them. The font must exist at this path, or the renders expected to succeed will fail.
const char* kFont = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

// Mean column of the ink of a bitmap.
double InkCentre(const TtfBitmap& b) {
  double sum = 0, weight = 0;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      int a = b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3];
      sum += double(a) * x;
      weight += a;
    }
  }
  // No ink gives -1, which lies below the lower bound of each alignment case and so fails there.
  return weight > 0 ? sum / weight : -1;
}

class TtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogHook([this](const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    setLogHook(nullptr);
    AutoreleasePool::drain();
    TtfRaster::ClearCache();
  }
  std::vector<std::string> lines;
};

TEST_F(TtfTest, LinesBreaksAndWrapSizeThePicture) {
  TtfBitmap one, two, wrapped, empty;
  ASSERT_TRUE(TtfRaster::Render(kFont, 32, "HH", 0, TtfAlign::Left, &one));
  EXPECT_EQ(one.lines, 1);
  EXPECT_GT(one.width, 30);
  EXPECT_GE(one.height, 32);  // the font's line height is at least its size
  EXPECT_LT(one.height, 64);
  EXPECT_EQ(one.rgba.size(), size_t(one.width) * one.height * 4);

  ASSERT_TRUE(TtfRaster::Render(kFont, 32, "HH\nHH", 0, TtfAlign::Left, &two));
  EXPECT_EQ(two.lines, 2);
  EXPECT_EQ(two.width, one.width);
  EXPECT_EQ(two.height, 2 * one.height);

  // Three words of which two fit in the width: two lines, the picture as wide as the width.
  TtfBitmap pair;
  ASSERT_TRUE(TtfRaster::Render(kFont, 32, "HH HH", 0, TtfAlign::Left, &pair));
  // Four pixels more than two words need. One word is over 30 pixels wide, so the third cannot fit
  // and has to wrap.
  const int width = pair.width + 4;
  ASSERT_TRUE(TtfRaster::Render(kFont, 32, "HH HH HH", width, TtfAlign::Left, &wrapped));
  EXPECT_EQ(wrapped.lines, 2);
  EXPECT_EQ(wrapped.width, width);
  // A word wider than the width keeps a line of its own.
  TtfBitmap longWord;
  // The width holds only two letters. The eight-letter word overflows it unsplit and the last H
  // takes the second line; splitting the word would give more lines than two.
  ASSERT_TRUE(TtfRaster::Render(kFont, 32, "HHHHHHHH H", one.width, TtfAlign::Left, &longWord));
  EXPECT_EQ(longWord.lines, 2);

  ASSERT_TRUE(TtfRaster::Render(kFont, 32, "", 0, TtfAlign::Left, &empty));
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
}

TEST_F(TtfTest, AlignmentMovesTheInkWithinTheWidth) {
  struct Case {
    TtfAlign align;
    double low, high;
  };
  // Bounds in pixels for the ink of one narrow letter in a picture 200 wide: near the left edge,
  // around the middle at 100, near the right edge.
  const Case cases[] = {{TtfAlign::Left, 0, 30}, {TtfAlign::Center, 90, 110}, {TtfAlign::Right, 170, 200}};
  for (const Case& c : cases) {
    TtfBitmap b;
    ASSERT_TRUE(TtfRaster::Render(kFont, 40, "I", 200, c.align, &b));
    double centre = InkCentre(b);
    EXPECT_GE(centre, c.low) << int(c.align);
    EXPECT_LE(centre, c.high) << int(c.align);
  }
}

TEST_F(TtfTest, Utf8TextRendersAndBrokenBytesDoNotStopIt) {
  // In order: valid two-byte letters, a stray 0xFF, a three-byte sequence cut short, an overlong
  // slash, and a surrogate before an x. The second literal is written in two pieces because the b
  // would otherwise be read as part of the hex escape.
  const std::string texts[] = {"\xC3\xA9t\xC3\xA9",
                               "a\xFF"
                               "b",
                               "a\xE2\x82", "\xC0\xAF", "\xED\xA0\x80x"};
  for (const std::string& t : texts) {
    TtfBitmap b;
    EXPECT_TRUE(TtfRaster::Render(kFont, 24, t, 0, TtfAlign::Left, &b)) << t;
    EXPECT_GT(b.width, 0) << t;
    EXPECT_EQ(b.lines, 1) << t;
  }
}

TEST_F(TtfTest, LabelRendersOnlyWhenItsContentChanges) {
  TtfLabel* label = TtfLabel::create("Score", kFont, 30);
  ASSERT_TRUE(label->hasFont());
  Size first = label->getContentSize();
  EXPECT_GT(first.width, 0);
  EXPECT_GT(first.height, 0);
  ASSERT_NE(label->getTexture(), nullptr);
  int renders = label->getRenderCount();

  label->setString("Score");
  label->setColor(Color3B(255, 0, 0));
  label->setOpacity(100);
  EXPECT_EQ(label->getRenderCount(), renders) << "same text, colour and opacity need no new texture";

  label->setString("Score 1000");
  EXPECT_EQ(label->getRenderCount(), renders + 1);
  EXPECT_GT(label->getContentSize().width, first.width);
  EXPECT_EQ(label->getString(), "Score 1000");

  label->setWidth(60);
  EXPECT_EQ(label->getLineCount(), 2);
  EXPECT_EQ(label->getContentSize().width, 60);

  label->setFontSize(60);
  // Twice the font size on two lines comes to about four times the first height, so the bound of
  // twice leaves a wide margin.
  EXPECT_GT(label->getContentSize().height, 2 * first.height);
}

TEST_F(TtfTest, BadFontsGiveAnEmptyLabelAndOneLineEach) {
  std::string garbage = testing::TempDir() + "/not-a-font.ttf";
  // The temporary stream is destroyed when this statement ends, so the file is closed and complete
  // before a label opens it.
  std::ofstream(garbage, std::ios::binary) << std::string(500, 'q');
  const std::string missing = "/nonexistent/font.ttf";
  for (const std::string& path : {missing, garbage}) {
    lines.clear();
    TtfLabel* label = TtfLabel::create("Hello", path, 30);
    // A second text needs the font again, yet the failure must not be logged twice.
    label->setString("Hello again");
    EXPECT_FALSE(label->hasFont()) << path;
    EXPECT_EQ(label->getContentSize().width, 0) << path;
    EXPECT_EQ(label->getContentSize().height, 0) << path;
    EXPECT_EQ(label->getTexture(), nullptr) << path;
    ASSERT_EQ(lines.size(), 1u) << path;
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  }
  std::remove(garbage.c_str());

  // An unusable size is refused without touching the font.
  TtfBitmap b;
  EXPECT_FALSE(TtfRaster::Render(kFont, 0, "x", 0, TtfAlign::Left, &b));
  EXPECT_FALSE(TtfRaster::Render(kFont, TtfRaster::MaxFontSize * 2, "x", 0, TtfAlign::Left, &b));
}

}  // namespace
}  // namespace eng
