// The game's messages as the server reads and writes them: splitting fields, strict numbers, the join
// request, and every server-to-device form ("connected:", "joined_room:", "o_join:", "o_start:",
// "o_play:", "scores:") plus the device-side forms the bots and tools send.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/Board.h"

// A player as the messages carry it.
struct MyWirePlayer {
  int id = 0;
  std::string name;
  int level = 1;
  std::string avatar;
};

// A room join as the device sends it, after the checks of ParseJoinRoom.
struct MyJoinRequest {
  std::string roomId;
  std::string name;  // may be empty
  int level = 0;
  std::string avatar;  // may be empty
  int64_t coins = 0;
  int64_t hints = 0;
  std::string mended;  // what was changed to make the join acceptable (" name level avatar"), for the log
};

class Wire {
 public:
  static constexpr char Field = '`';
  static constexpr char Record = '~';
  static constexpr char Part = '^';
  static constexpr size_t MaxNameLength = 14;
  static constexpr int MaxLevel = 100;
  // Sent for a player who has no avatar: the picture the device itself falls back to.
  static constexpr const char* DefaultAvatar = "m6";

  static std::vector<std::string_view> Split(std::string_view text, char sep);
  // Decimal digits only (no sign, no spaces), at most 18 of them, value <= max.
  [[nodiscard]] static bool ParseCount(std::string_view text, int64_t max, int64_t& out);
  static bool ValidName(std::string_view name);      // "" or up to 14 of a-z A-Z 0-9 _ -
  static bool ValidAvatar(std::string_view avatar);  // "" or m1..m75, f1..f40 without leading zeros
  // Bots' names start with this; a person's name may not (in any case), so a bot is always known as one.
  static constexpr std::string_view BotPrefix = "Bot_";
  static bool HasBotPrefix(std::string_view name);

  // Reads a "join_room" message (room id first), mending what an honest client may send wrong (see
  // MyJoinRequest::mended); false, with `reason` naming the field, for what cannot be mended.
  [[nodiscard]] static bool ParseJoinRoom(const std::vector<std::string_view>& fields, MyJoinRequest& out,
                                          const char*& reason);

  // Server to device.
  static std::string Connected(const std::string& versions);
  static std::string JoinedRoom(const std::string& gameId, const MyBoard& board, const std::vector<MySolvedWord>& words,
                                const std::vector<MyWirePlayer>& players, int ownId);
  static std::string OJoin(const std::string& gameId, const MyWirePlayer& p);
  static std::string OStart(const std::string& gameId, const MyWirePlayer& p);
  static std::string OPlay(const std::string& gameId, int playerId, const std::string& word, int score, int total);
  static std::string Scores(const std::vector<std::pair<int, int>>& totals);

  // Device to server.
  static std::string JoinRoom(const std::string& roomId, const std::string& name, int level, const std::string& avatar,
                              int64_t coins, int64_t hints);
  static std::string JoinSubroom(const std::string& gameId);
  static std::string Play(const std::string& gameId, int playerId, const std::string& word, int score, int total);
};
