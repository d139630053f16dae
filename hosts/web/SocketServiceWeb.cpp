// The socket service in the browser: the desktop's SocketService (hosts/services/SocketService.h),
// its settings and log lines, and the rules of hosts/services/SocketPolicy.h, on the browser's WebSocket instead of
// Beast on a thread. The page has one thread, so the connection's events come on the main thread from the browser's
// event loop, and each server message is still handed to the library through the engine's main-thread queue, one per
// call, in arrival order.
//
// What a browser does not offer: a WebSocket page cannot send pings or see the server's, so there is
// no read time-out of our own (the browser and the server's pings notice a dead connection), and the
// bytes still in the browser's send buffer when a connection is lost cannot be taken back into the
// kept messages.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "hosts/services/SocketPolicy.h"
#include "hosts/services/SocketService.h"
#include "net/Connection.h"

namespace {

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

// The page's clock for the rules' times, in seconds.
double Now() { return emscripten_get_now() / 1000; }

}  // namespace

struct SocketService::Impl {
  explicit Impl(const MySocketSettings& s) : settings(s), policy(s, std::random_device{}()) {}

  MySocketSettings settings;
  Deliver deliver;
  std::weak_ptr<Impl> self;  // what the posted hand-overs hold
  std::optional<MyServerUrl> url;
  SocketGreeting greeting;  // the library's side
  SocketPolicy policy;      // reopening, back-off, give-up and the kept messages

  // The connection's side.
  EMSCRIPTEN_WEBSOCKET_T socket = 0;  // 0: none
  uint64_t linkId = 0, linkSpan = 0, nextLinkId = 1;
  bool open = false, gotFirst = false, waitingLogged = false;
  // The browser's timers (setTimeout ids, 0: none): the policy's next due time, and the current
  // attempt's time-out. Stop clears both, so their callbacks may hold the Impl itself.
  long wakeTimer = 0, connectTimer = 0;
  double wakeAt = SocketPolicy::Never;

  std::string Target() const {
    std::string target = url->path;
    if (!settings.session.empty())
      target += (target.find('?') == std::string::npos ? "?" : "&") + std::string("session=") + settings.session;
    return target;
  }

  static void Cancel(long& timer) {
    if (timer) emscripten_clear_timeout(timer);
    timer = 0;
  }

  // Sets the timer to the policy's next due time, after every change of it.
  void Rearm() {
    double at = policy.NextDue();
    if (at == wakeAt && (wakeTimer || at == SocketPolicy::Never)) return;
    Cancel(wakeTimer);
    wakeAt = at;
    if (at == SocketPolicy::Never) return;
    wakeTimer = emscripten_set_timeout(
        [](void* user) {
          Impl& impl = *static_cast<Impl*>(user);
          impl.wakeTimer = 0;
          impl.wakeAt = SocketPolicy::Never;
          impl.OnDue();
        },
        std::max(0.0, at - Now()) * 1000, this);
  }

  void OnDue() {
    MySocketDue due = policy.Due(Now());
    if (due.giveUp) {
      Drop();
      Tell(Connection::GoneMessage(Connection::GoneLost, "no connection within the reconnect window"));
    }
    if (due.attempt) Attempt();
    Rearm();
  }

  void OnConnect() {
    policy.Connect(Now());
    // A connect while connected starts over: the old connection writes what it has, then closes.
    CloseGracefully();
    Rearm();
    Attempt();
  }

  void OnDisconnect() {
    policy.Disconnect();
    CloseGracefully();
    Rearm();
  }

  void OnSend(MyOutgoing message) {
    bool ready = socket && open && linkId == greeting.GreetedLink();
    for (const MyOutgoing& m : policy.Send(std::move(message), ready, Now()))
      emscripten_websocket_send_utf8_text(socket, m.text.c_str());
    Rearm();
  }

  void Attempt() {
    if (!policy.IsWanted() || socket) return;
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
    if (s <= 0) return Lost("the browser refused to open it", false);
    socket = s;
    linkId = nextLinkId++;
    linkSpan = greeting.Span();
    open = gotFirst = false;
    emscripten_websocket_set_onopen_callback(s, this, OnOpen);
    emscripten_websocket_set_onmessage_callback(s, this, OnMessage);
    emscripten_websocket_set_onclose_callback(s, this, OnClose);
    connectTimer = emscripten_set_timeout(
        [](void* user) {
          Impl& impl = *static_cast<Impl*>(user);
          impl.connectTimer = 0;
          if (impl.socket && !impl.open) impl.Lost("no connection within the time-out", false);
        },
        settings.connectSeconds * 1000, this);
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

  // What the browser still holds in its send buffer is gone with the connection: nothing is unsent.
  void Lost(const char* why, bool wasOpen) {
    CloseGracefully();
    policy.Lost(why, wasOpen, {}, Now());
    Rearm();
  }

  // A message of the host's own for the library (Connection::Gone), dropped when the library has
  // called Connect or Disconnect since.
  void Tell(const std::string& text) {
    eng::MainThreadQueue::post([weak = self, span = greeting.Span(), text] {
      auto impl = weak.lock();
      if (impl && impl->greeting.Span() == span) impl->deliver(text);
    });
  }

  // --- the browser's events
  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void* user) {
    Impl& impl = *static_cast<Impl*>(user);
    if (e->socket != impl.socket) return EM_TRUE;
    Cancel(impl.connectTimer);
    impl.open = true;
    impl.policy.Opened();
    impl.Rearm();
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
        [weak = impl.self, span = impl.linkSpan, id = impl.linkId, text = std::move(text), first] {
          auto impl = weak.lock();
          if (impl && impl->greeting.Arrived(span, id, first)) impl->deliver(text);
        });
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    Impl& impl = *static_cast<Impl*>(user);
    if (e->socket != impl.socket) return EM_TRUE;
    const char* refusal = RefusalKind(e->code);
    if (impl.open && refusal) {
      std::string why(e->reason, strnlen(e->reason, sizeof e->reason));
      impl.CloseGracefully();
      impl.policy.Rejected(why, {});
      impl.Rearm();
      impl.Tell(Connection::GoneMessage(refusal, why));
      return EM_TRUE;
    }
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
  MyServerUrl url;
  if (!settings.url.empty() && !ParseUrl(settings.url, &url, error)) return false;
  if (!CheckSessionSecret(settings.session, error)) return false;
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
  impl.policy.Stop();
  Impl::Cancel(impl.wakeTimer);
  impl.Drop();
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
  if (impl_->policy.IsWanted() && !impl_->socket) impl_->Attempt();
  return true;
}

void SocketService::Connect() {
  if (!impl_) return;
  impl_->greeting.NewSpan();
  impl_->OnConnect();
}

void SocketService::Disconnect() {
  if (!impl_) return;
  impl_->greeting.NewSpan();
  impl_->OnDisconnect();
}

void SocketService::Send(const std::string& message) {
  if (!impl_) return;
  impl_->OnSend(impl_->greeting.Outgoing(message));
}
