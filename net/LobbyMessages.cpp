/*
 * Reads two server messages for the lobby: the greeting, whose version field is compared with the
 * app's own version, and the joined-room message, which becomes a new MyGame. Each parser checks
 * the prefix first, then splits the remainder and tests the field count before indexing.
 */
#include "net/LobbyMessages.h"

#include <cstring>

#include "engine/Log.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "net/Connection.h"

bool IsOldVersion = false;
bool IsIOS = false;

int LobbyMessages::LocalVersion(const std::string& version) {
  std::string digits;
  for (char c : version)
    if (c != '.') digits += c;
  return MyGame::ReadDecimal(digits);
}

// A field without digits reads as 0, so a malformed greeting never asks for an update.
int LobbyMessages::ServerVersion(const std::string& greeting, bool ios) {
  if (!Connection::HasPrefix(greeting, Connection::Greeting)) return 0;
  std::vector<std::string> fields = VexelUtil::split(greeting.substr(std::strlen(Connection::Greeting)), ',');
  size_t at = ios ? 1 : 0;
  if (at >= fields.size()) return 0;
  return MyGame::ReadDecimal(fields[at]);
}

bool LobbyMessages::IsServerNewer(const std::string& greeting, const std::string& local, bool ios) {
  // The comparison is strict, so an equal version is not newer.
  return LocalVersion(local) < ServerVersion(greeting, ios);
}

MyGame* LobbyMessages::GameFromJoinedRoom(const std::string& roomId, const std::string& message) {
  if (!Connection::HasPrefix(message, JoinedRoom)) return nullptr;
  std::vector<std::string> f = VexelUtil::split(message.substr(std::strlen(JoinedRoom)), GameSep);
  // This test guards the reads of f[0] to f[5] below; surplus fields are ignored.
  if (f.size() < GameFields) {
    eng::log("lobby joined_room with %zu fields ignored", f.size());
    return nullptr;
  }
  // Allocated with new and returned as a raw pointer, so releasing it falls to the receiving side.
  return new MyGame(roomId, f[0], f[1], f[2], f[3], f[4], MyGame::ReadDecimal(f[5]));
}
