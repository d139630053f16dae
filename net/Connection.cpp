#include "net/Connection.h"

#include <cstring>

#include "economy/MyLevel.h"
#include "engine/Log.h"
#include "frame/Events.h"
#include "frame/PlayerIdentity.h"
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

std::string JoinId;
bool IsConnecting = false;
bool HasConnected = false;
timeval TimeLastConnectAttempt{};
bool DevPlayOffline = false;

bool Connection::HasPrefix(const std::string& message, const char* prefix) {
  return message.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Connection::GoneMessage(const char* kind, const std::string& why) {
  return std::string(Gone) + kind + FieldSep + why;
}

std::string Connection::GoneKind(const std::string& message) {
  if (!HasPrefix(message, Gone)) return "";
  size_t start = std::strlen(Gone);
  return message.substr(start, message.find(FieldSep, start) - start);
}

std::string Connection::JoinRequest(const std::string& joinId) {
  const std::string sep(1, FieldSep);
  if (HasPrefix(joinId, RoomPrefix)) {
    std::string room = joinId.substr(std::strlen(RoomPrefix));
    return room + sep + "join_room" + sep + MyPlayerName + sep + std::to_string(XPLevel) + sep + MyAvatar + sep +
           std::to_string(Balances[BalanceCoins]) + "," + std::to_string(Balances[BalanceHints]);
  }
  if (HasPrefix(joinId, SubroomPrefix)) return joinId.substr(std::strlen(SubroomPrefix)) + sep + "join_subroom";
  return "";
}

std::string Connection::PlayMessage(const std::string& gameId, int playerId, const std::string& word, int score,
                                    int total) {
  const std::string sep(1, FieldSep);
  return gameId + sep + "play" + sep + std::to_string(playerId) + sep + word + sep + std::to_string(score) + sep +
         std::to_string(total);
}

// There is no automatic retry: a new attempt comes only from entering a room, resuming, or the
// no-network dialog's button.
void VexelUtil::SocketConnect() {
  if (HasConnected || JoinId.empty()) return;
  IsConnecting = true;
  Events::Post("isConnecting");
  TimeLastConnectAttempt = GetTimeOfDay();
  JniUtils::SocketConnectJNI();
}

void VexelUtil::SocketDisconnect(bool forgetRoom) {
  if (forgetRoom) JoinId = "";
  if (!HasConnected) return;
  HasConnected = false;
  JniUtils::SocketDisconnectJNI();
}

// The host says so when it has stopped reopening (its window ended, or the server refused the join):
// the library is no longer connected, so the next SocketConnect (the no-network dialog's retry,
// a resume, a room entered) asks the host again instead of being ignored as "already greeted".
void VexelUtil::HandleGenericSocketMsg(const std::string& message) {
  if (Connection::HasPrefix(message, Connection::Gone)) {
    const std::string kind = Connection::GoneKind(message);
    IsConnecting = false;
    HasConnected = false;
    eng::log("cp1 disconnected (%s) %s", kind.c_str(), JoinId.c_str());
    Events::Post("isDisconnected", kind);
    return;
  }
  if (!Connection::HasPrefix(message, Connection::Greeting)) return;
  IsConnecting = false;
  Events::Post("isConnected");
  HasConnected = true;
  eng::log("cp1 connected %s", JoinId.c_str());
  std::string request = Connection::JoinRequest(JoinId);
  if (!request.empty() && !DevPlayOffline) SocketSendMsg(request);
}
