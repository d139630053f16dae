// The lobby's side of matchmaking: the version check of the server's greeting, the game built from
// "joined_room:", and the prefixes of the messages the lobby acts on. The lobby screen runs them
// (RoomLayer::SocketMsgResult).
#pragma once

#include <string>

class MyGame;

// Set when the server reports a newer version of the game; the lobby then ignores matchmaking for
// the rest of the run.
extern bool IsOldVersion;
// Which of the greeting's version fields is this platform's: the second on iOS. False on this host set.
extern bool IsIOS;

class LobbyMessages {
 public:
  static constexpr const char* JoinedRoom = "joined_room:";
  static constexpr const char* OJoin = "o_join:";
  static constexpr const char* OStart = "o_start:";
  static constexpr char GameSep = '^';
  static constexpr size_t GameFields = 6;  // id, letters, tile codes, words, players, local player id

  // The app's version text without its full stops, read as a decimal ("1.2.3" -> 123; not a number: 0).
  static int LocalVersion(const std::string& version);
  // The platform's version in a greeting "connected:A,I"; 0 when absent or not a number.
  static int ServerVersion(const std::string& greeting, bool ios);
  // True when the greeting names a version newer than `local`.
  static bool IsServerNewer(const std::string& greeting, const std::string& local, bool ios);
  // A new game from "joined_room:" for the room entered; nullptr when it holds too few fields.
  static MyGame* GameFromJoinedRoom(const std::string& roomId, const std::string& message);
};
