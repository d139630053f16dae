// The client's server-message handlers as a host delivers them (SocketMsg), through the connection
// layer to the lobby, its waiting panel and the game screen, on the null renderer. An input is a
// script, one step a line:
//   lobby            the lobby opens
//   enter K          the lobby enters room K of its carousel (mod the room count): connect, then join
//   game             the game screen opens on a fixed 4x4 board, as after a start
//   msg TEXT         the host delivers TEXT from the server
//   frames N         N frames of 1/60 s (at most 600 a line)
//   tap X Y          a touch down and up at screen pixel X, Y (540x960, origin top-left)
//   trace X Y X Y..  a touch down, moves and up through the points
//   pause, resume    the host's life-cycle callbacks
// Every message the core sends back to the server is checked to be one of the client's forms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "frame/VexelUtil.h"
#include "fuzz/CoreFixture.h"
#include "host/HostCallbacks.h"
#include "screens/RoomLayer.h"

namespace {

constexpr size_t MaxSteps = 200;
constexpr int MaxFramesPerStep = 600;
constexpr int MaxFrames = 3000;  // per input: a minute of the game's clock, and the runs stay fast
constexpr size_t MaxPoints = 64;

RoomLayer* RunningLobby() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  return s && !s->getChildren().empty() ? dynamic_cast<RoomLayer*>(s->getChildren()[0]) : nullptr;
}

// What a device may send: a join, a rejoin, or a play ("ID`play`...").
void CheckSent(FakeHost& host, size_t* seen) {
  for (; *seen < host.calls.size(); ++*seen) {
    const auto& c = host.calls[*seen];
    if (c.op != "SocketSendMsg") continue;
    const std::string& m = c.args.empty() ? std::string() : c.args[0];
    if (m.find("`join_room`") == std::string::npos && m.find("`join_subroom") == std::string::npos &&
        m.find("`play`") == std::string::npos) {
      fprintf(stderr, "fuzz_client: sent a message of no known form: %.200s\n", m.c_str());
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CoreSession session;
  size_t seen = 0;
  int frames = 0;
  for (const std::string& line : InputLines(data, size, MaxSteps)) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    std::istringstream nums(arg);
    if (verb == "msg") {
      HostCallbacks::SocketMsg(arg);
    } else if (verb == "frames") {
      int n = 0;
      nums >> n;
      n = std::min({std::max(n, 0), MaxFramesPerStep, MaxFrames - frames});
      frames += n;
      CoreSession::Frames(n);
    } else if (verb == "lobby") {
      CoreSession::OpenLobby();
    } else if (verb == "enter") {
      unsigned k = 0;
      nums >> k;
      RoomLayer* lobby = RunningLobby();
      if (lobby && !lobby->rooms.empty()) lobby->EnterRoom(&lobby->rooms[k % lobby->rooms.size()]);
    } else if (verb == "game") {
      CoreSession::OpenGame();
    } else if (verb == "tap" || verb == "trace") {
      std::vector<std::pair<float, float>> points;
      float x, y;
      while (points.size() < MaxPoints && nums >> x >> y)
        if (std::isfinite(x) && std::isfinite(y)) points.emplace_back(x, y);
      if (points.empty()) continue;
      auto* touches = eng::Director::getInstance()->getTouchDispatcher();
      touches->handleTouchDown(0, points[0].first, points[0].second);
      for (size_t i = 1; i < points.size(); ++i) touches->handleTouchMove(0, points[i].first, points[i].second);
      touches->handleTouchUp(0, points.back().first, points.back().second);
    } else if (verb == "pause") {
      HostCallbacks::CPlusOnPause();
    } else if (verb == "resume") {
      HostCallbacks::CPlusOnResume();
    }
    CheckSent(session.host, &seen);
  }
  return 0;
}
