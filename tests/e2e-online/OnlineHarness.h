// The reusable pieces of the online end-to-end tests: a real glyph-server on a free port
// (ServerProcess), a loopback proxy that cuts the connection from outside the client (CutProxy), and
// OnlineClient, glyph-raiders in driver mode on the real clock with a data folder of its own, the
// tutorial already seen, short games, and its log kept for inspection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e-online/CutProxy.h"
#include "tests/e2e-online/ServerProcess.h"
#include "tests/e2e/DriverProcess.h"

namespace online {

// How long the online tests give each step before calling it failed. A step that works ends its wait
// as soon as it has happened, so these cost nothing on a pass; they are wide because a loaded
// two-core machine running sanitizer builds beside the browser tests is several times slower than
// one program alone, and the game's own steps (the bot's wait, the start delay, the game's time)
// come on top of them.
struct OnlineWaits {
  static constexpr double Start = 30;      // program start to the lobby's first scene
  static constexpr double Greeting = 20;   // a tap on a room to the server's greeting
  static constexpr double Match = 30;      // the greeting to the game screen (bot wait, start delay)
  static constexpr double Landing = 10;    // the game screen to a board at rest
  static constexpr double Play = 10;       // a traced word to its score, or to the opponent's screen
  static constexpr double Reconnect = 20;  // a cut or a pause to the reopened, greeted connection
  static constexpr double AfterTime = 30;  // the game's clock at zero to the results scene
};

// The time to give the game in a driver state to reach its end: what its clock has left (all of
// `gameSeconds` while the clock has not started), then AfterTime for the end itself (the offer
// answered, the server's scores, the hand-over to the results).
double GameEndWait(const e2e::Json& state, int gameSeconds);

class OnlineClient {
 public:
  // serverUrl "" plays on the server embedded in the program; gameSeconds > 0 sets every room's game time;
  // a playerName is stored as this install's name (two installs first started in the same second draw
  // the same guest name, and a test that tells its players apart by name needs them different).
  OnlineClient(const std::string& serverUrl, int gameSeconds, const std::vector<std::string>& extraArgs = {},
               const std::string& playerName = "");
  ~OnlineClient();  // ends the program, removes its data folder

  bool Running() const { return driver_.Running(); }
  e2e::DriverProcess& Driver() { return driver_; }
  e2e::Json Send(const e2e::Json& command) { return driver_.Send(command); }
  e2e::Json State() { return driver_.Send({{"cmd", "state"}}); }
  e2e::Json Prefs() { return driver_.Send({{"cmd", "prefs"}}); }
  void Wait(double seconds) { driver_.Send({{"cmd", "wait"}, {"seconds", seconds}}); }
  // Runs the program until `done(state)` holds; false after `seconds`.
  bool WaitFor(const std::function<bool(const e2e::Json& state)>& done, double seconds);
  // Taps the room panel the lobby opens on (the one the coins choose, centred on the default 540x960
  // window) once the carousel has slid in, and waits for the server's greeting.
  bool EnterStartRoom();
  std::string Log() const { return driver_.Log(); }
  // This install's session secret, read from its preference store (the test may; the game never shows it).
  std::string SessionSecret() const;

  static constexpr double LobbySettleSeconds = 1.5;

 private:
  std::string root_;  // holds the data folder, made and seeded before the program starts
  e2e::DriverProcess driver_;
};

// A data folder whose store says the tutorial has been seen, so the program opens the lobby, and holds
// the player's name when one is given.
[[nodiscard]] bool SeedDataFolder(const std::string& dataDir, const std::string& playerName = "");

}  // namespace online
