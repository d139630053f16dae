// The socket service's rules, apart from any transport, so the desktop service (Beast on a thread of
// its own) and the browser's (the page's WebSocket) follow one copy of them:
// - when to reopen a connection the network ended: while wanted, after a capped, spread back-off;
// - the give-up: reconnectWindowSeconds without a connection drop the kept messages (logged), stop
//   the reopening until the next Connect, and the library is told (Connection::Gone, "lost");
// - a server's refusal (a close with ClosePolicy, or CloseTryLater for a join it has no room for): no
//   reopening, the kept messages dropped, the library told (Connection::Gone, "refused" or "busy");
//   any other close reopens as a drop does;
// - which of the library's messages are kept while no greeted connection is up, and when they go: in
//   order right after the join of the next connection (a lost connection's own join is not repeated);
//   what it sends while no connection is wanted is dropped;
// - the library's side of it (SocketGreeting): which connection it was greeted on, which message is
//   its join, and which server messages belong to a connection it has since closed.
// No clock or timer of its own: times are seconds on the caller's clock, and the transport arms one
// timer for NextDue() and calls Due() when it fires, so a test drives the rules on a manual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hosts/services/SocketService.h"

// One message the library handed over; isJoin marks its first after a greeting (the join or rejoin).
struct MyOutgoing {
  std::string text;
  bool isJoin = false;
};

// What the transport does once a time has come due.
struct MySocketDue {
  bool attempt = false;  // open a new connection now
  bool giveUp = false;   // the window ended: drop the attempt in progress, open nothing more, tell the library
};

// Server close codes, and which of them refuse what the library asked rather than end the connection.
constexpr uint16_t ClosePolicy = 1008;    // the server's refusal of a join or rejoin
constexpr uint16_t CloseTryLater = 1013;  // the server is too busy or too full for the join now
// The Connection::Gone kind the library is told for a close that refuses; nullptr for any other close.
const char* RefusalKind(uint16_t code);

class SocketPolicy {
 public:
  static constexpr double Never = std::numeric_limits<double>::infinity();

  SocketPolicy(const MySocketSettings& settings, uint32_t seed);

  // --- the library's calls
  // Wanted from now; the transport closes the connection it has and opens a new one at once.
  void Connect(double now);
  // Not wanted; the transport closes its connection after what it was handed. Kept messages wait for
  // the next Connect within the window.
  void Disconnect();
  // A message of the library; linkReady when the connection it was greeted on is up. What to write
  // now, in order (kept messages beside it); empty when the message is kept, or dropped because no
  // connection is wanted.
  std::vector<MyOutgoing> Send(MyOutgoing message, bool linkReady, double now);
  // The service stops: what is kept is dropped (logged).
  void Stop();

  // --- the transport's events
  // The current connection is up.
  void Opened();
  // The current connection or attempt ended without the library asking; unsent is what it had not
  // written, which goes out first on the next connection.
  void Lost(const std::string& why, bool wasOpen, std::deque<MyOutgoing> unsent, double now);
  // The address cannot work (trying again cannot help): nothing reopens until the next Connect.
  void Refused(const char* why);
  // The server closed the connection refusing what the library asked (its join or rejoin): sending
  // the same again cannot help, so nothing reopens until the next Connect, and what was kept for the
  // refused join (plays of a game the server does not have) is dropped, logged.
  void Rejected(const std::string& why, std::deque<MyOutgoing> unsent);
  // Runs what has come due by now.
  [[nodiscard]] MySocketDue Due(double now);

  // --- state
  bool IsWanted() const { return wanted_; }
  double NextDue() const { return retryAt_ < giveUpAt_ ? retryAt_ : giveUpAt_; }  // Never: no timer
  double RetryAt() const { return retryAt_; }
  double GiveUpAt() const { return giveUpAt_; }
  const std::deque<MyOutgoing>& Kept() const { return kept_; }

 private:
  void Keep(MyOutgoing message, double now);
  void ScheduleRetry(double now);
  void ArmGiveUp(double now);

  MySocketSettings settings_;
  std::minstd_rand jitter_;
  bool wanted_ = false;
  bool linkOpen_ = false;
  int failures_ = 0;  // attempts failed since the last connection or Connect
  double retryAt_ = Never;
  double giveUpAt_ = Never;
  std::deque<MyOutgoing> kept_;
};

// The library's side of the service (its thread): a span runs from one of its Connect or Disconnect
// calls to the next; messages of a connection opened in an earlier span are not delivered.
class SocketGreeting {
 public:
  // Connect or Disconnect: a new span, greeted on no connection yet. Its number.
  uint64_t NewSpan();
  uint64_t Span() const { return span_; }
  // A message the library sends, marked as its join when it is the first after a greeting.
  MyOutgoing Outgoing(std::string text);
  // The connection the library was last greeted on in this span (0: none).
  uint64_t GreetedLink() const { return greetedLink_; }
  // A server message of connection `link`, opened in span `span`; first: its first message (the
  // greeting). False when it is not to be delivered.
  bool Arrived(uint64_t span, uint64_t link, bool first);

 private:
  uint64_t span_ = 0;
  uint64_t greetedLink_ = 0;
  bool nextIsJoin_ = false;
};
