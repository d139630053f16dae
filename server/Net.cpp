#include "server/Net.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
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
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

#include "server/Files.h"
#include "server/Limits.h"
#include "server/Log.h"
#include "server/Overload.h"
#include "server/Rules.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {
using Seconds = std::chrono::duration<double>;
std::chrono::steady_clock::duration Span(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(s));
}

// The session secret from a handshake target "/?session=HEX": 32 to 128 hex digits, lower-cased; ""
// when absent or malformed. Never logged.
std::string SessionOf(std::string_view query) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string_view::npos) end = query.size();
    std::string_view kv = query.substr(pos, end - pos);
    if (kv.substr(0, 8) == "session=") {
      std::string v(kv.substr(8));
      if (v.size() < 32 || v.size() > 128) return "";
      for (char& c : v) {
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
      }
      return v;
    }
    pos = end + 1;
  }
  return "";
}
}  // namespace

// A connection that has not joined a room or its game yet: it may be dropped for the join deadline, or to
// make room for a new connection when the server is full.
struct MyUnjoined {
  virtual ~MyUnjoined() = default;
  // From any thread; `code` 0 closes at once without a close frame.
  virtual void Drop(uint16_t code, const char* reason) = 0;
};

struct GlyphServer::Impl {
  MyServerOptions opt;
  MyDictionary ownDict;
  const MyDictionary* dict = nullptr;
  std::unique_ptr<MyHub> hub;
  // With --redis: this node of the cluster, on the first thread's context; reset once the threads have
  // stopped, while that context still exists.
  std::unique_ptr<MyClusterNode> cluster;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  std::mutex connMutex;
  std::unordered_map<std::string, size_t> perAddress;
  size_t open = 0;
  // The cap on open connections (from --max-connections and the descriptor limit), and the part of it a
  // new join may use; the rest is the reserve for health checks and rejoins.
  size_t cap = 0, generalCap = 0;
  // The connections not joined yet, oldest first (by accept order), with the time they were accepted.
  std::map<uint64_t, std::pair<double, std::weak_ptr<MyUnjoined>>> unjoined;
  uint64_t nextUnjoined = 0;
  std::atomic<bool> stopping{false};
  std::string host;
  int port = 0;
  std::string contentDir, webDir;   // the folders of /content/ and /play/
  std::optional<ssl::context> tls;  // set when the server speaks wss:// (--tls-cert, --tls-key)
  // Declared last: destroyed first, with every handler (and so every connection) it still holds.
  // One io_context per thread (--threads), each run by its own thread: a connection lives on one of them
  // for its whole life, so its handlers never run at once and need no strand, and the threads share no
  // queue of handlers. The first also runs the acceptor and the tick.
  std::vector<std::unique_ptr<net::io_context>> more;  // the contexts of threads 2..N
  // Keeps each context's run() going while it has no connection yet.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
  net::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  net::steady_timer acceptPause{ioc};
  net::steady_timer tick{ioc};
  net::steady_timer botTimer{ioc};  // a bot's seat due before the next tick
  std::vector<std::thread> threads;
  size_t nextContext = 0;
  net::io_context& Context(size_t i) { return i == 0 ? ioc : *more[i - 1]; }

  double Now() const { return Seconds(std::chrono::steady_clock::now() - t0).count(); }
  void Accept();
  void OnAccept(beast::error_code ec, tcp::socket socket);
  void Tick();
  void DropLateJoiners(double now);
  std::chrono::steady_clock::time_point tickDue = std::chrono::steady_clock::now();
  std::optional<MyOverloadWatch> watch;
  std::vector<clockid_t> threadClocks;  // the CPU clocks of the io threads
  double ThreadsCpuSeconds() const {
    double sum = 0;
    for (clockid_t c : threadClocks) {
      timespec ts;
      if (clock_gettime(c, &ts) == 0) sum += double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    return sum;
  }
};

namespace {
MyLogLimiter SlowReaderLog, RefusedLog, HandshakeLog, AcceptLog, JoinDeadlineLog;

// One connection, over plain TCP (ws://) or over TLS (wss://): `Stream` is the layer under the WebSocket.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>>, public MyLink, public MyUnjoined {
  static constexpr bool IsTls = !std::is_same_v<Stream, beast::tcp_stream>;
  using std::enable_shared_from_this<Session<Stream>>::shared_from_this;

 public:
  Session(GlyphServer::Impl& s, tcp::socket&& socket, std::string address)
      : server(s),
        ws(MakeStream(s, std::move(socket))),
        peer(std::move(address)),
        // The same buffer reads the handshake's headers, then the frames.
        buffer(std::max(s.opt.limits.maxFrameBytes, s.opt.limits.maxHeaderBytes) + MyServerLimits::ReadSlackBytes) {}
  ~Session() override {
    std::lock_guard<std::mutex> lock(server.connMutex);
    if (unjoinedKey) server.unjoined.erase(unjoinedKey);
    server.open--;
    if (--server.perAddress[peer] == 0) server.perAddress.erase(peer);
    server.hub->Metrics().connectionsOpen--;
  }

  // The handshake time-out covers the TLS handshake and the HTTP request together. `isReserve`: let in
  // from the reserve, so it may rejoin a game or ask an HTTP question, but not join a room.
  void Start(bool reserve) {
    isReserve = reserve;
    {
      std::lock_guard<std::mutex> lock(server.connMutex);
      unjoinedKey = ++server.nextUnjoined;
      server.unjoined.emplace(unjoinedKey, std::make_pair(server.Now(), std::weak_ptr<MyUnjoined>(shared_from_this())));
    }
    beast::get_lowest_layer(ws).expires_after(Span(server.opt.limits.handshakeSeconds));
    if constexpr (IsTls) {
      ws.next_layer().async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
        if (!ec) return self->ReadRequest();
        self->server.hub->Metrics().handshakeFailures++;
        ServerLogLimited(HandshakeLog, "conn from %s dropped in the TLS handshake: %s", self->peer.c_str(),
                         ec.message().c_str());
        self->HardClose();
      });
    } else {
      ReadRequest();
    }
  }

 private:
  static websocket::stream<Stream> MakeStream(GlyphServer::Impl& s, tcp::socket&& socket) {
    if constexpr (IsTls)
      return websocket::stream<Stream>(std::move(socket), *s.tls);
    else
      return websocket::stream<Stream>(std::move(socket));
  }

  void ReadRequest() {
    parser.emplace();
    parser->header_limit(uint32_t(server.opt.limits.maxHeaderBytes));
    http::async_read(ws.next_layer(), buffer, *parser,
                     beast::bind_front_handler(&Session::OnRequest, shared_from_this()));
  }

 public:
  void Send(MyText text) override {
    net::post(ws.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
      if (self->Enqueue(std::move(text)) && !self->writing) self->Write();
    });
  }

  void SendTwo(MyText first, MyText second) override {
    net::post(ws.get_executor(),
              [self = shared_from_this(), first = std::move(first), second = std::move(second)]() mutable {
                if (self->Enqueue(std::move(first)) && self->Enqueue(std::move(second)) && !self->writing)
                  self->Write();
              });
  }

  bool Admit(bool isRejoin) override {
    std::lock_guard<std::mutex> lock(server.connMutex);
    if (!isRejoin && isReserve && server.open > server.generalCap) return false;
    Joined();
    return true;
  }

  void Drop(uint16_t code, const char* reason) override {
    net::post(ws.get_executor(), [self = shared_from_this(), code, why = std::string(reason)] {
      if (self->closed || self->closing) return;
      if (!code || !self->isUpgraded) return self->HardClose();
      self->closing = true;
      // A peer that never answers the close frame holds its descriptor only briefly.
      websocket::stream_base::timeout t;
      t.handshake_timeout = Span(MyServerLimits::EvictCloseSeconds);
      t.idle_timeout = Span(self->server.opt.limits.idleSeconds);
      self->ws.set_option(t);
      websocket::close_reason cr;
      cr.code = code;
      cr.reason = why;
      self->ws.async_close(cr, [self](beast::error_code) { self->HardClose(); });
    });
  }

  void Close(uint16_t code, std::string reason) override {
    net::post(ws.get_executor(), [self = shared_from_this(), code, reason = std::move(reason)] {
      if (self->closed || self->closing) return;
      self->closing = true;
      websocket::close_reason why;
      why.code = code;
      why.reason = reason;
      self->ws.async_close(why, [self](beast::error_code) { self->HardClose(); });
    });
  }

 private:
  // Under the connection mutex: no longer subject to the join deadline or to being dropped for room.
  void Joined() {
    if (unjoinedKey) server.unjoined.erase(unjoinedKey);
    unjoinedKey = 0;
  }

  void HardClose() {
    closed = true;
    beast::error_code ec;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws).socket().close(ec);
  }

  // On the connection's thread: false when the frame is not taken (closed, or the queue judged too long).
  bool Enqueue(MyText text) {
    if (closed) return false;
    queue.push_back(std::move(text));
    if (!IsSlowReader()) return true;
    server.hub->Metrics().slowReaderClosed++;
    ServerLogLimited(SlowReaderLog, "conn %llu closed: send queue full (slow reader), %zu frames",
                     (unsigned long long)id, queue.size());
    HardClose();
    return false;
  }

  void OnRequest(beast::error_code ec, size_t) {
    if (ec) {
      server.hub->Metrics().handshakeFailures++;
      ServerLogLimited(HandshakeLog, "conn from %s dropped before upgrade: %s", peer.c_str(), ec.message().c_str());
      return HardClose();
    }
    auto& req = parser->get();
    std::string_view target(req.target().data(), req.target().size());
    std::string_view path = target.substr(0, target.find('?'));
    if (websocket::is_upgrade(req)) {
      if (path != "/") return Respond(http::status::not_found, "not found\n", false);
      secret = target.size() > path.size() ? SessionOf(target.substr(path.size() + 1)) : "";
      if (secret.empty() && target.find("session=") != std::string_view::npos)
        ServerLog("conn from %s: malformed session secret ignored", peer.c_str());
      beast::get_lowest_layer(ws).expires_never();
      websocket::stream_base::timeout t;
      t.handshake_timeout = Span(server.opt.limits.handshakeSeconds);
      t.idle_timeout = Span(server.opt.limits.idleSeconds);  // Beast pings after half of it, closes at the end
      t.keep_alive_pings = true;
      ws.set_option(t);
      ws.read_message_max(server.opt.limits.maxFrameBytes);
      ws.write_buffer_bytes(MyServerLimits::WriteBufferBytes);
      ws.auto_fragment(false);
      ws.async_accept(req, beast::bind_front_handler(&Session::OnUpgrade, shared_from_this()));
      return;
    }
    {
      // An HTTP question is answered at once; only a connection that waits is dropped for room.
      std::lock_guard<std::mutex> lock(server.connMutex);
      Joined();
    }
    bool head = req.method() == http::verb::head;
    if (req.method() != http::verb::get && !head)
      return Respond(http::status::method_not_allowed, "GET or HEAD only\n", head);
    // A node whose Redis is away still serves its own games, pairs its own players and seats bots: it
    // stays healthy for the load balancer, and says what it lacks. A draining node refuses every new join,
    // so it answers 503 and the load balancer sends new players elsewhere; its games go on meanwhile.
    if (path == "/healthz" && server.hub->IsDraining())
      return Respond(http::status::service_unavailable, "draining\n", head);
    if (path == "/healthz")
      return Respond(http::status::ok,
                     !server.cluster                 ? "ok\n"
                     : server.cluster->IsReachable() ? "ok\nredis up\n"
                                                     : "ok\nredis unreachable\n",
                     head);
    if (path == "/metrics")
      return Respond(http::status::ok,
                     server.hub->MetricsText() + (server.cluster ? server.cluster->MetricsText() : std::string()), head,
                     "text/plain; version=0.0.4; charset=utf-8");
    if (path == "/api/versions") return Respond(http::status::ok, server.opt.hub.versions, head);
    if (path.substr(0, 9) == "/content/") return ServeFile(server.contentDir, path, 9, head);
    if (path == "/play") return Redirect("/play/");
    if (path.substr(0, 6) == "/play/") return ServeFile(server.webDir, path, 6, head);
    Respond(http::status::not_found, "not found\n", head);
  }

  void Respond(http::status status, std::string body, bool head, const char* type = "text/plain; charset=utf-8") {
    if (head) {
      auto res = std::make_shared<http::response<http::empty_body>>(status, 11);
      res->set(http::field::content_type, type);
      res->content_length(body.size());
      return Answer(res);
    }
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::content_type, type);
    res->body() = std::move(body);
    res->prepare_payload();
    Answer(res);
  }

  void Redirect(const std::string& to) {
    auto res = std::make_shared<http::response<http::empty_body>>(http::status::moved_permanently, 11);
    res->set(http::field::location, to);
    res->content_length(0);
    Answer(res);
  }

  // A file of one of the served folders; `prefix` is the length of the route's "/NAME/".
  void ServeFile(const std::string& root, std::string_view path, size_t prefix, bool head) {
    auto& req = parser->get();
    auto field = [&req](http::field f) {
      auto v = req[f];
      return std::string_view(v.data(), v.size());
    };
    MyFileRequest fr{path.substr(prefix), field(http::field::if_none_match), field(http::field::if_modified_since),
                     field(http::field::accept_encoding)};
    MyFileAnswer a = StaticFiles::Answer(root, fr);
    if (a.status == 301) return Redirect(std::string(path) + "/");
    if (a.status != 200 && a.status != 304) {
      const char* text = a.status == 403 ? "forbidden\n" : a.status == 400 ? "bad path\n" : "not found\n";
      return Respond(http::status(a.status), text, head);
    }
    auto headers = [&a](auto& res) {
      res.set(http::field::etag, a.etag);
      res.set(http::field::last_modified, a.lastModified);
      res.set(http::field::cache_control, a.cacheControl);
      if (a.varies) res.set(http::field::vary, "Accept-Encoding");
      if (res.result() == http::status::not_modified) return;
      res.set(http::field::content_type, a.contentType);
      res.set("X-Content-Type-Options", "nosniff");
      if (!a.contentEncoding.empty()) res.set(http::field::content_encoding, a.contentEncoding);
    };
    if (a.status == 304 || head) {
      auto res = std::make_shared<http::response<http::empty_body>>(http::status(a.status), 11);
      headers(*res);
      if (a.status == 200) res->content_length(a.size);
      return Answer(res);
    }
    auto res = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
    headers(*res);
    beast::file file;
    file.native_handle(a.TakeFd());
    beast::error_code ec;
    res->body().reset(std::move(file), ec);
    if (ec) return Respond(http::status::internal_server_error, "cannot read\n", false);
    res->prepare_payload();
    Answer(res);
  }

  // Every HTTP answer closes its connection.
  template <class Response>
  void Answer(std::shared_ptr<Response> res) {
    res->set(http::field::connection, "close");
    if (res->result() == http::status::method_not_allowed) res->set(http::field::allow, "GET, HEAD");
    // A large file on a slow link takes longer than the handshake's time-out allows.
    beast::get_lowest_layer(ws).expires_after(Span(MyServerLimits::HttpAnswerSeconds));
    parser.reset();
    http::async_write(ws.next_layer(), *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
      if constexpr (IsTls) {
        // A TLS close alert tells the client the answer is whole; the handshake time-out bounds the wait.
        if (!ec) return self->ws.next_layer().async_shutdown([self](beast::error_code) { self->HardClose(); });
      }
      self->HardClose();
    });
  }

  void OnUpgrade(beast::error_code ec) {
    parser.reset();
    if (ec) {
      server.hub->Metrics().handshakeFailures++;
      ServerLogLimited(HandshakeLog, "conn from %s: upgrade failed: %s", peer.c_str(), ec.message().c_str());
      return HardClose();
    }
    ws.text(true);
    isUpgraded = true;
    // Frames go out as soon as they are written (no waiting for the peer's ACK); batches are corked.
    beast::error_code nec;
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), nec);
    buffer.consume(buffer.size());
    buffer.shrink_to_fit();
    server.hub->Metrics().connectionsTotal++;
    lastRefill = server.Now();
    tokens = server.opt.limits.messageBurst;
    id = server.hub->Connect(shared_from_this(), secret, peer, server.Now());
    secret.clear();
    secret.shrink_to_fit();
    Read();
  }

  void Read() { ws.async_read(buffer, beast::bind_front_handler(&Session::OnRead, shared_from_this())); }

  void OnRead(beast::error_code ec, size_t) {
    if (ec) {
      if (ec == websocket::error::message_too_big) {
        server.hub->Metrics().oversizeClosed++;
        ServerLog("conn %llu closed: frame over %zu bytes", (unsigned long long)id, server.opt.limits.maxFrameBytes);
      } else if (ec == beast::error::timeout) {
        ServerLog("conn %llu closed: idle", (unsigned long long)id);
      }
      closed = true;
      server.hub->Disconnect(id, server.Now());
      HardClose();
      return;
    }
    double now = server.Now();
    const MyServerLimits& l = server.opt.limits;
    tokens = std::min(l.messageBurst, tokens + (now - lastRefill) * l.messagesPerSecond);
    lastRefill = now;
    if (tokens < 1) {
      server.hub->Metrics().rateDropped++;
      if (now - lastRateLog >= 1) {
        ServerLog("conn %llu message dropped: over %g per second", (unsigned long long)id, l.messagesPerSecond);
        lastRateLog = now;
      }
    } else if (!ws.got_text()) {
      tokens -= 1;
      ServerLogLimited(RefusedLog, "conn %llu message dropped: binary frame", (unsigned long long)id);
    } else {
      tokens -= 1;
      auto data = buffer.data();
      server.hub->Message(id, std::string_view(static_cast<const char*>(data.data()), data.size()), now);
    }
    buffer.consume(buffer.size());
    Read();
  }

  // A full queue alone proves nothing: while the server runs late every queue fills. A slow reader is
  // one whose queue is full while its current write has been stuck for a while (the peer's window is
  // closed) and the server is keeping up; past the hard cap the queue's memory decides.
  bool IsSlowReader() const {
    const MyServerLimits& l = server.opt.limits;
    if (queue.size() > l.sendQueueMax) return true;
    return queue.size() > l.sendQueueDepth && writing && !server.hub->Metrics().isOverloaded &&
           server.Now() - writeStarted >= l.slowReaderSeconds;
  }

  // Frames are written one at a time (Beast takes one message per write). While more are queued the
  // socket is corked, so a play's frames to one player (its "o_play:" and "scores:") leave as one segment:
  // one transmit and one wake-up of the reader instead of two.
  void Write() {
    writing = true;
    writeStarted = server.Now();
    bool last = queue.size() == 1;
    if (!last && !corked) Cork(true);
    ws.async_write(net::buffer(*queue.front()), beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
    // The write is already in the socket when the socket could take it, so the batch leaves now rather
    // than after this write's handler has waited its turn.
    if (last && corked) Cork(false);
  }

  void OnWrite(beast::error_code ec, size_t) {
    writing = false;
    if (ec) return HardClose();
    queue.pop_front();
    if (!queue.empty() && !closed) return Write();
    if (corked) Cork(false);
  }

  void Cork(bool on) {
    int v = on ? 1 : 0;
    setsockopt(beast::get_lowest_layer(ws).socket().native_handle(), IPPROTO_TCP, TCP_CORK, &v, sizeof v);
    corked = on;
  }

  GlyphServer::Impl& server;
  websocket::stream<Stream> ws;
  std::string peer;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::empty_body>> parser;
  std::string secret;
  std::deque<MyText> queue;
  uint64_t id = 0;
  uint64_t unjoinedKey = 0;  // its entry among the unjoined (0: joined, or an HTTP question), under connMutex
  double tokens = 0, lastRefill = 0, lastRateLog = -1, writeStarted = 0;
  bool writing = false, closing = false, closed = false, corked = false, isUpgraded = false, isReserve = false;
};
}  // namespace

// Connections are dealt to the threads' contexts in turn.
void GlyphServer::Impl::Accept() {
  net::io_context& target = Context(nextContext++ % (more.size() + 1));
  acceptor.async_accept(target.get_executor(), beast::bind_front_handler(&Impl::OnAccept, this));
}

void GlyphServer::Impl::OnAccept(beast::error_code ec, tcp::socket socket) {
  if (stopping) return;
  if (ec) {
    // Out of descriptors (or any other accept failure) would spin if retried at once: pause first.
    hub->Metrics().acceptErrors++;
    ServerLogLimited(AcceptLog, "accept failed: %s; pausing %d ms", ec.message().c_str(), opt.limits.acceptBackoffMs);
    acceptPause.expires_after(std::chrono::milliseconds(opt.limits.acceptBackoffMs));
    acceptPause.async_wait([this](beast::error_code e) {
      if (!e && !stopping) Accept();
    });
    return;
  }
  beast::error_code aec;
  auto ep = socket.remote_endpoint(aec);
  std::string address = aec ? "unknown" : ep.address().to_string();
  bool refused = false, reserve = false;
  std::shared_ptr<MyUnjoined> evict;
  {
    std::lock_guard<std::mutex> lock(connMutex);
    if (open >= cap) {
      hub->Metrics().refusedMaxConnections++;
      ServerLogLimited(RefusedLog, "conn from %s refused: %zu connections open", address.c_str(), open);
      refused = true;
    } else if (perAddress[address] >= opt.limits.maxPerAddress) {
      hub->Metrics().refusedPerAddress++;
      ServerLogLimited(RefusedLog, "conn from %s refused: %zu connections from it", address.c_str(),
                       perAddress[address]);
      refused = true;
    } else {
      open++;
      perAddress[address]++;
      hub->Metrics().connectionsOpen++;
      // Past the part of the cap a join may use, the oldest connection that has not joined makes room (it
      // has had longer than an honest device needs); with none, this one comes from the reserve.
      if (open > generalCap) {
        while (!unjoined.empty() && !evict) {
          evict = unjoined.begin()->second.second.lock();
          unjoined.erase(unjoined.begin());
        }
        reserve = !evict;
        if (reserve) hub->Metrics().reserveTaken++;
      }
    }
    if (refused && perAddress[address] == 0) perAddress.erase(address);
  }
  if (evict) {
    hub->Metrics().evicted++;
    ServerLogLimited(RefusedLog, "server full: the oldest connection not joined yet is dropped for one from %s",
                     address.c_str());
    evict->Drop(0, "");
    evict.reset();
  }
  if (refused) {
    socket.close(aec);
  } else {
    if (tls)
      std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(socket), address)
          ->Start(reserve);
    else
      std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket), address)->Start(reserve);
  }
  Accept();
}

// The tick also measures how late the io threads run: a timer due every tick that fires late means the
// handlers ahead of it are more than the threads can take. Overload starts at the first late tick and
// ends after a second of ticks on time, so joins are not let in and shed again at every tick.
void GlyphServer::Impl::Tick() {
  tickDue += Span(MyGameTimes::TickSeconds);
  tick.expires_at(tickDue);
  tick.async_wait([this](beast::error_code ec) {
    if (ec || stopping) return;
    auto now = std::chrono::steady_clock::now();
    double lateMs = std::max(0.0, Seconds(now - tickDue).count() * 1000);
    MyMetrics& m = hub->Metrics();
    m.loopLagMicros = long(lateMs * 1000);
    double t = Now();
    if (watch->Tick(t, lateMs, ThreadsCpuSeconds(), m.gamesInPlay)) {
      if (watch->isOverloaded)
        ServerLog("overloaded (%s: timers %.0f ms late, threads %.0f%% busy); new joins are refused", watch->why,
                  lateMs, watch->busy * 100);
      else
        ServerLog("overload over after %.1f s; joins are taken again", t - watch->overloadStart);
    }
    m.isOverloaded = watch->isOverloaded;
    m.overloadSeconds = watch->overloadSeconds;
    m.busyPermille = long(watch->busy * 1000);
    m.gameBudget = watch->gameBudget;
    // A tick that is far behind starts again from now rather than firing a burst to catch up.
    if (now - tickDue > Span(1)) tickDue = now;
    hub->Tick(t);
    DropLateJoiners(t);
    // A player due a bot before the next tick gets it at that moment (plus a microsecond, so the clock
    // has surely reached it), not up to a tick late.
    double due = hub->NextBotDue();
    if (due < t + MyGameTimes::TickSeconds) {
      botTimer.expires_after(Span(std::max(0.0, due - t) + 1e-6));
      botTimer.async_wait([this](beast::error_code e) {
        if (!e && !stopping) hub->SeatDueBots(Now());
      });
    }
    Tick();
  });
}

// A connection that holds a descriptor without joining anything is closed at the deadline, with a reason
// an honest device's host can log.
void GlyphServer::Impl::DropLateJoiners(double now) {
  std::vector<std::shared_ptr<MyUnjoined>> late;
  {
    std::lock_guard<std::mutex> lock(connMutex);
    while (!unjoined.empty() && now - unjoined.begin()->second.first >= opt.limits.joinDeadlineSeconds) {
      if (auto p = unjoined.begin()->second.second.lock()) late.push_back(std::move(p));
      unjoined.erase(unjoined.begin());
    }
  }
  if (late.empty()) return;
  hub->Metrics().joinDeadlineClosed += long(late.size());
  ServerLogLimited(JoinDeadlineLog, "%zu connections closed: no join within %g s", late.size(),
                   opt.limits.joinDeadlineSeconds);
  for (auto& p : late) p->Drop(1008, "no join in time");
}

// The process may hold as many descriptors as its hard limit allows; the connection cap follows from what
// it gets, less the descriptors the process needs for itself, so accept never runs out of them.
static void RaiseDescriptorLimit(const MyServerLimits& l, size_t& cap, size_t& generalCap) {
  rlimit rl{};
  rlim_t was = 0;
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
    was = rl.rlim_cur;
    if (rl.rlim_cur < rl.rlim_max) {
      rlimit raised = rl;
      raised.rlim_cur = rl.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
  }
  size_t fds = rl.rlim_cur == RLIM_INFINITY ? SIZE_MAX : size_t(rl.rlim_cur);
  size_t usable = fds > MyServerLimits::ProcessDescriptors * 2 ? fds - MyServerLimits::ProcessDescriptors : fds / 2;
  cap = std::max<size_t>(1, std::min(l.maxConnections, usable));
  size_t reserve = std::min(l.connectionReserve, cap / 2);
  generalCap = cap - reserve;
  ServerLog(
      "open-file limit: soft %llu (was %llu), hard %llu; at most %zu connections, %zu of them kept for health "
      "checks and rejoins",
      (unsigned long long)rl.rlim_cur, (unsigned long long)was, (unsigned long long)rl.rlim_max, cap, reserve);
}

// The cluster node runs on the first thread, with the acceptor and the tick; its messages reach the hub
// there, with no lock of the hub held.
static bool StartCluster(GlyphServer::Impl& s) {
  if (!ClusterLogSink) ClusterLogSink = [](const std::string& line) { ServerLog("%s", line.c_str()); };
  MyClusterSettings settings = s.opt.cluster;
  settings.rooms.clear();
  for (const MyServerRoom& r : ServerRules::Rooms()) settings.rooms.push_back(r.id);
  s.cluster = std::make_unique<MyClusterNode>(s.ioc, std::move(settings));
  std::string error;
  MyHub* hub = s.hub.get();
  GlyphServer::Impl* server = &s;
  if (!s.cluster->Start([hub, server](const MyMail& mail) { hub->ClusterMail(mail, server->Now()); }, error)) {
    ServerLog("cannot join the cluster: %s", error.c_str());
    s.cluster.reset();
    return false;
  }
  s.hub->SetCluster(s.cluster.get());
  return true;
}

GlyphServer::GlyphServer() : impl(std::make_unique<Impl>()) {}

GlyphServer::~GlyphServer() { Shutdown(); }

bool GlyphServer::Start(const MyServerOptions& options, const MyDictionary* shared) {
  Impl& s = *impl;
  s.opt = options;
  if (shared) {
    s.dict = shared;
  } else {
    std::string path = options.dict.empty() ? ServerOptions::DefaultDictionary() : options.dict;
    auto t = std::chrono::steady_clock::now();
    if (!s.ownDict.Load(path)) return false;
    ServerLog("dict %s: %zu words in %.0f ms", path.c_str(), s.ownDict.WordCount(),
              Seconds(std::chrono::steady_clock::now() - t).count() * 1000);
    s.dict = &s.ownDict;
  }
  beast::error_code ec;
  if (!options.tlsCert.empty()) {
    // Certificate and key are read once here; a bad pair stops the start rather than serving plain text.
    s.tls.emplace(ssl::context::tls_server);
    s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    s.tls->use_certificate_chain_file(options.tlsCert, ec);
    if (ec) {
      ServerLog("cannot read the TLS certificate %s: %s", options.tlsCert.c_str(), ec.message().c_str());
      return false;
    }
    s.tls->use_private_key_file(options.tlsKey, ssl::context::pem, ec);
    if (ec) {
      ServerLog("cannot read the TLS key %s: %s", options.tlsKey.c_str(), ec.message().c_str());
      return false;
    }
    if (SSL_CTX_check_private_key(s.tls->native_handle()) != 1) {
      ServerLog("the TLS key %s does not belong to the certificate %s", options.tlsKey.c_str(),
                options.tlsCert.c_str());
      return false;
    }
  }
  s.contentDir = options.contentDir.empty() ? ServerOptions::DefaultContentDir() : options.contentDir;
  s.webDir = options.webDir.empty() ? ServerOptions::DefaultWebDir() : options.webDir;
  s.hub = std::make_unique<MyHub>(*s.dict, options.hub);
  RaiseDescriptorLimit(options.limits, s.cap, s.generalCap);
  s.hub->Metrics().connectionCap = long(s.cap);
  auto address = net::ip::make_address(options.bind, ec);
  if (ec) {
    ServerLog("bad bind address %s", options.bind.c_str());
    return false;
  }
  tcp::endpoint ep(address, (unsigned short)options.port);
  s.acceptor.open(ep.protocol(), ec);
  // Reuse: a server started again right after a kill binds at once, despite the old connections in TIME_WAIT.
  if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(ep, ec);
  if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    ServerLog("cannot listen on %s:%d: %s", options.bind.c_str(), options.port, ec.message().c_str());
    return false;
  }
  auto local = s.acceptor.local_endpoint(ec);
  s.host = local.address().to_string();
  s.port = local.port();
  for (int i = 1; i < std::max(1, options.threads); ++i) s.more.push_back(std::make_unique<net::io_context>(1));
  if (!options.cluster.redis.empty() && !StartCluster(s)) return false;
  s.Accept();
  s.tickDue = std::chrono::steady_clock::now();
  s.Tick();
  for (size_t i = 0; i <= s.more.size(); ++i) s.keepRunning.push_back(net::make_work_guard(s.Context(i)));
  s.watch.emplace(options.limits.overloadLagMs, options.limits.overloadBusy, int(s.more.size()) + 1,
                  options.limits.admitBusy);
  for (size_t i = 0; i <= s.more.size(); ++i) {
    s.threads.emplace_back([&s, i] { s.Context(i).run(); });
    clockid_t c;
    if (pthread_getcpuclockid(s.threads.back().native_handle(), &c) == 0) s.threadClocks.push_back(c);
  }
  ServerLog("server on %s://%s:%d/ with %d threads", s.tls ? "wss" : "ws", s.host.c_str(), s.port, options.threads);
  return true;
}

std::string GlyphServer::Host() const { return impl->host; }
int GlyphServer::Port() const { return impl->port; }
MyHub& GlyphServer::Hub() { return *impl->hub; }

void GlyphServer::WaitForSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  int sig = 0;
  sigwait(&set, &sig);
  if (impl->cluster) {
    // A node of a cluster finishes what it took on (no game moves to another node): new joins go to the
    // other nodes, the games under way here and the seats this node plays for others run to their end.
    ServerLog("signal %d: draining (games under way end first, at most %.0f s)", sig, MyClusterHubTimes::DrainSeconds);
    impl->hub->Drain();
    double until = impl->Now() + MyClusterHubTimes::DrainSeconds;
    while (!impl->hub->IsDrained() && impl->Now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ServerLog("drained: leaving the cluster");
  }
  ServerLog("signal %d: closing every connection", sig);
  Shutdown();
}

void GlyphServer::Shutdown() {
  Impl& s = *impl;
  if (s.threads.empty()) s.cluster.reset();  // a start that failed: its context never ran
  if (s.threads.empty() || s.stopping.exchange(true)) return;
  net::post(s.acceptor.get_executor(), [&s] {
    beast::error_code ec;
    s.acceptor.close(ec);
    s.acceptPause.cancel();
  });
  net::post(s.tick.get_executor(), [&s] {
    s.tick.cancel();
    s.botTimer.cancel();
  });
  s.hub->CloseAll();
  // The heartbeat goes first, so the other nodes stop pairing with this node's players at once.
  if (s.cluster) s.cluster->Close();
  // Give the close handshakes (and the cluster's last command) a moment, then stop whatever is left.
  for (int i = 0; i < 100 && (s.hub->Metrics().connectionsOpen > 0 || (s.cluster && s.cluster->IsReachable())); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s.keepRunning.clear();
  for (size_t i = 0; i <= s.more.size(); ++i) s.Context(i).stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  s.hub->SetCluster(nullptr);
  s.cluster.reset();
  // Connections still open hold sockets of the io_context: they go with its handlers, never after it.
  s.hub->ReleaseAll();
}
