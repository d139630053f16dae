/*
 * Keeps one browser WebSocket open for as long as the game wants it and moves messages both ways
 * in order. Browser events reach Opened, Received and Closed; received text waits in incoming_
 * until Pump hands it to the library. Outgoing messages that cannot be sent yet wait in kept_
 * until the connection has been greeted and the library has had its chance to answer first.
 * Configure comes before Connect, and Pump has to run regularly, since it alone delivers messages
 * and starts the timed retries.
 */
#include "hosts/web/WebSocketService.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <algorithm>

#include "engine/Log.h"
#include "host/HostCallbacks.h"
#include "net/Connection.h"

namespace {

// 16 bytes from the browser's cryptographic random source, as 32 hex digits.
EM_JS(void, RandomHex32, (char* out), {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  let hex = String();
  for (const b of bytes) hex += b.toString(16).padStart(2, '0');
  stringToUTF8(hex, out, 33);
});

// Accepts just the form RandomHex32 writes; upper-case digits or another length make Secret draw a
// new value.
bool IsSecret(const std::string& s) {
  return s.size() == 32 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The address's host (without port or brackets), lower-cased.
std::string HostOf(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::string host;
  if (!authority.empty() && authority[0] == '[') {
    // An IPv6 host contains colons, so the brackets delimit it: in "[::1]:8080" the ']' is at 4,
    // and 3 characters from index 1 give "::1".
    host = authority.substr(1, authority.find(']') == std::string::npos ? std::string::npos : authority.find(']') - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return host;
}

EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void* user) {
  // user is the pointer given at registration, so the service must stay at that address while the
  // socket exists.
  static_cast<WebSocketService*>(user)->Opened(e->socket);
  return EM_TRUE;
}

EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
  size_t size = e->numBytes;
  // Text frames come with a terminating zero that is not part of the message.
  if (e->isText && size > 0 && e->data[size - 1] == 0) size--;
  static_cast<WebSocketService*>(user)->Received(e->socket, reinterpret_cast<const char*>(e->data), size, e->isText);
  return EM_TRUE;
}

EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
  static_cast<WebSocketService*>(user)->Closed(e->socket, int(e->code));
  return EM_TRUE;
}

// 127.0.0.0/8 written as four decimal parts, not a name that merely starts with "127.".
bool IsLoopbackIpv4(const std::string& host) {
  int parts = 0, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      parts++;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      digits++;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0 && host.rfind("127.", 0) == 0;
}

}  // namespace

bool WebSocketService::IsLoopback(const std::string& url) {
  std::string host = HostOf(url);
  return host == "localhost" || host == "::1" || IsLoopbackIpv4(host);
}

void WebSocketService::Configure(const std::string& url, std::function<std::string()> loadSecret,
                                 std::function<void(const std::string&)> storeSecret) {
  url_ = url;
  loadSecret_ = std::move(loadSecret);
  storeSecret_ = std::move(storeSecret);
}

std::string WebSocketService::Secret() {
  std::string secret = loadSecret_ ? loadSecret_() : "";
  if (IsSecret(secret)) return secret;
  char hex[33] = {};
  RandomHex32(hex);
  secret = hex;
  // Stored at once, so the next Open can load the same secret.
  if (storeSecret_) storeSecret_(secret);
  return secret;
}

void WebSocketService::Connect() {
  // Between retries socket_ is 0, so a Connect then goes on and tries at once with the first
  // back-off; kept_ is left as it is.
  if (wanted_ && socket_) return;  // already open or opening
  wanted_ = true;
  reopening_ = false;
  backoff_ = FirstBackoffSeconds;
  Open(emscripten_get_now() / 1000.0);
}

void WebSocketService::Open(double now) {
  // A copy takes the secret, because url_ is logged and returned by Url().
  std::string target = url_;
  bool secure = target.rfind("wss://", 0) == 0;
  if (secure || IsLoopback(target)) {
    target += (target.find('?') == std::string::npos ? "?" : "&") + std::string("session=") + Secret();
  } else {
    eng::log("socket %s is plain ws:// off loopback: connecting without the session secret", url_.c_str());
  }
  attempts_++;
  // Set before the attempt, because a socket that cannot be created brings no close event to
  // schedule the next one.
  nextAttempt_ = now + backoff_;
  EmscriptenWebSocketCreateAttributes attrs;
  emscripten_websocket_init_create_attributes(&attrs);
  attrs.url = target.c_str();
  attrs.protocols = nullptr;
  EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attrs);
  if (socket <= 0) {
    eng::log("socket %s cannot be opened (%d)", url_.c_str(), int(socket));
    socket_ = 0;
    // Only the first failure sets dropSince_; moving it on each one would keep the reconnect
    // window from running out.
    if (!reopening_) {
      reopening_ = true;
      dropSince_ = now;
    }
    return;
  }
  socket_ = socket;
  open_ = false;
  greeted_ = false;
  emscripten_websocket_set_onopen_callback(socket, this, OnOpen);
  emscripten_websocket_set_onmessage_callback(socket, this, OnMessage);
  emscripten_websocket_set_onclose_callback(socket, this, OnClose);
  eng::log("socket connecting to %s", url_.c_str());
}

void WebSocketService::Drop() {
  if (!socket_) return;
  emscripten_websocket_close(socket_, 1000, "");
  emscripten_websocket_delete(socket_);
  // With socket_ at 0, a late event carrying the old id fails the comparison in the event methods.
  socket_ = 0;
  open_ = false;
}

void WebSocketService::Disconnect() {
  wanted_ = false;
  Drop();
  if (!kept_.empty()) eng::log("socket closed by the game: %zu kept messages dropped", kept_.size());
  kept_.clear();
  // The library may call Disconnect from inside Pump's callback; the empty queue and wanted_ then
  // end that loop.
  incoming_.clear();
  reopening_ = awaitJoin_ = false;
}

void WebSocketService::Send(const std::string& message) {
  // reopening_ blocks direct sending even after the greeting, so the first message takes the next
  // branch and releases kept_ behind it.
  if (open_ && greeted_ && !reopening_) {
    emscripten_websocket_send_utf8_text(socket_, message.c_str());
    return;
  }
  if (open_ && awaitJoin_) {
    // The library's first message on the new connection, then everything kept while it was away.
    emscripten_websocket_send_utf8_text(socket_, message.c_str());
    SendKept();
    return;
  }
  if (!wanted_) {
    eng::log("socket is not connected: a message was dropped");
    return;
  }
  // A full queue refuses the new message and keeps the older ones in order.
  if (kept_.size() >= MaxKeptMessages) {
    eng::log("socket keeps at most %zu messages while reconnecting: one dropped", MaxKeptMessages);
    return;
  }
  kept_.push_back(message);
}

void WebSocketService::SendKept() {
  awaitJoin_ = reopening_ = false;
  if (!kept_.empty()) eng::log("socket reopened: %zu kept messages sent", kept_.size());
  while (!kept_.empty()) {
    emscripten_websocket_send_utf8_text(socket_, kept_.front().c_str());
    kept_.pop_front();
  }
}

void WebSocketService::Opened(int socket) {
  if (socket != socket_) return;
  open_ = true;
  // reopening_ stays set here: an open socket counts as restored only once SendKept has run.
  backoff_ = FirstBackoffSeconds;
  eng::log("socket open");
}

void WebSocketService::Received(int socket, const char* data, size_t size, bool text) {
  if (socket != socket_ || !wanted_) return;
  // Exactly 65536 bytes (64 << 10) still passes.
  if (!text || size > MaxMessageBytes) {
    eng::log("socket dropped a %s frame of %zu bytes", text ? "text" : "binary", size);
    return;
  }
  if (incoming_.size() >= MaxIncoming) {
    eng::log("socket holds at most %zu undelivered messages: one dropped", MaxIncoming);
    return;
  }
  incoming_.emplace_back(data, size);
}

void WebSocketService::Closed(int socket, int code) {
  if (socket != socket_) return;
  emscripten_websocket_delete(socket_);
  socket_ = 0;
  open_ = greeted_ = awaitJoin_ = false;
  if (!wanted_) return;
  double now = emscripten_get_now() / 1000.0;
  if (!reopening_) {
    reopening_ = true;
    dropSince_ = now;
  }
  nextAttempt_ = now + backoff_;
  // Successive failures wait 0.25, 0.5, 1, 2 and then 4 s each, until Opened resets the back-off.
  backoff_ = std::min(backoff_ * 2, MaxBackoffSeconds);
  eng::log("socket closed (code %d) while wanted: reopening", code);
}

// now must be in seconds on the emscripten_get_now clock, because it is compared with times
// Connect and Closed took from it.
void WebSocketService::Pump(double now) {
  while (!incoming_.empty() && wanted_) {
    std::string message = std::move(incoming_.front());
    incoming_.pop_front();
    bool greeting = Connection::HasPrefix(message, Connection::Greeting);
    if (greeting) {
      greeted_ = true;
      // kept_ is checked too, because messages sent before a first connection's greeting also wait
      // there.
      awaitJoin_ = reopening_ || !kept_.empty();
    }
    if (delivered_.size() >= MaxDeliveredRecord) delivered_.pop_front();
    delivered_.push_back(message);
    HostCallbacks::SocketMsg(message);
    // A greeting the library answered with nothing still lets the kept messages go.
    if (greeting && awaitJoin_ && open_) SendKept();
  }
  if (wanted_ && !socket_ && reopening_ && now >= nextAttempt_) {
    // Tested only when a retry is due, so giving up can come somewhat after the window ends.
    if (now - dropSince_ > ReconnectWindowSeconds) {
      eng::log("socket not reopened within %.0f s: %zu kept messages dropped", ReconnectWindowSeconds, kept_.size());
      kept_.clear();
      wanted_ = reopening_ = false;
      return;
    }
    Open(now);
  }
}
