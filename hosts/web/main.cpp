// The game in a browser: the page's canvas with a WebGL 1 context drawn by the GLES2 renderer, the
// core's launch sequence behind the browser host's services, the main loop on the browser's frames,
// and touch, mouse and keys from html5.h. The page (shell.html) preloads what the first screens
// need into /assets before main runs; other assets arrive on first use (engine/web/WebAssets).
//
// The canvas's backing store is the page's portrait stage times the device pixel ratio, fixed at
// start like the desktop window's size; the page scales the stage when the window changes later.
// The page's address may carry test options: server=ws://HOST:PORT/, billing=approve|decline|ask,
// dev-game-seconds=N (the rooms' time, for short games against a server started with --game-seconds N)
// and dev-reconnect-window=S (the socket service's give-up, in seconds).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "GlyphVersion.h"
#include "app/AppDelegate.h"
#include "engine/Engine.h"
#include "engine/gl/GlRenderer.h"
#include "engine/web/WebAssets.h"
#include "frame/MyScene.h"
#include "frame/PlayerIdentity.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "host/HostBridge.h"
#include "host/HostCallbacks.h"
#include "hosts/desktop/SceneJson.h"
#include "hosts/web/WebBridge.h"
#include "net/Connection.h"
#include "rules/BoardRules.h"

namespace {

constexpr const char* AssetRoot = "/assets";
constexpr const char* Manifest = "/assets/on-demand.tsv";  // the files fetched on first use
constexpr const char* AssetUrl = "assets/";                // where they are, relative to the page
constexpr const char* DataFolder = "/data";                // the core's storage folder (memory only)
constexpr const char* Canvas = "#canvas";
// The platform API level a web install reports, and the phone-like layout unit (as the desktop's).
constexpr int WebApiLevel = 33;
constexpr float PointsAcross = 360.0f;
constexpr int MouseTouchId = 0;    // browser touches take their identifier + 1
constexpr int FrameSamples = 600;  // frame times kept for the page's figures

struct Page {
  int width = 0, height = 0;  // backing pixels
  eng::GlRenderer renderer;
  WebBridge bridge;
  bool mouseDown = false, paused = false, started = false;
  double frameMs[FrameSamples] = {};
  long frames = 0;
  double firstFrameAt = 0;
  std::string answer;  // the last text handed to the page
} P;

// --- the page's facts
EM_JS(char*, QueryParam, (const char* name), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (v == null) return 0;
  const n = lengthBytesUTF8(v) + 1;
  const p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// The game server: the page's own host (wss:// for an https:// page), unless the address names one.
EM_JS(char*, DefaultServer, (), {
  const s = (location.protocol == 'https:' ? 'wss://' : 'ws://') + location.host + '/';
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});

EM_JS(void, PageStarted, (), { GlyphPage.started(); });
EM_JS(void, PageEnded, (), { GlyphPage.ended(); });

std::string Param(const char* name, const std::string& def) {
  char* v = QueryParam(name);
  std::string s = v ? v : def;
  std::free(v);
  return s;
}

// The canvas's box in the window's CSS pixels: left, top, width, height.
EM_JS(void, CanvasBox, (double* out), {
  const r = document.querySelector('#canvas').getBoundingClientRect();
  HEAPF64[out >> 3] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
  HEAPF64[(out >> 3) + 2] = r.width;
  HEAPF64[(out >> 3) + 3] = r.height;
});

// Canvas pixels from an event's position in the window (CSS pixels).
void CanvasPoint(double clientX, double clientY, float* x, float* y) {
  double box[4] = {};
  CanvasBox(box);
  *x = float(box[2] > 0 ? (clientX - box[0]) * P.width / box[2] : clientX);
  *y = float(box[3] > 0 ? (clientY - box[1]) * P.height / box[3] : clientY);
}

eng::TouchDispatcher* Touches() { return eng::Director::getInstance()->getTouchDispatcher(); }

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  float x = 0, y = 0;
  CanvasPoint(e->clientX, e->clientY, &x, &y);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    P.mouseDown = true;
    Touches()->handleTouchDown(MouseTouchId, x, y);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && P.mouseDown) {
    Touches()->handleTouchMove(MouseTouchId, x, y);
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && P.mouseDown) {
    P.mouseDown = false;
    Touches()->handleTouchUp(MouseTouchId, x, y);
  }
  // Only a press on the canvas is the game's alone (no text selection or focus change).
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    float x = 0, y = 0;
    CanvasPoint(t.clientX, t.clientY, &x, &y);
    int id = int(t.identifier) + 1;
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        Touches()->handleTouchDown(id, x, y);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        Touches()->handleTouchMove(id, x, y);
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        Touches()->handleTouchUp(id, x, y);
        break;
      default:
        Touches()->handleTouchCancel(id, x, y);
        break;
    }
  }
  return EM_TRUE;  // no scrolling, zooming or emulated mouse events on the canvas
}

void Back() { eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack(); }

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
  if (e->repeat || std::string(e->key) != "Escape") return EM_FALSE;
  Back();
  return EM_TRUE;
}

void Pause() {
  if (P.paused) return;
  P.paused = true;
  AppDelegate::ApplicationDidEnterBackground();
  HostCallbacks::CPlusOnPause();
}

void Resume() {
  if (!P.paused) return;
  P.paused = false;
  AppDelegate::ApplicationWillEnterForeground();
  HostCallbacks::CPlusOnResume();
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden)
    Pause();
  else
    Resume();
  return EM_FALSE;
}

void Frame() {
  // The game asked to close (the back key on its first screen): a page cannot close itself, so it
  // stops and offers to start again.
  if (eng::Director::getInstance()->isEnded()) {
    emscripten_cancel_main_loop();
    eng::log("web: the game has ended");
    PageEnded();
    return;
  }
  double start = emscripten_get_now();
  P.bridge.TrimCalls();
  eng::Director::getInstance()->drawFrame();
  P.frameMs[P.frames % FrameSamples] = emscripten_get_now() - start;
  if (P.frames++ == 0) {
    P.firstFrameAt = emscripten_get_now();
    PageStarted();
    // Sounds are small: fetch them behind the first frame so the first play finds them.
    eng::WebAssets::Prefetch("sfx/");
  }
}

bool OpenCanvas() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(Canvas, &cssW, &cssH);
  double ratio = emscripten_get_device_pixel_ratio();
  P.width = int(std::lround(cssW * ratio));
  P.height = int(std::lround(cssH * ratio));
  if (P.width <= 0 || P.height <= 0) {
    eng::log("web: the canvas has no size");
    return false;
  }
  emscripten_set_canvas_element_size(Canvas, P.width, P.height);
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = EM_FALSE;  // the page never shows through: blending writes alpha too
  attrs.antialias = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_TRUE;
  attrs.majorVersion = 1;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context(Canvas, &attrs);
  if (gl <= 0 || emscripten_webgl_make_context_current(gl) != EMSCRIPTEN_RESULT_SUCCESS) {
    eng::log("web: no WebGL 1 context (%d)", int(gl));
    return false;
  }
  if (!P.renderer.Init()) {
    eng::log("web: the GL renderer does not start");
    return false;
  }
  eng::FileUtils::setAssetRoot(AssetRoot);
  if (!eng::WebAssets::Open(Manifest, AssetUrl)) eng::log("web: no on-demand assets, only the preloaded ones");
  eng::Director* director = eng::Director::getInstance();
  director->setRenderer(&P.renderer);
  director->setWindowSize(P.width, P.height);
  director->setAnimationInterval(1.0 / 60);
  eng::log("web: canvas %dx%d (ratio %.2f)", P.width, P.height, ratio);
  return true;
}

void ListenToInput() {
  emscripten_set_mousedown_callback(Canvas, nullptr, EM_TRUE, OnMouse);
  // Moves and releases are followed outside the canvas too, so a trace that leaves it still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(Canvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(Canvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(Canvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(Canvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
}

const char* Hand(std::string text) {
  P.answer = std::move(text);
  return P.answer.c_str();
}

}  // namespace

// --- what the page calls: its own controls and the test hooks
extern "C" {

EMSCRIPTEN_KEEPALIVE void glyph_back() { Back(); }
EMSCRIPTEN_KEEPALIVE void glyph_dialog_ok(const char* text) {
  std::string typed = text ? text : "";
  eng::MainThreadQueue::post([typed] { HostCallbacks::DialogOK(typed); });
}
EMSCRIPTEN_KEEPALIVE void glyph_purchase_answer(int approved) { P.bridge.PurchaseAnswered(approved != 0); }

// The running scene as JSON (node kinds, pictures, texts, rectangles in canvas pixels, top-left origin).
EMSCRIPTEN_KEEPALIVE const char* glyph_tree() {
  return Hand(desktop::NodeJson(eng::Director::getInstance()->getRunningScene(), float(P.height)).dump());
}
EMSCRIPTEN_KEEPALIVE const char* glyph_find(const char* text) {
  return Hand(
      desktop::FindLabels(eng::Director::getInstance()->getRunningScene(), text ? text : "", float(P.height)).dump());
}
// Scene history, the game in progress, the canvas, the frames and the asset figures.
EMSCRIPTEN_KEEPALIVE const char* glyph_state() {
  nlohmann::json scenes = nlohmann::json::array();
  for (const auto& s : Scenes) scenes.push_back(SceneTypeName(s->type));
  nlohmann::json game = nullptr;
  if (MyGame* g = GameCurrent) {
    // The board's words as square indices (row-major), so a test can trace one.
    nlohmann::json words = nlohmann::json::array();
    for (const MyWord* w : g->allWords) {
      nlohmann::json path = nlohmann::json::array();
      for (char c : w->path) path.push_back(BoardRules::SquareIndex(c));
      words.push_back({{"word", w->word}, {"path", path}, {"score", w->score}});
    }
    nlohmann::json players = nlohmann::json::array();
    for (const MyPlayer* p : g->players) players.push_back({{"name", p->name}, {"score", p->score}});
    game = {{"room", g->roomId}, {"tutorial", g->isTutorial}, {"score", g->score}, {"found", g->myWords.size()},
            {"words", words},    {"players", players}};
  }
  double sum = 0, worst = 0;
  long n = std::min<long>(P.frames, FrameSamples);
  for (long i = 0; i < n; ++i) {
    sum += P.frameMs[i];
    worst = std::max(worst, P.frameMs[i]);
  }
  return Hand(nlohmann::json{{"scenes", scenes},
                             {"game", game},
                             {"width", P.width},
                             {"height", P.height},
                             {"frames", P.frames},
                             {"frameMsMean", n ? sum / n : 0.0},
                             {"frameMsWorst", worst},
                             {"socket", {{"delivered", P.bridge.Delivered()}, {"hasConnected", HasConnected}}},
                             {"assets",
                              {{"listedBytes", eng::WebAssets::ListedBytes()},
                               {"fetchedBytes", eng::WebAssets::FetchedBytes()},
                               {"fetched", eng::WebAssets::FetchedCount()},
                               {"failures", eng::WebAssets::Failures()}}}}
                  .dump());
}
// What entering and leaving a room do to the connection, for the socket tests until the lobby lands.
// The name stands in for the guest identity the launch will make.
EMSCRIPTEN_KEEPALIVE void glyph_dev_enter_room(const char* room, const char* name) {
  if (MyPlayerName.empty() && name) MyPlayerName = name;
  JoinId = std::string(Connection::RoomPrefix) + (room ? room : "");
  VexelUtil::SocketConnect();
}
EMSCRIPTEN_KEEPALIVE void glyph_dev_leave_room() { VexelUtil::SocketDisconnect(true); }
EMSCRIPTEN_KEEPALIVE void glyph_dev_send(const char* message) { VexelUtil::SocketSendMsg(message ? message : ""); }
// Whether the socket service takes an address (plain ws:// only to this machine).
EMSCRIPTEN_KEEPALIVE int glyph_dev_server_usable(const char* url) {
  MyServerUrl parsed;
  return SocketService::ParseUrl(url ? url : "", &parsed, nullptr);
}
EMSCRIPTEN_KEEPALIVE const char* glyph_prefs() { return Hand(P.bridge.PrefsJson()); }
EMSCRIPTEN_KEEPALIVE const char* glyph_calls() { return Hand(P.bridge.TakeCallsJson()); }
}

int main() {
  if (!OpenCanvas()) return 1;
  ListenToInput();
  // Developer switch for the short games of the tests: the rooms' time, matching the server's.
  std::string seconds = Param("dev-game-seconds", "");
  if (!seconds.empty()) DevSpeedUpGame = std::atoi(seconds.c_str());
  std::string billing = Param("billing", "ask");
  WebBilling mode = billing == "approve"   ? WebBilling::Approve
                    : billing == "decline" ? WebBilling::Decline
                                           : WebBilling::Ask;
  char* fallback = DefaultServer();
  std::string server = Param("server", fallback);
  std::free(fallback);
  MySocketSettings socket;
  socket.url = server;
  // Developer switch for the socket tests: a short give-up.
  std::string window = Param("dev-reconnect-window", "");
  if (!window.empty() && std::atof(window.c_str()) > 0) socket.reconnectWindowSeconds = std::atof(window.c_str());
  P.bridge.Open(mode, socket);
  // The game's web addresses (its API and content store) live beside the game server.
  if (!VexelUtil::SetWebBases(server)) eng::log("web: %s is not a ws:// or wss:// address", server.c_str());
  SetHostBridge(&P.bridge);

  float density = float(P.width) / PointsAcross;
  float inches = std::hypot(float(P.width), float(P.height)) / (160.0f * density);
  HostCallbacks::jniInit(WebApiLevel, GLYPH_VERSION, density, inches, DataFolder);
  AppDelegate::RegisterScenes();
  AppDelegate::ApplicationDidFinishLaunching();
  P.bridge.ReportSandboxPrices();
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
