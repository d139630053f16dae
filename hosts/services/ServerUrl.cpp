// Reading and showing a game server's address: the same rules for every host's socket service, so this
// file carries no transport and is compiled by the desktop and the browser builds alike.
#include <algorithm>
#include <cctype>
#include <string>

#include "hosts/services/SocketService.h"

std::string MyServerUrl::Display() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return (tls ? "wss://" : "ws://") + h + ":" + std::to_string(port);
}

// An empty secret passes and means that none is sent. Upper-case digits are refused.
bool SocketService::CheckSessionSecret(const std::string& s, std::string* error) {
  if (s.empty() || (s.size() >= 32 && s.size() <= 128 && s.find_first_not_of("0123456789abcdef") == std::string::npos))
    return true;
  if (error) *error = "the session secret is not 32 to 128 lower-case hex digits";
  return false;
}

// *out is written only on success, so a caller's earlier address survives a bad one; error may be
// null.
bool SocketService::ParseUrl(const std::string& text, MyServerUrl* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  MyServerUrl u;
  std::string rest;
  if (text.rfind("ws://", 0) == 0) {
    rest = text.substr(5);
  } else if (text.rfind("wss://", 0) == 0) {
    u.tls = true;
    rest = text.substr(6);
  } else {
    return fail("a server address starts with ws:// or wss://");
  }
  // Checks the path too, since it later goes into the HTTP request. The unsigned type makes bytes
  // above 0x7f compare as large values, so they are refused.
  for (unsigned char c : text)
    if (c <= ' ' || c >= 0x7f) return fail("a server address holds no spaces or control characters");
  size_t end = rest.find_first_of("/?");
  std::string authority = rest.substr(0, end);
  u.path = end == std::string::npos ? "/" : rest.substr(end);
  if (u.path[0] == '?') u.path = "/" + u.path;
  if (authority.find('@') != std::string::npos) return fail("a server address carries no user name");
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return fail("unclosed [ in the server address");
    // For [::1]:8080 the closing bracket is at 4, so the host is ::1 and the port text 8080.
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail("bad port in the server address");
      port = authority.substr(close + 2);
      if (port.empty()) return fail("bad port in the server address");
    }
  } else {
    // An IPv6 address without brackets fails here: fe80::1 splits into host fe80 and port ":1",
    // which the digit check refuses.
    size_t colon = authority.find(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return fail("bad port in the server address");
    }
  }
  if (u.host.empty()) return fail("the server address names no host");
  u.port = u.tls ? 443 : 80;
  if (!port.empty()) {
    // At most five digits reach stoi, so it cannot overflow: 99999 converts and then fails the
    // range check.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return fail("bad port " + port);
    int p = std::stoi(port);
    if (p < 1 || p > 65535) return fail("bad port " + port);
    u.port = p;
  }
  if (!u.tls && !IsLoopbackHost(u.host))
    return fail("plain ws:// is only for this machine (localhost, 127.0.0.1, ::1); use wss:// for " + u.host);
  *out = std::move(u);
  return true;
}
