// The socket service in the browser: the desktop's SocketService (hosts/services/SocketService.h),
// its settings, rules and log lines, on the browser's WebSocket instead of Beast on a thread. The
// page has one thread, so the connection's events come on the main thread from the browser's event
// loop, and each server message is still handed to the library through the engine's main-thread
// queue, one per call, in arrival order.
//
// What a browser does not offer: a WebSocket page cannot send pings or see the server's, so there is
// no read time-out of our own (the browser and the server's pings notice a dead connection), and the
// bytes still in the browser's send buffer when a connection is lost cannot be taken back into the
// kept messages.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <random>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "hosts/services/SocketService.h"

namespace {

// One message the library handed over; the first after a greeting is its join or rejoin, which a
// later connection does not repeat (the library answers that connection's greeting afresh).
struct Outgoing {
  std::string text;
  bool isJoin = false;
};

// 127.0.0.0/8 written as four decimal parts, or the IPv6 loopback.
bool IsLoopbackAddress(const std::string& host) {
  if (host == "::1" || host == "0:0:0:0:0:0:0:1") return true;
  int parts = 0, digits = 0, value = 0, first = -1;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      if (first < 0) first = value;
      parts++;
      digits = value = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      value = value * 10 + (c - '0');
      if (value > 255) return false;
      digits++;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0 && first == 127;
}

}  // namespace

struct SocketService::Impl {
  explicit Impl(const MySocketSettings& s) : settings(s), jitter(std::random_device{}()) {}

  MySocketSettings settings;
  Deliver deliver;
  std::weak_ptr<Impl> self;  // what the posted hand-overs and timers hold
  std::optional<MyServerUrl> url;

  // The library's side: the span between two Connect or Disconnect calls, and the connection it was
  // last greeted on in it.
  uint64_t epoch = 0;
  uint64_t greetedLink = 0;
  bool nextIsJoin = false;

  // The connection's side.
  bool wanted = false;
  EMSCRIPTEN_WEBSOCKET_T socket = 0;  // 0: none
  uint64_t linkId = 0, linkEpoch = 0, nextLinkId = 1;
  bool open = false, gotFirst = false;
  std::deque<Outgoing> kept;
  int failures = 0;
  long retryTimer = 0, windowTimer = 0, connectTimer = 0;
  bool windowArmed = false, waitingLogged = false;
  std::mt19937 jitter;

  std::string Target() const {
    std::string target = url->path;
    if (!settings.session.empty())
      target += (target.find('?') == std::string::npos ? "?" : "&") + std::string("session=") + settings.session;
    return target;
  }

  // --- timers (the browser's setTimeout, cancelled by id)
  template <typename F>
  long After(double seconds, F f) {
    auto* call = new std::function<void()>([weak = self, f] {
      if (auto impl = weak.lock()) f(*impl);
    });
    return emscripten_set_timeout(
        [](void* user) {
          auto* c = static_cast<std::function<void()>*>(user);
          (*c)();
          delete c;
        },
        seconds * 1000, call);
  }
  static void Cancel(long& timer) {
    // A cancelled timer never runs its callback, whose function is then left behind: a few bytes per
    // reconnect, not worth a registry.
    if (timer) emscripten_clear_timeout(timer);
    timer = 0;
  }

  // Connect and Disconnect start a new span: what an older connection still delivers is not handed over.
  void NewEpoch() {
    epoch++;
    greetedLink = 0;
    nextIsJoin = false;
  }

  void OnConnect() {
    wanted = true;
    failures = 0;
    Cancel(retryTimer);
    // A connect while connected starts over: the old connection writes what it has, then closes.
    CloseGracefully();
    ArmWindow();
    Attempt();
  }

  void OnDisconnect() {
    wanted = false;
    Cancel(retryTimer);
    CloseGracefully();
    // Kept messages wait for the next connection, within the window.
    if (kept.empty()) {
      Cancel(windowTimer);
      windowArmed = false;
    }
  }

  void OnSend(Outgoing message, uint64_t greeted) {
    if (socket && open && linkId == greeted) {
      if (kept.empty()) return Write(message);
      // The kept messages follow the join; anything else they precede, as the library sent them first.
      if (message.isJoin) {
        Write(message);
        ReleaseKept();
      } else {
        ReleaseKept();
        Write(message);
      }
      return;
    }
    Keep(std::move(message));
  }

  void Write(const Outgoing& message) { emscripten_websocket_send_utf8_text(socket, message.text.c_str()); }

  void Attempt() {
    if (!wanted || socket) return;
    if (!url) {
      if (!waitingLogged) eng::log("socket waits for the server's address");
      waitingLogged = true;
      return;
    }
    std::string host = url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host;
    std::string address = (url->tls ? "wss://" : "ws://") + host + ":" + std::to_string(url->port) + Target();
    EmscriptenWebSocketCreateAttributes attrs;
    emscripten_websocket_init_create_attributes(&attrs);
    attrs.url = address.c_str();
    attrs.protocols = nullptr;
    EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attrs);
    if (s <= 0) {
      eng::log("socket attempt failed (the browser refused to open it)%s", wanted ? "; reopening" : "");
      return ScheduleRetry();
    }
    socket = s;
    linkId = nextLinkId++;
    linkEpoch = epoch;
    open = gotFirst = false;
    emscripten_websocket_set_onopen_callback(s, this, OnOpen);
    emscripten_websocket_set_onmessage_callback(s, this, OnMessage);
    emscripten_websocket_set_onclose_callback(s, this, OnClose);
    const uint64_t id = linkId;
    connectTimer = After(settings.connectSeconds, [id](Impl& impl) {
      impl.connectTimer = 0;
      if (impl.socket && impl.linkId == id && !impl.open) impl.Lost("no connection within the time-out", false);
    });
  }

  void Drop() {
    Cancel(connectTimer);
    if (socket) emscripten_websocket_delete(socket);
    socket = 0;
    open = false;
  }

  // The browser sends what it has buffered before the close handshake.
  void CloseGracefully() {
    if (socket) emscripten_websocket_close(socket, 1000, "");
    Drop();
  }

  void Lost(const char* why, bool wasOpen) {
    if (socket) emscripten_websocket_close(socket, 1000, "");
    Drop();
    eng::log("socket %s (%s)%s", wasOpen ? "connection lost" : "attempt failed", why, wanted ? "; reopening" : "");
    if (wasOpen) ArmWindow();
    if (wanted) ScheduleRetry();
  }

  void Keep(Outgoing message) {
    kept.push_back(std::move(message));
    if (kept.size() > settings.maxKeptMessages) {
      kept.pop_front();
      eng::log("socket kept more than %zu messages: the oldest dropped", settings.maxKeptMessages);
    }
    if (!socket || !open) ArmWindow();
  }

  void ReleaseKept() {
    size_t sent = 0, joins = 0;
    for (const Outgoing& m : kept) {
      if (m.isJoin) {
        joins++;
        continue;
      }
      Write(m);
      sent++;
    }
    kept.clear();
    eng::log("socket sent %zu kept messages after the join%s", sent,
             joins ? " (the join of a lost connection not repeated)" : "");
  }

  void ScheduleRetry() {
    double wait = settings.backoffFirstSeconds * std::pow(2.0, std::min(failures, 30));
    wait = std::min(wait, settings.backoffMaxSeconds);
    // Spread over the upper half, so clients dropped together do not all come back at once.
    wait *= 0.5 + 0.5 * std::uniform_real_distribution<double>(0, 1)(jitter);
    failures++;
    Cancel(retryTimer);
    retryTimer = After(wait, [](Impl& impl) {
      impl.retryTimer = 0;
      impl.Attempt();
    });
  }

  void ArmWindow() {
    if (windowArmed) return;
    windowArmed = true;
    windowTimer = After(settings.reconnectWindowSeconds, [](Impl& impl) {
      impl.windowTimer = 0;
      impl.WindowEnded();
    });
  }

  void WindowEnded() {
    windowArmed = false;
    if (socket && open) return;
    if (!kept.empty())
      eng::log("socket no connection for %g s: %zu kept messages dropped", settings.reconnectWindowSeconds,
               kept.size());
    kept.clear();
    if (!wanted) return;
    eng::log("socket no connection for %g s: stopped reopening until the next connect",
             settings.reconnectWindowSeconds);
    wanted = false;
    Cancel(retryTimer);
    Drop();
  }

  // --- the browser's events
  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void* user) {
    Impl& impl = *static_cast<Impl*>(user);
    if (e->socket != impl.socket) return EM_TRUE;
    Cancel(impl.connectTimer);
    impl.open = true;
    impl.failures = 0;
    Cancel(impl.windowTimer);
    impl.windowArmed = false;
    eng::log("socket connected to %s", impl.url->Display().c_str());
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    Impl& impl = *static_cast<Impl*>(user);
    if (e->socket != impl.socket) return EM_TRUE;
    size_t size = e->numBytes;
    // Text frames come with a terminating zero that is not part of the message.
    if (e->isText && size > 0 && e->data[size - 1] == 0) size--;
    if (!e->isText) {
      eng::log("socket binary frame of %zu bytes skipped", size);
      return EM_TRUE;
    }
    if (size > impl.settings.maxMessageBytes) {
      impl.Lost("a message larger than the limit", true);
      return EM_TRUE;
    }
    bool first = !impl.gotFirst;
    impl.gotFirst = true;
    std::string text(reinterpret_cast<const char*>(e->data), size);
    eng::MainThreadQueue::post(
        [weak = impl.self, ep = impl.linkEpoch, id = impl.linkId, text = std::move(text), first] {
          auto impl = weak.lock();
          if (!impl || ep != impl->epoch) return;
          if (first) {
            impl->greetedLink = id;
            impl->nextIsJoin = true;
          }
          impl->deliver(text);
        });
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    Impl& impl = *static_cast<Impl*>(user);
    if (e->socket != impl.socket) return EM_TRUE;
    impl.Lost(impl.open ? "closed by the other side" : "no connection", impl.open);
    return EM_TRUE;
  }
};

// --- the public side, as on the desktop

bool SocketService::IsLoopbackHost(const std::string& host) {
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "localhost" || IsLoopbackAddress(lower);
}

SocketService::SocketService() = default;

SocketService::~SocketService() { Stop(); }

bool SocketService::Start(const MySocketSettings& settings, Deliver deliver, std::string* error) {
  Stop();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  MyServerUrl url;
  if (!settings.url.empty() && !ParseUrl(settings.url, &url, error)) return false;
  const std::string& s = settings.session;
  if (!s.empty() && (s.size() < 32 || s.size() > 128 || s.find_first_not_of("0123456789abcdef") != std::string::npos))
    return fail("the session secret is not 32 to 128 lower-case hex digits");
  // The browser checks wss:// certificates against its own store; a certificate file is not used.
  if (!settings.caFile.empty())
    eng::log("socket certificates come from the browser: %s not used", settings.caFile.c_str());
  auto impl = std::make_shared<Impl>(settings);
  impl->self = impl;
  impl->deliver = std::move(deliver);
  if (!settings.url.empty()) impl->url = url;
  impl_ = std::move(impl);
  if (!settings.url.empty()) eng::log("socket server %s", url.Display().c_str());
  return true;
}

void SocketService::Stop() {
  if (!impl_) return;
  Impl& impl = *impl_;
  impl.wanted = false;
  Impl::Cancel(impl.retryTimer);
  Impl::Cancel(impl.windowTimer);
  impl.Drop();
  if (!impl.kept.empty()) eng::log("socket stopped with %zu kept messages unsent", impl.kept.size());
  impl_.reset();
}

bool SocketService::SetUrl(const std::string& text, std::string* error) {
  MyServerUrl url;
  if (!ParseUrl(text, &url, error)) return false;
  if (!impl_) {
    if (error) *error = "the socket service is not started";
    return false;
  }
  impl_->url = url;
  eng::log("socket server %s", url.Display().c_str());
  if (impl_->wanted && !impl_->socket) impl_->Attempt();
  return true;
}

void SocketService::Connect() {
  if (!impl_) return;
  impl_->NewEpoch();
  impl_->OnConnect();
}

void SocketService::Disconnect() {
  if (!impl_) return;
  impl_->NewEpoch();
  impl_->OnDisconnect();
}

void SocketService::Send(const std::string& message) {
  if (!impl_) return;
  Outgoing out{message, impl_->nextIsJoin};
  impl_->nextIsJoin = false;
  impl_->OnSend(std::move(out), impl_->greetedLink);
}
