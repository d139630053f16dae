/*
 * Runs one node of a cluster over Redis: it keeps the node's heartbeat alive, pairs queued
 * players, passes messages between nodes and records which session holds which seat of a game.
 * Start checks the settings and opens two connections, one for commands and one that waits on the
 * node's own stream. When a connection comes up, its hook starts the heartbeat loop or the read
 * loop, and both run on the io_context. Public calls check their arguments, queue a command or
 * script and answer through a callback. Close posts the shutdown to the same io_context.
 */
#include "cluster/Node.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "cluster/Log.h"
#include "cluster/Scripts.h"

namespace net = boost::asio;

namespace {
// One limiter per kind of warning for the whole process, so two nodes in one process share the
// once-a-second allowance.
MyClusterLogLimiter MailDroppedLog, MailGapLog, MailRefusedLog, ReadErrorLog, HeartbeatLog;

// Goes through a duration of doubles so that fractions of a second in the settings survive, down
// to the clock's tick.
std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// Redis refuses an expiry of 0 for SET PX and deletes the key on PEXPIRE 0, so the result is at
// least 1: 1.5 gives "1500" and 0.0004 gives "1".
std::string Ms(double seconds) { return std::to_string(std::max<long long>(1, (long long)(seconds * 1000))); }

// A node id nobody else has: the host's name (its name characters only), the process, 32 random bits.
std::string MakeNodeId() {
  // The rest of the array is zero and gethostname is given one byte less than its size, so the
  // loop below finds an end even when a long name is cut.
  char host[256] = "node";
  gethostname(host, sizeof host - 1);
  std::string id;
  // 32 characters of host name plus a tail of at most 20 (two dashes, a ten-digit process id,
  // eight hex digits) make 52, within the 64 that a name may have.
  for (const char* p = host; *p && id.size() < 32; ++p)
    if (isalnum((unsigned char)*p) || *p == '-' || *p == '.') id += *p;
  if (id.empty()) id = "node";
  unsigned char r[4] = {};
  RAND_bytes(r, sizeof r);
  char tail[32];
  snprintf(tail, sizeof tail, "-%d-%02x%02x%02x%02x", int(getpid()), r[0], r[1], r[2], r[3]);
  return id + tail;
}

// Reads a whole decimal number within [lo, hi]; out is left alone on failure. 18 characters cannot
// overflow a long long, and a lone "-" is refused because no digit follows it.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 18) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// "level|tag|queuedAtMs|player" of a queue entry (an entry of an older node has no player), and its
// "node|key" member.
bool ParseEntry(const std::string& member, const std::string& data, MyQueueEntry& out) {
  size_t bar = member.find('|');
  if (bar == std::string::npos) return false;
  MyQueueEntry e;
  e.node = member.substr(0, bar);
  e.key = member.substr(bar + 1);
  // For "12|abc|1700000000000|p7" the bars are at a = 2, b = 6 and c = 20: the level is "12", the
  // tag "abc", the time the 13 characters from 7 on, and the player "p7". Without a third bar c is
  // npos, and the time runs to the end.
  size_t a = data.find('|'), b = a == std::string::npos ? a : data.find('|', a + 1);
  if (b == std::string::npos) return false;
  size_t c = data.find('|', b + 1);
  long long level, at;
  // The level has the range TakeOrJoin clamps to when it writes one. Times stop at half of
  // INT64_MAX, so the difference of two of them cannot overflow.
  if (!ParseInt(data.substr(0, a), 0, 1000000, level) ||
      !ParseInt(data.substr(b + 1, c == std::string::npos ? c : c - b - 1), 0, INT64_MAX / 2, at))
    return false;
  e.tag = data.substr(a + 1, b - a - 1);
  if (c != std::string::npos) e.player = data.substr(c + 1);
  if (!e.player.empty() && !ClusterScripts::IsName(e.player)) return false;
  e.level = int(level);
  e.queuedAtMs = at;
  if (!ClusterScripts::IsName(e.node) || !ClusterScripts::IsName(e.key) ||
      (!e.tag.empty() && !ClusterScripts::IsName(e.tag)))
    return false;
  out = std::move(e);
  return true;
}

// HMAC-SHA-256 as 64 lower-case hex digits, high half of each byte first: the byte 0xa3 becomes
// "a3". FindSeat compares these strings directly, so a change of form would make the hashes
// already stored stop matching.
std::string Hmac(const std::string& key, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(), out,
       &n);
  static const char* const Hex = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) {
    s += Hex[out[i] >> 4];
    s += Hex[out[i] & 15];
  }
  return s;
}
}  // namespace

constexpr long MyClusterCounters::LatencyBoundsMs[];

// The state behind a node, held by shared_ptr. Callbacks of timers and commands capture a shared
// pointer to it, so it outlives the MyClusterNode until the last of them has run.
struct MyClusterNode::Impl : std::enable_shared_from_this<Impl> {
  Impl(net::io_context& io, MyClusterSettings s)
      : io(io),
        settings(std::move(s)),
        heartbeatTimer(io),
        readTimer(io),
        sendSequences(settings.limits.maxSequences),
        receiveSequences(settings.limits.maxSequences) {}

  net::io_context& io;
  MyClusterSettings settings;
  MyClusterKeys keys;
  std::function<void(const MyMail&)> mailHandler;
  std::shared_ptr<MyRedis> commands, reader;
  MyClusterCounters counters;
  // An atomic cannot be moved, which a growing vector needs, so each one sits behind a pointer.
  std::vector<std::unique_ptr<std::atomic<long>>> queueLengths;  // per room of the settings
  net::steady_timer heartbeatTimer, readTimer;
  // Set when the node really shuts; the loops test it and stop. isCloseRequested below only makes
  // sure that Close acts once, before the posted Shut has run.
  std::atomic<bool> isClosed{false};
  std::atomic<bool> isCloseRequested{false};
  std::atomic<bool> isBeating{false};  // the last heartbeat was stored (after the scripts were loaded)
  // Sending: numbers are taken and the command is queued under one lock, so the order of the numbers
  // is the order of the commands on the connection.
  std::mutex sendMutex;
  MySequencer sendSequences;
  // Reading (the io_context's thread only).
  MySequencer receiveSequences;
  // XREAD returns entries with ids above this one, and "0-0" is below every real id, so the first
  // read begins with the oldest entry in the stream.
  std::string lastId = "0-0";
  // True from the first Read until the connection is lost, including the pause after an error. It
  // keeps ReaderReady from starting a second loop beside a running one.
  bool isReading = false;

  // One beat: renews the node's key and its stream's expiry, sweeps the rooms' queues, then sets
  // the timer for the next beat. While Redis is away only the timer part is done, so the loop goes
  // on by itself.
  void Heartbeat() {
    if (isClosed) return;
    if (commands->IsReachable()) {
      auto self = shared_from_this();
      // The key carries a time to live, so a node that dies without closing disappears after
      // nodeTtlSeconds. The beat interval has to be shorter than that, or a living node would look
      // dead between beats.
      commands->Command({"SET", keys.Node(settings.nodeId), "1", "PX", Ms(settings.limits.nodeTtlSeconds)},
                        [self](const MyRedisReply& r) {
                          self->isBeating = !r.IsFailure();
                          if (!r.IsFailure()) return;
                          self->counters.heartbeatsFailed++;
                          ClusterLogLimited(HeartbeatLog, "cluster node %s heartbeat failed: %s",
                                            self->settings.nodeId.c_str(), r.text.c_str());
                        });
      // Lets the stream of a node that has stopped beating expire too, instead of staying in Redis
      // for good. The answer is of no interest: without a stream the command does nothing.
      commands->Command({"PEXPIRE", keys.Stream(settings.nodeId), Ms(settings.limits.streamIdleSeconds)}, {});
      if (!settings.rooms.empty()) {
        std::vector<std::string> k;
        for (auto& room : settings.rooms) {
          k.push_back(keys.Queue(room));
          k.push_back(keys.Entries(room));
        }
        // Two keys go in per room, in the order of the settings, and the counts are read back in
        // that same order. Items that are not integers leave the last known length in place.
        ClusterScripts::Eval(commands, ClusterScripts::Sweep(), k,
                             {keys.prefix, std::to_string(settings.limits.sweepScan)}, [self](const MyRedisReply& r) {
                               if (r.kind != MyRedisReply::Kind::Array) return;
                               for (size_t i = 0; i < r.items.size() && i < self->queueLengths.size(); ++i)
                                 if (r.items[i].kind == MyRedisReply::Kind::Integer)
                                   *self->queueLengths[i] = long(r.items[i].integer);
                             });
      }
    }
    auto self = shared_from_this();
    // Setting a new expiry cancels a wait still pending, whose handler then gets an error and does
    // not beat, so a beat out of turn does not leave two timers running.
    heartbeatTimer.expires_after(Seconds(settings.limits.heartbeatSeconds));
    heartbeatTimer.async_wait([self](const boost::system::error_code& ec) {
      if (!ec) self->Heartbeat();
    });
  }

  // The commands connection came up: scripts first, then the heartbeat, before anything a user queued.
  void CommandsReady() {
    // No beat has been stored on this connection yet, so IsReachable stays false until the SET
    // below is answered.
    isBeating = false;
    ClusterScripts::LoadAll(*commands);
    heartbeatTimer.cancel();
    Heartbeat();
  }

  // Queues one blocking XREAD for entries after lastId; OnRead handles the answer and calls Read
  // again. It has a connection of its own because a blocked XREAD holds up whatever is queued
  // behind it.
  void Read() {
    if (isClosed) return;
    isReading = true;
    auto self = shared_from_this();
    reader->Command(
        {"XREAD", "COUNT", std::to_string(settings.limits.readBatch), "BLOCK",
         std::to_string(settings.limits.readBlockMs), "STREAMS", keys.Stream(settings.nodeId), lastId},
        [self](const MyRedisReply& r) { self->OnRead(r); }, settings.limits.readBlockMs / 1000.0);
  }

  void OnRead(const MyRedisReply& r) {
    using K = MyRedisReply::Kind;
    if (r.kind == K::Lost) {
      isReading = false;  // the reader's ready hook starts again
      return;
    }
    if (r.kind == K::Error) {
      // Not a form a node writes (someone else's key?): say so, and look again a little later.
      ClusterLogLimited(ReadErrorLog, "cluster node %s cannot read its stream: %s", settings.nodeId.c_str(),
                        r.text.c_str());
      auto self = shared_from_this();
      // isReading stays true during this pause, so the ready hook cannot start a second loop.
      // Without the pause, an error that lasts would make the loop spin.
      readTimer.expires_after(Seconds(settings.limits.heartbeatSeconds));
      readTimer.async_wait([self](const boost::system::error_code& ec) {
        if (!ec)
          self->Read();
        else
          self->isReading = false;
      });
      return;
    }
    // [[stream, [entry, ...]]] or nil when the wait ran out.
    if (r.kind == K::Array)
      for (const MyRedisReply& stream : r.items) {
        // A nil answer does not get here, and an item of another shape is passed over without
        // ending the loop.
        if (stream.kind != K::Array || stream.items.size() != 2 || stream.items[1].kind != K::Array) continue;
        for (const MyRedisReply& entry : stream.items[1].items) Deliver(entry);
      }
    // Called only after the whole batch is delivered, as the next XREAD must carry the id of the
    // last entry handled.
    Read();
  }

  // Takes one entry through parsing, the sequence check and the handler. Malformed and duplicate
  // messages end here; those after a gap or without a counter are still handed on.
  void Deliver(const MyRedisReply& entry) {
    MyMail mail;
    std::string id;
    const char* why = nullptr;
    if (!ClusterMail::Parse(entry, settings.limits, mail, id, why)) {
      // Moves past the bad entry, which the next XREAD would otherwise return again and again.
      if (!id.empty()) lastId = id;
      counters.mailMalformed++;
      ClusterLogLimited(MailDroppedLog, "cluster node %s dropped a malformed message (%s)", settings.nodeId.c_str(),
                        why);
      return;
    }
    // Stored before the sequence check and the handler, so a read after a reconnect goes on behind
    // this entry whatever becomes of it.
    lastId = id;
    uint64_t missing = 0;
    switch (receiveSequences.Accept(mail.from, mail.game, mail.seat, mail.direction, mail.sequence, missing)) {
      case MySequencer::Verdict::Duplicate:
        counters.mailDuplicates++;
        return;
      case MySequencer::Verdict::Gap:
        // Adds the messages skipped, not the number of gaps: going from 4 to 7 adds 2.
        counters.mailMissing += long(missing);
        ClusterLogLimited(MailGapLog, "cluster node %s: %llu message(s) from %s for game %s seat %d %s are missing",
                          settings.nodeId.c_str(), (unsigned long long)missing, mail.from.c_str(), mail.game.c_str(),
                          mail.seat, mail.direction == MyMailDirection::ToOwner ? "to the owner" : "from the owner");
        break;
      case MySequencer::Verdict::Untracked:
        counters.mailUntracked++;
        break;
      case MySequencer::Verdict::InOrder:
        break;
    }
    counters.mailReceived++;
    if (mailHandler) mailHandler(mail);
  }

  void ReaderReady() {
    if (!isReading) Read();
  }

  // Runs on the io_context, like the timers it cancels. The exchange turns a second call into
  // nothing.
  void Shut() {
    if (isClosed.exchange(true)) return;
    // isClosed is already set, so a Heartbeat whose wait has just ended returns at its first line
    // and cannot store the node's key again after the DEL.
    heartbeatTimer.cancel();
    readTimer.cancel();
    auto self = shared_from_this();
    // The heartbeat goes first, so the node's entries are dead at once for every other node.
    commands->Command({"DEL", keys.Node(settings.nodeId)}, [self](const MyRedisReply&) {
      // The connections are closed from the answer, not right after the call, so that the DEL has
      // its chance to reach Redis first.
      self->commands->Close();
      self->reader->Close();
    });
  }
};

MyClusterNode::MyClusterNode(net::io_context& io, MyClusterSettings settings)
    : impl(std::make_shared<Impl>(io, std::move(settings))) {}

MyClusterNode::~MyClusterNode() { Close(); }

// Checks the settings, fills in what was left empty and opens the connections. A false return sets
// error and leaves the connections unmade, in which case Close does nothing.
bool MyClusterNode::Start(std::function<void(const MyMail&)> mail, std::string& error) {
  MyClusterSettings& s = impl->settings;
  MyRedisAddress address;
  if (!MyRedis::ParseAddress(s.redis, address, error)) return false;
  // The environment is only a fallback: a password or key given in the settings wins.
  if (s.password.empty())
    if (const char* p = getenv("GLYPH_REDIS_PASSWORD")) s.password = p;
  if (s.key.empty())
    if (const char* k = getenv("GLYPH_CLUSTER_KEY")) s.key = k;
  if (s.key.size() < 16) {
    error = "the cluster key (GLYPH_CLUSTER_KEY) is missing or shorter than 16 bytes";
    return false;
  }
  if (s.nodeId.empty()) s.nodeId = MakeNodeId();
  if (!ClusterScripts::IsName(s.nodeId)) {
    error = "the node id is not 1 to 64 of A-Z a-z 0-9 _ . : -";
    return false;
  }
  for (auto& room : s.rooms)
    if (!ClusterScripts::IsName(room)) {
      error = "a room id is not 1 to 64 of A-Z a-z 0-9 _ . : -";
      return false;
    }
  // -1 means not counted yet; the first sweep that succeeds replaces it. The list follows the
  // order of rooms, which the sweep and QueueLength rely on.
  for (size_t i = 0; i < s.rooms.size(); ++i) impl->queueLengths.push_back(std::make_unique<std::atomic<long>>(-1));
  impl->keys.prefix = s.prefix;
  impl->mailHandler = std::move(mail);
  // The connections belong to Impl, so a shared pointer in their hooks would form a cycle and
  // neither would ever be freed.
  std::weak_ptr<Impl> weak = impl;
  // Both connections differ only in their name and in the Impl method run when they come up.
  // Prefix and handler are set above because those methods use them.
  auto connection = [&](const char* name, void (Impl::*ready)()) {
    MyRedisSettings rs{address, s.password, std::string("cluster ") + name, s.limits};
    return std::make_shared<MyRedis>(impl->io, rs, [weak, ready] {
      if (auto self = weak.lock()) ((*self).*ready)();
    });
  };
  impl->commands = connection("commands", &Impl::CommandsReady);
  impl->reader = connection("mail", &Impl::ReaderReady);
  ClusterLog("cluster node %s on redis %s, keys under \"%s\"", s.nodeId.c_str(), address.Text().c_str(),
             s.prefix.c_str());
  return true;
}

// Does nothing before a successful Start or on a second call, so the destructor may follow an
// explicit Close.
void MyClusterNode::Close() {
  if (!impl->commands || impl->isCloseRequested.exchange(true)) return;
  // With its io_context stopped nothing more can be said to Redis: the heartbeat lapses by itself.
  if (impl->io.stopped()) {
    // A handler posted to a stopped io_context would not run, so the flag and the connections are
    // dealt with right here.
    impl->isClosed = true;
    impl->commands->Close();
    impl->reader->Close();
    return;
  }
  // The timers are used on the io_context, so the shutdown is posted there. The captured pointer
  // keeps Impl alive when the caller is the destructor.
  net::post(impl->io, [s = impl] { s->Shut(); });
}

const std::string& MyClusterNode::NodeId() const { return impl->settings.nodeId; }

// Needs both connections and a stored heartbeat: without its key the node counts as dead to the
// others, even while its own connections work. The null test makes this usable before Start.
bool MyClusterNode::IsReachable() const {
  return impl->commands && impl->commands->IsReachable() && impl->reader->IsReachable() && impl->isBeating;
}

// Asks the script for a partner in the room, passing join as "1" or "0", and turns its answer into
// a MyTakeResult. An answer of another form, or a failure, leaves the default outcome, so done is
// called in each case.
void MyClusterNode::TakeOrJoin(const std::string& room, const MyQueueEntry& self, bool join,
                               std::function<void(const MyTakeResult&)> done) {
  if (!done) done = [](const MyTakeResult&) {};
  // Refusals are posted, not called on the spot, so a caller holding a lock or in the middle of an
  // update does not find its own callback running inside the call.
  auto fail = [&] { net::post(impl->io, [done] { done(MyTakeResult{}); }); };
  if (!ClusterScripts::IsName(room) || !ClusterScripts::IsName(self.key) ||
      (!self.tag.empty() && !ClusterScripts::IsName(self.tag)) ||
      (!self.player.empty() && !ClusterScripts::IsName(self.player)))
    return fail();
  const MyClusterLimits& l = impl->settings.limits;
  const MyClusterKeys& k = impl->keys;
  std::string member = impl->settings.nodeId + "|" + self.key;
  auto s = impl;
  ClusterScripts::Eval(
      impl->commands, ClusterScripts::TakeOrJoin(), {k.Queue(room), k.Entries(room)},
      {k.prefix, member, std::to_string(std::clamp(self.level, 0, 1000000)), self.tag, std::to_string(l.takeScan),
       Ms(l.takenNoticeSeconds), join ? "1" : "0", impl->settings.nodeId, self.player},
      [s, done](const MyRedisReply& r) {
        MyTakeResult out;
        long long now = 0;
        // The last item of the answer is the time in milliseconds; without a valid one the answer
        // is not used.
        bool ok = r.kind == MyRedisReply::Kind::Array && !r.items.empty() &&
                  ParseInt(r.items.back().text, 0, INT64_MAX / 2, now);
        out.nowMs = now;
        // A pairing has four items: the word, the partner's "node|key", its entry data and the
        // time. If ParseEntry refuses the entry, the outcome stays at its default and no pairing
        // is counted.
        if (ok && r.items[0].text == "paired" && r.items.size() == 4 &&
            ParseEntry(r.items[1].text, r.items[2].text, out.partner)) {
          out.outcome = MyTakeResult::Outcome::Paired;
          // An entry dated later than now counts as a wait of 0, so the total never goes down.
          long waited = long(std::max<long long>(0, now - out.partner.queuedAtMs));
          s->counters.pairings++;
          s->counters.pairingMsTotal += waited;
          // Finds the first bound that is not below the wait. A wait equal to a bound belongs to
          // that bound's bucket, and one above the last bound goes into the extra bucket at the
          // end.
          int b = 0;
          while (b < MyClusterCounters::LatencyBuckets && waited > MyClusterCounters::LatencyBoundsMs[b]) ++b;
          s->counters.pairingBuckets[b]++;
        } else if (ok && r.items[0].text == "queued") {
          out.outcome = MyTakeResult::Outcome::Queued;
        } else if (ok && r.items[0].text == "none") {
          out.outcome = MyTakeResult::Outcome::None;
        }
        done(out);
      });
}

// Asks what became of this node's own entry and maps the script's word to an outcome. The member
// is built as "node|key" exactly as in TakeOrJoin; otherwise the entry would not be found.
void MyClusterNode::Withdraw(const std::string& room, const std::string& key,
                             std::function<void(const MyWithdrawResult&)> done) {
  if (!done) done = [](const MyWithdrawResult&) {};
  if (!ClusterScripts::IsName(room) || !ClusterScripts::IsName(key)) {
    net::post(impl->io, [done] { done(MyWithdrawResult{}); });
    return;
  }
  const MyClusterKeys& k = impl->keys;
  std::string member = impl->settings.nodeId + "|" + key;
  ClusterScripts::Eval(
      impl->commands, ClusterScripts::Withdraw(), {k.Queue(room), k.Entries(room), k.Taken(member)}, {member},
      [done](const MyRedisReply& r) {
        MyWithdrawResult out;
        if (r.kind == MyRedisReply::Kind::Array && !r.items.empty()) {
          const std::string& what = r.items[0].text;
          if (what == "mine") {
            out.outcome = MyWithdrawResult::Outcome::Mine;
          } else if (what == "lost") {
            // For "taken" the second item names who took the entry; it is used only if it has the
            // form of a name, and otherwise the outcome stays at its default.
            out.outcome = MyWithdrawResult::Outcome::Lost;
          } else if (what == "taken" && r.items.size() == 2 && ClusterScripts::IsName(r.items[1].text)) {
            out.outcome = MyWithdrawResult::Outcome::Taken;
            out.by = r.items[1].text;
          }
        }
        done(out);
      });
}

// The length from the last sweep, without asking Redis; -1 for a room that is not in the settings
// or has not been counted yet.
long MyClusterNode::QueueLength(const std::string& room) const {
  const auto& rooms = impl->settings.rooms;
  for (size_t i = 0; i < rooms.size() && i < impl->queueLengths.size(); ++i)
    if (rooms[i] == room) return *impl->queueLengths[i];
  return -1;
}

// Checks the message, numbers it and queues the script that adds it to the other node's stream.
// The limits are the ones Parse applies on arrival, so a message that would be dropped there as
// too long is refused here.
void MyClusterNode::Send(const std::string& node, MyMail mail, std::function<void(MySendResult)> done) {
  const MyClusterLimits& l = impl->settings.limits;
  const char* why = nullptr;
  if (!ClusterScripts::IsName(node))
    why = "node";
  else if (!ClusterScripts::IsName(mail.game))
    why = "game";
  else if (mail.seat != 0 && mail.seat != 1)
    why = "seat";
  else if (mail.kind.empty() || mail.kind.size() > l.maxKindBytes)
    why = "kind";
  else if (mail.body.size() > l.maxMailBytes)
    why = "size";
  auto s = impl;
  if (why) {
    s->counters.mailFailed++;
    ClusterLogLimited(MailRefusedLog, "cluster node %s refused to send a message: bad %s", s->settings.nodeId.c_str(),
                      why);
    if (done) net::post(impl->io, [done] { done(MySendResult::Failed); });
    return;
  }
  // Overwrites whatever the caller put in: the receiver keeps its counters by this name.
  mail.from = impl->settings.nodeId;
  std::vector<std::string> args = {std::to_string(l.streamMaxLen)};
  std::lock_guard<std::mutex> lock(impl->sendMutex);
  // Taken after the checks, so a refused message uses up no number. One that fails later has used
  // its number, and the receiver sees a gap when the next one arrives.
  mail.sequence = impl->sendSequences.Next(node, mail.game, mail.seat, mail.direction);
  for (auto& f : ClusterMail::Fields(mail)) args.push_back(std::move(f));
  ClusterScripts::Eval(impl->commands, ClusterScripts::Send(), {impl->keys.Stream(node), impl->keys.Node(node)}, args,
                       [s, done](const MyRedisReply& r) {
                         // Failed stands unless the script answers with an integer: 0 means the
                         // peer is gone, and other values mean the message was added.
                         MySendResult out = MySendResult::Failed;
                         if (r.kind == MyRedisReply::Kind::Integer)
                           out = r.integer ? MySendResult::Sent : MySendResult::PeerGone;
                         (out == MySendResult::Sent       ? s->counters.mailSent
                          : out == MySendResult::PeerGone ? s->counters.mailPeerGone
                                                          : s->counters.mailFailed)++;
                         if (done) done(out);
                       });
}

void MyClusterNode::NodeState(const std::string& node, std::function<void(MyNodeState)> done) {
  if (!done) return;
  if (!ClusterScripts::IsName(node)) {
    net::post(impl->io, [done] { done(MyNodeState::Dead); });
    return;
  }
  impl->commands->Command({"EXISTS", impl->keys.Node(node)}, [done](const MyRedisReply& r) {
    // Without a proper answer the node's state is Unknown, not Dead, so trouble with Redis is not
    // taken for the death of a peer.
    if (r.kind != MyRedisReply::Kind::Integer) return done(MyNodeState::Unknown);
    done(r.integer ? MyNodeState::Alive : MyNodeState::Dead);
  });
}

// Drops a finished game's counters on both sides. The receiving ones are used on the io_context
// without a lock, so that half is posted. Call it only when the game is over: Next would start
// again at 1, which a peer that still holds a higher number drops as a duplicate.
void MyClusterNode::Forget(const std::string& game) {
  {
    std::lock_guard<std::mutex> lock(impl->sendMutex);
    impl->sendSequences.Forget(game);
  }
  net::post(impl->io, [s = impl, game] { s->receiveSequences.Forget(game); });
}

// The seat hash covers the game id as well, so one session's hashes differ from game to game and say
// nothing about which games one install played.
std::string MyClusterNode::SeatHash(const std::string& game, const std::string& secret) const {
  // The leading word keeps seat hashes and session tags apart although they share one key, and the
  // line breaks keep the parts from running into each other.
  return Hmac(impl->settings.key, "seat\n" + game + "\n" + secret);
}

// No secret gives an empty tag, which TakeOrJoin accepts as no tag; a hash of the empty string
// would give everyone without a session the same one.
std::string MyClusterNode::SessionTag(const std::string& secret) const {
  return secret.empty() ? "" : Hmac(impl->settings.key, "session\n" + secret);
}

// Stores the owner and one seat's hash under the game's key, not the secret itself. An empty
// secret is refused because FindSeat never matches one.
void MyClusterNode::Bind(const std::string& game, const std::string& owner, int seat, const std::string& secret,
                         double lifeSeconds, std::function<void(bool)> done) {
  if (!ClusterScripts::IsName(game) || !ClusterScripts::IsName(owner) || (seat != 0 && seat != 1) || secret.empty()) {
    if (done) net::post(impl->io, [done] { done(false); });
    return;
  }
  // The seat becomes the field name "s0" or "s1", which FindSeat looks for, so both places must
  // change together.
  ClusterScripts::Eval(impl->commands, ClusterScripts::Bind(), {impl->keys.Game(game)},
                       {owner, seat ? "s1" : "s0", SeatHash(game, secret), Ms(lifeSeconds)},
                       [done](const MyRedisReply& r) {
                         if (done) done(r.kind == MyRedisReply::Kind::Integer && r.integer == 1);
                       });
}

// Reads the game's hash and finds the seat whose stored value fits the secret. An answer that is
// not an array gives the default result, so trouble with Redis is not reported as NoGame.
void MyClusterNode::FindSeat(const std::string& game, const std::string& secret,
                             std::function<void(const MySeatLookup&)> done) {
  if (!done) return;
  if (!ClusterScripts::IsName(game)) {
    net::post(impl->io, [done] {
      MySeatLookup out;
      out.outcome = MySeatLookup::Outcome::NoGame;
      done(out);
    });
    return;
  }
  std::string hash = secret.empty() ? "" : SeatHash(game, secret);
  impl->commands->Command({"HGETALL", impl->keys.Game(game)}, [hash, done](const MyRedisReply& r) {
    MySeatLookup out;
    if (r.kind != MyRedisReply::Kind::Array) return done(out);
    bool isEnded = false;
    // HGETALL answers with a flat list of field, value, field, value, so the loop steps by two. A
    // game that does not exist gives an empty list, which leaves the owner empty.
    for (size_t i = 0; i + 1 < r.items.size(); i += 2) {
      const std::string &field = r.items[i].text, &value = r.items[i + 1].text;
      if (field == "owner") out.owner = value;
      if (field == "ended") isEnded = true;
      // Compared in constant time: the stored hash is not to be found out byte by byte.
      if ((field == "s0" || field == "s1") && !hash.empty() && value.size() == hash.size() &&
          CRYPTO_memcmp(value.data(), hash.data(), hash.size()) == 0)
        out.seat = field == "s1";
    }
    // The order matters: a missing owner means no game whatever else was found, and an ended game
    // is reported as Ended even to a session that holds no seat in it.
    if (out.owner.empty())
      out.outcome = MySeatLookup::Outcome::NoGame;
    else if (isEnded)
      out.outcome = MySeatLookup::Outcome::Ended;
    else if (out.seat < 0)
      out.outcome = MySeatLookup::Outcome::WrongSession;
    else
      out.outcome = MySeatLookup::Outcome::Found;
    done(out);
  });
}

// Marks the game as ended through a script that gets endedBindingSeconds as its time. done
// receives true only for the answer 1, so both a refusal and a failure come back as false.
void MyClusterNode::EndGame(const std::string& game, std::function<void(bool)> done) {
  if (!ClusterScripts::IsName(game)) {
    if (done) net::post(impl->io, [done] { done(false); });
    return;
  }
  ClusterScripts::Eval(impl->commands, ClusterScripts::End(), {impl->keys.Game(game)},
                       {Ms(impl->settings.limits.endedBindingSeconds)}, [done](const MyRedisReply& r) {
                         if (done) done(r.kind == MyRedisReply::Kind::Integer && r.integer == 1);
                       });
}

const MyClusterCounters& MyClusterNode::Counters() const { return impl->counters; }

// Call it only after a successful Start, which creates the connection it reads from.
const MyRedisCounters& MyClusterNode::CommandCounters() const { return impl->commands->Counters(); }

// Builds the metrics in the Prometheus text format. Each value is loaded on its own while the node
// runs, so the figures are not a snapshot of a single moment.
std::string MyClusterNode::MetricsText() const {
  std::string s;
  auto head = [&](const char* name, const char* type, const char* help) {
    s += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  };
  auto line = [&](const char* name, const char* type, const char* help, long value) {
    head(name, type, help);
    s += std::string(name) + " " + std::to_string(value) + "\n";
  };
  const MyClusterCounters& c = impl->counters;
  // Written before the check below, so a node that has not started still reports 0 here.
  line("glyph_cluster_redis_up", "gauge", "1 while both of this node's Redis connections are up.", IsReachable());
  if (!impl->commands) return s;
  const MyRedisCounters &rc = impl->commands->Counters(), &mc = impl->reader->Counters();
  line("glyph_cluster_redis_outages_total", "counter", "Times a Redis connection went away.", rc.outages + mc.outages);
  line("glyph_cluster_redis_timeouts_total", "counter", "Redis connections dropped for a command unanswered in time.",
       rc.timeouts + mc.timeouts);
  line("glyph_cluster_redis_commands_total", "counter", "Commands written to Redis.", rc.commands + mc.commands);
  line("glyph_cluster_redis_lost_total", "counter", "Commands that got no answer (Redis away).", rc.lost + mc.lost);
  line("glyph_cluster_script_reloads_total", "counter", "Scripts run from their source after NOSCRIPT.",
       ClusterScripts::Reloads);
  line("glyph_cluster_heartbeats_failed_total", "counter", "Heartbeats Redis did not take.", c.heartbeatsFailed);
  line("glyph_cluster_mail_sent_total", "counter", "Messages added to another node's stream.", c.mailSent);
  line("glyph_cluster_mail_received_total", "counter", "Messages read from this node's stream and handed on.",
       c.mailReceived);
  // The reasons share one metric name, so its HELP and TYPE lines are written once, ahead of the
  // labelled values.
  head("glyph_cluster_mail_dropped_total", "counter", "Messages dropped, by reason.");
  std::pair<const char*, long> dropped[] = {{"duplicate", c.mailDuplicates},
                                            {"failed", c.mailFailed},
                                            {"malformed", c.mailMalformed},
                                            {"peer_gone", c.mailPeerGone}};
  for (auto& [reason, v] : dropped)
    s += std::string("glyph_cluster_mail_dropped_total{reason=\"") + reason + "\"} " + std::to_string(v) + "\n";
  line("glyph_cluster_mail_missing_total", "counter", "Messages found missing by their numbers.", c.mailMissing);
  line("glyph_cluster_mail_untracked_total", "counter", "Messages taken past the bound on tracked numbers.",
       c.mailUntracked);
  head("glyph_cluster_queued_players", "gauge", "Players waiting in the shared queue, by room (last sweep).");
  for (size_t i = 0; i < impl->settings.rooms.size() && i < impl->queueLengths.size(); ++i)
    s += "glyph_cluster_queued_players{room=\"" + impl->settings.rooms[i] + "\"} " +
         std::to_string(impl->queueLengths[i]->load()) + "\n";
  head("glyph_cluster_pairing_milliseconds", "histogram", "From a player's queueing to its partner's take.");
  // The format wants each bucket to include the ones below it, while the counters hold each wait
  // once: counts of 3, 2 and 0 are written as 3, 5 and 5.
  long cumulative = 0;
  for (int b = 0; b < MyClusterCounters::LatencyBuckets; ++b) {
    cumulative += c.pairingBuckets[b];
    s += "glyph_cluster_pairing_milliseconds_bucket{le=\"" + std::to_string(MyClusterCounters::LatencyBoundsMs[b]) +
         "\"} " + std::to_string(cumulative) + "\n";
  }
  // Adds the waits above the last bound, so "+Inf" covers every bucket.
  cumulative += c.pairingBuckets[MyClusterCounters::LatencyBuckets];
  s += "glyph_cluster_pairing_milliseconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
  s += "glyph_cluster_pairing_milliseconds_sum " + std::to_string(c.pairingMsTotal.load()) + "\n";
  s += "glyph_cluster_pairing_milliseconds_count " + std::to_string(c.pairings.load()) + "\n";
  return s;
}
