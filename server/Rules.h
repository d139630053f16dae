// What the server takes from the shared rules: the rooms (size, shape, fee, time, bonus kinds), the
// scoring tables and the square alphabet, in the flat forms the server works with.
#pragma once
#include <string>
#include <vector>

#include "server/Board.h"

struct MyServerRoom {
  std::string id;
  MyBoardSpec spec;
  int entryFee = 0;
  int gameTime = 0;
};

class ServerRules {
 public:
  static const std::vector<MyServerRoom>& Rooms();  // catalog order
  static const MyServerRoom* FindRoom(const std::string& id);
  static const MyScoring& Scoring();
  static const std::string& SquareAlphabet();  // square index -> path character
  static int SquareOf(char pathChar);          // -1 when the character names no square
};
