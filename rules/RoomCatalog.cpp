#include "rules/RoomCatalog.h"

#include <memory>

std::vector<MyRoom*> MyRoomsAll;
std::map<std::string, MyRoom*> MyRooms;

namespace {
// The rooms themselves, made once; the public lists hold plain pointers into this store.
std::vector<std::unique_ptr<MyRoom>> RoomStore;

// XP per game, multiplied by the room's factor.
constexpr int XPWinner = 70;
constexpr int XPOther = 25;
}  // namespace

MyColor ColorFromHex(unsigned hex) {
  return MyColor{static_cast<unsigned char>((hex >> 16) & 0xFF), static_cast<unsigned char>((hex >> 8) & 0xFF),
                 static_cast<unsigned char>(hex & 0xFF)};
}

MyColor ColorMix(MyColor c, unsigned char o, float t) {
  // Single precision and truncation are part of the colours the screens show (London's 4EA9D8
  // shaded 40 % must be 2E6581), so no rounding here.
  auto mix = [&](unsigned char ch) {
    float v = static_cast<float>(ch) * (1.0f - t) + static_cast<float>(o) * t;
    return static_cast<unsigned char>(static_cast<int>(v));
  };
  return MyColor{mix(c.r), mix(c.g), mix(c.b)};
}

MyRoom::MyRoom(const std::string& id_, const std::string& name_, int cols_, int rows_, int entryFee_, int gameTime_,
               int bonusTiles_, int hintsAllowed_, const std::string& shape_, MyColor color_, MyColor color2_)
    : id(id_),
      cols(cols_),
      rows(rows_),
      name(name_),
      color(color_),
      color2(color2_),
      entryFee(entryFee_),
      gameTime(gameTime_),
      bonusTiles(bonusTiles_),
      hintsAllowed(hintsAllowed_) {
  // The catalog writes shapes as comma-separated rows for readability.
  for (char ch : shape_)
    if (ch != ',') shape += ch;
  colorShade15 = ColorMix(color, 0, 0.15f);
  colorShade40 = ColorMix(color, 0, 0.40f);
  colorShade55 = ColorMix(color, 0, 0.55f);
  colorTint40 = ColorMix(color, 255, 0.40f);
  colorTint70 = ColorMix(color, 255, 0.70f);
}

bool MyRoom::IsActive(int index) const {
  return index >= 0 && index < cols * rows && index < static_cast<int>(shape.size()) && shape[index] == '1';
}

std::string MyRoom::RoomPicture() const { return "rooms/" + id + "_room.png"; }
std::string MyRoom::TitlePicture() const { return "rooms/" + id + "_title.png"; }
std::string MyRoom::Background() const { return "rooms/" + id + "_bg.jpg"; }

const std::vector<MyRoom>& RoomManager::Catalog() {
  static const std::vector<MyRoom> rooms = [] {
    std::vector<MyRoom> v;
    auto add = [&v](const char* id, const char* name, int cols, int rows, const char* shape, int fee, int time,
                    int bonus, int hints, unsigned color, unsigned color2) {
      v.emplace_back(id, name, cols, rows, fee, time, bonus, hints, shape, ColorFromHex(color), ColorFromHex(color2));
    };
    add("1", "London", 4, 4, "1111,1111,1111,1111", 50, 60, 0, 1, 0x4EA9D8, 0x59A8C3);
    add("2", "Paris", 5, 5, "11110,11111,11111,11111,01111", 100, 60, 1, 1, 0x59A8C3, 0x87BC75);
    add("3", "New York", 5, 5, "11011,11111,01110,11111,11011", 500, 60, 2, 0, 0xF44343, 0xD97F51);
    add("4", "Dubai", 5, 5, "11110,11111,11011,11111,11110", 2500, 60, 3, 1, 0xD4AE5B, 0x66B9BA);
    add("5", "Las Vegas", 5, 5, "11011,11111,11111,01110,00100", 10000, 60, 3, 0, 0xA086CA, 0xA086CA);
    add("6", "Rome", 5, 5, "11011,11011,11111,11011,11011", 50000, 60, 3, 1, 0x64862A, 0x64862A);
    add("7", "Bangkok", 5, 5, "11100,11110,11111,11110,11100", 100000, 60, 3, 0, 0xF4A550, 0xF4A550);
    add("8", "Cairo", 4, 5, "1111,1111,1111,1111,1111", 250000, 60, 3, 1, 0xC17E77, 0xC17E77);
    add("9", "Tokyo", 5, 4, "11111,11111,11111,11111", 500000, 60, 3, 0, 0x7D95EF, 0x7D95EF);
    add("10", "Rio de Janeiro", 6, 6, "011110,111111,110011,110011,111111,011110", 1000000, 60, 3, 1, 0xB286CA,
        0xB286CA);
    // The factor grows by half a point per place in the catalog.
    for (size_t i = 0; i < v.size(); i++) v[i].xpFactor = static_cast<float>(1.0 + 0.5 * static_cast<double>(i));
    return v;
  }();
  return rooms;
}

void RoomManager::Init() {
  // A game may still point at its room (a test's, or one whose screen outlives a restart of the
  // launch), so the rooms are made once and a later call only sets them back to the catalog's values.
  const std::vector<MyRoom>& catalog = Catalog();
  if (RoomStore.size() != catalog.size()) {
    RoomStore.clear();
    for (const MyRoom& room : catalog) RoomStore.push_back(std::make_unique<MyRoom>(room));
  } else {
    for (size_t i = 0; i < catalog.size(); i++) *RoomStore[i] = catalog[i];
  }
  MyRoomsAll.clear();
  MyRooms.clear();
  for (const auto& room : RoomStore) {
    MyRoomsAll.push_back(room.get());
    MyRooms[room->id] = room.get();
  }
}

MyRoom* RoomManager::Find(const std::string& id) {
  auto it = MyRooms.find(id);
  return it == MyRooms.end() ? nullptr : it->second;
}

int RoomManager::XPForGame(const MyRoom& room, bool won) {
  return static_cast<int>(room.xpFactor * static_cast<float>(won ? XPWinner : XPOther));
}

int RoomManager::Prize(const MyRoom& room) { return room.entryFee * 2; }
