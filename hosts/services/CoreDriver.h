// What driver mode asks of the core and of the desktop host's services, as JSON: the core's state,
// the preference store, the host calls recorded since the last look, and calling a native host
// callback by name. The desktop host's driver registers these under "state", "prefs", "calls" and
// "callback".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

class DesktopBridge;

class CoreDriver {
 public:
  // Scene history, dialog, balances, level, connection flags and a summary of the game in progress.
  static nlohmann::json State();
  // Every key of the store with its type and value.
  static nlohmann::json Prefs(DesktopBridge& bridge);
  // The host operations called since the last call of Calls, in order.
  static nlohmann::json Calls(DesktopBridge& bridge);
  // {"cmd":"callback","name":NAME,"args":[...]}: args may be strings, numbers or booleans. The answer
  // is the driver's {"ok":...} object.
  static nlohmann::json Callback(const nlohmann::json& command);
};
