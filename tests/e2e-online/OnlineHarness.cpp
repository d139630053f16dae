/*
 * Starts a game client on a prepared data folder and drives it through commands. The folder is
 * made and seeded before the program launches, because the program reads its preferences from
 * there. Waiting alternates between reading the state and letting the program run briefly, and
 * destruction ends the program before deleting the folder.
 */
#include "tests/e2e-online/OnlineHarness.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "hosts/services/DesktopBridge.h"
#include "hosts/services/PrefStore.h"

namespace online {

namespace {
std::string MakeRoot() {
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
  char pattern[] = "/tmp/glyph-online-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

e2e::DriverOptions ClientOptions(const std::string& serverUrl, int gameSeconds, const std::string& dataDir,
                                 const std::vector<std::string>& extra) {
  e2e::DriverOptions o;
  o.manualClock = false;
  o.keepLog = true;
  if (!serverUrl.empty()) o.args = {"--server", serverUrl};
  if (gameSeconds > 0) o.args.insert(o.args.end(), {"--dev-game-seconds", std::to_string(gameSeconds)});
  // A later --data-dir wins over the driver's own fresh one.
  o.args.insert(o.args.end(), {"--data-dir", dataDir});
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  return o;
}

std::string Seeded(const std::string& root, const std::string& playerName) {
  std::string data = root + "/data";
  return !root.empty() && SeedDataFolder(data, playerName) ? data : "";
}
}  // namespace

// With 7.5 s on the clock the result is 37.5; a 12 s game not yet started gives 42, and a clock
// below zero counts as 0, giving 30.
double GameEndWait(const e2e::Json& state, int gameSeconds) {
  const e2e::Json& game = state["game"];
  const bool started = game.is_object() && game["timeRemaining"].is_number();
  const double left = started ? game["timeRemaining"].get<double>() : gameSeconds;
  return std::max(left, 0.0) + OnlineWaits::AfterTime;
}

bool SeedDataFolder(const std::string& dataDir, const std::string& playerName) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  PrefStore store;
  if (ec || !store.Open(dataDir + "/prefs.sqlite", nullptr) || !store.SetBool("HasShownTutorial", true)) return false;
  // Without a name neither key is written, and the seeding still succeeds.
  return playerName.empty() || (store.SetString("player_name", playerName) && store.SetString("avatar", "m6"));
}

// root_ is declared before driver_ and so is initialized first, which the driver's options rely
// on.
OnlineClient::OnlineClient(const std::string& serverUrl, int gameSeconds, const std::vector<std::string>& extraArgs,
                           const std::string& playerName)
    : root_(MakeRoot()), driver_(ClientOptions(serverUrl, gameSeconds, Seeded(root_, playerName), extraArgs)) {}

OnlineClient::~OnlineClient() {
  driver_.Send({{"cmd", "quit"}});
  driver_.WaitExit(10);
  std::error_code ec;
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

bool OnlineClient::WaitFor(const std::function<bool(const e2e::Json& state)>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    e2e::Json s = State();
    // A reply that is unparsable or not ok ends the wait at once instead of using up the time. The
    // discarded check comes first because value() throws on anything but an object.
    if (s.is_discarded() || !s.value("ok", false)) return false;
    if (done(s)) return true;
    Wait(0.1);
  }
  return false;
}

bool OnlineClient::EnterStartRoom() {
  // The tap goes to a fixed point, so the room panel must have stopped moving there.
  Wait(LobbySettleSeconds);
  Send({{"cmd", "tap"}, {"x", 270}, {"y", 480}});
  return WaitFor([](const e2e::Json& s) { return s["hasConnected"].get<bool>(); }, OnlineWaits::Greeting);
}

// Returns an empty string both when the store cannot be opened and when no secret is stored.
std::string OnlineClient::SessionSecret() const {
  PrefStore store;
  if (!store.Open(root_ + "/data/prefs.sqlite", nullptr)) return "";
  return store.GetString(DesktopBridge::SessionKey, "");
}

}  // namespace online
