#include "server/Rules.h"

#include <mutex>

#include "rules/BoardRules.h"
#include "rules/RoomCatalog.h"

// The server copies the shared catalog once into its own flat records. It reads the constant catalog,
// never MyRoomsAll, which the core of a host embedding the server builds and rebuilds on its own thread.
const std::vector<MyServerRoom>& ServerRules::Rooms() {
  static const std::vector<MyServerRoom> rooms = [] {
    std::vector<MyServerRoom> v;
    for (const MyRoom& r : RoomManager::Catalog()) {
      MyServerRoom room;
      room.id = r.id;
      room.spec.rows = r.rows;
      room.spec.cols = r.cols;
      room.spec.shape = r.shape;
      room.spec.bonusTiles = r.bonusTiles;
      room.entryFee = r.entryFee;
      room.gameTime = r.gameTime;
      v.push_back(room);
    }
    return v;
  }();
  return rooms;
}

const MyServerRoom* ServerRules::FindRoom(const std::string& id) {
  for (auto& r : Rooms())
    if (r.id == id) return &r;
  return nullptr;
}

const MyScoring& ServerRules::Scoring() {
  static const MyScoring s = [] {
    MyScoring t;
    for (int i = 0; i < 26; ++i) t.letterValue[i] = BoardRules::LetterValue(char('A' + i));
    for (int i = 0; i <= 16; ++i) t.lengthBonus[i] = BoardRules::LengthBonusOf(i);
    return t;
  }();
  return s;
}

const std::string& ServerRules::SquareAlphabet() { return LetterMap; }

int ServerRules::SquareOf(char c) { return BoardRules::SquareIndex(c); }
