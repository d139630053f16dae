/*
 * Turns the core's globals and the desktop bridge's data into JSON answers, and turns a JSON
 * command into a call of a host callback. State and Prefs build a snapshot, while Calls takes the
 * recorded operations out of the bridge, so asking twice gives different answers. Each answer
 * carries "ok", and Callback adds "error" when it is false. State reads the globals without a
 * lock, so it has to run where the core is not changing them at the same time.
 */
#include "hosts/services/CoreDriver.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "economy/MyLevel.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "frame/MyScene.h"
#include "game/MyGame.h"
#include "host/HostCallbacks.h"
#include "hosts/services/DesktopBridge.h"
#include "net/Connection.h"
#include "ui/DialogLayer.h"

using nlohmann::json;

namespace {
json GameSummary() {
  MyGame* g = GameCurrent;
  // Becomes a JSON null, so State's answer has a "game" field whether or not a game is current.
  if (!g) return nullptr;
  json players = json::array();
  for (const MyPlayer* p : g->players)
    players.push_back({{"id", p->id},
                       {"name", p->name},
                       {"level", p->level},
                       {"avatar", p->avatar},
                       {"score", p->score},
                       {"position", p->position}});
  // The word lists are given as counts. The remaining time is null while startTime has zero
  // seconds, as there is no start to count from.
  return {{"room", g->roomId},
          {"gameId", g->gameId},
          {"tutorial", g->isTutorial},
          {"rows", g->rows},
          {"cols", g->cols},
          {"letters", g->letters},
          {"words", g->allWords.size()},
          {"found", g->myWords.size()},
          {"score", g->score},
          {"timeRemaining", g->startTime.tv_sec ? json(g->GetTimeRemaining()) : json(nullptr)},
          {"hadExtraTime", g->hadExtraTime},
          {"players", players}};
}

// A dialog of the running scene is open.
bool DialogShowing(eng::Node* node) {
  // Searches depth first and stops at the first dialog that is showing; the children of a hidden
  // dialog are searched as well. A null node, as with no running scene, counts as no dialog.
  if (!node) return false;
  if (auto* dialog = dynamic_cast<DialogLayer*>(node); dialog && dialog->IsShowing()) return true;
  for (eng::Node* child : node->getChildren())
    if (DialogShowing(child)) return true;
  return false;
}

const char* TypeName(PrefStore::Type t) {
  switch (t) {
    case PrefStore::Type::String:
      return "string";
    case PrefStore::Type::Int:
      return "int";
    case PrefStore::Type::Bool:
      return "bool";
    case PrefStore::Type::Float:
      return "float";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}
// A stored value as JSON: a number or a bool as such; the stored text itself where a number or bool
// is due but the text is none (a damaged or hand-edited store), so the reader sees what is there.
json PrefValue(const PrefStore::Entry& e) {
  const char* text = e.value.c_str();
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an old error would
  // otherwise spoil a good number.
  errno = 0;
  switch (e.type) {
    case PrefStore::Type::Int: {
      long long n = std::strtoll(text, &end, 10);
      // The whole text must be a number: "12" becomes 12, while "12x" and an empty text fall
      // through and are returned as text.
      if (end != text && *end == '\0' && errno == 0) return n;
      break;
    }
    case PrefStore::Type::Float: {
      double d = std::strtod(text, &end);
      // JSON has no form for infinity or NaN, so those stay text; a number too large for a double
      // becomes infinite and is caught here too.
      if (end != text && *end == '\0' && std::isfinite(d)) return d;
      break;
    }
    case PrefStore::Type::Bool:
      if (e.value == "true" || e.value == "false") return e.value == "true";
      break;
    case PrefStore::Type::String:
      break;
  }
  return e.value;
}
}  // namespace

json CoreDriver::State() {
  json history = json::array();
  for (const auto& s : Scenes) history.push_back(SceneTypeName(s->type));
  return {
      {"ok", true},
      {"scenes", history},
      {"balances", {{"coins", Balances[BalanceCoins]}, {"hints", Balances[BalanceHints]}, {"xp", Balances[BalanceXP]}}},
      {"xpLevel", XPLevel},
      {"dialogCurrent", DialogCurrent},
      {"dialogShowing", DialogShowing(eng::Director::getInstance()->getRunningScene())},
      {"joinId", JoinId},
      {"isConnecting", IsConnecting},
      {"hasConnected", HasConnected},
      {"game", GameSummary()}};
}

json CoreDriver::Prefs(DesktopBridge& bridge) {
  json prefs = json::object();
  for (const PrefStore::Entry& e : bridge.Prefs().All()) {
    // The host's own keys (the session secret) are never shown.
    if (DesktopBridge::IsHostKey(e.key)) {
      // The key and its type are still listed, so the reader can see that the entry exists.
      prefs[e.key] = {{"type", TypeName(e.type)}, {"value", "(hidden)"}};
      continue;
    }
    prefs[e.key] = {{"type", TypeName(e.type)}, {"value", PrefValue(e)}};
  }
  return {{"ok", true}, {"prefs", prefs}};
}

json CoreDriver::Calls(DesktopBridge& bridge) {
  json calls = json::array();
  for (const RecordingBridge::Call& c : bridge.Take()) calls.push_back({{"op", c.op}, {"args", c.args}});
  return {{"ok", true}, {"calls", calls}};
}

// The command is checked in full before anything is called, so one bad argument means the callback
// does not run. A missing "args" counts as an empty list.
json CoreDriver::Callback(const json& command) {
  auto name = command.find("name");
  if (name == command.end() || !name->is_string()) return {{"ok", false}, {"error", "callback needs a name"}};
  std::vector<std::string> args;
  if (auto a = command.find("args"); a != command.end()) {
    if (!a->is_array()) return {{"ok", false}, {"error", "args must be an array"}};
    // Callbacks take their arguments as text: 5 becomes "5" and true becomes "true". Null, objects
    // and nested arrays are refused.
    for (const json& v : *a) {
      if (v.is_string())
        args.push_back(v.get<std::string>());
      else if (v.is_boolean())
        args.push_back(v.get<bool>() ? "true" : "false");
      else if (v.is_number())
        args.push_back(v.dump());
      else
        return {{"ok", false}, {"error", "args must be strings, numbers or booleans"}};
    }
  }
  std::string error;
  if (!HostCallbacks::CallByName(name->get<std::string>(), args, &error)) return {{"ok", false}, {"error", error}};
  return {{"ok", true}};
}
