#include "cluster/Redis.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstring>
#include <deque>

#include "cluster/Log.h"

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {
// The adapter between hiredis and Asio. hiredis asks for read and write interest on its descriptor; one
// wait of each kind is kept armed on a stream_descriptor that never owns the descriptor (hiredis closes it,
// after its cleanup hook has released it here). Waits hold the watch, so a wait that finishes after the
// context is gone finds it marked dead instead of freed.
struct Watch : std::enable_shared_from_this<Watch> {
  explicit Watch(net::io_context& io) : descriptor(io) {}
  net::posix::stream_descriptor descriptor;
  redisAsyncContext* context = nullptr;
  bool isLive = true, wantRead = false, wantWrite = false, isReadArmed = false, isWriteArmed = false;
};

void Arm(const std::shared_ptr<Watch>& w, bool read) {
  bool& armed = read ? w->isReadArmed : w->isWriteArmed;
  if (!w->isLive || armed || !(read ? w->wantRead : w->wantWrite)) return;
  armed = true;
  w->descriptor.async_wait(read ? net::posix::stream_descriptor::wait_read : net::posix::stream_descriptor::wait_write,
                           [w, read](const boost::system::error_code& ec) {
                             (read ? w->isReadArmed : w->isWriteArmed) = false;
                             if (ec || !w->isLive || !(read ? w->wantRead : w->wantWrite)) return;
                             if (read)
                               redisAsyncHandleRead(w->context);
                             else
                               redisAsyncHandleWrite(w->context);
                             Arm(w, read);  // nothing when the context went away inside the handler
                           });
}

// hiredis's interest in reading or writing, on or off.
void Want(void* p, bool read, bool on) {
  auto* w = static_cast<Watch*>(p);
  (read ? w->wantRead : w->wantWrite) = on;
  if (on) Arm(w->shared_from_this(), read);
}
void AddRead(void* p) { Want(p, true, true); }
void DelRead(void* p) { Want(p, true, false); }
void AddWrite(void* p) { Want(p, false, true); }
void DelWrite(void* p) { Want(p, false, false); }
void Cleanup(void* p) {
  auto* w = static_cast<Watch*>(p);
  w->isLive = false;
  w->wantRead = w->wantWrite = false;
  // Finishes the armed waits (aborted) and leaves the descriptor to hiredis, which closes it next.
  w->descriptor.release();
}

MyRedisReply Convert(const redisReply* r) {
  MyRedisReply out;
  switch (r->type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      out.kind = r->type == REDIS_REPLY_STRING   ? MyRedisReply::Kind::Text
                 : r->type == REDIS_REPLY_STATUS ? MyRedisReply::Kind::Status
                                                 : MyRedisReply::Kind::Error;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_INTEGER:
      out.kind = MyRedisReply::Kind::Integer;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = MyRedisReply::Kind::Array;
      out.items.reserve(r->elements);
      for (size_t i = 0; i < r->elements; ++i) out.items.push_back(Convert(r->element[i]));
      break;
    default:
      out.kind = MyRedisReply::Kind::Nil;
  }
  return out;
}

bool IsHostChar(char c) { return isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_'; }

bool ParseNumber(const std::string& s, long lo, long hi, long& out) {
  if (s.empty() || s.size() > 9) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

MyRedisReply MyRedisReply::Failure(std::string why) {
  MyRedisReply r;
  r.kind = Kind::Lost;
  r.text = std::move(why);
  return r;
}

std::string MyRedisAddress::Text() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port) + (db ? "/" + std::to_string(db) : "");
}

// The address's text is never echoed in an error: a URL may carry a password by mistake.
bool MyRedis::ParseAddress(const std::string& text, MyRedisAddress& out, std::string& error) {
  std::string rest = text;
  bool isUrl = rest.rfind("redis://", 0) == 0;
  if (isUrl) rest = rest.substr(8);
  if (rest.find('@') != std::string::npos) {
    error = "the Redis address holds a user or password; give the password as its own setting";
    return false;
  }
  MyRedisAddress a;
  std::string dbText;
  if (isUrl) {
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
      dbText = rest.substr(slash + 1);
      rest = rest.substr(0, slash);
      long db;
      if (!dbText.empty() && !ParseNumber(dbText, 0, 9999, db)) {
        error = "the Redis database is not a number from 0 to 9999";
        return false;
      }
      a.db = dbText.empty() ? 0 : int(db);
    }
  }
  std::string host, portText;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      error = "the Redis address is not [IPv6]:PORT";
      return false;
    }
    host = rest.substr(1, close - 1);
    portText = rest.substr(close + 2);
    for (char c : host)
      if (!isxdigit((unsigned char)c) && c != ':' && c != '.') host.clear();
  } else {
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
      error = "the Redis address is not HOST:PORT or redis://HOST:PORT[/DB]";
      return false;
    }
    host = rest.substr(0, colon);
    portText = rest.substr(colon + 1);
    for (char c : host)
      if (!IsHostChar(c)) host.clear();
  }
  long port;
  if (host.empty() || host.size() > 253) {
    error = "the Redis host is empty or not a host name or address";
    return false;
  }
  if (!ParseNumber(portText, 1, 65535, port)) {
    error = "the Redis port is not a number from 1 to 65535";
    return false;
  }
  a.host = host;
  a.port = int(port);
  out = a;
  return true;
}

struct MyRedis::Impl : std::enable_shared_from_this<Impl> {
  Impl(net::io_context& io, MyRedisSettings s, std::function<void()> r)
      : io(io), settings(std::move(s)), ready(std::move(r)), retryTimer(io), watchTimer(io) {
    backoff = settings.limits.backoffFirstSeconds;
  }
  // Only when the io_context went away without running Close(): nothing else can touch the context now.
  ~Impl() {
    if (context) {
      redisAsyncContext* c = context;
      context = nullptr;
      redisAsyncFree(c);
    }
  }

  // One command in flight: hiredis hands it back with the reply, or with none when the context goes.
  struct Pending {
    Callback done;
  };

  net::io_context& io;
  MyRedisSettings settings;
  std::function<void()> ready;
  MyRedisCounters counters;
  std::atomic<bool> isCloseRequested{false};  // Close() has posted the close: once is enough
  // Everything below is touched only on the io_context's thread.
  redisAsyncContext* context = nullptr;  // null between connections
  std::shared_ptr<Watch> watch;
  bool isReady = false;   // this connection answered PING
  bool isClosed = false;  // Close() ran: no more connections
  bool wasEverUp = false;
  bool isInOutage = false;  // logged as gone and not yet back
  Clock::time_point outageSince;
  double backoff = 0;
  std::string setupError;                   // what AUTH or SELECT answered, for the log
  std::deque<Clock::time_point> deadlines;  // of the commands in flight, oldest first: Redis answers in order
  Clock::time_point lastReply;              // when the last reply came
  net::steady_timer retryTimer, watchTimer;

  std::string Where() const { return settings.name + " " + settings.address.Text(); }

  static void OnReply(redisAsyncContext* c, void* r, void* priv) {
    std::unique_ptr<Pending> p(static_cast<Pending*>(priv));
    auto* s = static_cast<Impl*>(c->data);
    if (s && c == s->context && !s->deadlines.empty()) {
      s->deadlines.pop_front();
      s->lastReply = Clock::now();
    }
    auto* reply = static_cast<redisReply*>(r);
    MyRedisReply out = reply ? Convert(reply) : MyRedisReply::Failure("the connection to Redis was lost");
    if (s) {
      if (!reply)
        s->counters.lost++;
      else if (out.kind == MyRedisReply::Kind::Error)
        s->counters.errors++;
    }
    if (p->done) p->done(out);
  }

  static void OnConnect(const redisAsyncContext* c, int status) {
    if (status == REDIS_OK) return;  // the setup commands' replies say when it is ready
    auto* s = static_cast<Impl*>(c->data);
    if (!s || c != s->context) return;
    s->context = nullptr;  // hiredis frees it when this returns
    s->deadlines.clear();
    s->Lost(c->errstr[0] ? c->errstr : "connect failed");
  }

  static void OnDisconnect(const redisAsyncContext* c, int status) {
    auto* s = static_cast<Impl*>(c->data);
    if (!s || c != s->context) return;  // a drop of our own, already handled
    s->context = nullptr;
    s->deadlines.clear();
    s->Lost(status == REDIS_OK ? "the connection was closed" : (c->errstr[0] ? c->errstr : "connection error"));
  }

  void Write(redisAsyncContext* c, const std::vector<std::string>& args, Callback done, double allowance) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    argv.reserve(args.size());
    lens.reserve(args.size());
    for (auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* p = new Pending{std::move(done)};
    if (redisAsyncCommandArgv(c, OnReply, p, int(argv.size()), argv.data(), lens.data()) != REDIS_OK) {
      std::unique_ptr<Pending> owned(p);
      counters.lost++;
      if (owned->done) owned->done(MyRedisReply::Failure("the command could not be written"));
      return;
    }
    counters.commands++;
    if (deadlines.empty()) lastReply = Clock::now();  // the wait for an answer starts now
    auto wait = std::chrono::duration<double>(settings.limits.replyTimeoutSeconds + allowance);
    deadlines.push_back(Clock::now() + std::chrono::duration_cast<Clock::duration>(wait));
  }

  void Connect() {
    if (isClosed || context) return;
    redisAsyncContext* c = redisAsyncConnect(settings.address.host.c_str(), settings.address.port);
    if (!c) return Lost("out of memory");
    if (c->err) {
      std::string why = c->errstr;
      redisAsyncFree(c);
      return Lost(why);
    }
    watch = std::make_shared<Watch>(io);
    watch->context = c;
    boost::system::error_code ec;
    watch->descriptor.assign(c->c.fd, ec);
    if (ec) {
      redisAsyncFree(c);
      return Lost("the socket could not be watched: " + ec.message());
    }
    c->data = this;
    c->ev.data = watch.get();
    c->ev.addRead = AddRead;
    c->ev.delRead = DelRead;
    c->ev.addWrite = AddWrite;
    c->ev.delWrite = DelWrite;
    c->ev.cleanup = Cleanup;
    redisAsyncSetConnectCallback(c, OnConnect);
    redisAsyncSetDisconnectCallback(c, OnDisconnect);
    context = c;
    isReady = false;
    setupError.clear();
    // AUTH and SELECT go first in the pipeline; PING's answer says the connection is usable. Their
    // replies only record what went wrong: a drop is posted, never made inside hiredis.
    auto self = shared_from_this();
    auto note = [self](const MyRedisReply& r) {
      if (r.kind == MyRedisReply::Kind::Error && self->setupError.empty()) self->setupError = r.text;
    };
    if (!settings.password.empty()) Write(c, {"AUTH", settings.password}, note, 0);
    if (settings.address.db) Write(c, {"SELECT", std::to_string(settings.address.db)}, note, 0);
    Write(
        c, {"PING"},
        [self, c](const MyRedisReply& r) {
          if (self->context != c) return;
          if (r.IsFailure() || !self->setupError.empty()) {
            std::string why = self->setupError.empty() ? r.text : self->setupError;
            net::post(self->io, [self, c, why] {
              if (self->context == c) self->Drop(why);
            });
            return;
          }
          self->Ready();
        },
        0);
  }

  void Ready() {
    isReady = true;
    counters.isReachable = true;
    counters.connects++;
    backoff = settings.limits.backoffFirstSeconds;
    if (isInOutage) {
      double away = std::chrono::duration<double>(Clock::now() - outageSince).count();
      ClusterLog("redis %s reachable again after %.1f s", Where().c_str(), away);
    } else {
      ClusterLog("redis %s connected", Where().c_str());
    }
    isInOutage = false;
    wasEverUp = true;
    if (ready) ready();
  }

  // The context is gone (or never came up): say so once per outage and try again after a pause.
  void Lost(const std::string& why) {
    bool wasUp = isReady;
    isReady = false;
    counters.isReachable = false;
    if (wasUp) counters.outages++;
    if (!isInOutage) {
      isInOutage = true;
      outageSince = Clock::now();
      ClusterLog("redis %s %s: %s; reconnecting (every %.1f s at most)", Where().c_str(),
                 wasEverUp ? "went away" : "unreachable", why.c_str(), settings.limits.backoffMaxSeconds);
    }
    if (isClosed) return;
    auto self = shared_from_this();
    retryTimer.expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(backoff)));
    backoff = std::min(backoff * 2, settings.limits.backoffMaxSeconds);
    retryTimer.async_wait([self](const boost::system::error_code& ec) {
      if (!ec) self->Connect();
    });
  }

  // Ours to drop (a hung Redis, a refused setup): every command in flight gets a Lost reply.
  void Drop(const std::string& why) {
    redisAsyncContext* c = context;
    if (!c) return;
    context = nullptr;
    deadlines.clear();
    redisAsyncFree(c);
    Lost(why);
  }

  // Redis hangs when the oldest command is past its time and no reply at all came for the reply time-out:
  // a long burst keeps answering, so it is never taken for a hang.
  bool IsOverdue() const {
    if (!context || deadlines.empty()) return false;
    auto now = Clock::now();
    return now > deadlines.front() &&
           std::chrono::duration<double>(now - lastReply).count() > settings.limits.replyTimeoutSeconds;
  }

  void Watchdog() {
    auto self = shared_from_this();
    watchTimer.expires_after(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.limits.watchSeconds)));
    watchTimer.async_wait([self](const boost::system::error_code& ec) {
      if (ec || self->isClosed) return;
      if (self->IsOverdue()) {
        // Replies may be waiting in the socket behind a busy thread: read them before judging.
        redisAsyncHandleRead(self->context);
        if (self->IsOverdue()) {
          self->counters.timeouts++;
          self->Drop("no answer in time");
        }
      }
      self->Watchdog();
    });
  }

  void Shut() {
    if (isClosed) return;
    isClosed = true;
    retryTimer.cancel();
    watchTimer.cancel();
    counters.isReachable = false;
    isReady = false;
    if (redisAsyncContext* c = context) {
      context = nullptr;
      deadlines.clear();
      redisAsyncFree(c);
    }
  }
};

MyRedis::MyRedis(net::io_context& io, MyRedisSettings settings, std::function<void()> ready)
    : impl(std::make_shared<Impl>(io, std::move(settings), std::move(ready))) {
  net::post(io, [s = impl] {
    s->Connect();
    s->Watchdog();
  });
}

MyRedis::~MyRedis() { Close(); }

void MyRedis::Close() {
  if (impl->isCloseRequested.exchange(true)) return;
  // An io_context that no thread runs any more (the program is ending) would never run a posted close.
  if (impl->io.stopped()) return impl->Shut();
  net::post(impl->io, [s = impl] { s->Shut(); });
}

void MyRedis::Command(std::vector<std::string> args, Callback done, double allowance) {
  net::post(impl->io, [s = impl, args = std::move(args), done = std::move(done), allowance]() mutable {
    const char* why = nullptr;
    if (s->isClosed)
      why = "the connection is closed";
    else if (!s->context || !s->isReady)
      why = "redis unreachable";
    else if (s->deadlines.size() >= s->settings.limits.maxPendingCommands)
      why = "too many commands in flight";
    if (why) {
      s->counters.lost++;
      if (done) done(MyRedisReply::Failure(why));
      return;
    }
    s->Write(s->context, args, std::move(done), allowance);
  });
}

bool MyRedis::IsReachable() const { return impl->counters.isReachable; }

const MyRedisCounters& MyRedis::Counters() const { return impl->counters; }
