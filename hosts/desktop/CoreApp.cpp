// The game on the desktop: the host's part of a phone install, around the core's launch sequence.
// The desktop services (preference store, analytics, links, reminders, billing sandbox) stand behind
// the host bridge; device facts come from the window; pause and resume reach both the engine and the
// core's callbacks. Driver mode gains the core's commands: state, prefs, calls and callback.
//
// What the phone host would draw itself (a toast, the advertisement placeholder) is drawn here by an
// overlay that rides on top of whichever scene is running.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "GlyphVersion.h"
#include "app/AppDelegate.h"
#include "engine/Engine.h"
#include "engine/net/HttpFetch.h"
#include "engine/ttf/TtfLabel.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "host/HostBridge.h"
#include "host/HostCallbacks.h"
#include "hosts/desktop/App.h"
#include "hosts/desktop/DriverCommands.h"
#include "hosts/desktop/EmbeddedServer.h"
#include "hosts/desktop/InputBox.h"
#include "hosts/services/CoreDriver.h"
#include "hosts/services/DesktopBridge.h"

namespace desktop {
namespace {

HostFlagRegistration fakeHostFlag("fake-host", false,
                                  "record every host operation (socket, billing, links...) instead of performing it");
HostFlagRegistration billingFlag("billing", true,
                                 "approve|decline|ask: how the sandbox store answers a purchase (default: ask)");
HostFlagRegistration deviceSizeFlag("device-size", true,
                                    "INCHES: the screen diagonal reported to the game (default: from the window)");
HostFlagRegistration demoFlag("demo", false, "show the engine's demo scene instead of the game");
HostFlagRegistration serverFlag("server", true,
                                "ws://HOST:PORT/ or wss://HOST/: play on that game server and start none (default: "
                                "the game server runs inside the game on a free loopback port)");
HostFlagRegistration apiUrlFlag("api-url", true,
                                "http(s)://HOST/PATH/: the game's web server (default: /api/ on the game server)");
HostFlagRegistration contentUrlFlag("content-url", true,
                                    "http(s)://HOST/PATH/: the game's content store (default: /content/ on the "
                                    "game server)");
HostFlagRegistration gameSecondsFlag("dev-game-seconds", true,
                                     "N: developer switch for tests: every room's game lasts N seconds (the "
                                     "embedded server's games too; pass glyph-server --game-seconds N to match)");

// The platform API level a desktop install reports (the game reads it for the status bar height).
constexpr int DesktopApiLevel = 33;
// A phone window is laid out like a 360-point-wide screen: density = window width / 360.
constexpr float PointsAcross = 360.0f;
// How long the host's own overlays stay up.
constexpr double ToastSeconds = 2.5;
constexpr double AdvertSeconds = 2.0;
constexpr const char* OverlayFont = "fonts/MuseoSans_700.ttf";
constexpr int OverlayZ = 1 << 20;
constexpr int OverlayTouchPriority = -100000;  // ahead of every receiver of the game

bool DemoMode = false;
DesktopBridge Bridge;
EmbeddedServer Embedded;

// --dev-game-seconds: seconds of play, or -1 (the rooms' own) when the flag is absent; false for a bad value.
bool ParseGameSeconds(const HostOptions& o, int* seconds) {
  *seconds = -1;
  auto it = o.extra.find("dev-game-seconds");
  if (it == o.extra.end()) return true;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end || v < 1 || v > 3600) return false;
  *seconds = int(v);
  return true;
}

// Draws the host's toasts and the advertisement placeholder over the running scene, and asks for
// purchase confirmation in a native message box when there is a window.
class HostOverlay final : public DesktopHostUi, public eng::TouchReceiver {
 public:
  void Open(bool hasWindow) {
    hasWindow_ = hasWindow;
    eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, OverlayTouchPriority, true);
  }
  void Close() {
    eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
    Detach();
  }

  // Every frame: follow the running scene and end overlays whose time is up.
  void Frame() {
    double now = eng::Clock::nowSeconds();
    if (toast_ && now >= toastUntil_) Remove(toast_);
    if (advert_ && now >= advertUntil_) Remove(advert_);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    for (eng::Node* n : {toast_, advert_}) {
      if (n && scene && n->getParent() != scene) {
        n->retain();
        n->removeFromParent();
        scene->addChild(n, OverlayZ);
        n->release();
      }
    }
  }

  void ShowToast(const std::string& text) override {
    Remove(toast_);
    eng::Size win = eng::Director::getInstance()->getWinSize();
    float size = win.width * 0.045f;
    eng::TtfLabel* label = eng::TtfLabel::create(text, OverlayFont, size, win.width * 0.8f, eng::TextAlignment::Center);
    eng::Size ts = label->getContentSize();
    auto* box = eng::LayerColor::create(eng::Color4B(20, 20, 28, 220), ts.width + size * 1.6f, ts.height + size);
    box->setPosition((win.width - box->getContentSize().width) / 2, win.height * 0.12f);
    label->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    label->setPosition(box->getContentSize().width / 2, box->getContentSize().height / 2);
    box->addChild(label);
    toast_ = Keep(box);
    toastUntil_ = eng::Clock::nowSeconds() + ToastSeconds;
    Frame();
  }

  void ShowInterstitial() override {
    Remove(advert_);
    eng::Size win = eng::Director::getInstance()->getWinSize();
    auto* panel = eng::LayerColor::create(eng::Color4B(12, 14, 24, 240));
    eng::TtfLabel* title = eng::TtfLabel::create("Advertisement", OverlayFont, win.width * 0.07f);
    title->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    title->setPosition(win.width / 2, win.height * 0.55f);
    panel->addChild(title);
    eng::TtfLabel* note = eng::TtfLabel::create("(a placeholder on the desktop)", OverlayFont, win.width * 0.04f);
    note->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    note->setPosition(win.width / 2, win.height * 0.48f);
    note->setColor(eng::Color3B(170, 175, 190));
    panel->addChild(note);
    advert_ = Keep(panel);
    advertUntil_ = eng::Clock::nowSeconds() + AdvertSeconds;
    Frame();
  }

  void AskPurchase(const std::string& sku, const std::string& price, std::function<void(bool)> done) override {
    if (!hasWindow_) {
      eng::log("billing sandbox has no window to ask in: purchase of %s declined", sku.c_str());
      done(false);
      return;
    }
    std::string text = "Buy \"" + sku + "\"" + (price.empty() ? "" : " for " + price) +
                       "?\n\nThis is the desktop's sandbox store: nothing is charged.";
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Buy"},
    };
    SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,
                           SDL_GL_GetCurrentWindow(),
                           "Glyph Raiders store",
                           text.c_str(),
                           2,
                           buttons,
                           nullptr};
    int chosen = 0;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
      eng::log("billing sandbox could not ask (%s): purchase declined", SDL_GetError());
      chosen = 0;
    }
    done(chosen == 1);
  }

  void ShowInputBox(const std::string& title, const std::string& text, const std::string& current,
                    std::function<void(const std::string&)> done) override {
    HostInputBox.Open(title, text, current, hasWindow_, std::move(done));
  }

  // While the advertisement placeholder shows, it takes every touch, as a full-screen ad does.
  bool touchBegan(eng::Touch*) override { return advert_ != nullptr; }

 private:
  eng::Node* Keep(eng::Node* n) {
    n->retain();
    return n;
  }
  void Remove(eng::Node*& n) {
    if (!n) return;
    n->removeFromParent();
    n->release();
    n = nullptr;
  }
  void Detach() {
    Remove(toast_);
    Remove(advert_);
  }

  bool hasWindow_ = false;
  eng::Node* toast_ = nullptr;
  eng::Node* advert_ = nullptr;
  double toastUntil_ = 0, advertUntil_ = 0;
};
HostOverlay Overlay;

// --api-url and --content-url, when given, stand over what the game server's address gives.
std::string ApiUrl, ContentUrl;

bool IsWebAddress(const std::string& url) {
  return eng::HttpFetch::IsWebAddress(url) && url.size() > url.find("//") + 2;  // with a host after the scheme
}

// The web server and the content store beside the game server at `serverUrl` ("" until one is known;
// main thread).
void SetWebBases(const std::string& serverUrl) {
  if (!serverUrl.empty() && !VexelUtil::SetWebBases(serverUrl)) eng::log("host keeps its web bases");
  if (!ApiUrl.empty()) AWS_SERVER = ApiUrl;
  if (!ContentUrl.empty()) AWS_S3 = ContentUrl;
}

bool ParseBilling(const HostOptions& o, BillingMode* mode) {
  auto it = o.extra.find("billing");
  if (it == o.extra.end()) return true;
  if (it->second == "approve")
    *mode = BillingMode::Approve;
  else if (it->second == "decline")
    *mode = BillingMode::Decline;
  else if (it->second == "ask")
    *mode = BillingMode::Ask;
  else
    return false;
  return true;
}

float ScreenInches(const HostOptions& o, float density) {
  auto it = o.extra.find("device-size");
  if (it != o.extra.end()) {
    char* end = nullptr;
    float inches = std::strtof(it->second.c_str(), &end);
    if (end != it->second.c_str() && !*end && std::isfinite(inches) && inches > 0) return inches;
    eng::log("host --device-size %s is not a size in inches: using the window's", it->second.c_str());
  }
  // 160 pixels per inch at density 1, as phones count them.
  return std::hypot(float(o.width), float(o.height)) / (160.0f * density);
}

// One kind of JSON value to the other through its text. A stored text need not be UTF-8, so the
// writer replaces what is not (U+FFFD) rather than throwing.
template <class To, class From>
To Convert(const From& value) {
  return To::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), nullptr, false);
}

// nlohmann::json -> the driver's ordered answer, without the "ok" the driver adds itself.
bool Answer(const nlohmann::json& in, Json* answer, std::string* error) {
  if (!in.value("ok", false)) {
    *error = in.value("error", std::string("failed"));
    return false;
  }
  for (auto it = in.begin(); it != in.end(); ++it)
    if (it.key() != "ok") (*answer)[it.key()] = Convert<Json>(it.value());
  return true;
}

DriverRegistration stateCommand("state", [](const Json&, Host&, Json* answer, std::string* error) {
  return Answer(CoreDriver::State(), answer, error);
});
DriverRegistration prefsCommand("prefs", [](const Json&, Host&, Json* answer, std::string* error) {
  return Answer(CoreDriver::Prefs(Bridge), answer, error);
});
DriverRegistration callsCommand("calls", [](const Json&, Host&, Json* answer, std::string* error) {
  return Answer(CoreDriver::Calls(Bridge), answer, error);
});
DriverRegistration callbackCommand("callback", [](const Json& command, Host&, Json* answer, std::string* error) {
  return Answer(CoreDriver::Callback(Convert<nlohmann::json>(command)), answer, error);
});

// {"cmd":"type","text":T,"enter":true|false}: types T at the caret, then confirms or cancels.
const DriverRegistration kType("type", [](const Json& c, Host&, Json* a, std::string* e) {
  if (!HostInputBox.IsOpen()) {
    *e = "no input box is open";
    return false;
  }
  std::string text;
  if (!JsonString(c, "text", &text, e)) return false;
  auto enter = c.find("enter");
  if (enter != c.end() && !enter->is_boolean()) {
    *e = "\"enter\" must be true or false";
    return false;
  }
  HostInputBox.Type(text);
  (*a)["text"] = HostInputBox.Edit().Text();
  if (enter != c.end()) {
    if (enter->get<bool>())
      HostInputBox.Confirm();
    else
      HostInputBox.Cancel();
  }
  (*a)["open"] = HostInputBox.IsOpen();
  return true;
});

}  // namespace

bool CheckAppOptions(const HostOptions& options, std::string* error) {
  int seconds = 0;
  if (!ParseGameSeconds(options, &seconds)) {
    *error = "--dev-game-seconds wants a whole number of seconds from 1 to 3600";
    return false;
  }
  auto server = options.extra.find("server");
  MyServerUrl url;
  if (server != options.extra.end() && !SocketService::ParseUrl(server->second, &url, error)) {
    *error = "--server " + server->second + ": " + *error;
    return false;
  }
  for (const char* flag : {"api-url", "content-url"}) {
    auto it = options.extra.find(flag);
    if (it != options.extra.end() && !IsWebAddress(it->second)) {
      *error = std::string("--") + flag + " wants an http:// or https:// address";
      return false;
    }
  }
  return true;
}

void StartApp(const HostOptions& options) {
  DemoMode = options.extra.count("demo") > 0;
  if (DemoMode) {
    StartDemoApp(options);
    return;
  }
  DesktopHostOptions services;
  services.dataDir = options.dataDir;
  services.fakeHost = options.extra.count("fake-host") > 0;
  if (!ParseBilling(options, &services.billing))
    eng::log("host --billing %s is not approve, decline or ask: asking", options.extra.at("billing").c_str());
  ParseGameSeconds(options, &DevSpeedUpGame);
  auto server = options.extra.find("server");
  bool embedded = server == options.extra.end() && !services.fakeHost;
  if (server != options.extra.end()) services.socket.url = server->second;
  Overlay.Open(!options.headless);
  std::string error;
  if (!Bridge.Open(services, &Overlay, &error))
    eng::log("host services: %s", error.c_str());  // without a store reads give defaults, writes are lost
  SetHostBridge(&Bridge);
  auto api = options.extra.find("api-url"), content = options.extra.find("content-url");
  ApiUrl = api == options.extra.end() ? "" : api->second;
  ContentUrl = content == options.extra.end() ? "" : content->second;
  SetWebBases(server == options.extra.end() ? "" : server->second);
  // Beside the window: the server loads its dictionary on its own thread while the first scene is built.
  if (embedded)
    Embedded.Start(DevSpeedUpGame, [](const std::string& url) {
      std::string why;
      if (url.empty() || !Bridge.SetServerUrl(url, &why)) {
        eng::log("host has no game server: %s", url.empty() ? "the embedded one did not start" : why.c_str());
        return;
      }
      eng::MainThreadQueue::post([url] { SetWebBases(url); });
    });

  float density = float(options.width) / PointsAcross;
  HostCallbacks::jniInit(DesktopApiLevel, GLYPH_VERSION, density, ScreenInches(options, density), options.dataDir);
  AppDelegate::RegisterScenes();
  AppDelegate::ApplicationDidFinishLaunching();
  Bridge.ReportPrices();
}

void FrameApp() {
  if (DemoMode) return;
  Overlay.Frame();
  Bridge.Tick();
  HostInputBox.Frame();
}

bool AppTakesEvent(const SDL_Event& event) { return !DemoMode && HostInputBox.TakeEvent(event); }

bool AppTakesBack() { return !DemoMode && HostInputBox.TakeBack(); }

void PauseApp() {
  if (DemoMode) return PauseDemoApp();
  AppDelegate::ApplicationDidEnterBackground();
  HostCallbacks::CPlusOnPause();
}

void ResumeApp() {
  if (DemoMode) return ResumeDemoApp();
  AppDelegate::ApplicationWillEnterForeground();
  HostCallbacks::CPlusOnResume();
}

void StopApp() {
  if (DemoMode) return StopDemoApp();
  HostInputBox.Close();
  Overlay.Close();
  SetHostBridge(nullptr);
  // The connection goes first, so the server's shutdown has nobody left to wait for.
  Bridge.Close();
  Embedded.Stop();
}

}  // namespace desktop
