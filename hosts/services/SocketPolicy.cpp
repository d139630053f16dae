#include "hosts/services/SocketPolicy.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Log.h"
#include "net/Connection.h"

SocketPolicy::SocketPolicy(const MySocketSettings& settings, uint32_t seed) : settings_(settings), jitter_(seed) {}

void SocketPolicy::Connect(double now) {
  wanted_ = true;
  linkOpen_ = false;
  failures_ = 0;
  retryAt_ = Never;
  ArmGiveUp(now);
}

void SocketPolicy::Disconnect() {
  wanted_ = false;
  linkOpen_ = false;
  retryAt_ = Never;
  if (kept_.empty()) giveUpAt_ = Never;
}

std::vector<MyOutgoing> SocketPolicy::Send(MyOutgoing message, bool linkReady, double now) {
  std::vector<MyOutgoing> out;
  // Outside a wanted connection (before the first Connect, after a Disconnect, a give-up or a refused
  // address) a message belongs to no connection: the tutorial's plays, say, would otherwise reach the
  // server after the next join as plays of a game it never saw.
  if (!wanted_) {
    eng::log("socket not connecting: a message dropped");
    return out;
  }
  if (!linkReady) {
    Keep(std::move(message), now);
    return out;
  }
  if (kept_.empty()) {
    out.push_back(std::move(message));
    return out;
  }
  // The kept messages follow the join, which the server needs first; any other message they precede,
  // as the library sent them before it. A kept join belongs to a connection that is gone: the library
  // has answered this connection's greeting with a new one.
  bool joinFirst = message.isJoin;
  if (joinFirst) out.push_back(std::move(message));
  size_t joins = 0;
  for (MyOutgoing& m : kept_) {
    if (m.isJoin)
      joins++;
    else
      out.push_back(std::move(m));
  }
  eng::log("socket sent %zu kept messages after the join%s", kept_.size() - joins,
           joins ? " (the join of a lost connection not repeated)" : "");
  kept_.clear();
  if (!joinFirst) out.push_back(std::move(message));
  return out;
}

void SocketPolicy::Stop() {
  wanted_ = false;
  linkOpen_ = false;
  retryAt_ = giveUpAt_ = Never;
  if (!kept_.empty()) eng::log("socket stopped with %zu kept messages unsent", kept_.size());
  kept_.clear();
}

void SocketPolicy::Opened() {
  linkOpen_ = true;
  failures_ = 0;
  giveUpAt_ = Never;
}

void SocketPolicy::Lost(const std::string& why, bool wasOpen, std::deque<MyOutgoing> unsent, double now) {
  linkOpen_ = false;
  for (auto it = unsent.rbegin(); it != unsent.rend(); ++it) kept_.push_front(std::move(*it));
  eng::log("socket %s (%s)%s", wasOpen ? "connection lost" : "attempt failed", why.c_str(),
           wanted_ ? "; reopening" : "");
  // The window runs from the last connection: failed attempts while it runs do not restart it.
  if (wasOpen) ArmGiveUp(now);
  if (wanted_) ScheduleRetry(now);
}

void SocketPolicy::Refused(const char* why) {
  eng::log("socket %s", why);
  linkOpen_ = false;
  wanted_ = false;
  retryAt_ = Never;
}

void SocketPolicy::Rejected(const std::string& why, std::deque<MyOutgoing> unsent) {
  eng::log("socket closed by the server (%s): not reopened until the next connect", why.c_str());
  if (size_t dropped = kept_.size() + unsent.size())
    eng::log("socket %zu kept messages dropped: they belong to the refused join", dropped);
  kept_.clear();
  linkOpen_ = false;
  wanted_ = false;
  retryAt_ = giveUpAt_ = Never;
}

// Going away, restarting and the transport's own codes end a connection that may work again. A policy
// refusal says the same request would be refused again; "try again later" is the server shedding a
// join it has no room for, and reopening at once would only send it the same join while it is
// loaded: the library tells the player, whose next try is its next Connect.
const char* RefusalKind(uint16_t code) {
  if (code == ClosePolicy) return Connection::GoneRefused;
  if (code == CloseTryLater) return Connection::GoneBusy;
  return nullptr;
}

MySocketDue SocketPolicy::Due(double now) {
  MySocketDue due;
  if (giveUpAt_ <= now) {
    giveUpAt_ = Never;
    if (!kept_.empty())
      eng::log("socket no connection for %g s: %zu kept messages dropped", settings_.reconnectWindowSeconds,
               kept_.size());
    kept_.clear();
    if (wanted_) {
      eng::log("socket no connection for %g s: stopped reopening until the next connect",
               settings_.reconnectWindowSeconds);
      wanted_ = false;
      retryAt_ = Never;
      due.giveUp = true;
    }
  }
  if (retryAt_ <= now) {
    retryAt_ = Never;
    due.attempt = wanted_;
  }
  return due;
}

void SocketPolicy::Keep(MyOutgoing message, double now) {
  kept_.push_back(std::move(message));
  if (kept_.size() > settings_.maxKeptMessages) {
    kept_.pop_front();
    eng::log("socket kept more than %zu messages: the oldest dropped", settings_.maxKeptMessages);
  }
  if (!linkOpen_) ArmGiveUp(now);
}

void SocketPolicy::ScheduleRetry(double now) {
  double wait = settings_.backoffFirstSeconds * std::pow(2.0, std::min(failures_, 30));
  wait = std::min(wait, settings_.backoffMaxSeconds);
  // Spread over the upper half, so clients dropped together do not all come back at once.
  wait *= 0.5 + 0.5 * std::uniform_real_distribution<double>(0, 1)(jitter_);
  failures_++;
  retryAt_ = now + wait;
}

void SocketPolicy::ArmGiveUp(double now) {
  if (giveUpAt_ == Never) giveUpAt_ = now + settings_.reconnectWindowSeconds;
}

uint64_t SocketGreeting::NewSpan() {
  greetedLink_ = 0;
  nextIsJoin_ = false;
  return ++span_;
}

MyOutgoing SocketGreeting::Outgoing(std::string text) {
  MyOutgoing out{std::move(text), nextIsJoin_};
  nextIsJoin_ = false;
  return out;
}

bool SocketGreeting::Arrived(uint64_t span, uint64_t link, bool first) {
  if (span != span_) return false;
  if (first) {
    greetedLink_ = link;
    nextIsJoin_ = true;
  }
  return true;
}
