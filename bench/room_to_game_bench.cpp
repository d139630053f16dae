// From entering a room to the game screen, on loopback: the server's and the client's own time, apart
// from the waits the game makes on purpose (the bot wait and the 2 s between "o_start:" and the game
// screen). Each measured run is a fresh process (this program with --one-run), so nothing of the core's
// state carries over: the game server in-process (glyph_server_lib, as the desktop game embeds it) and the
// core with the desktop host's real services (the socket service, the preference store), the null
// renderer and the real clock, its frames run back to back. The run taps the start room in the lobby,
// then looks after every frame for the join sent, the fee taken (the "o_start:" frame) and the game
// screen. Against a person (one already waiting in every room, so the join pairs at once) nothing is
// waited for but the 2 s; against a bot the bot wait is taken off too, which leaves the server's tick
// (up to MyGameTimes::TickSeconds) inside the figure.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GlyphVersion.h"
#include "app/AppDelegate.h"
#include "bench/Interleaved.h"
#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/MyScene.h"
#include "frame/VexelUtil.h"
#include "host/HostBridge.h"
#include "host/HostCallbacks.h"
#include "hosts/services/DesktopBridge.h"
#include "server/Limits.h"
#include "server/Log.h"
#include "server/Net.h"
#include "server/Options.h"
#include "server/Protocol.h"
#include "server/Rules.h"
#include "server/WsClient.h"
#include "tests/e2e-online/OnlineHarness.h"

namespace {

constexpr double BotWaitSeconds = 0.5;   // short, and taken off the figure
constexpr double StartDelaySeconds = 2;  // the client's wait between "o_start:" and the game screen
constexpr double LobbySettleSeconds = 1.5;
constexpr double GiveUpSeconds = 20;
constexpr double FrameGapSeconds = 0.0002;  // between frames, so the host's threads get the core too

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class QuietUi final : public DesktopHostUi {
 public:
  void ShowToast(const std::string&) override {}
  void ShowInterstitial() override {}
  void AskPurchase(const std::string&, const std::string&, std::function<void(bool)> done) override { done(false); }
  void ShowInputBox(const std::string&, const std::string&, const std::string&,
                    std::function<void(const std::string&)>) override {}
};

struct MySpans {
  double own = -1;           // everything but the deliberate waits
  double beforeJoin = 0;     // tap to the join request handed to the socket
  double serverAndWire = 0;  // join request to the frame that handles "o_start:" (client frames too), less the bot wait
  double afterStart = 0;     // that frame's start to the game screen drawn, less the 2 s
};

// One run in this process: the server, the core, a tap on the start room, and the game screen.
MySpans RunOnce(bool againstBot) {
  MySpans spans;
  eng::setLogHook([](const std::string&) {});
  ServerLogEnabled = false;
  char pattern[] = "/tmp/glyph-room-bench-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (!root) return spans;
  const std::string dataDir = std::string(root) + "/data";
  if (!online::SeedDataFolder(dataDir)) return spans;

  GlyphServer server;
  MyServerOptions o;
  std::string error;
  if (!ServerOptions::Parse({"--bind", "127.0.0.1", "--port", "0"}, o, error)) return spans;
  o.threads = 2;
  o.hub.botWait = againstBot ? BotWaitSeconds : -1;
  if (!server.Start(o)) return spans;
  // Against a person: one waits in every room before the tap, so whichever room the lobby opens on pairs.
  std::vector<std::unique_ptr<MyWsClient>> waiting;
  if (!againstBot) {
    for (const MyServerRoom& room : ServerRules::Rooms()) {
      auto c = std::make_unique<MyWsClient>();
      if (!c->Connect("127.0.0.1", server.Port()) ||
          !c->SendText(Wire::JoinRoom(room.id, "waiting" + room.id, 5, "m2", 1000000, 10)))
        return spans;
      waiting.push_back(std::move(c));
    }
  }

  DesktopBridge bridge;
  QuietUi ui;
  DesktopHostOptions host;
  host.dataDir = dataDir;
  host.socket.url = "ws://127.0.0.1:" + std::to_string(server.Port()) + "/";
  if (!bridge.Open(host, &ui, &error)) return spans;
  SetHostBridge(&bridge);
  eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
  eng::Clock::setManual(false);
  eng::Director* d = eng::Director::getInstance();
  d->setWindowSize(540, 960);
  HostCallbacks::jniInit(33, GLYPH_VERSION, 1.5f, 5.0f, dataDir);
  AppDelegate::RegisterScenes();
  AppDelegate::ApplicationDidFinishLaunching();
  auto frame = [d] {
    d->drawFrame();
    std::this_thread::sleep_for(std::chrono::duration<double>(FrameGapSeconds));
  };
  for (auto t = Clock::now(); Since(t) < LobbySettleSeconds;) frame();
  bridge.Take();

  const int coins = Balances[BalanceCoins];
  eng::TouchDispatcher* touches = d->getTouchDispatcher();
  touches->handleTouchDown(0, 270, 480);
  frame();
  const Clock::time_point tap = Clock::now();
  touches->handleTouchUp(0, 270, 480);
  // What the tap and each frame after it have done, with the time it was seen. The start is dated
  // from the beginning of the frame that handled "o_start:": the 2 s delay counts from there (the
  // scheduler's clock), so what that frame does is inside the deliberate wait, not after it.
  double joined = -1, started = -1, game = -1, frameBegan = 0;
  auto look = [&] {
    double now = Since(tap);
    if (joined < 0)
      for (const RecordingBridge::Call& c : bridge.Take())
        if (c.op == "SocketSendMsg" && !c.args.empty() && c.args[0].find("join_room") != std::string::npos)
          joined = now;
    if (started < 0 && Balances[BalanceCoins] != coins) started = frameBegan;
    MyScene* scene = VexelUtil::GetCurrentScene();
    if (started >= 0 && scene && scene->type == SceneGame) game = now;
  };
  look();
  while (game < 0 && Since(tap) < GiveUpSeconds) {
    frameBegan = Since(tap);
    frame();
    look();
  }
  if (joined >= 0 && started >= 0 && game >= 0) {
    double bot = againstBot ? BotWaitSeconds : 0;
    spans.beforeJoin = joined;
    spans.serverAndWire = started - joined - bot;
    spans.afterStart = game - started - StartDelaySeconds;
    spans.own = game - bot - StartDelaySeconds;
  }
  SetHostBridge(nullptr);
  bridge.Close();
  for (auto& c : waiting) c->Close();
  server.Shutdown();
  d->reset();
  std::filesystem::remove_all(root);
  return spans;
}

// Runs RunOnce in a child process and reads its figures.
bool RunChild(bool againstBot, MySpans& out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string mode = againstBot ? "bot" : "person";
  char* argv[] = {self.data(), const_cast<char*>("--one-run"), mode.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         sscanf(text.c_str(), "%lf %lf %lf %lf", &out.own, &out.beforeJoin, &out.serverAndWire, &out.afterStart) == 4;
}

void RoomToGame(benchmark::State& state, bool againstBot) {
  double before = 0, server = 0, after = 0;
  for (auto _ : state) {
    MySpans s;
    if (!RunChild(againstBot, s) || s.own < 0) {
      state.SkipWithError("the run did not reach the game screen");
      return;
    }
    state.SetIterationTime(s.own);
    before += s.beforeJoin;
    server += s.serverAndWire;
    after += s.afterStart;
  }
  double n = double(state.iterations());
  state.counters["tap_to_join_ms"] = before / n * 1e3;
  state.counters["server_wire_ms"] = server / n * 1e3;
  state.counters["start_to_screen_ms"] = after / n * 1e3;
}

// The server's part alone: a join to a room where a person waits, from the request sent to "o_start:"
// received (board making, the game's messages, loopback), with no client core in the way.
void ServerPart(benchmark::State& state) {
  ServerLogEnabled = false;
  GlyphServer server;
  MyServerOptions o;
  std::string error;
  if (!ServerOptions::Parse({"--bind", "127.0.0.1", "--port", "0"}, o, error) || !server.Start(o)) {
    state.SkipWithError("no server");
    return;
  }
  const std::string room = ServerRules::Rooms().front().id;
  int n = 0;
  for (auto _ : state) {
    MyWsClient waiting, joining;
    std::string text;
    if (!waiting.Connect("127.0.0.1", server.Port()) || !joining.Connect("127.0.0.1", server.Port()) ||
        !waiting.SendText(Wire::JoinRoom(room, "waiting" + std::to_string(n), 5, "m2", 1000000, 10)) ||
        waiting.Receive(text, 3000) != 1) {  // "connected:", then the join is queued
      state.SkipWithError("no waiting player");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (joining.Receive(text, 3000) != 1) {
      state.SkipWithError("no greeting");
      return;
    }
    auto t0 = Clock::now();
    if (!joining.SendText(Wire::JoinRoom(room, "joining" + std::to_string(n++), 5, "m2", 1000000, 10))) {
      state.SkipWithError("join not sent");
      return;
    }
    bool started = false;
    while (!started && joining.Receive(text, 3000) == 1) started = text.rfind("o_start:", 0) == 0;
    state.SetIterationTime(Since(t0));
    if (!started) {
      state.SkipWithError("no o_start:");
      return;
    }
  }
  server.Shutdown();
}

const bool Declared = [] {
  interleaved::Compare(
      "RoomToGame",
      {{"against-person", [](benchmark::State& s) { RoomToGame(s, false); }},
       {"against-bot", [](benchmark::State& s) { RoomToGame(s, true); }}},
      [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2); });
  interleaved::Compare(
      "RoomToGameServerPart", {{"join-to-o_start", ServerPart}},
      [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20); });
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);  // sound effects play into no device
  if (argc == 3 && std::strcmp(argv[1], "--one-run") == 0) {
    MySpans s = RunOnce(std::strcmp(argv[2], "bot") == 0);
    if (s.own < 0) return 1;
    printf("%.6f %.6f %.6f %.6f\n", s.own, s.beforeJoin, s.serverAndWire, s.afterStart);
    return 0;
  }
  return interleaved::Main(argc, argv);
}
