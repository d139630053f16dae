// Driver mode end to end on the host's demo scene: the tree and find, taps and drags reaching the
// scene's touch receiver, pause and resume stopping time, screenshots, bad commands, back and quit.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "DriverProcess.h"

namespace e2e {
namespace {

constexpr int kWidth = 540, kHeight = 960;
// Compared as a whole JSON value with the color of a tree node, so it has to be the same
// three-element array.
const Json kSelected = {255, 214, 64};

struct Tile {
  std::string letter;
  double cx = 0, cy = 0;  // screen pixels
  Json color;
};

// The demo's tiles: nodes whose only child is a one-letter label.
std::vector<Tile> Tiles(const Json& tree) {
  // A rect gives the top left corner and the size, so the centre is the corner plus half the size:
  // x 100 and w 80 give 140. The tiles keep the order of the tree walk, and the tests below index
  // them by it.
  std::vector<Tile> tiles;
  ForEachNode(tree, [&](const Json& n) {
    if (!n.contains("children") || n["children"].size() != 1) return;
    const Json& c = n["children"][0];
    // size() counts bytes, so just a one-byte letter passes.
    if (!c.contains("text") || c["text"].get<std::string>().size() != 1) return;
    const Json& r = n["rect"];
    tiles.push_back({c["text"].get<std::string>(), r["x"].get<double>() + r["w"].get<double>() / 2,
                     r["y"].get<double>() + r["h"].get<double>() / 2, n["color"]});
  });
  return tiles;
}

// A failed answer marks the test as failed but does not stop it; the caller then gets a null tree
// if the answer has none.
Json Tree(DriverProcess& p) {
  Json a = p.Send({{"cmd", "tree"}});
  EXPECT_EQ(a.value("ok", false), true) << a.dump();
  return a.value("tree", Json());
}

// Counts the labels the driver found for the text. Zero is also the result when the answer has no
// labels, but an answer that is not ok fails the test here.
size_t Found(DriverProcess& p, const std::string& text) {
  Json a = p.Send({{"cmd", "find"}, {"text", text}});
  EXPECT_EQ(a.value("ok", false), true) << a.dump();
  return a.contains("labels") ? a["labels"].size() : 0;
}

class DriverModeTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each starts with its own program and none sees
  // taps left by another. A failed assertion here keeps the test body from running. At the 60
  // frames a second that the wait command shows below, 90 frames are 1.5 s, which is past the
  // landing.
  void SetUp() override {
    ASSERT_TRUE(p.Running());
    // The tiles have landed after 1.2 s of manual time.
    Json a = p.Send({{"cmd", "frames"}, {"n", 90}});
    ASSERT_EQ(a.value("ok", false), true) << a.dump();
    ASSERT_EQ(a.value("frames", 0), 90);
  }
  DriverProcess p{std::vector<std::string>{"--demo"}};
};

TEST_F(DriverModeTest, TreeDescribesTheSceneInScreenPixelsAndFindLocatesLabels) {
  Json tree = Tree(p);
  ASSERT_TRUE(tree.is_object());
  EXPECT_EQ(tree["kind"], "Scene");
  EXPECT_EQ(tree["rect"], Json({{"x", 0.0}, {"y", 0.0}, {"w", double(kWidth)}, {"h", double(kHeight)}}));
  bool clip = false;
  ForEachNode(tree, [&](const Json& n) {
    // Leaves are held to this too: a node without children must still carry the key.
    for (const char* key : {"kind", "rect", "visible", "opacity", "color", "z", "children"}) {
      EXPECT_TRUE(n.contains(key)) << key << " missing in " << n.dump().substr(0, 200);
    }
    if (n["kind"] == "ClipNode") clip = true;
  });
  EXPECT_TRUE(clip);
  std::vector<Tile> tiles = Tiles(tree);
  ASSERT_EQ(tiles.size(), 16u);
  // Landed in a 4 x 4 grid inside the window, first row at the top (screen y grows downwards).
  for (const Tile& t : tiles) {
    EXPECT_GT(t.cx, 0);
    EXPECT_LT(t.cx, kWidth);
    EXPECT_GT(t.cy, 0);
    EXPECT_LT(t.cy, kHeight);
  }
  // The index is row * 4 + column, so 0, 3 and 12 are the top left, top right and bottom left
  // tiles. Comparing them fixes the direction of both axes.
  EXPECT_EQ(tiles[0].letter, "G");
  EXPECT_LT(tiles[0].cy, tiles[12].cy);
  EXPECT_LT(tiles[0].cx, tiles[3].cx);

  Json found = p.Send({{"cmd", "find"}, {"text", "GLYPH RAIDERS"}});
  ASSERT_EQ(found["labels"].size(), 1u) << found.dump();
  const Json& r = found["labels"][0]["rect"];
  // A quarter of the height is 240 pixels.
  EXPECT_LT(r["y"].get<double>(), kHeight / 4.0) << "the title is near the top of the screen";
  EXPECT_GT(r["w"].get<double>(), 100);
  EXPECT_EQ(Found(p, "NO SUCH TEXT"), 0u);
}

TEST_F(DriverModeTest, TapAndDragReachTheSceneAtScreenCoordinates) {
  std::vector<Tile> tiles = Tiles(Tree(p));
  ASSERT_EQ(tiles.size(), 16u);
  // The prompt has to be there before the tap, or its absence afterwards would prove nothing.
  ASSERT_EQ(Found(p, "TRACE A WORD"), 1u);

  // Tile 6 holds a letter no other tile has.
  Json a = p.Send({{"cmd", "tap"}, {"x", tiles[6].cx}, {"y", tiles[6].cy}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  // Tiles are copies taken from one answer, so the tree is fetched again after each gesture to see
  // new colors.
  std::vector<Tile> after = Tiles(Tree(p));
  EXPECT_EQ(after[6].color, kSelected);
  EXPECT_NE(after[5].color, kSelected);
  EXPECT_EQ(Found(p, "TRACE A WORD"), 0u) << "the word line shows the tapped letter";
  EXPECT_EQ(Found(p, tiles[6].letter), 2u) << "the tile's letter and the word line";

  // Across the top row: G L Y P.
  Json points = Json::array();
  for (int i = 0; i < 4; ++i) points.push_back({tiles[i].cx, tiles[i].cy});
  a = p.Send({{"cmd", "drag"}, {"points", points}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  EXPECT_EQ(Found(p, "GLYP"), 1u);
  after = Tiles(Tree(p));
  // Checks both directions: tiles 0 to 3 must be selected and the other twelve must not, which
  // includes tile 6 from the tap before. A new gesture therefore replaces the old selection.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i].color == kSelected, i < 4) << "tile " << i;

  // The same path by single events.
  p.Send({{"cmd", "down"}, {"x", tiles[12].cx}, {"y", tiles[12].cy}});
  // A frame runs between press and move, so the gesture is spread over time and the touch has to
  // stay held from one command to the next.
  p.Send({{"cmd", "frames"}, {"n", 1}});
  p.Send({{"cmd", "move"}, {"x", tiles[13].cx}, {"y", tiles[13].cy}});
  a = p.Send({{"cmd", "up"}, {"x", tiles[13].cx}, {"y", tiles[13].cy}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  // Just the two letters of this path may be in the word; letters left over from the drag would
  // make it longer.
  EXPECT_EQ(Found(p, tiles[12].letter + tiles[13].letter), 1u);
}

TEST_F(DriverModeTest, PauseStopsTimeUntilResume) {
  // Fetches a new tree at each call, so two calls compare two moments. The label is found by how
  // its text begins.
  auto tickerX = [&] {
    double x = -1;
    ForEachNode(Tree(p), [&](const Json& n) {
      if (n.value("text", "").rfind("LETTERS FALL", 0) == 0) x = n["rect"]["x"].get<double>();
    });
    return x;
  };
  double before = tickerX();
  ASSERT_GE(before, -10000);
  ASSERT_EQ(p.Send({{"cmd", "pause"}}).value("ok", false), true);
  p.Send({{"cmd", "wait"}, {"seconds", 0.5}});
  // Exact equality is meant: a single time step would already move the label.
  EXPECT_EQ(tickerX(), before) << "paused: the ticker stands still";
  ASSERT_EQ(p.Send({{"cmd", "resume"}}).value("ok", false), true);
  Json a = p.Send({{"cmd", "wait"}, {"seconds", 0.5}});
  // Half a second is 30 frames. A count of 60 would mean that the half second spent in pause had
  // been made up after the resume.
  EXPECT_EQ(a.value("frames", 0), 30);
  EXPECT_LT(tickerX(), before) << "resumed: the ticker moves left";
}

TEST_F(DriverModeTest, ScreenshotIsAnOpaquePngOfTheFrame) {
  // Inside the program's temporary folder, so the picture is removed with it when the fixture is
  // destroyed.
  std::string path = p.DataDir() + "/shot.png";
  Json a = p.Send({{"cmd", "screenshot"}, {"path", path}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  EXPECT_EQ(a.value("width", 0), kWidth);
  EXPECT_EQ(a.value("height", 0), kHeight);

  png_image image;
  // libpng's simplified API wants the structure zeroed and the version set before the first call.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  // The format must be set before the buffer is sized, as PNG_IMAGE_SIZE depends on it: four bytes
  // a pixel, so 540 x 960 takes 2,073,600 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) << image.message;
  ASSERT_EQ(image.width, unsigned(kWidth));
  ASSERT_EQ(image.height, unsigned(kHeight));
  // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on.
  for (size_t i = 3; i < px.size(); i += 4) {
    ASSERT_EQ(px[i], 255) << "pixel " << i / 4;
  }
  // Top-left corner: the dark background; the centre of the first tile: a light tile.
  EXPECT_LT(px[0] + px[1] + px[2], 200);
  std::vector<Tile> tiles = Tiles(Tree(p));
  ASSERT_FALSE(tiles.empty());
  // Row times width plus column, times four bytes. The point is 20 pixels left of the centre: a
  // centre at 100, 200 gives (200 * 540 + 80) * 4 = 432320.
  size_t i = (size_t(tiles[0].cy) * kWidth + size_t(tiles[0].cx - 20)) * 4;
  EXPECT_GT(px[i] + px[i + 1] + px[i + 2], 500) << "a tile where the tree says it is";

  // The folder does not exist, so the file cannot be written, and the driver has to report that in
  // its answer.
  Json bad = p.Send({{"cmd", "screenshot"}, {"path", "/nonexistent-dir/x.png"}});
  EXPECT_EQ(bad.value("ok", true), false);
  EXPECT_TRUE(bad.contains("error"));
}

TEST_F(DriverModeTest, BadCommandsAreAnsweredWithAnErrorAndTheDriverGoesOn) {
  // Nested thousands deep, a command would overflow the JSON library's recursive reader and writer.
  const std::string deepArray(5000, '['), deepArrayEnd(5000, ']');
  std::string deepObject;
  for (int i = 0; i < 5000; i++) deepObject += "{\"a\":";
  // Kept as raw text because Send takes a Json value and could not carry lines that are not JSON;
  // its dump would also throw on the invalid UTF-8 of the last one.
  const std::string lines[] = {
      "{\"cmd\":\"callback\",\"name\":\"SocketMsg\",\"args\":" + deepArray + deepArrayEnd + "}",
      "{\"cmd\":\"frames\",\"n\":" + deepObject + "1" + std::string(5000, '}') + "}",
      "{\"cmd\":\"nope\",\"x\":" + deepArray + "]",  // unbalanced: refused before it is read
      "garbage",
      "{\"cmd\":",
      "[1,2]",
      "{}",
      "{\"cmd\":5}",
      "{\"cmd\":\"nope\"}",
      "{\"cmd\":\"tap\",\"x\":\"a\",\"y\":1}",
      "{\"cmd\":\"tap\",\"x\":1}",
      "{\"cmd\":\"frames\",\"n\":-1}",
      "{\"cmd\":\"frames\",\"n\":1.5}",
      "{\"cmd\":\"frames\",\"n\":1e12}",
      "{\"cmd\":\"wait\"}",
      "{\"cmd\":\"drag\",\"points\":[]}",
      "{\"cmd\":\"drag\",\"points\":[[1]]}",
      "{\"cmd\":\"drag\",\"points\":[[1,2],\"x\"]}",
      "{\"cmd\":\"find\",\"text\":7}",
      "{\"cmd\":\"screenshot\"}",
      "{\"cmd\":\"find\",\"text\":\"\xff\xfe\"}",
  };
  for (const std::string& line : lines) {
    std::string raw = p.SendRaw(line);
    Json a = Json::parse(raw, nullptr, false);
    // A program that crashed or fell silent gives an empty string, which does not parse, so this
    // also catches a line that brought the driver down. It stops the test, since the lines after
    // it would get no answer either.
    ASSERT_FALSE(a.is_discarded()) << line.substr(0, 80) << " -> " << raw;
    EXPECT_EQ(a.value("ok", true), false) << line.substr(0, 80);
    EXPECT_TRUE(a.contains("error") && a["error"].is_string()) << line.substr(0, 80);
    // This relies on Json keeping keys in the order they were read; a sorted object would put
    // error before ok.
    EXPECT_EQ(a.begin().key(), "ok") << "answers start with ok";
  }
  EXPECT_EQ(p.Send({{"cmd", "frames"}, {"n", 1}}).value("ok", false), true) << "still answering";
}

// The whole answer is compared, so the driver must reply before it exits and add nothing to ok.
TEST_F(DriverModeTest, QuitEndsTheProgramCleanly) {
  EXPECT_EQ(p.Send({{"cmd", "quit"}}), Json({{"ok", true}}));
  EXPECT_EQ(p.WaitExit(), 0);
}

// The demo is the sole screen, so back has nothing to return to and must end in the same exit
// status as quit.
TEST_F(DriverModeTest, BackOnTheLastScreenEndsTheApp) {
  EXPECT_EQ(p.Send({{"cmd", "back"}}), Json({{"ok", true}}));
  EXPECT_EQ(p.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
