/*
 * Carries text messages between the library on the main thread and a game server, over a WebSocket
 * served by one io thread. The public calls post their work to that thread, where Impl asks
 * SocketPolicy what to do and drives one current Link, while a replaced Link finishes closing by
 * itself. A Link reports its opening, its end and its messages back to Impl. Text for the library
 * returns through the main thread's queue, where the span number decides whether it is still
 * wanted. Start comes before the other calls have an effect, and Stop joins the thread before Impl
 * is destroyed.
 */
#include "hosts/services/SocketService.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <random>
#include <thread>
#include <type_traits>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "hosts/services/SocketPolicy.h"
#include "net/Connection.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// The clock counts whole ticks, so the cast drops any smaller fraction. Infinity has no tick
// value: Rearm returns on Never before it gets here.
std::chrono::steady_clock::duration Span(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Expects an IPv6 address without brackets, the form ParseUrl stores.
bool IsIpAddress(const std::string& host) {
  boost::system::error_code ec;
  net::ip::make_address(host, ec);
  return !ec;
}

// The io thread's clock for the rules' times.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The main thread's half: the library's greetings and spans (SocketGreeting).
struct MainSide {
  SocketService::Deliver deliver;
  SocketGreeting greeting;
  // Set by Stop and read by the queued functions, which may still run after the service has
  // stopped.
  bool stopped = false;
};

}  // namespace

// --- the io thread's half
struct LinkBase;

// Once the thread runs, the handlers below run on it alone, so their state needs no lock. Start
// fills in the settings, address and certificates before the thread exists.
struct SocketService::Impl {
  explicit Impl(const MySocketSettings& s) : settings(s), policy(s, std::random_device{}()) {}

  MySocketSettings settings;
  // Shared, because functions already in the main thread's queue hold it and can outlive Impl.
  std::shared_ptr<MainSide> main = std::make_shared<MainSide>();
  // Declared before every io object, so those go first and the context last.
  net::io_context ioc;
  // Keeps run() from returning while no connection or timer is pending. Stop releases it.
  net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
  ssl::context tls{ssl::context::tls_client};
  std::thread thread;

  // Everything below belongs to the io thread.
  std::optional<MyServerUrl> url;
  // The span of the latest Connect or Disconnect handled on this thread. It may lag behind the
  // main thread's number while a posted call is on its way.
  uint64_t epoch = 0;
  // Starts at 1 because a greeted link of 0 means none, so 0 matches no connection.
  uint64_t nextLinkId = 1;
  // Null when there is neither a connection nor an attempt. A link replaced here stays alive
  // through its pending handlers, and its later end is ignored.
  std::shared_ptr<LinkBase> current;
  SocketPolicy policy;  // reopening, back-off, give-up and the kept messages
  bool waitingLogged = false;
  net::steady_timer wake{ioc};  // at the policy's next due time

  // The trust store for wss://, read once, on first need; false with the reason.
  bool LoadCertificates(std::string* error);
  bool certificatesLoaded = false;

  void OnConnect(uint64_t ep);
  void OnDisconnect(uint64_t ep);
  void OnSend(MyOutgoing message, uint64_t greetedLink);
  void OnUrl(MyServerUrl u);
  void OnStop();

  void Attempt();
  void Opened(LinkBase* link);
  void Lost(LinkBase* link, const std::string& why, bool wasOpen);
  // The server closed the connection with a refusal (RefusalKind gives its kind).
  void Rejected(LinkBase* link, const char* kind, const std::string& why);
  // A message of the host's own for the library (Connection::Gone), dropped when the library has
  // called Connect or Disconnect since.
  void Tell(const std::string& text);
  void Refused(LinkBase* link, const char* why);
  void Received(LinkBase* link, std::string text, bool first);
  // Sets the timer to the policy's next due time, after every change of it.
  void Rearm();
  void OnDue();
  std::string Target() const;
};

// One connection: resolve, TCP, TLS when wss://, the upgrade, then a read loop and one write in flight.
struct LinkBase : std::enable_shared_from_this<LinkBase> {
  LinkBase(SocketService::Impl& s, uint64_t id_, uint64_t epoch_) : svc(s), id(id_), epoch(epoch_) {}
  virtual ~LinkBase() = default;
  virtual void Start() = 0;
  virtual void Write(MyOutgoing message) = 0;
  // Writes what is queued, then the close handshake.
  virtual void CloseGracefully() = 0;
  // Drops the socket at once.
  virtual void Abort() = 0;

  SocketService::Impl& svc;
  // Fixed at creation, so a late message still carries the span its connection was opened in,
  // whatever the library has called since.
  const uint64_t id, epoch;
  std::deque<MyOutgoing> outbox;  // the front is in flight while writing
  // Once finished is set, the handlers return without reporting, so a link reports its end at most
  // once. closing means that the end was asked for on this side.
  bool open = false, writing = false, closing = false, finished = false, gotFirst = false;
};

namespace {

template <bool Tls>
class Link final : public LinkBase {
 public:
  using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

  Link(SocketService::Impl& s, uint64_t id, uint64_t epoch, MyServerUrl url, std::string target)
      : LinkBase(s, id, epoch), url_(std::move(url)), target_(std::move(target)), resolver_(s.ioc) {
    // The two stream types take different constructor arguments, which is why the stream is an
    // optional filled in here.
    if constexpr (Tls)
      ws_.emplace(s.ioc, s.tls);
    else
      ws_.emplace(s.ioc);
  }

  // Each handler holds a shared pointer to the link, so the link survives being dropped from
  // current while an operation is pending.
  void Start() override {
    resolver_.async_resolve(url_.host, std::to_string(url_.port),
                            [self = Self()](beast::error_code ec, tcp::resolver::results_type results) {
                              self->OnResolve(ec, std::move(results));
                            });
  }

  // Before the upgrade, or while another write is in flight, the message only waits in the outbox.
  // Beast allows one write at a time.
  void Write(MyOutgoing message) override {
    outbox.push_back(std::move(message));
    if (open && !writing) WriteNext();
  }

  // Before the upgrade there is no WebSocket to close, so the attempt is aborted. With a write in
  // flight, its handler carries on to the close.
  void CloseGracefully() override {
    closing = true;
    if (!open) return Abort();
    if (!writing) WriteNext();
  }

  // finished is set first, so the handlers cancelled here return quietly and the policy schedules
  // no retry.
  void Abort() override {
    finished = closing = true;
    resolver_.cancel();
    beast::get_lowest_layer(*ws_).close();
  }

 private:
  std::shared_ptr<Link> Self() { return std::static_pointer_cast<Link>(shared_from_this()); }

  void Fail(const char* what, beast::error_code ec) {
    if (finished) return;
    // Read before open is cleared: the policy starts its give-up window for a lost connection, but
    // not for a failed attempt.
    bool wasOpen = open;
    finished = true;
    open = false;
    beast::get_lowest_layer(*ws_).close();
    svc.Lost(this, std::string(what) + ": " + ec.message(), wasOpen);
  }

  void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (finished) return;
    if (ec) return Fail("resolve", ec);
    // This limit covers the TCP connect and the TLS handshake together: of 10 seconds, a connect
    // that takes 3 leaves 7. Upgrade then sets a limit of its own.
    beast::get_lowest_layer(*ws_).expires_after(Span(svc.settings.connectSeconds));
    beast::get_lowest_layer(*ws_).async_connect(
        results, [self = Self()](beast::error_code e, const tcp::endpoint& ep) { self->OnTcp(e, ep); });
  }

  void OnTcp(beast::error_code ec, const tcp::endpoint& peer) {
    if (finished) return;
    if (ec) return Fail("connect", ec);
    // Plays and joins are small frames: without this each waits for the previous one's ACK.
    beast::error_code nodelay;
    // The connection works without the option, so a failure is only logged.
    beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true), nodelay);
    if (nodelay) eng::log("socket TCP_NODELAY not set: %s", nodelay.message().c_str());
    if constexpr (!Tls) {
      // The secret travels in the handshake: in the clear it may only go to this machine.
      if (!peer.address().is_loopback()) {
        // ParseUrl judged the host as written; this is the address really reached. Refused, unlike
        // Lost, schedules no retry.
        finished = true;
        beast::get_lowest_layer(*ws_).close();
        return svc.Refused(this, "plain ws:// to an address off loopback refused; use wss://");
      }
      Upgrade();
    } else {
      SSL* handle = ws_->next_layer().native_handle();
      // The name is checked in the certificate (an address against its IP entries); SNI takes names only.
      bool named = !IsIpAddress(url_.host);
      // If either setting fails the link ends, because the handshake would otherwise run without
      // the name check.
      bool ok = named ? SSL_set_tlsext_host_name(handle, url_.host.c_str()) == 1 &&
                            SSL_set1_host(handle, url_.host.c_str()) == 1
                      : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), url_.host.c_str()) == 1;
      if (!ok) return Fail("tls set-up", beast::error_code(net::error::invalid_argument));
      ws_->next_layer().async_handshake(ssl::stream_base::client,
                                        [self = Self()](beast::error_code e) { self->OnTls(e); });
    }
  }

  // A certificate or name that fails the check arrives here as an error and counts as a failed
  // attempt.
  void OnTls(beast::error_code ec) {
    if (finished) return;
    if (ec) return Fail("tls", ec);
    Upgrade();
  }

  void Upgrade() {
    // The WebSocket stream has its own timeouts, so the TCP stream's limit is switched off; left
    // on, it would end a healthy connection.
    beast::get_lowest_layer(*ws_).expires_never();
    websocket::stream_base::timeout t;
    t.handshake_timeout = Span(svc.settings.connectSeconds);
    t.idle_timeout = Span(svc.settings.readTimeoutSeconds);  // a ping after half of it, lost at the end
    t.keep_alive_pings = true;
    ws_->set_option(t);
    ws_->set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(http::field::user_agent, "glyph-raiders"); }));
    // A longer message fails the read, which ends the connection as a loss.
    ws_->read_message_max(svc.settings.maxMessageBytes);
    ws_->auto_fragment(false);
    std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    bool defaultPort = url_.port == (Tls ? 443 : 80);
    ws_->async_handshake(defaultPort ? host : host + ":" + std::to_string(url_.port), target_,
                         [self = Self()](beast::error_code e) { self->OnUpgrade(e); });
  }

  void OnUpgrade(beast::error_code ec) {
    if (finished) return;
    if (ec) return Fail("upgrade", ec);
    // Set before Opened is called, because CloseGracefully aborts a link that is not open.
    open = true;
    ws_->text(true);
    svc.Opened(this);
    Read();
    if (!outbox.empty() || closing) WriteNext();
  }

  void Read() {
    ws_->async_read(buffer_, [self = Self()](beast::error_code e, size_t) { self->OnRead(e); });
  }

  void OnRead(beast::error_code ec) {
    if (finished) return;
    if (ec) {
      // Checked before the close code, so an end that was asked for here is reported neither as a
      // loss nor as a refusal.
      if (closing) {  // our own close handshake ended the read
        finished = true;
        open = false;
        return;
      }
      // The close code counts only when the peer's close ended the read. Code 1008 or 1013 gives a
      // refusal; another code goes to Fail and so to a retry.
      const char* refusal = ec == websocket::error::closed ? RefusalKind(ws_->reason().code) : nullptr;
      if (refusal) {
        finished = true;
        open = false;
        beast::get_lowest_layer(*ws_).close();
        return svc.Rejected(this, refusal, std::string(ws_->reason().reason.c_str()));
      }
      return Fail(ec == beast::error::timeout ? "read time-out" : "read", ec);
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    // The next read appends to this buffer, so it must be emptied first.
    buffer_.consume(buffer_.size());
    if (ws_->got_text()) {
      // Only text frames count: a binary frame ahead of the greeting does not take its place.
      bool first = !gotFirst;
      gotFirst = true;
      svc.Received(this, std::move(text), first);
    } else {
      eng::log("socket binary frame of %zu bytes skipped", text.size());
    }
    Read();
  }

  // Sends one message, and its handler calls this again. With A and B queued and closing set, A
  // goes, then B, then the close handshake.
  void WriteNext() {
    if (finished || writing) return;
    if (outbox.empty()) {
      if (closing) {
        ws_->async_close(websocket::close_code::normal, [self = Self()](beast::error_code) {
          self->finished = true;
          self->open = false;
          beast::get_lowest_layer(*self->ws_).close();
        });
        writing = true;  // the close handshake holds the write side
      }
      return;
    }
    writing = true;
    // The buffer points into the front message. Adding to the back of a deque does not move it, so
    // more can be queued meanwhile.
    ws_->async_write(net::buffer(outbox.front().text), [self = Self()](beast::error_code e, size_t) {
      self->writing = false;
      if (e) return self->Fail("write", e);
      // Removed only after a successful write, so on an error the message is still in the outbox
      // that Fail hands on.
      self->outbox.pop_front();
      self->WriteNext();
    });
  }

  MyServerUrl url_;
  std::string target_;
  tcp::resolver resolver_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
};

}  // namespace

// Needs url to be set. The path /play?room=3 gets "&session=" and the secret, while / gets
// "?session=". The secret needs no escaping, as CheckSessionSecret lets only hex digits through.
std::string SocketService::Impl::Target() const {
  std::string target = url->path;
  if (!settings.session.empty())
    target += (target.find('?') == std::string::npos ? "?" : "&") + std::string("session=") + settings.session;
  return target;
}

void SocketService::Impl::OnConnect(uint64_t ep) {
  epoch = ep;
  policy.Connect(Now());
  // A connect while connected starts over: the old connection writes what it has, then closes.
  if (current) current->CloseGracefully();
  // Attempt does nothing while a current link exists, so the old one must be let go first.
  current.reset();
  Rearm();
  Attempt();
}

void SocketService::Impl::OnDisconnect(uint64_t ep) {
  epoch = ep;
  policy.Disconnect();
  if (current) current->CloseGracefully();
  current.reset();
  // The timer may still be needed: kept messages have a give-up time even when no connection is
  // wanted.
  Rearm();
}

void SocketService::Impl::OnSend(MyOutgoing message, uint64_t greetedLink) {
  // The library may have answered a connection that is already replaced: a message greeted on link
  // 3 while link 4 is current is not ready, and the policy keeps it.
  bool ready = current && current->open && current->id == greetedLink;
  // Send returns messages only when ready is true, so current is not null inside the loop.
  for (MyOutgoing& m : policy.Send(std::move(message), ready, Now())) current->Write(std::move(m));
  Rearm();
}

bool SocketService::Impl::LoadCertificates(std::string* error) {
  if (certificatesLoaded) return true;
  boost::system::error_code ec;
  // An OpenSSL client does not verify the server's certificate by default; this mode makes a
  // failed check end the handshake.
  tls.set_verify_mode(ssl::verify_peer, ec);
  if (!ec) {
    // A given file is used in place of the system's certificates, not beside them.
    if (settings.caFile.empty())
      tls.set_default_verify_paths(ec);
    else
      tls.load_verify_file(settings.caFile, ec);
  }
  if (ec) {
    if (error) *error = "certificates cannot be loaded: " + ec.message();
    return false;
  }
  certificatesLoaded = true;
  return true;
}

// If the certificates cannot be loaded, the earlier address stays in use. A connection already up
// is left alone, and the new address serves the next attempt.
void SocketService::Impl::OnUrl(MyServerUrl u) {
  std::string error;
  if (u.tls && !LoadCertificates(&error)) {
    eng::log("socket server %s refused: %s", u.Display().c_str(), error.c_str());
    return;
  }
  url = std::move(u);
  eng::log("socket server %s", url->Display().c_str());
  // Does not wait for a pending back-off. When that retry comes due, Attempt finds a current link
  // and returns.
  if (policy.IsWanted() && !current) Attempt();
}

void SocketService::Impl::OnStop() {
  policy.Stop();
  wake.cancel();
  if (current) current->Abort();
  current.reset();
}

void SocketService::Impl::Attempt() {
  if (!policy.IsWanted() || current) return;
  // No retry is needed without an address: OnUrl starts the attempt once one arrives.
  if (!url) {
    if (!waitingLogged) eng::log("socket waits for the server's address");
    waitingLogged = true;
    return;
  }
  uint64_t id = nextLinkId++;
  if (url->tls)
    current = std::make_shared<Link<true>>(*this, id, epoch, *url, Target());
  else
    current = std::make_shared<Link<false>>(*this, id, epoch, *url, Target());
  current->Start();
}

void SocketService::Impl::Opened(LinkBase* link) {
  if (link != current.get()) return link->CloseGracefully();
  policy.Opened();
  Rearm();
  eng::log("socket connected to %s", url->Display().c_str());
}

void SocketService::Impl::Lost(LinkBase* link, const std::string& why, bool wasOpen) {
  if (link != current.get()) return;
  // Moving the pointer out leaves current null, so the retry can open a new link, while the old
  // one lives to the end of this call.
  std::shared_ptr<LinkBase> gone = std::move(current);
  // What it had not finished writing goes first when the next connection is up.
  policy.Lost(why, wasOpen, std::move(gone->outbox), Now());
  gone->outbox.clear();
  Rearm();
}

void SocketService::Impl::Rejected(LinkBase* link, const char* kind, const std::string& why) {
  if (link != current.get()) return;
  std::shared_ptr<LinkBase> gone = std::move(current);
  policy.Rejected(why, std::move(gone->outbox));
  gone->outbox.clear();
  Rearm();
  Tell(Connection::GoneMessage(kind, why));
}

void SocketService::Impl::Tell(const std::string& text) {
  // Captures copies and the shared main half, not this, because the function may run after Impl is
  // gone.
  eng::MainThreadQueue::post([main = main, ep = epoch, text] {
    if (main->stopped || main->greeting.Span() != ep) return;
    main->deliver(text);
  });
}

// Kept messages are not dropped here: they wait for the next Connect or the give-up time.
void SocketService::Impl::Refused(LinkBase* link, const char* why) {
  if (link != current.get()) return eng::log("socket %s", why);
  current.reset();
  policy.Refused(why);
  Rearm();
}

void SocketService::Impl::Received(LinkBase* link, std::string text, bool first) {
  eng::MainThreadQueue::post([main = main, ep = link->epoch, id = link->id, text = std::move(text), first] {
    // Arrived runs before the delivery because it records the greeting: a reply sent from inside
    // deliver is then already marked as the join.
    if (main->stopped || !main->greeting.Arrived(ep, id, first)) return;
    main->deliver(text);
  });
}

void SocketService::Impl::Rearm() {
  wake.cancel();
  double at = policy.NextDue();
  if (at == SocketPolicy::Never) return;
  // With a retry due at 12, the give-up at 30 and the clock at 10, the wait is 2 seconds. A time
  // already past gives 0 and fires at once.
  wake.expires_after(Span(std::max(0.0, at - Now())));
  // A wait already completed when cancelled still runs: the policy acts only on what is due.
  wake.async_wait([this](beast::error_code ec) {
    if (!ec) OnDue();
  });
}

void SocketService::Impl::OnDue() {
  MySocketDue due = policy.Due(Now());
  // When the policy gives up it also clears the retry time, so no attempt follows in the same
  // call.
  if (due.giveUp) {
    if (current) current->Abort();
    current.reset();
    Tell(Connection::GoneMessage(Connection::GoneLost, "no connection within the reconnect window"));
  }
  if (due.attempt) Attempt();
  Rearm();
}

// --- the public side

bool SocketService::IsLoopbackHost(const std::string& host) {
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "localhost") return true;
  boost::system::error_code ec;
  auto address = net::ip::make_address(host, ec);
  return !ec && address.is_loopback();
}

SocketService::SocketService() = default;

SocketService::~SocketService() { Stop(); }

// Stops a running service first, so a failed Start leaves none running. An empty address is
// allowed, and SetUrl can give one later. No connection is opened until Connect.
bool SocketService::Start(const MySocketSettings& settings, Deliver deliver, std::string* error) {
  Stop();
  MyServerUrl url;
  if (!settings.url.empty() && !ParseUrl(settings.url, &url, error)) return false;
  if (!CheckSessionSecret(settings.session, error)) return false;
  auto impl = std::make_shared<Impl>(settings);
  // Reading the system's certificates costs a noticeable part of a start: only a wss:// server needs them.
  if (url.tls && !impl->LoadCertificates(error)) return false;
  impl->main->deliver = std::move(deliver);
  if (!settings.url.empty()) impl->url = url;
  Impl* raw = impl.get();
  // The delivery function and the address are in place before the thread starts, so it sees them
  // without a lock.
  impl->thread = std::thread([raw] { raw->ioc.run(); });
  impl_ = std::move(impl);
  if (!settings.url.empty()) eng::log("socket server %s", url.Display().c_str());
  return true;
}

// The order matters: the flag silences queued deliveries, OnStop aborts the link, and ioc.stop,
// posted after it, ends run(). Only after the join may Impl go, since the handlers use it by plain
// pointer. The io thread must not call this, as it would join itself.
void SocketService::Stop() {
  if (!impl_) return;
  impl_->main->stopped = true;
  Impl* raw = impl_.get();
  net::post(raw->ioc, [raw] { raw->OnStop(); });
  raw->work.reset();
  // Aborted connections finish at once; a resolver still asking is not waited for.
  net::post(raw->ioc, [raw] { raw->ioc.stop(); });
  raw->thread.join();
  impl_.reset();
}

// True means that the address was well formed and passed on. A certificate failure shows up later,
// in the log only.
bool SocketService::SetUrl(const std::string& text, std::string* error) {
  MyServerUrl url;
  if (!ParseUrl(text, &url, error)) return false;
  if (!impl_) {
    if (error) *error = "the socket service is not started";
    return false;
  }
  Impl* raw = impl_.get();
  net::post(raw->ioc, [raw, url] { raw->OnUrl(url); });
  return true;
}

void SocketService::Connect() {
  if (!impl_) return;
  // The span advances here at once, so messages still queued from the earlier connection are
  // dropped even before the io thread hears of the call.
  uint64_t ep = impl_->main->greeting.NewSpan();
  Impl* raw = impl_.get();
  net::post(raw->ioc, [raw, ep] { raw->OnConnect(ep); });
}

void SocketService::Disconnect() {
  if (!impl_) return;
  uint64_t ep = impl_->main->greeting.NewSpan();
  Impl* raw = impl_.get();
  net::post(raw->ioc, [raw, ep] { raw->OnDisconnect(ep); });
}

void SocketService::Send(const std::string& message) {
  if (!impl_) return;
  MainSide& m = *impl_->main;
  // Taking the join mark clears it: after a greeting the first Send is the join and the second is
  // not. Before the greeting the link number is 0, so the message is not written directly.
  MyOutgoing out = m.greeting.Outgoing(message);
  uint64_t greeted = m.greeting.GreetedLink();
  Impl* raw = impl_.get();
  net::post(raw->ioc, [raw, out = std::move(out), greeted]() mutable { raw->OnSend(std::move(out), greeted); });
}
