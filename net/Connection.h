// The connection to the game server through the host's socket service: the connection state, the
// join requests sent when the server greets a connection, and the in-game message forms. The
// operations themselves are VexelUtil's (SocketConnect, SocketDisconnect, SocketSendMsg,
// HandleGenericSocketMsg); this header holds their state and the message builders.
#pragma once

#include <sys/time.h>

#include <string>

// --- connection state (main thread)
extern std::string JoinId;  // "room:<id>", "subroom:<game id>" or "" (nothing to join)
extern bool IsConnecting;   // an attempt runs, not yet greeted
extern bool HasConnected;   // the current connection has been greeted
extern timeval TimeLastConnectAttempt;
extern bool DevPlayOffline;  // developer switch: nothing is sent; off in the shipped program

class Connection {
 public:
  static constexpr char FieldSep = '`';
  static constexpr const char* Greeting = "connected:";
  static constexpr const char* RoomPrefix = "room:";
  static constexpr const char* SubroomPrefix = "subroom:";

  // --- client to server
  // The request sent after the greeting for the current JoinId; "" when nothing is to be joined.
  static std::string JoinRequest(const std::string& joinId);
  static std::string PlayMessage(const std::string& gameId, int playerId, const std::string& word, int score,
                                 int total);

  // --- server to client
  static bool HasPrefix(const std::string& message, const char* prefix);  // at position 0 only

  // --- host to library, through the same callback: the connection is gone and the host will not
  // reopen it. "disconnected:" + a kind, then a backquote and the host's reason.
  static constexpr const char* Gone = "disconnected:";
  static constexpr const char* GoneLost = "lost";        // no connection within the host's window
  static constexpr const char* GoneRefused = "refused";  // the server refused the join or rejoin
  static constexpr const char* GoneBusy = "busy";        // the server had no room for the join: try later
  static std::string GoneMessage(const char* kind, const std::string& why);
  // The kind of a "disconnected:" message ("" for any other message).
  static std::string GoneKind(const std::string& message);
};
