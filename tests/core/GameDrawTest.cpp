// Board, avatar and level-badge drawing under the null renderer, which still reports the sizes of
// the generated pictures and fonts.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "frame/DeviceMetrics.h"
#include "game/MyGame.h"
#include "game/MySquare.h"
#include "rules/RoomCatalog.h"
#include "tests/core/FakeHost.h"

namespace {

// Checks what the board and avatar drawing calls build by reading back the node tree: child order,
// picture names, positions, scales and colours. DrawBoard hangs one node per square under the
// shared parent and fills a vector of MySquare objects, which the test side owns and must delete.
// Make installs the game as the current one, and TearDown frees it by clearing that slot. Areas
// are passed top-down while node positions count from the bottom, so the fixed Height of 1000
// turns a top-down y into 1000 - y.
class GameDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    savedHeight = Height;
    Height = 1000;
    parent = eng::Node::create();
    // The extra reference keeps the parent alive until the matching release in TearDown, even if
    // the autorelease pool is drained.
    parent->retain();
  }
  void TearDown() override {
    // Squares are plain heap objects that the node tree does not free, so they are deleted by
    // hand.
    for (MySquare* s : squares) delete s;
    parent->release();
    eng::AutoreleasePool::drain();
    MyGame::SetCurrent(nullptr);
    Height = savedHeight;
  }
  MyGame* Make(const std::string& room, const std::string& letters, const std::string& tiles) {
    MyGame* g = new MyGame(room, "1_1", letters, tiles, "", "0`Me`7`m3", 0);
    MyGame::SetCurrent(g);
    return g;
  }
  // Names the direct children in order: a picture by its file, and a node with no file name as
  // "text:" plus its string.
  static std::vector<std::string> Kids(eng::Node* node) {
    std::vector<std::string> out;
    for (eng::Node* c : node->getChildren())
      out.push_back(c->getFileName().empty() ? "text:" + c->getString() : c->getFileName());
    return out;
  }
  FakeHost host;
  eng::Node* parent = nullptr;
  std::vector<MySquare*> squares;
  float savedHeight = 0;
};

// The 20 letters form 4 columns by 5 rows, so a cell is 500 / 5 = 100. The grid is then 400 wide
// and leaves 50 on either side: the first centre is 20 + 50 + 50 = 120 across and 100 + 50 = 150
// down.
TEST_F(GameDraw, CairoCellsComeFromTheLargerCountAndAreCentred) {
  MyGame* g = Make("8", "ABCDEFGHIJKLMNOPQRST", "10000000000000000000");
  // A 500-pixel area whose top-left is (20, 100), top-down.
  float s = MyGame::DrawBoard(parent, g, eng::Rect(20, 100, 500, 500), squares, true);
  ASSERT_EQ(squares.size(), 20u);
  ASSERT_EQ(parent->getChildrenCount(), 20u);
  struct Case {
    int index, col, row;
    float x, y;  // centre, top-down
  } cases[] = {{0, 0, 0, 120, 150}, {3, 3, 0, 420, 150}, {4, 0, 1, 120, 250}, {19, 3, 4, 420, 550}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const MySquare* sq = squares[c.index];
    EXPECT_EQ(sq->col, c.col);
    EXPECT_EQ(sq->row, c.row);
    // The centre is in node coordinates, 1000 - 150 = 850 for the first row, while both rectangles
    // stay top-down. The touch area covers 70 of the cell's 100, leaving 30 between neighbours.
    EXPECT_EQ(sq->center, eng::Vec2(c.x, 1000 - c.y));
    EXPECT_EQ(sq->rect, eng::Rect(c.x - 50, c.y - 50, 100, 100));
    EXPECT_EQ(sq->touchRect, eng::Rect(c.x - 35, c.y - 35, 70, 70));
    EXPECT_TRUE(sq->active);
    EXPECT_EQ(sq->node->getPosition(), sq->center);
    EXPECT_TRUE(sq->node->isVisible());
    EXPECT_EQ(sq->letter->getString(), std::string(1, static_cast<char>('A' + c.index)));
  }
  float tileWidth = squares[0]->tile->getContentSize().width;
  ASSERT_GT(tileWidth, 0);
  // The returned scale makes a tile picture 111 wide in a cell of 100, so neighbouring pictures
  // overlap by 11.
  EXPECT_FLOAT_EQ(s, 111.0f / tileWidth);
  EXPECT_FLOAT_EQ(squares[19]->tile->getScale(), s);
  EXPECT_NEAR(squares[5]->letter->getContentSize().height * squares[5]->letter->getScale(), 62.0f, 0.01f);
  EXPECT_EQ(squares[5]->letter->getColor(), eng::Color3B(0x44, 0x44, 0x44));

  // A bonus square: outline, tile, letter, value, bonus colour, bonus outline, bonus name.
  EXPECT_EQ(Kids(squares[0]->node),
            (std::vector<std::string>{"gfx/tile_outline.png", "gfx/tile.png", "text:A", "text:1",
                                      "gfx/tile_bonus_color.png", "gfx/tile_bonus_outline.png", "text:DL"}));
  EXPECT_EQ(squares[0]->node->getChildren()[0]->getColor(), eng::Color3B(0x19, 0xA6, 0x08));
  EXPECT_EQ(squares[0]->node->getChildren()[4]->getColor(), eng::Color3B(0x19, 0xA6, 0x08));
  // A square without a bonus has no outline in front, so the value is child 2 here and child 3 on
  // a bonus square.
  eng::Node* value = squares[16]->node->getChildren()[2];  // "Q"
  EXPECT_EQ(value->getString(), "10");
  EXPECT_EQ(value->getOpacity(), 160);
  EXPECT_EQ(value->getPosition(), eng::Vec2(31, 28));
  EXPECT_NEAR(value->getContentSize().height * value->getScale(), 16.0f, 0.01f);
  EXPECT_EQ(Kids(squares[1]->node), (std::vector<std::string>{"gfx/tile.png", "text:B", "text:3"}));
}

TEST_F(GameDraw, ParisHolesAreHiddenAndOddTileCodesDrawPlain) {
  // Codes: "9" is no kind, the string ends before the last squares.
  MyGame* g = Make("2", "ABCDEFGHIJKLMNOPQRSTUVWXY", "4900000000000000000003");
  MyGame::DrawBoard(parent, g, eng::Rect(0, 0, 500, 500), squares, true);
  ASSERT_EQ(squares.size(), 25u);
  for (size_t i = 0; i < squares.size(); i++) {
    // With 5 columns, index 4 ends the first row and index 20 starts the last: two opposite
    // corners.
    bool hole = i == 4 || i == 20;
    EXPECT_EQ(squares[i]->active, !hole) << i;
    EXPECT_EQ(squares[i]->node->isVisible(), !hole) << i;
  }
  EXPECT_EQ(squares[4]->letter->getString(), "E");  // a hole still carries its letter
  EXPECT_EQ(squares[0]->node->getChildrenCount(), 7u);
  EXPECT_EQ(Kids(squares[0]->node).back(), "text:TW");
  EXPECT_EQ(squares[1]->node->getChildrenCount(), 3u);
  // The code string has 22 characters, so index 21 takes the final "3" and still gets its bonus
  // parts, while 22 to 24 have no code and draw like "0".
  EXPECT_EQ(squares[21]->node->getChildrenCount(), 7u);
  EXPECT_EQ(squares[24]->node->getChildrenCount(), 3u);
  EXPECT_EQ(squares[12]->center, eng::Vec2(250, 750));

  // Without bonuses (lobby preview, results): tile and letter only.
  std::vector<MySquare*> plain;
  MyGame::DrawBoard(parent, g, eng::Rect(0, 0, 500, 500), plain, false);
  EXPECT_EQ(Kids(plain[0]->node), (std::vector<std::string>{"gfx/tile.png", "text:A"}));
  plain[3]->SetColor(SquareSelected);
  EXPECT_EQ(plain[3]->tile->getFileName(), "gfx/tile_selected.png");
  plain[3]->SetColor(SquareStart);
  EXPECT_EQ(plain[3]->tile->getFileName(), "gfx/tile_start.png");
  EXPECT_FLOAT_EQ(MyGame::GetAngleBetweenSquares(*plain[6], *plain[2], 90), 45);
  for (MySquare* s : plain) delete s;
}

TEST_F(GameDraw, ShortLettersAndAnEmptyBoardDoNotCrash) {
  MyGame* g = Make("1", "WIN", "");
  MyGame::DrawBoard(parent, g, eng::Rect(0, 0, 400, 400), squares, true);
  ASSERT_EQ(squares.size(), 16u);
  EXPECT_EQ(squares[15]->letter->getString(), "");
  // This game never becomes the current one, so the test deletes it itself. Its room is unknown,
  // which gives no cells, a scale of 0 and no squares.
  MyGame* none = new MyGame("nope", "1_1", "", "", "", "", 0);
  std::vector<MySquare*> empty;
  EXPECT_EQ(MyGame::DrawBoard(parent, none, eng::Rect(0, 0, 400, 400), empty, true), 0.0f);
  EXPECT_TRUE(empty.empty());
  delete none;
}

TEST_F(GameDraw, AvatarFallsBackAndCarriesTheLevelBadge) {
  MyPlayer p(3, "Zed", 56, "no_such_avatar");
  eng::Node* layer = MyGame::DrawAvatar(parent, eng::Vec2(10, 20), &p, 200, true, true, 1.0f);
  ASSERT_EQ(layer->getParent(), parent);
  EXPECT_EQ(layer->getPosition(), eng::Vec2(10, 20));
  ASSERT_EQ(layer->getChildrenCount(), 3u);
  eng::Node* picture = layer->getChildren()[0];
  EXPECT_EQ(picture->getFileName(), "avatars/m6.png");
  EXPECT_NEAR(picture->getContentSize().width * picture->getScale(), 200.0f, 0.01f);
  eng::Node* star = layer->getChildren()[1];
  EXPECT_EQ(star->getFileName(), "gfx/star_9.png");
  EXPECT_EQ(star->getPosition(), eng::Vec2(68, 74));
  EXPECT_NEAR(star->getContentSize().width * star->getScale(), 130.0f, 0.01f);
  EXPECT_EQ(layer->getChildren()[2]->getString(), "56");

  // Ids that would leave the avatars folder are refused.
  for (const char* id : {"../gfx/star_1", "/work/x", "m6.png`~^,:", ""}) {
    // The id goes between "avatars/" and ".png", so "../gfx/star_1" would otherwise name a badge
    // picture; the fallback m6 is drawn instead.
    MyPlayer h(5, "Hack", 3, id);
    eng::Node* l = MyGame::DrawAvatar(parent, eng::Vec2(), &h, 100, false, false, 1.0f);
    EXPECT_EQ(l->getChildren()[0]->getFileName(), "avatars/m6.png") << id;
  }

  MyPlayer q(4, "Ann", 1, "f1");
  eng::Node* left = MyGame::DrawAvatar(parent, eng::Vec2(), &q, 100, false, false, 1.0f);
  ASSERT_EQ(left->getChildrenCount(), 1u);
  EXPECT_EQ(left->getChildren()[0]->getFileName(), "avatars/f1.png");
}

// Several bands are checked on both sides of an edge, such as 5 and 6 or 55 and 56. Levels below 1
// fall into the first band, and those from 56 up stay in the ninth.
TEST_F(GameDraw, LevelBands) {
  struct Case {
    int level;
    const char* star;
    unsigned color;
  } cases[] = {{-3, "gfx/star_1.png", 0xC5AA6B},  {0, "gfx/star_1.png", 0xC5AA6B},   {5, "gfx/star_1.png", 0xC5AA6B},
               {6, "gfx/star_2.png", 0xE69A73},   {10, "gfx/star_2.png", 0xE69A73},  {11, "gfx/star_3.png", 0xB5BAB5},
               {16, "gfx/star_4.png", 0xFFD25A},  {25, "gfx/star_5.png", 0x94AEA4},  {26, "gfx/star_6.png", 0xF972F9},
               {36, "gfx/star_7.png", 0x4BB2FD},  {55, "gfx/star_8.png", 0x7BD708},  {56, "gfx/star_9.png", 0xDE2021},
               {100, "gfx/star_9.png", 0xDE2021}, {1000, "gfx/star_9.png", 0xDE2021}};
  for (const Case& c : cases) {
    EXPECT_EQ(MyGame::GetStarPath(c.level), c.star) << c.level;
    EXPECT_EQ(MyGame::GetLevelColor(c.level), ColorFromHex(c.color)) << c.level;
  }
}

}  // namespace
