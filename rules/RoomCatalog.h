#pragma once
// The room catalog: the ten cities a game can be played in, each fixing the board's size and shape,
// the entry fee, the game time, the bonus tiles, the hint rule, the XP factor and the colours that
// dress its screens. Built once at start-up, read by the core and the server alike; engine-free.

#include <map>
#include <string>
#include <vector>

// An RGB colour of three bytes, free of the engine so the server can share the catalog.
struct MyColor {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  bool operator==(const MyColor&) const = default;
};

// 0xRRGGBB to a colour.
MyColor ColorFromHex(unsigned hex);
// Channel by channel c * (1 - t) + o * t in single precision, truncated; o is 0 or 255.
MyColor ColorMix(MyColor c, unsigned char o, float t);

// One room of the catalog.
class MyRoom {
 public:
  // Stores the arguments, strips every "," from the shape and derives the five shades.
  MyRoom(const std::string& id, const std::string& name, int cols, int rows, int entryFee, int gameTime, int bonusTiles,
         int hintsAllowed, const std::string& shape, MyColor color, MyColor color2);

  std::string id;     // "1" to "10": map key, server name, stem of the room's pictures
  int cols;           // board width in squares
  int rows;           // board height in squares
  std::string shape;  // rows * cols of "1" (square) and "0" (hole), row after row from the top
  std::string name;   // the city's display name
  MyColor color;      // main colour
  MyColor color2;     // button colour
  MyColor colorShade15;
  MyColor colorShade40;
  MyColor colorShade55;
  MyColor colorTint40;
  MyColor colorTint70;
  int entryFee;           // coins taken when a game starts; the prize is twice this
  int gameTime;           // seconds of play
  int bonusTiles;         // 0 none, 1 letter bonuses, 2 word bonuses, 3 both
  int hintsAllowed;       // 1 hints may be used, 0 not
  float xpFactor = 1.0f;  // set by the catalog builder from the room's position

  // Whether square index i is on the board (in range and "1" in the shape).
  bool IsActive(int index) const;
  // Pictures named from the id.
  std::string RoomPicture() const;   // "rooms/<id>_room.png"
  std::string TitlePicture() const;  // "rooms/<id>_title.png"
  std::string Background() const;    // "rooms/<id>_bg.jpg"
};

// The catalog in order (the lobby's carousel) and by id. Both empty until RoomManager::Init.
extern std::vector<MyRoom*> MyRoomsAll;
extern std::map<std::string, MyRoom*> MyRooms;

// Builds and reads the catalog.
class RoomManager {
 public:
  // Builds the ten rooms; a later call sets them back to the catalog, and pointers to them stay good.
  static void Init();
  // The same ten rooms as constant records, xpFactor set, built once on first use and safe to read
  // from any thread: for code off the main thread (the server), which must not touch the globals.
  static const std::vector<MyRoom>& Catalog();
  // The room of this id, or null.
  static MyRoom* Find(const std::string& id);
  // XP a game in the room earns: xpFactor * 70 for a winner, * 25 otherwise, truncated.
  static int XPForGame(const MyRoom& room, bool won);
  // The prize shown and paid to the winner: twice the entry fee.
  static int Prize(const MyRoom& room);
};
