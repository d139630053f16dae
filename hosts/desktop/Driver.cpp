/*
 * Runs the desktop host from a text stream: RunDriver reads a JSON command per line, DriverAnswer
 * checks it, finds its handler by the "cmd" name and turns the outcome into a one-line JSON reply.
 * The handlers are registered by the namespace-scope DriverRegistration objects, here and in other
 * files such as CoreApp.cpp. A handler fills the answer and returns true, or sets the error text
 * and returns false. Everything runs in turn on the calling thread, so simulated time passes only
 * where a handler calls RunFrames.
 */
#include "hosts/desktop/Driver.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "hosts/desktop/DriverCommands.h"
#include "hosts/desktop/Host.h"
#include "hosts/desktop/SceneJson.h"

namespace desktop {
namespace {

// Shared by down, move and up, which differ only in the Host method passed as `fn`. Both
// coordinates are read before the call, so a bad "y" causes no touch. No frame is run here; the
// script advances time itself.
bool Touch(const Json& c, Host& h, Json*, std::string* e, void (Host::*fn)(float, float)) {
  double x = 0, y = 0;
  if (!JsonNumber(c, "x", &x, e) || !JsonNumber(c, "y", &y, e)) return false;
  (h.*fn)(float(x), float(y));
  return true;
}

// The range is checked on the unrounded count, so the value given to lround is small enough to
// convert and a slightly negative count fails instead of rounding to 0.
bool Frames(Host& h, double n, Json* a, std::string* e) {
  if (n < 0 || n > MaxFramesPerCommand) {
    *e = "frames must be from 0 to " + std::to_string(MaxFramesPerCommand);
    return false;
  }
  (*a)["frames"] = h.RunFrames(std::lround(n));
  return true;
}

const DriverRegistration kWait("wait", [](const Json& c, Host& h, Json* a, std::string* e) {
  double s = 0;
  if (!JsonNumber(c, "seconds", &s, e)) return false;
  // Sixty frames to the second, rounded to the nearest: 0.5 gives 30 frames, 0.01 gives 0.6 and so
  // 1, 0.005 gives 0.3 and so none.
  return Frames(h, s * 60, a, e);
});
const DriverRegistration kFrames("frames", [](const Json& c, Host& h, Json* a, std::string* e) {
  double n = 0;
  if (!JsonNumber(c, "n", &n, e)) return false;
  // Without this test Frames would round a fraction silently: 2.5 would run 3 frames.
  if (n != std::floor(n)) {
    *e = "\"n\" must be a whole number";
    return false;
  }
  return Frames(h, n, a, e);
});
const DriverRegistration kDown("down", [](const Json& c, Host& h, Json* a, std::string* e) {
  return Touch(c, h, a, e, &Host::TouchDown);
});
const DriverRegistration kMove("move", [](const Json& c, Host& h, Json* a, std::string* e) {
  return Touch(c, h, a, e, &Host::TouchMove);
});
const DriverRegistration kUp("up", [](const Json& c, Host& h, Json* a, std::string* e) {
  return Touch(c, h, a, e, &Host::TouchUp);
});
const DriverRegistration kTap("tap", [](const Json& c, Host& h, Json*, std::string* e) {
  double x = 0, y = 0;
  if (!JsonNumber(c, "x", &x, e) || !JsonNumber(c, "y", &y, e)) return false;
  h.TouchDown(float(x), float(y));
  // One frame passes with the touch held, so the scene can react to the press before the release.
  h.RunFrames(1);
  h.TouchUp(float(x), float(y));
  return true;
});
const DriverRegistration kDrag("drag", [](const Json& c, Host& h, Json*, std::string* e) {
  auto it = c.find("points");
  if (it == c.end() || !it->is_array() || it->empty() || it->size() > MaxDragPoints) {
    *e = "\"points\" must be a list of 1 to " + std::to_string(MaxDragPoints) + " [x, y] pairs";
    return false;
  }
  // All points are converted before the first touch, so a bad one late in the list can't leave a
  // touch held down.
  std::vector<std::pair<float, float>> points;
  for (const Json& p : *it) {
    double x = 0, y = 0;
    if (!JsonPoint(p, &x, &y)) {
      *e = "every point must be [x, y] with two numbers";
      return false;
    }
    points.emplace_back(float(x), float(y));
  }
  // Three points give down at the first, frame, move to the second, frame, move to the third, then
  // up there: two frames in all. A single point is a down and an up with no frame between.
  h.TouchDown(points[0].first, points[0].second);
  for (size_t i = 1; i < points.size(); ++i) {
    h.RunFrames(1);
    h.TouchMove(points[i].first, points[i].second);
  }
  h.TouchUp(points.back().first, points.back().second);
  return true;
});
const DriverRegistration kBack("back", [](const Json&, Host& h, Json*, std::string*) {
  h.Back();
  return true;
});
const DriverRegistration kPause("pause", [](const Json&, Host& h, Json*, std::string*) {
  h.Pause();
  return true;
});
const DriverRegistration kResume("resume", [](const Json&, Host& h, Json*, std::string*) {
  h.Resume();
  return true;
});
const DriverRegistration kTree("tree", [](const Json&, Host& h, Json* a, std::string* e) {
  eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
  if (!scene) {
    *e = "no scene is running";
    return false;
  }
  (*a)["tree"] = NodeJson(scene, float(h.Height()));
  return true;
});
const DriverRegistration kFind("find", [](const Json& c, Host& h, Json* a, std::string* e) {
  std::string text;
  if (!JsonString(c, "text", &text, e)) return false;
  (*a)["labels"] = FindLabels(eng::Director::getInstance()->getRunningScene(), text, float(h.Height()));
  return true;
});
const DriverRegistration kScreenshot("screenshot", [](const Json& c, Host& h, Json* a, std::string* e) {
  std::string path;
  if (!JsonString(c, "path", &path, e)) return false;
  if (path.empty()) {
    *e = "\"path\" is empty";
    return false;
  }
  if (!h.Screenshot(path, e)) return false;
  (*a)["path"] = path;
  (*a)["width"] = h.Width();
  (*a)["height"] = h.Height();
  return true;
});
const DriverRegistration kQuit("quit", [](const Json&, Host& h, Json*, std::string*) {
  h.RequestQuit();
  return true;
});

// How deep the arrays and objects of a line nest, counted up to `limit` + 1: the JSON library reads
// and writes values recursively, so a line nested thousands deep would overflow the stack.
size_t NestingDepth(const std::string& line, size_t limit) {
  size_t depth = 0, deepest = 0;
  // Brackets inside strings don't nest, so strings are tracked, with escapes, or \" would seem to
  // end one. The line {"a":"[["} has depth 1.
  bool inString = false, escaped = false;
  for (char c : line) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Going one past the limit is enough for the caller to refuse the line.
      if (deepest > limit) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::string Failure(const std::string& error) {
  return Json{{"ok", false}, {"error", error}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// The size and depth checks must stay ahead of the parse, which they bound. What a handler put in
// its answer before failing is dropped.
std::string DriverAnswer(const std::string& line, Host& host) {
  if (line.size() > MaxCommandBytes)
    return Failure("command longer than " + std::to_string(MaxCommandBytes) + " bytes");
  if (NestingDepth(line, MaxCommandDepth) > MaxCommandDepth)
    return Failure("command nested deeper than " + std::to_string(MaxCommandDepth));
  Json command = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (command.is_discarded()) return Failure("not JSON");
  if (!command.is_object()) return Failure("a command must be a JSON object");
  std::string name, error;
  if (!JsonString(command, "cmd", &name, &error)) return Failure(error);
  const DriverHandler* handler = DriverCommands::Find(name);
  if (!handler) return Failure("unknown command " + name);
  Json answer = Json::object();
  // A handler that fails without a message still gets one, such as "tap failed".
  if (!(*handler)(command, host, &answer, &error)) return Failure(error.empty() ? name + " failed" : error);
  Json reply = Json::object();
  reply["ok"] = true;
  for (auto& [key, value] : answer.items()) {
    // A handler's own "ok" can't replace the one set above.
    if (key != "ok") reply[key] = value;
  }
  // Invalid UTF-8 in node texts is replaced rather than making the answer unwritable.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int RunDriver(Host& host, std::istream& in, std::ostream& out) {
  std::string line;
  // Ended() is tested before the read, so the loop doesn't wait for another line once the host is
  // done; the command that ended it has already been answered.
  while (!host.Ended() && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines get no reply at all.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    out << DriverAnswer(line, host) << '\n';
    // The other side may wait for this reply before sending its next command, so it can't stay in
    // the buffer.
    out.flush();
  }
  return 0;
}

}  // namespace desktop
