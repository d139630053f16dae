// The room catalog: order, lookup, shapes, colours and the XP and prize rules derived from it.
#include <gtest/gtest.h>

#include "rules/RoomCatalog.h"

namespace {

// Rebuilds the global room catalog before each test and reads it back by two routes: the list
// MyRoomsAll, in catalog order, and RoomManager::Find, by id. One test compares the records with a
// literal table; others take single rooms and check their shapes, derived shades, XP, prize and
// picture paths. The last two call Init again on top of the one in SetUp, to show that rooms keep
// their addresses, regain their values and are not added twice. The catalog is shared by the
// tests, so the rebuild in SetUp also undoes what an earlier test changed.
class RulesCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override { RoomManager::Init(); }
};

TEST_F(RulesCatalogTest, TenRoomsInCatalogOrderFoundById) {
  struct Row {
    const char* id;
    const char* name;
    int cols, rows, fee, bonus, hints;
    unsigned color, color2;
    float xp;
  };
  const Row rows[] = {
      {"1", "London", 4, 4, 50, 0, 1, 0x4EA9D8, 0x59A8C3, 1.0f},
      {"2", "Paris", 5, 5, 100, 1, 1, 0x59A8C3, 0x87BC75, 1.5f},
      {"3", "New York", 5, 5, 500, 2, 0, 0xF44343, 0xD97F51, 2.0f},
      {"4", "Dubai", 5, 5, 2500, 3, 1, 0xD4AE5B, 0x66B9BA, 2.5f},
      {"5", "Las Vegas", 5, 5, 10000, 3, 0, 0xA086CA, 0xA086CA, 3.0f},
      {"6", "Rome", 5, 5, 50000, 3, 1, 0x64862A, 0x64862A, 3.5f},
      {"7", "Bangkok", 5, 5, 100000, 3, 0, 0xF4A550, 0xF4A550, 4.0f},
      {"8", "Cairo", 4, 5, 250000, 3, 1, 0xC17E77, 0xC17E77, 4.5f},
      {"9", "Tokyo", 5, 4, 500000, 3, 0, 0x7D95EF, 0x7D95EF, 5.0f},
      {"10", "Rio de Janeiro", 6, 6, 1000000, 3, 1, 0xB286CA, 0xB286CA, 5.5f},
  };
  // Fatal on a mismatch, because the loop below indexes MyRoomsAll by the table's length and a
  // shorter catalog would be read past its end.
  ASSERT_EQ(MyRoomsAll.size(), std::size(rows));
  ASSERT_EQ(MyRooms.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); i++) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    MyRoom* room = MyRoomsAll[i];
    EXPECT_EQ(room->id, r.id);
    // Compares pointers, not contents: the lookup must return the very object in the list, not a
    // copy.
    EXPECT_EQ(RoomManager::Find(r.id), room);
    EXPECT_EQ(room->name, r.name);
    EXPECT_EQ(room->cols, r.cols);
    EXPECT_EQ(room->rows, r.rows);
    EXPECT_EQ(room->shape.size(), static_cast<size_t>(r.cols * r.rows));
    EXPECT_EQ(room->shape.find_first_not_of("01"), std::string::npos);
    EXPECT_EQ(room->entryFee, r.fee);
    EXPECT_EQ(room->gameTime, 60);
    EXPECT_EQ(room->bonusTiles, r.bonus);
    EXPECT_EQ(room->hintsAllowed, r.hints);
    EXPECT_EQ(room->color, ColorFromHex(r.color));
    EXPECT_EQ(room->color2, ColorFromHex(r.color2));
    EXPECT_FLOAT_EQ(room->xpFactor, r.xp);
  }
  // An unknown id, a room's name and an empty id each give null, so callers must check the result
  // before using it.
  EXPECT_EQ(RoomManager::Find("0"), nullptr);
  EXPECT_EQ(RoomManager::Find("London"), nullptr);
  EXPECT_EQ(RoomManager::Find(""), nullptr);
}

TEST_F(RulesCatalogTest, ShapesAreStoredWithoutSeparators) {
  EXPECT_EQ(RoomManager::Find("1")->shape, std::string(16, '1'));
  // Six rows of six: 011110, 111111, 110011, 110011, 111111, 011110, a board without its corners
  // and with a 2x2 hole in the middle.
  EXPECT_EQ(RoomManager::Find("10")->shape, "011110111111110011110011111111011110");
  MyRoom* paris = RoomManager::Find("2");
  // On this 5x5 board 4 and 20 are two opposite corners, both cut out, while 0 and 24 are the
  // other two. Indices just outside 0 to 24 count as inactive.
  EXPECT_FALSE(paris->IsActive(4));
  EXPECT_FALSE(paris->IsActive(20));
  EXPECT_TRUE(paris->IsActive(0));
  EXPECT_TRUE(paris->IsActive(24));
  EXPECT_FALSE(paris->IsActive(25));
  EXPECT_FALSE(paris->IsActive(-1));
}

TEST_F(RulesCatalogTest, ShadesAreTruncatedSinglePrecisionMixes) {
  MyRoom* london = RoomManager::Find("1");
  // 0x4E is 78, and 78 * 0.6 = 46.8 becomes 46 (0x2E); rounding would give 47.
  EXPECT_EQ(london->colorShade40, ColorFromHex(0x2E6581));
  // 4E A9 D8 by hand: shade c*(1-t), tint c*(1-t)+255t, each truncated.
  EXPECT_EQ(london->colorShade15, (MyColor{66, 143, 183}));
  EXPECT_EQ(london->colorShade55, (MyColor{35, 76, 97}));
  EXPECT_EQ(london->colorTint40, (MyColor{148, 203, 231}));
  // First channel: 78 * 0.3 + 255 * 0.7 = 23.4 + 178.5 = 201.9, cut to 201. Truncation comes after
  // the sum; cutting each term first would also give 201 here, but 228 instead of 229 for the
  // second channel.
  EXPECT_EQ(london->colorTint70, (MyColor{201, 229, 243}));
  // Extremes stay in range.
  EXPECT_EQ(ColorMix(ColorFromHex(0xFFFFFF), 255, 0.7f), ColorFromHex(0xFFFFFF));
  EXPECT_EQ(ColorMix(ColorFromHex(0x000000), 0, 0.4f), ColorFromHex(0x000000));
}

TEST_F(RulesCatalogTest, XPAndPrizeFollowTheFactor) {
  MyRoom* dubai = RoomManager::Find("4");
  // The expected values fit 70 XP for a win and 25 for a loss, times the room's factor: 70 * 2.5 =
  // 175 here, and 25 * 1.5 = 37.5, cut to 37, for Paris.
  EXPECT_EQ(RoomManager::XPForGame(*dubai, true), 175);
  EXPECT_EQ(RoomManager::XPForGame(*dubai, false), 62);  // 62.5 truncated
  MyRoom* paris = RoomManager::Find("2");
  EXPECT_EQ(RoomManager::XPForGame(*paris, true), 105);
  EXPECT_EQ(RoomManager::XPForGame(*paris, false), 37);
  // Twice the room's entry fee of 10000.
  EXPECT_EQ(RoomManager::Prize(*RoomManager::Find("5")), 20000);
  EXPECT_EQ(RoomManager::Find("3")->RoomPicture(), "rooms/3_room.png");
  EXPECT_EQ(RoomManager::Find("10")->TitlePicture(), "rooms/10_title.png");
  EXPECT_EQ(RoomManager::Find("8")->Background(), "rooms/8_bg.jpg");
}

// A game keeps a pointer to its room: building the catalog again must neither free nor move it, and
// sets back what was changed in it.
TEST_F(RulesCatalogTest, RebuildKeepsTheRoomsAGameStillPointsAt) {
  MyRoom* london = RoomManager::Find("1");
  ASSERT_NE(london, nullptr);
  london->gameTime = 5;
  london->name = "changed";
  RoomManager::Init();
  EXPECT_EQ(RoomManager::Find("1"), london);
  EXPECT_EQ(MyRoomsAll.front(), london);
  EXPECT_EQ(london->gameTime, 60);  // read through the old pointer: freed memory fails here under ASan
  EXPECT_EQ(london->name, "London");
}

TEST_F(RulesCatalogTest, RebuildReplacesTheCatalogAndMatchesTheConstantRecords) {
  RoomManager::Init();
  ASSERT_EQ(MyRoomsAll.size(), 10u);
  EXPECT_EQ(MyRooms.size(), 10u);
  EXPECT_EQ(MyRoomsAll.front(), RoomManager::Find("1"));
  const std::vector<MyRoom>& constant = RoomManager::Catalog();
  // Both sizes must be settled before the loop, which runs to the size of one list and indexes the
  // other.
  ASSERT_EQ(constant.size(), 10u);
  for (size_t i = 0; i < constant.size(); i++) {
    EXPECT_NE(&constant[i], MyRoomsAll[i]);  // the globals are copies: rebuilding them frees nothing shared
    EXPECT_EQ(constant[i].id, MyRoomsAll[i]->id);
    EXPECT_EQ(constant[i].shape, MyRoomsAll[i]->shape);
    EXPECT_EQ(constant[i].xpFactor, MyRoomsAll[i]->xpFactor);
    EXPECT_EQ(constant[i].colorTint70, MyRoomsAll[i]->colorTint70);
  }
}

}  // namespace
