#include "server/Hub.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include <openssl/rand.h>

#include "bots/Brain.h"
#include "bots/Tiers.h"
#include "cluster/Node.h"
#include "server/Limits.h"
#include "server/Log.h"
#include "server/Pace.h"
#include "server/Rules.h"

const char* const MyHub::PlayReasons[] = {"format", "game", "seat",  "word", "repeat",     "score",
                                          "total",  "time", "early", "pace", "per_second", nullptr};
const char* const MyHub::JoinReasons[] = {"format", "room",     "level", "balance",  "fee",
                                          "busy",   "overload", "full",  "draining", nullptr};
static const char* const MessageReasons[] = {"format", "unknown", nullptr};

namespace {
// A reason's slot in its counter array; every reason given is one of its table.
int ReasonIndex(const char* const table[], const char* reason) {
  for (int i = 0; table[i]; ++i)
    if (table[i] == reason || strcmp(table[i], reason) == 0) return i;
  return 0;
}

MyLogLimiter RejectedPlayLog, PaceLog, RejectedJoinLog, DroppedMessageLog, AheadLog, ClusterMailLog, SharedQueueLog,
    RemoteSeatLog;

// Word lookup by the play's field without building a string.
struct WordHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

struct MyHub::Client {
  enum class State { Idle, Queued, Seated };
  uint64_t id = 0;
  std::shared_ptr<MyLink> link;
  std::string secret;
  std::string peer;
  std::mutex mutex;  // guards what follows
  bool isGone = false;
  State state = State::Idle;
  size_t room = 0;
  double queuedAt = 0;
  MyWirePlayer player;
  GamePtr game;  // while seated; checked against the game before use (LiveGame)
  int seat = -1;
  // A node of a cluster: its queueings are counted, so an answer about an older one is known as such.
  uint64_t turn = 0;
  std::atomic<bool> isShared{false};  // its queue entry is in the cluster's queue as well
  bool isAwaitingGame = false;        // its bot fallback found it taken: the taker's game is on its way
  std::string owner, remoteGame;      // while seated (at `seat`) in a game another node owns
};

struct MyHub::Seat {
  MyWirePlayer player;
  bool bot = false;
  uint64_t client = 0;           // 0 while nobody is connected to the seat
  std::shared_ptr<MyLink> link;  // that connection's link
  std::string node;              // the node its player is connected to, when not this one
  std::string secret;            // the session that may take the seat back
  int total = 0;
  std::vector<bool> played;  // by word index
  MyPaceState pace;
  double emptySince = 0;
  std::vector<std::pair<double, int>> plan;  // bot: when to play which word (index into the list)
  size_t next = 0;
};

struct MyHub::Game {
  std::mutex mutex;  // guards everything below
  std::string id;
  size_t room = 0;
  MyBoard board;
  std::vector<MySolvedWord> words;
  std::unordered_map<std::string, int, WordHash, std::equal_to<>> index;
  Seat seats[2];
  std::mt19937_64 rng;
  double start = 0;
  double playEnd = 0;  // the game time is over (bots stop)
  int leader = -1;     // the seat ahead when the game time ran out (-1: a tie, or not yet known)
  bool isLeaderFixed = false;
  double seatDeadline[2] = {};  // no play of that seat is taken after this
  double deadline = 0;          // the last seat deadline: the game ends here
  int plays = 0;
  bool isEnded = false;
};

// A player of another node taken from the cluster's queue.
struct MyHub::RemotePlayer {
  std::string node, key;
  MyWirePlayer player;
};

// The owner's side of a seat whose player is connected to another node: what the game sends the seat
// goes to that node's stream, in the order it is sent (the game's lock orders the sends). A send that
// does not reach that node empties the seat, as a closed connection does.
class MyHub::RemoteLink : public MyLink {
 public:
  RemoteLink(MyHub& hub, std::string node, std::string game, int seat)
      : hub(hub), node(std::move(node)), game(std::move(game)), seat(seat) {}
  void Send(MyText text) override { Post("frame", *text); }
  void Close(uint16_t code, std::string reason) override { Post("close", std::to_string(code) + " " + reason); }

 private:
  void Post(const char* kind, std::string body) {
    if (hub.cluster) hub.MailSeat(node, game, seat, kind, std::move(body));
  }
  MyHub& hub;
  std::string node, game;
  int seat;
};

namespace {
// A queue entry's key: the connection and which of its queueings it is.
std::string QueueKey(uint64_t id, uint64_t turn) { return std::to_string(id) + "." + std::to_string(turn); }
bool ParseQueueKey(const std::string& key, uint64_t& id, uint64_t& turn) {
  size_t dot = key.find('.');
  int64_t a, b;
  if (dot == std::string::npos || !Wire::ParseCount(std::string_view(key).substr(0, dot), INT64_MAX / 4, a) ||
      !Wire::ParseCount(std::string_view(key).substr(dot + 1), INT64_MAX / 4, b))
    return false;
  id = uint64_t(a);
  turn = uint64_t(b);
  return true;
}
const std::string& RoomId(size_t room) { return ServerRules::Rooms()[room].id; }
}  // namespace

MyHub::MyHub(const MyDictionary& d, MyHubOptions o)
    : dict(d),
      options(std::move(o)),
      connectedText(std::make_shared<const std::string>(Wire::Connected(options.versions))),
      queues(ServerRules::Rooms().size()),
      rng(options.seed) {}

MyHub::~MyHub() = default;

MyHub::ClientPtr MyHub::Find(uint64_t id) {
  Shard& sh = shards[id % ClientShards];
  std::lock_guard<std::mutex> lock(sh.mutex);
  auto it = sh.clients.find(id);
  return it == sh.clients.end() ? nullptr : it->second;
}

void MyHub::Deliver(const std::shared_ptr<MyLink>& link, MyText text, MyMetrics& metrics) {
  if (!link) return;
  link->Send(std::move(text));
  metrics.messagesOut++;
}

uint64_t MyHub::NextSeed() {
  std::lock_guard<std::mutex> lock(rngMutex);
  return rng();
}

uint64_t MyHub::Connect(std::shared_ptr<MyLink> link, std::string secret, std::string peer, double) {
  auto c = std::make_shared<Client>();
  c->id = nextClient++;
  c->link = std::move(link);
  c->secret = std::move(secret);
  c->peer = std::move(peer);
  uint64_t id = c->id;
  ServerLog("conn %llu open peer %s session %s", (unsigned long long)id, c->peer.c_str(),
            c->secret.empty() ? "none" : "given");
  Deliver(c->link, connectedText, metrics);
  Shard& sh = shards[id % ClientShards];
  std::lock_guard<std::mutex> lock(sh.mutex);
  sh.clients.emplace(id, std::move(c));
  return id;
}

void MyHub::Disconnect(uint64_t id, double now) {
  ClientPtr c;
  {
    Shard& sh = shards[id % ClientShards];
    std::lock_guard<std::mutex> lock(sh.mutex);
    auto it = sh.clients.find(id);
    if (it == sh.clients.end()) return;
    c = std::move(it->second);
    sh.clients.erase(it);
  }
  std::lock_guard<std::mutex> lock(c->mutex);
  c->isGone = true;
  if (c->state == Client::State::Queued) {
    Unqueue(*c);
    LeaveShared(*c);
  }
  if (c->state == Client::State::Seated && !c->owner.empty()) StopForwarding(*c, true);
  if (c->state == Client::State::Seated && c->game) {
    Game& g = *c->game;
    std::lock_guard<std::mutex> glock(g.mutex);
    Seat& seat = g.seats[c->seat];
    if (seat.client == id) {
      seat.client = 0;
      seat.link.reset();
      seat.emptySince = now;
    }
  }
  c->game.reset();
  ServerLog("conn %llu closed", (unsigned long long)id);
}

void MyHub::CloseAll() {
  for (Shard& sh : shards) {
    std::lock_guard<std::mutex> lock(sh.mutex);
    for (auto& [id, c] : sh.clients) c->link->Close();
  }
}

void MyHub::ReleaseAll() {
  for (Shard& sh : shards) {
    std::lock_guard<std::mutex> lock(sh.mutex);
    sh.clients.clear();
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto& q : queues) q.clear();
  }
  std::vector<GamePtr> all;
  {
    std::lock_guard<std::mutex> lock(gamesMutex);
    for (auto& [id, g] : games) all.push_back(g);
  }
  for (auto& g : all) {
    std::lock_guard<std::mutex> glock(g->mutex);
    for (auto& seat : g->seats) {
      seat.client = 0;
      seat.link.reset();
    }
  }
}

void MyHub::Message(uint64_t id, std::string_view text, double now) {
  metrics.messagesIn++;
  ClientPtr c = Find(id);
  if (!c) return;
  auto f = Wire::Split(text, Wire::Field);
  if (f.size() < 2) {
    messagesRejected[ReasonIndex(MessageReasons, "format")]++;
    ServerLogLimited(DroppedMessageLog, "conn %llu message dropped: not a command (%zu bytes)", (unsigned long long)id,
                     text.size());
    return;
  }
  if (f[1] == "play") {
    HandlePlay(*c, text, f, now);
  } else if (f[1] == "join_room") {
    HandleJoin(c, f, now);
  } else if (f[1] == "join_subroom") {
    HandleRejoin(*c, f, now);
  } else {
    messagesRejected[ReasonIndex(MessageReasons, "unknown")]++;
    ServerLogLimited(DroppedMessageLog, "conn %llu message dropped: unknown command", (unsigned long long)id);
  }
}

void MyHub::RejectJoin(Client& c, const char* reason) {
  joinsRejected[ReasonIndex(JoinReasons, reason)]++;
  ServerLogLimited(RejectedJoinLog, "conn %llu join rejected: %s", (unsigned long long)c.id, reason);
  // A join that cannot be taken ends the connection with its reason, so the device's host can log why
  // instead of waiting for an opponent who never comes. A second join while one is under way is only
  // dropped: the first still stands.
  if (strcmp(reason, "busy") == 0) return;
  if (strcmp(reason, "overload") == 0)
    c.link->Close(1013, "server busy, try again later");
  else if (strcmp(reason, "full") == 0)
    c.link->Close(1013, "server full, try again later");
  else if (strcmp(reason, "draining") == 0)
    c.link->Close(1001, "server restarting, join again");
  else
    c.link->Close(1008, std::string("join refused: ") + reason);
}

void MyHub::Unqueue(Client& c) {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    auto& q = queues[c.room];
    q.erase(std::remove_if(q.begin(), q.end(), [&](const ClientPtr& p) { return p.get() == &c; }), q.end());
  }
  c.state = Client::State::Idle;
}

MyHub::GamePtr MyHub::LiveGame(Client& c) {
  if (c.state != Client::State::Seated || !c.game) return nullptr;
  GamePtr g = c.game;
  bool live;
  {
    std::lock_guard<std::mutex> lock(g->mutex);
    live = !g->isEnded && g->seats[c.seat].client == c.id;
  }
  if (live) return g;
  c.state = Client::State::Idle;
  c.game.reset();
  return nullptr;
}

std::string MyHub::GuestName(std::mt19937_64& r) {
  std::string s = "Guest";
  for (int i = 0; i < 4; ++i) s += char('0' + r() % 10);
  return s;
}

void MyHub::HandleJoin(const ClientPtr& self, const std::vector<std::string_view>& f, double now) {
  Client& c = *self;
  std::lock_guard<std::mutex> lock(c.mutex);
  MyJoinRequest req;
  const char* reason = nullptr;
  if (!Wire::ParseJoinRoom(f, req, reason)) return RejectJoin(c, reason);
  if (c.state == Client::State::Queued || !c.owner.empty() || LiveGame(c)) return RejectJoin(c, "busy");
  if (isDraining) return RejectJoin(c, "draining");
  // New games are what an overloaded server sheds first: the games under way keep their cores.
  if (metrics.isOverloaded) {
    joinsShed++;
    return RejectJoin(c, "overload");
  }
  // And before that, a join that would make one game more than the threads can carry (counting the games
  // its queue's players will make).
  if (long budget = metrics.gameBudget; budget > 0 && long(GameCount() + (QueuedCount() + 2) / 2) > budget) {
    joinsShed++;
    budgetShed++;
    return RejectJoin(c, "overload");
  }
  // The last connections the server can hold are kept for health checks and for the games under way.
  if (!c.link->Admit(false)) return RejectJoin(c, "full");
  size_t room = 0;
  while (ServerRules::Rooms()[room].id != req.roomId) ++room;
  if (!req.mended.empty()) joinsMended++;
  if (!req.mended.empty())
    ServerLog("conn %llu join mended:%s (now %s level %d avatar %s)", (unsigned long long)c.id, req.mended.c_str(),
              req.name.empty() ? "(a guest name)" : req.name.c_str(), req.level,
              req.avatar.empty() ? "(default)" : req.avatar.c_str());
  c.player.name = req.name;
  if (c.player.name.empty()) {
    std::mt19937_64 r(NextSeed());
    c.player.name = GuestName(r);
  }
  c.player.level = req.level;
  c.player.avatar = req.avatar;
  // An install that joins again while an older connection of its own still waits replaces it, so a
  // device is never paired with its own stale connection.
  std::vector<ClientPtr> replaced;
  if (!c.secret.empty()) {
    std::lock_guard<std::mutex> qlock(queueMutex);
    for (auto& q : queues)
      for (auto it = q.begin(); it != q.end();) {
        if ((*it)->secret == c.secret) {
          replaced.push_back(*it);
          it = q.erase(it);
        } else {
          ++it;
        }
      }
  }
  for (auto& o : replaced) {
    std::lock_guard<std::mutex> olock(o->mutex);
    if (o->state == Client::State::Queued) {
      o->state = Client::State::Idle;
      LeaveShared(*o);
    }
    ServerLog("conn %llu leaves the queue: replaced by conn %llu", (unsigned long long)o->id, (unsigned long long)c.id);
  }
  // On a node of a cluster the partner is found in the cluster's queue (which holds this node's waiting
  // players as well); only a player queued here while that queue was away is paired here first.
  bool shared = cluster && cluster->IsReachable();
  while (true) {
    ClientPtr partner;
    {
      std::lock_guard<std::mutex> qlock(queueMutex);
      auto& q = queues[room];
      auto it = shared ? std::find_if(q.begin(), q.end(), [](const ClientPtr& p) { return !p->isShared; }) : q.begin();
      if (it == q.end()) {
        c.state = Client::State::Queued;
        c.room = room;
        c.queuedAt = now;
        c.turn++;
        c.isShared = shared;
        c.isAwaitingGame = false;
        q.push_back(self);
        break;
      }
      partner = std::move(*it);
      q.erase(it);
    }
    std::lock_guard<std::mutex> plock(partner->mutex);
    if (partner->isGone || partner->state != Client::State::Queued) continue;  // left on the way
    partner->state = Client::State::Idle;
    LeaveShared(*partner);
    StartGame(room, partner.get(), &c, now);
    return;
  }
  if (shared) JoinShared(c);
  ServerLog("conn %llu queued in room %s as %s level %d", (unsigned long long)c.id, req.roomId.c_str(),
            c.player.name.c_str(), c.player.level);
}

void MyHub::StartGame(size_t room, Client* a, Client* b, double now, const RemotePlayer* remote) {
  const MyServerRoom& r = ServerRules::Rooms()[room];
  auto g = std::make_shared<Game>();
  g->rng.seed(NextSeed());
  g->id = r.id + "_" + gameTag + std::to_string(nextGame++);
  g->room = room;
  {
    // Boards are made outside every shared lock, each with a solver of its own.
    std::unique_ptr<MySolver> solver;
    {
      std::lock_guard<std::mutex> lock(solverMutex);
      if (!solvers.empty()) {
        solver = std::move(solvers.back());
        solvers.pop_back();
      }
    }
    if (!solver) solver = std::make_unique<MySolver>(dict, ServerRules::Scoring());
    g->board = BoardMaker::Make(r.spec, g->rng, *solver, g->words);
    std::lock_guard<std::mutex> lock(solverMutex);
    solvers.push_back(std::move(solver));
  }
  for (size_t i = 0; i < g->words.size(); ++i) g->index.emplace(g->words[i].word, int(i));
  double gameTime = options.gameSeconds >= 0 ? options.gameSeconds : r.gameTime;
  g->start = now;
  g->playEnd = now + MyGameTimes::StartDelay + gameTime;
  // Until the game time is over, either seat may still be the one that takes extra time.
  g->seatDeadline[0] = g->seatDeadline[1] = g->deadline = g->playEnd + LateWindow() + options.lateGrace;
  Client* people[2] = {a, b};
  for (int s = 0; s < 2; ++s) {
    Seat& seat = g->seats[s];
    seat.played.assign(g->words.size(), false);
    PlayPace::Begin(seat.pace, now + MyGameTimes::StartDelay);
    if (people[s]) {
      seat.player = people[s]->player;
      seat.client = people[s]->id;
      seat.link = people[s]->link;
      seat.secret = people[s]->secret;
    } else if (remote && s == 0) {
      // The player waits on another node: it learns of the game first, then gets the start frames.
      seat.player = remote->player;
      seat.node = remote->node;
      seat.client = RemoteClientId();
      seat.link = std::make_shared<RemoteLink>(*this, remote->node, g->id, s);
      MailSeat(remote->node, g->id, s, "paired",
               remote->key + " " + std::to_string(long(g->deadline - now + MyClusterHubTimes::BindingSlackSeconds)));
      splitGames++;
    } else {
      static const char* const BotNames[] = {"Bot_Ada", "Bot_Max", "Bot_Ivy", "Bot_Rex",
                                             "Bot_Zoe", "Bot_Kit", "Bot_Sam", "Bot_Lou"};
      seat.bot = true;
      seat.player.name = BotNames[g->rng() % 8];
      int level = a->player.level + int(g->rng() % 5) - 2;
      seat.player.level = std::clamp(level, 1, Wire::MaxLevel);
      seat.player.avatar =
          g->rng() % 2 ? "m" + std::to_string(1 + g->rng() % 75) : "f" + std::to_string(1 + g->rng() % 40);
    }
    seat.player.id = s + 1;
  }
  if (!b) {
    PlanBot(*g, g->rng, 1, g->seats[1].player.level);
    botsStarted++;
    botGames++;
  }
  gamesStarted++;
  // Locked before it is visible, so nothing reaches the players before their start messages.
  std::lock_guard<std::mutex> glock(g->mutex);
  {
    std::lock_guard<std::mutex> lock(gamesMutex);
    games.emplace(g->id, g);
  }
  std::vector<MyWirePlayer> list = {g->seats[0].player, g->seats[1].player};
  for (int s = 0; s < 2; ++s) {
    Seat& seat = g->seats[s];
    if (seat.bot) continue;
    if (people[s]) {
      Client& c = *people[s];
      c.state = Client::State::Seated;
      c.game = g;
      c.seat = s;
      // The seat can be taken back through any node of the cluster.
      if (cluster && !c.secret.empty())
        cluster->Bind(g->id, cluster->NodeId(), s, c.secret,
                      g->deadline - now + MyClusterHubTimes::BindingSlackSeconds);
    }
    const MyWirePlayer& other = g->seats[1 - s].player;
    auto text = [](std::string t) { return std::make_shared<const std::string>(std::move(t)); };
    Deliver(seat.link, text(Wire::JoinedRoom(g->id, g->board, g->words, list, seat.player.id)), metrics);
    Deliver(seat.link, text(Wire::OJoin(g->id, other)), metrics);
    Deliver(seat.link, text(Wire::OStart(g->id, other)), metrics);
  }
  ServerLog("game %s start room %s: %s (%s) vs %s (%s), %zu words", g->id.c_str(), r.id.c_str(),
            g->seats[0].player.name.c_str(),
            remote ? ("node " + remote->node).c_str() : ("conn " + std::to_string(a->id)).c_str(),
            g->seats[1].player.name.c_str(), b ? "person" : "bot", g->words.size());
}
// A bot plays as a person of its own level would (bots/Brain.h): which words, in which order, when; never
// faster than the pace a person is held to, and through the same checks as a person's plays.
void MyHub::PlanBot(Game& g, std::mt19937_64& rng, int seat, int level) {
  std::vector<MyBotWord> words;
  words.reserve(g.words.size());
  for (const MySolvedWord& w : g.words) words.push_back({int(w.word.size()), w.score, BotTiers::Of(w.word)});
  const MyPaceLimits& pace = options.pace;
  MyBotFloor floor{[&pace](int letters) { return PlayPace::MinPlayGap(letters, pace); }, pace.playsPerSecond,
                   MyPaceLimits::CapWindowSeconds};
  double opens = g.start + MyGameTimes::StartDelay;
  for (const MyBotPlay& p : BotBrain::Plan(words, level, g.playEnd - opens, floor, rng))
    g.seats[seat].plan.emplace_back(opens + p.at, p.word);
}

void MyHub::HandlePlay(Client& c, std::string_view text, const std::vector<std::string_view>& f, double now) {
  GamePtr g;
  int seat = -1;
  std::string owner, remoteGame;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.state == Client::State::Seated) {
      g = c.game;
      seat = c.seat;
      owner = c.owner;
      remoteGame = c.remoteGame;
    }
  }
  // A game of another node: its owner makes every check, once.
  if (!owner.empty()) {
    Mail(owner, remoteGame, seat, MyMailDirection::ToOwner, "play", std::string(text));
    playsForwarded++;
    return;
  }
  const char* reason = "game";
  if (g) {
    std::lock_guard<std::mutex> lock(g->mutex);
    // The seat may have gone to a rejoin or the game ended since: both are "game".
    if (!g->isEnded && g->seats[seat].client == c.id) reason = ApplyPlay(*g, seat, g->id, f, now);
  }
  if (reason) CountRejectedPlay(reason, "conn", c.id, g ? g->id : "none");
}

void MyHub::CountRejectedPlay(const char* reason, const char* who, unsigned long long id, const std::string& game) {
  playsRejected[ReasonIndex(PlayReasons, reason)]++;
  // Plays faster than a person's are a script's: their own line, so other refusals do not hide them.
  bool isPace = strcmp(reason, "pace") == 0 || strcmp(reason, "per_second") == 0 || strcmp(reason, "early") == 0;
  ServerLogLimited(isPace ? PaceLog : RejectedPlayLog, "%s %llu play rejected: %s (game %s)", who, id, reason,
                   game.c_str());
}

const char* MyHub::ApplyPlay(Game& g, int seat, std::string_view seatGameId, const std::vector<std::string_view>& f,
                             double now) {
  if (f.size() != 6) return "format";
  if (f[0] != seatGameId) return "game";
  Seat& s = g.seats[seat];
  int64_t pid, score, total;
  if (!Wire::ParseCount(f[2], 1 << 30, pid) || pid != s.player.id) return "seat";
  auto w = g.index.find(f[3]);
  if (w == g.index.end()) return "word";
  if (s.played[size_t(w->second)]) return "repeat";
  const MySolvedWord& word = g.words[size_t(w->second)];
  if (!Wire::ParseCount(f[4], 1 << 30, score) || score != word.score) return "score";
  // The device's total counts every play it made. A play lost on the way (a connection the host dropped
  // without telling the game, then a rejoin) leaves it ahead of ours for the rest of the game; refusing
  // those would drop every later word of that player. A total below ours is no device's. The score goes
  // on from our own count, and that is what both devices are told.
  if (!Wire::ParseCount(f[5], 1 << 30, total) || total < s.total + score) return "total";
  FixLeader(g, now);
  if (now > g.seatDeadline[seat]) return "time";
  // The devices open their game screens after the start delay: nobody can have traced a word before.
  if (now < g.start + MyGameTimes::StartDelay) return "early";
  if (const char* tooFast = PlayPace::Take(s.pace, int(word.word.size()), now, options.pace)) return tooFast;
  if (total > s.total + score) {
    playsAhead++;
    ServerLogLimited(AheadLog, "game %s play's total %lld is %lld ahead of the server's (plays lost on the way)",
                     g.id.c_str(), (long long)total, (long long)(total - s.total - score));
  }
  s.total += int(score);
  s.played[size_t(w->second)] = true;
  g.plays++;
  playsAccepted++;
  ServerDebug("game %s play by %s: %s for %d, total %d", g.id.c_str(), s.bot ? "bot" : "person", word.word.c_str(),
              word.score, s.total);
  // The opponent's two frames go out together; the scores text is built once for both seats.
  const Seat& other = g.seats[1 - seat];
  MyText scores = ScoresText(g);
  if (other.link) {
    other.link->SendTwo(
        std::make_shared<const std::string>(Wire::OPlay(g.id, s.player.id, word.word, word.score, s.total)), scores);
    metrics.messagesOut += 2;
  }
  Deliver(s.link, std::move(scores), metrics);
  return nullptr;
}

MyText MyHub::ScoresText(const Game& g) {
  return std::make_shared<const std::string>(
      Wire::Scores({{g.seats[0].player.id, g.seats[0].total}, {g.seats[1].player.id, g.seats[1].total}}));
}

void MyHub::SendScores(Game& g) {
  MyText text = ScoresText(g);
  Deliver(g.seats[0].link, text, metrics);
  Deliver(g.seats[1].link, std::move(text), metrics);
}

// Our reference for the end is our own: the start message, the start delay, the room's time (the device's
// clock starts a little later, when its game screen is built). Past it the player ahead is offered no
// extra time, so its plays stop after the grace; the others may buy the extra time, answering the offer
// within its window, and play through it.
double MyHub::LateWindow() const { return options.extraSeconds > 0 ? options.extraSeconds + options.answerSeconds : 0; }

void MyHub::FixLeader(Game& g, double now) {
  if (g.isLeaderFixed || now < g.playEnd) return;
  g.isLeaderFixed = true;
  int a = g.seats[0].total, b = g.seats[1].total;
  g.leader = a > b ? 0 : b > a ? 1 : -1;
  for (int s = 0; s < 2; ++s) g.seatDeadline[s] = g.playEnd + (s == g.leader ? 0 : LateWindow()) + options.lateGrace;
  g.deadline = std::max(g.seatDeadline[0], g.seatDeadline[1]);
}

void MyHub::HandleRejoin(Client& c, const std::vector<std::string_view>& f, double now) {
  std::lock_guard<std::mutex> lock(c.mutex);
  const char* reason = nullptr;
  GamePtr g;
  if (f.size() != 2) {
    reason = "format";
  } else if (c.secret.empty()) {
    reason = "no_session";
  } else {
    std::lock_guard<std::mutex> glock(gamesMutex);
    auto it = games.find(std::string(f[0]));
    if (it == games.end())
      reason = "game";
    else
      g = it->second;
  }
  // A game this node does not know may be another node's: the cluster knows its owner and its seats.
  if (reason && strcmp(reason, "game") == 0 && cluster) return RejoinRemote(c, std::string(f[0]), now);
  // The game it plays in now, looked at before the other game's lock is taken (one game lock at a time).
  GamePtr current = reason ? nullptr : LiveGame(c);
  bool busy = c.state == Client::State::Queued || !c.owner.empty();
  int seat = -1;
  bool hasRemoteSeat = false;
  if (!reason) {
    std::lock_guard<std::mutex> glock(g->mutex);
    // The seat of this session; with both seats held by one install (two connections of it), the one
    // nobody is connected to.
    for (int s = 0; s < 2; ++s) {
      const Seat& st = g->seats[s];
      hasRemoteSeat |= !st.node.empty();
      if (st.bot || st.secret.size() != c.secret.size()) continue;
      unsigned diff = 0;
      for (size_t i = 0; i < st.secret.size(); ++i) diff |= unsigned(st.secret[i] ^ c.secret[i]);
      if (diff) continue;
      if (seat < 0 || st.client == 0 || st.client == c.id) seat = s;
    }
    if (g->isEnded)
      reason = "game";
    else if (seat < 0)
      reason = "session";
    else if (current == g && c.seat == seat)
      reason = nullptr;
    else if (current || busy)
      reason = "busy";
    if (!reason) TakeSeat(c, g, seat, now);
  }
  // A seat whose player joined through another node is bound in the cluster, not here: the player may
  // come back through this node, the game's owner.
  if (reason && strcmp(reason, "session") == 0 && hasRemoteSeat && cluster)
    return RejoinRemote(c, std::string(f[0]), now);
  if (reason) RefuseRejoin(c, reason);
}

void MyHub::TakeSeat(Client& c, const GamePtr& g, int seat, double now) {
  Seat& st = g->seats[seat];
  if (st.client && st.client != c.id)
    ServerLog("conn %llu loses its seat in game %s to conn %llu", (unsigned long long)st.client, g->id.c_str(),
              (unsigned long long)c.id);
  // A new connection to the seat may bring the plays its device kept through the drop.
  if (st.client != c.id) PlayPace::Rejoined(st.pace, now, options.pace);
  if (!st.node.empty()) {
    // The seat was played through another node: that node stops forwarding it.
    TellEnd(st.node, g->id, seat);
    st.node.clear();
  }
  st.client = c.id;
  st.link = c.link;
  c.link->Admit(true);
  c.state = Client::State::Seated;
  c.game = g;
  c.seat = seat;
  rejoins++;
  ServerLog("conn %llu rejoined game %s seat %d", (unsigned long long)c.id, g->id.c_str(), seat);
  Deliver(c.link, ScoresText(*g), metrics);
}

void MyHub::RefuseRejoin(Client& c, const char* reason) {
  rejoinsRefused++;
  ServerLog("conn %llu rejoin refused: %s", (unsigned long long)c.id, reason);
  // A game we do not know (ended, or from before a restart) will never take the device back: it is told
  // at once, as a refused join is, so it leaves the game instead of waiting for it.
  if (strcmp(reason, "game") == 0) c.link->Close(1008, "rejoin refused: game");
}

double MyHub::NextBotDue() {
  double due = std::numeric_limits<double>::infinity();
  if (options.botWait < 0) return due;
  std::lock_guard<std::mutex> lock(queueMutex);
  for (auto& q : queues)
    if (!q.empty()) due = std::min(due, q.front()->queuedAt + options.botWait);
  return due;
}

void MyHub::Tick(double now) {
  lastNow = now;
  SeatDueBots(now);
  TickGames(now);
  if (cluster && now - lastClusterCheck >= MyClusterHubTimes::CheckSeconds) {
    lastClusterCheck = now;
    CheckCluster(now);
  }
}

void MyHub::SeatDueBots(double now) {
  if (options.botWait >= 0) {
    std::vector<std::pair<size_t, ClientPtr>> due;
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      for (size_t room = 0; room < queues.size(); ++room)
        while (!queues[room].empty() && now - queues[room].front()->queuedAt >= options.botWait) {
          due.emplace_back(room, std::move(queues[room].front()));
          queues[room].pop_front();
        }
    }
    for (auto& [room, c] : due) {
      std::lock_guard<std::mutex> lock(c->mutex);
      if (c->isGone || c->state != Client::State::Queued) continue;
      // A player in the cluster's queue may have been taken by another node: whoever removes its entry
      // decides, once.
      if (cluster && c->isShared && !c->isAwaitingGame) {
        cluster->Withdraw(
            RoomId(room), QueueKey(c->id, c->turn),
            [this, id = c->id, turn = c->turn](const MyWithdrawResult& r) { WithdrawDone(id, turn, r, lastNow); });
        continue;
      }
      c->state = Client::State::Idle;
      StartGame(room, c.get(), nullptr, now);
    }
  }
}

void MyHub::TickGames(double now) {
  std::vector<GamePtr> all;
  {
    std::lock_guard<std::mutex> lock(gamesMutex);
    all.reserve(games.size());
    for (auto& [id, g] : games) all.push_back(g);
  }
  std::vector<std::string> ended;
  long inPlay = 0;
  for (auto& gp : all) {
    Game& g = *gp;
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.isEnded) continue;
    inPlay += now >= g.start + MyGameTimes::StartDelay && now < g.playEnd;
    for (int s = 0; s < 2; ++s) {
      Seat& seat = g.seats[s];
      if (!seat.bot) continue;
      while (seat.next < seat.plan.size() && seat.plan[seat.next].first <= now) {
        const MySolvedWord& w = g.words[size_t(seat.plan[seat.next++].second)];
        if (now > g.playEnd) break;
        std::string text = Wire::Play(g.id, seat.player.id, w.word, w.score, seat.total + w.score);
        const char* reason = ApplyPlay(g, s, g.id, Wire::Split(text, Wire::Field), now);
        if (reason) {
          playsRejected[ReasonIndex(PlayReasons, reason)]++;
          ServerLogLimited(RejectedPlayLog, "game %s bot play rejected: %s", g.id.c_str(), reason);
        }
      }
    }
    bool empty = true;
    double since = 0;
    for (auto& seat : g.seats) {
      if (seat.bot) continue;
      if (seat.client) empty = false;
      since = std::max(since, seat.emptySince);
    }
    FixLeader(g, now);
    const char* why = nullptr;
    if (now >= g.deadline) why = "time";
    // A device that goes to the background closes its connection and rejoins when it returns, so a game
    // whose people are all away still waits for them while its game time runs; after that it ends once
    // they have been gone a while.
    // Seats left after the game time are a game played to its end (its players went on to their results).
    else if (empty && now >= g.playEnd && now - since >= MyGameTimes::EmptySeats)
      why = since >= g.playEnd ? "time" : "abandoned";
    if (why) {
      EndGame(g, why, now);
      ended.push_back(g.id);
    }
  }
  metrics.gamesInPlay = inPlay;
  if (!ended.empty()) {
    std::lock_guard<std::mutex> lock(gamesMutex);
    for (auto& id : ended) games.erase(id);
  }
}

void MyHub::EndGame(Game& g, const char* why, double now) {
  g.isEnded = true;
  for (auto& seat : g.seats) seat.link.reset();
  if (cluster) {
    cluster->EndGame(g.id);
    for (int s = 0; s < 2; ++s)
      if (!g.seats[s].node.empty()) TellEnd(g.seats[s].node, g.id, s);
    cluster->Forget(g.id);
  }
  gamesEnded++;
  if (g.seats[1].bot) botGames--;
  // One line an operator can parse: key=value pairs, names last as they may hold anything allowed.
  ServerLog("game %s end reason=%s room=%s seconds=%.0f plays=%d score1=%d score2=%d seat2=%s name1=%s name2=%s",
            g.id.c_str(), why, ServerRules::Rooms()[g.room].id.c_str(), now - g.start, g.plays, g.seats[0].total,
            g.seats[1].total, g.seats[1].bot ? "bot" : "person", g.seats[0].player.name.c_str(),
            g.seats[1].player.name.c_str());
}

size_t MyHub::GameCount() {
  std::lock_guard<std::mutex> lock(gamesMutex);
  return games.size();
}

size_t MyHub::QueuedCount() {
  std::lock_guard<std::mutex> lock(queueMutex);
  size_t n = 0;
  for (auto& q : queues) n += q.size();
  return n;
}

std::string MyHub::MetricsText() {
  std::string s;
  auto line = [&](const char* name, const char* type, const char* help, long value) {
    s += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " +
         std::to_string(value) + "\n";
  };
  auto family = [&](const char* name, const char* help, const std::vector<std::pair<std::string, long>>& values) {
    s += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n";
    for (auto& [reason, v] : values) s += std::string(name) + "{reason=\"" + reason + "\"} " + std::to_string(v) + "\n";
  };
  auto counts = [](const char* const table[], const std::atomic<long>* values) {
    std::vector<std::pair<std::string, long>> out;
    for (int i = 0; table[i]; ++i) out.emplace_back(table[i], values[i].load());
    std::sort(out.begin(), out.end());
    return out;
  };
  long queued = long(QueuedCount()), running = long(GameCount());
  line("glyph_connections", "gauge", "Open connections (WebSocket, and HTTP until answered).", metrics.connectionsOpen);
  line("glyph_connections_total", "counter", "WebSocket connections accepted.", metrics.connectionsTotal);
  family("glyph_connections_refused_total", "Connections refused or closed by a limit.",
         {{"frame_size", metrics.oversizeClosed},
          {"handshake", metrics.handshakeFailures},
          {"max_connections", metrics.refusedMaxConnections},
          {"per_address", metrics.refusedPerAddress},
          {"slow_reader", metrics.slowReaderClosed},
          {"join_deadline", metrics.joinDeadlineClosed},
          {"evicted", metrics.evicted}});
  line("glyph_connection_cap", "gauge", "Connections the server holds at most (from the descriptor limit).",
       metrics.connectionCap);
  line("glyph_connections_reserve_total", "counter", "Connections let in from the reserve.", metrics.reserveTaken);
  line("glyph_accept_errors_total", "counter", "Failed accepts (each followed by a back-off).", metrics.acceptErrors);
  line("glyph_overloaded", "gauge", "1 while the server runs late and sheds new joins.", metrics.isOverloaded ? 1 : 0);
  line("glyph_overload_seconds_total", "counter", "Seconds spent overloaded.", metrics.overloadSeconds);
  line("glyph_busy_permille", "gauge", "How busy the io threads were over the last half second, in 1/1000.",
       metrics.busyPermille);
  line("glyph_loop_lag_microseconds", "gauge", "How late the server's timers last ran.", metrics.loopLagMicros);
  line("glyph_joins_shed_total", "counter", "Joins refused because the server was overloaded.", joinsShed);
  line("glyph_joins_shed_budget_total", "counter", "Of those, joins refused by the game budget.", budgetShed);
  line("glyph_game_budget", "gauge", "Games the threads can carry at --admit-busy (0: no limit yet).",
       metrics.gameBudget);
  line("glyph_joins_mended_total", "counter", "Joins taken after mending a name, level or avatar.", joinsMended);
  line("glyph_queued_players", "gauge", "Players waiting for an opponent.", queued);
  line("glyph_games", "gauge", "Games under way.", running);
  line("glyph_bots", "gauge", "Bot seats in games under way.", botGames);
  line("glyph_games_started_total", "counter", "Games started.", gamesStarted);
  line("glyph_games_ended_total", "counter", "Games ended and freed.", gamesEnded);
  line("glyph_bots_started_total", "counter", "Games started with a bot.", botsStarted);
  line("glyph_messages_in_total", "counter", "Client messages received.", metrics.messagesIn);
  line("glyph_messages_out_total", "counter", "Messages queued for clients.", metrics.messagesOut);
  line("glyph_plays_accepted_total", "counter", "Plays accepted and relayed.", playsAccepted);
  family("glyph_plays_rejected_total", "Plays dropped, by reason.", counts(PlayReasons, playsRejected));
  family("glyph_joins_rejected_total", "Room joins dropped, by reason.", counts(JoinReasons, joinsRejected));
  auto dropped = counts(MessageReasons, messagesRejected);
  dropped.emplace_back("rate", metrics.rateDropped.load());
  std::sort(dropped.begin(), dropped.end());
  family("glyph_messages_rejected_total", "Messages dropped before any command, by reason.", dropped);
  line("glyph_plays_total_ahead_total", "counter", "Plays taken whose device total was ahead of the server's.",
       playsAhead);
  line("glyph_rejoins_total", "counter", "Seats taken back by their session.", rejoins);
  line("glyph_rejoins_refused_total", "counter", "Rejoins refused (other session, none, unknown game).",
       rejoinsRefused);
  if (cluster) {
    size_t forwarding;
    {
      std::lock_guard<std::mutex> lock(forwardMutex);
      forwarding = forwarded.size();
    }
    long remoteSeats = 0;
    std::vector<GamePtr> all;
    {
      std::lock_guard<std::mutex> lock(gamesMutex);
      for (auto& [id, g] : games) all.push_back(g);
    }
    for (auto& g : all) {
      std::lock_guard<std::mutex> lock(g->mutex);
      for (auto& seat : g->seats) remoteSeats += !g->isEnded && !seat.node.empty() && seat.client;
    }
    line("glyph_cluster_plays_forwarded_total", "counter", "Plays sent on to the node that owns their game.",
         playsForwarded);
    line("glyph_cluster_remote_plays_total", "counter", "Plays taken from seats played through other nodes.",
         remotePlays);
    line("glyph_cluster_split_games_total", "counter", "Games started with a player waiting on another node.",
         splitGames);
    line("glyph_cluster_forwarded_seats", "gauge", "Seats of other nodes' games played through this node.",
         long(forwarding));
    line("glyph_cluster_remote_seats", "gauge", "Seats of this node's games played through other nodes.", remoteSeats);
    line("glyph_cluster_remote_seats_lost_total", "counter",
         "Seats on other nodes emptied because their node or Redis could not be reached.", remoteSeatsLost);
    line("glyph_cluster_forwards_closed_total", "counter",
         "Connections closed because their game's owner or Redis was lost.", forwardsClosed);
    line("glyph_cluster_queue_fallbacks_total", "counter",
         "Joins queued on this node only because the cluster's queue did not answer.", sharedQueueFailures);
  }
  return s;
}

// --- a node of a cluster
//
// Every cluster call below only posts; every answer and every message of another node comes on the
// cluster's thread with no lock of the hub held, and takes the locks in the hub's order (a client's, then
// one game's). The forwarding table is locked alone.

void MyHub::SetCluster(MyClusterNode* node) {
  cluster = node;
  if (!node || !gameTag.empty()) return;
  // Game ids name the node's start, so no two nodes (nor one node before and after a restart) deal the same.
  unsigned char r[4] = {};
  RAND_bytes(r, sizeof r);
  char tag[16];
  snprintf(tag, sizeof tag, "%02x%02x%02x%02x_", r[0], r[1], r[2], r[3]);
  gameTag = tag;
}

void MyHub::JoinShared(Client& c) {
  MyQueueEntry e;
  e.key = QueueKey(c.id, c.turn);
  e.tag = cluster->SessionTag(c.secret);
  e.level = c.player.level;
  e.player = c.player.name + ":" + c.player.avatar;
  cluster->TakeOrJoin(RoomId(c.room), e, true,
                      [this, id = c.id, turn = c.turn](const MyTakeResult& r) { TakeDone(id, turn, r, lastNow); });
}

void MyHub::LeaveShared(Client& c) {
  if (cluster && c.isShared) cluster->Withdraw(RoomId(c.room), QueueKey(c.id, c.turn), nullptr);
  c.isShared = false;
}

void MyHub::TakeDone(uint64_t id, uint64_t turn, const MyTakeResult& r, double now) {
  ClientPtr c = Find(id);
  std::unique_lock<std::mutex> lock;
  if (c) lock = std::unique_lock<std::mutex>(c->mutex);
  if (!c || c->isGone || c->state != Client::State::Queued || c->turn != turn) {
    // It left meanwhile: a partner taken for it goes back to waiting.
    if (r.outcome == MyTakeResult::Outcome::Paired) ReleaseTaken(r.partner, now);
    return;
  }
  using O = MyTakeResult::Outcome;
  if (r.outcome == O::Queued) return;
  if (r.outcome != O::Paired) {
    // Redis did not answer (or the script's answer was lost after it ran): the player waits here, and an
    // entry the script may have made is taken back.
    sharedQueueFailures++;
    ServerLogLimited(SharedQueueLog, "conn %llu waits in this node's queue only: the cluster's queue did not answer",
                     (unsigned long long)id);
    LeaveShared(*c);
    return;
  }
  size_t room = c->room;
  if (r.partner.node != cluster->NodeId()) {
    RemotePlayer p;
    p.node = r.partner.node;
    p.key = r.partner.key;
    p.player.level = std::clamp(r.partner.level, 1, Wire::MaxLevel);
    size_t colon = r.partner.player.find(':');
    std::string name = r.partner.player.substr(0, colon);
    std::string avatar = colon == std::string::npos ? "" : r.partner.player.substr(colon + 1);
    // Written by a node of ours, but read from Redis: held to what a join may carry.
    if (name.empty() || !Wire::ValidName(name) || Wire::HasBotPrefix(name)) {
      std::mt19937_64 rng(NextSeed());
      name = GuestName(rng);
    }
    p.player.name = name;
    p.player.avatar = Wire::ValidAvatar(avatar) ? avatar : "";
    Unqueue(*c);
    c->isShared = false;
    StartGame(room, nullptr, c.get(), now, &p);
    return;
  }
  // A partner of this node: paired here, as on a single node.
  uint64_t pid = 0, pturn = 0;
  ClientPtr p = ParseQueueKey(r.partner.key, pid, pturn) && pid != id ? Find(pid) : nullptr;
  if (p) {
    std::lock_guard<std::mutex> plock(p->mutex);
    if (!p->isGone && p->state == Client::State::Queued && p->turn == pturn) {
      Unqueue(*p);
      Unqueue(*c);
      p->isShared = c->isShared = false;
      StartGame(room, p.get(), c.get(), now);
      return;
    }
  }
  // The partner left on the way: look again.
  JoinShared(*c);
}

void MyHub::ReleaseTaken(const MyQueueEntry& partner, double now) {
  (void)now;
  if (partner.node != cluster->NodeId()) {
    Mail(partner.node, "queue", 0, MyMailDirection::FromOwner, "release", partner.key);
    return;
  }
  uint64_t id = 0, turn = 0;
  ClientPtr p = ParseQueueKey(partner.key, id, turn) ? Find(id) : nullptr;
  if (!p) return;
  std::lock_guard<std::mutex> lock(p->mutex);
  if (!p->isGone && p->state == Client::State::Queued && p->turn == turn && p->isShared) JoinShared(*p);
}

void MyHub::WithdrawDone(uint64_t id, uint64_t turn, const MyWithdrawResult& r, double now) {
  ClientPtr c = Find(id);
  if (!c) return;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (c->isGone || c->state != Client::State::Queued || c->turn != turn) return;
  if (r.outcome == MyWithdrawResult::Outcome::Taken) {
    // Another node took it and its game is on the way; should that word not come, the bot does.
    c->isAwaitingGame = true;
    c->queuedAt = now + MyClusterHubTimes::PairedWaitSeconds - options.botWait;
    std::lock_guard<std::mutex> qlock(queueMutex);
    auto& q = queues[c->room];
    auto at = std::find_if(q.begin(), q.end(), [&](const ClientPtr& o) { return o->queuedAt > c->queuedAt; });
    q.insert(at, c);
    return;
  }
  // Its own entry (or one swept while this node's heartbeat lapsed, or no answer): the bot seat is this node's.
  c->isShared = false;
  c->state = Client::State::Idle;
  StartGame(c->room, c.get(), nullptr, now);
}

void MyHub::StopForwarding(Client& c, bool tellOwner) {
  {
    std::lock_guard<std::mutex> lock(forwardMutex);
    auto it = forwarded.find(c.remoteGame + "|" + std::to_string(c.seat));
    if (it != forwarded.end() && it->second.client == c.id) forwarded.erase(it);
  }
  if (tellOwner) {
    Mail(c.owner, c.remoteGame, c.seat, MyMailDirection::ToOwner, "gone", "");
  }
  c.owner.clear();
  c.remoteGame.clear();
  c.state = Client::State::Idle;
}

void MyHub::Mail(const std::string& node, const std::string& game, int seat, MyMailDirection d, const char* kind,
                 std::string body, std::function<void(MySendResult)> done) {
  MyMail m;
  m.game = game;
  m.seat = seat;
  m.direction = d;
  m.kind = kind;
  m.body = std::move(body);
  cluster->Send(node, std::move(m), std::move(done));
}

void MyHub::MailSeat(const std::string& node, const std::string& game, int seat, const char* kind, std::string body) {
  Mail(node, game, seat, MyMailDirection::FromOwner, kind, std::move(body), [this, game, seat, node](MySendResult r) {
    if (r != MySendResult::Sent) RemoteSeatLost(game, seat, node, lastNow);
  });
}

void MyHub::TellEnd(const std::string& node, const std::string& game, int seat) {
  Mail(node, game, seat, MyMailDirection::FromOwner, "end", "");
}

void MyHub::RejoinRemote(Client& c, const std::string& game, double now) {
  (void)now;
  cluster->FindSeat(game, c.secret,
                    [this, id = c.id, game](const MySeatLookup& found) { RejoinFound(id, game, found, lastNow); });
}

void MyHub::RejoinFound(uint64_t id, const std::string& game, const MySeatLookup& found, double now) {
  ClientPtr c = Find(id);
  if (!c) return;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (c->isGone) return;
  using O = MySeatLookup::Outcome;
  bool same = !c->owner.empty() && c->remoteGame == game && c->seat == found.seat;
  const char* reason = nullptr;
  if (found.outcome == O::WrongSession)
    reason = "session";
  else if (found.outcome != O::Found)
    reason = "game";  // ended, unknown, or Redis away: no game to go back to
  else if (!same && (c->state == Client::State::Queued || !c->owner.empty() || LiveGame(*c)))
    reason = "busy";
  if (reason) return RefuseRejoin(*c, reason);
  if (found.owner == cluster->NodeId()) {
    // This node owns the game: the player came back through its owner.
    GamePtr g;
    {
      std::lock_guard<std::mutex> glock(gamesMutex);
      auto it = games.find(game);
      if (it != games.end()) g = it->second;
    }
    if (!g) return RefuseRejoin(*c, "game");
    std::lock_guard<std::mutex> glock(g->mutex);
    if (g->isEnded || g->seats[found.seat].bot) return RefuseRejoin(*c, "game");
    return TakeSeat(*c, g, found.seat, now);
  }
  if (same) return;
  {
    std::lock_guard<std::mutex> flock(forwardMutex);
    forwarded[game + "|" + std::to_string(found.seat)] = {c->id, found.owner};
  }
  c->state = Client::State::Seated;
  c->game.reset();
  c->owner = found.owner;
  c->remoteGame = game;
  c->seat = found.seat;
  c->link->Admit(true);
  ServerLog("conn %llu rejoins game %s seat %d through this node (owner %s)", (unsigned long long)id, game.c_str(),
            found.seat, found.owner.c_str());
  Mail(found.owner, game, found.seat, MyMailDirection::ToOwner, "rejoin", "", [this, id, game](MySendResult r) {
    if (r == MySendResult::Sent) return;
    // The owner is gone (or Redis is): the game cannot be had back.
    ClientPtr c = Find(id);
    if (!c) return;
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->owner.empty() || c->remoteGame != game) return;
    StopForwarding(*c, false);
    RefuseRejoin(*c, "game");
  });
}

void MyHub::ClusterMail(const MyMail& mail, double now) {
  if (!cluster) return;
  lastNow = now;
  if (mail.direction == MyMailDirection::FromOwner)
    ForwarderMail(mail, now);
  else
    OwnerMail(mail, now);
}

// Messages for the seats this node forwards: from the owner of their game.
void MyHub::ForwarderMail(const MyMail& mail, double now) {
  std::string key = mail.game + "|" + std::to_string(mail.seat);
  if (mail.kind == "paired" || mail.kind == "release") {
    std::string queueKey = mail.body.substr(0, mail.body.find(' '));
    double life = mail.kind == "paired" ? atof(mail.body.c_str() + std::min(mail.body.size(), queueKey.size())) : 0;
    uint64_t id = 0, turn = 0;
    ClientPtr c = ParseQueueKey(queueKey, id, turn) ? Find(id) : nullptr;
    std::unique_lock<std::mutex> lock;
    if (c) lock = std::unique_lock<std::mutex>(c->mutex);
    bool waiting = c && !c->isGone && c->state == Client::State::Queued && c->turn == turn;
    if (mail.kind == "release") {
      // The node that took it lost its own player on the way: back to the cluster's queue.
      if (waiting && !isDraining) JoinShared(*c);
      return;
    }
    if (!waiting) {
      // Gone, or seated already (a bot fallback, a pairing here): the owner's seat stays empty.
      Mail(mail.from, mail.game, mail.seat, MyMailDirection::ToOwner, "gone", "");
      return;
    }
    Unqueue(*c);
    c->isShared = false;
    c->state = Client::State::Seated;
    c->game.reset();
    c->owner = mail.from;
    c->remoteGame = mail.game;
    c->seat = mail.seat;
    {
      std::lock_guard<std::mutex> flock(forwardMutex);
      forwarded[key] = {c->id, mail.from};
    }
    if (!c->secret.empty()) cluster->Bind(mail.game, mail.from, mail.seat, c->secret, std::clamp(life, 1.0, 86400.0));
    ServerLog("conn %llu seated in game %s seat %d of node %s", (unsigned long long)id, mail.game.c_str(), mail.seat,
              mail.from.c_str());
    return;
  }
  Forwarded f;
  {
    std::lock_guard<std::mutex> lock(forwardMutex);
    auto it = forwarded.find(key);
    if (it != forwarded.end()) f = it->second;
  }
  if (f.owner != mail.from) {
    // Not a seat this node forwards for that node (ended, lost, taken back elsewhere): nothing to do.
    if (mail.kind == "end") cluster->Forget(mail.game);
    return;
  }
  ClientPtr c = Find(f.client);
  if (!c) return;
  if (mail.kind == "frame") return Deliver(c->link, std::make_shared<const std::string>(mail.body), metrics);
  std::lock_guard<std::mutex> lock(c->mutex);
  if (mail.kind == "end") {
    StopForwarding(*c, false);
    cluster->Forget(mail.game);
  } else if (mail.kind == "close") {
    int64_t code = 0;
    size_t space = mail.body.find(' ');
    if (Wire::ParseCount(std::string_view(mail.body).substr(0, space), 4999, code) && code >= 1000)
      c->link->Close(uint16_t(code), space == std::string::npos ? "" : mail.body.substr(space + 1, 120));
  } else {
    ServerLogLimited(ClusterMailLog, "cluster message of unknown kind from %s dropped", mail.from.c_str());
  }
  (void)now;
}

// Messages for this node's games: from the nodes their remote seats are played through.
void MyHub::OwnerMail(const MyMail& mail, double now) {
  GamePtr g;
  {
    std::lock_guard<std::mutex> lock(gamesMutex);
    auto it = games.find(mail.game);
    if (it != games.end()) g = it->second;
  }
  if (!g) {
    // Ended, or never this node's: the sender stops forwarding.
    if (mail.kind == "rejoin" || mail.kind == "play") TellEnd(mail.from, mail.game, mail.seat);
    return;
  }
  std::lock_guard<std::mutex> lock(g->mutex);
  Seat& st = g->seats[mail.seat];
  if (g->isEnded || st.bot) return;
  if (mail.kind == "rejoin") {
    if (st.client && !st.node.empty() && st.node != mail.from) TellEnd(st.node, g->id, mail.seat);
    if (st.client && st.node.empty())
      ServerLog("conn %llu loses its seat in game %s to a player on node %s", (unsigned long long)st.client,
                g->id.c_str(), mail.from.c_str());
    PlayPace::Rejoined(st.pace, now, options.pace);
    st.node = mail.from;
    st.client = RemoteClientId();
    st.link = std::make_shared<RemoteLink>(*this, mail.from, g->id, mail.seat);
    rejoins++;
    ServerLog("game %s seat %d rejoined through node %s", g->id.c_str(), mail.seat, mail.from.c_str());
    Deliver(st.link, ScoresText(*g), metrics);
    return;
  }
  // Only the node the seat is played through speaks for it.
  if (st.node != mail.from || !st.client) {
    if (mail.kind == "play") CountRejectedPlay("seat", "node seat", (unsigned long long)mail.seat, g->id);
    return;
  }
  if (mail.kind == "play") {
    const char* reason = ApplyPlay(*g, mail.seat, g->id, Wire::Split(mail.body, Wire::Field), now);
    if (reason)
      CountRejectedPlay(reason, "node seat", (unsigned long long)mail.seat, g->id);
    else
      remotePlays++;
  } else if (mail.kind == "gone") {
    st.client = 0;
    st.link.reset();
    st.emptySince = now;
  } else {
    ServerLogLimited(ClusterMailLog, "cluster message of unknown kind from %s dropped", mail.from.c_str());
  }
}

void MyHub::RemoteSeatLost(const std::string& game, int seat, const std::string& node, double now) {
  GamePtr g;
  {
    std::lock_guard<std::mutex> lock(gamesMutex);
    auto it = games.find(game);
    if (it != games.end()) g = it->second;
  }
  if (!g) return;
  std::lock_guard<std::mutex> lock(g->mutex);
  Seat& st = g->seats[seat];
  if (st.node != node || !st.client) return;
  st.client = 0;
  st.link.reset();
  st.emptySince = now;
  remoteSeatsLost++;
  ServerLogLimited(RemoteSeatLog, "game %s seat %d: node %s cannot be reached; the seat is empty", game.c_str(), seat,
                   node.c_str());
}

// Once a second: a seat forwarded for a dead owner (or with Redis away) cannot go on, so its connection is
// closed as a lost server's would be; a seat of this node's game played through a dead node is emptied.
void MyHub::CheckCluster(double now) {
  std::vector<std::pair<std::string, uint64_t>> forwards;  // owner, client
  {
    std::lock_guard<std::mutex> lock(forwardMutex);
    for (auto& [key, f] : forwarded) forwards.emplace_back(f.owner, f.client);
  }
  std::vector<std::tuple<std::string, int, std::string>> remoteSeats;  // game, seat, node
  {
    std::vector<GamePtr> all;
    {
      std::lock_guard<std::mutex> lock(gamesMutex);
      for (auto& [id, g] : games) all.push_back(g);
    }
    for (auto& g : all) {
      std::lock_guard<std::mutex> lock(g->mutex);
      for (int s = 0; s < 2; ++s)
        if (!g->isEnded && !g->seats[s].node.empty() && g->seats[s].client)
          remoteSeats.emplace_back(g->id, s, g->seats[s].node);
    }
  }
  auto closeOf = [this](const std::string& owner, const std::vector<std::pair<std::string, uint64_t>>& list) {
    for (auto& [o, id] : list) {
      if (!owner.empty() && o != owner) continue;
      ClientPtr c = Find(id);
      if (!c) continue;
      // Off the table at once, so the next check does not close it again while its close is under way.
      std::lock_guard<std::mutex> lock(c->mutex);
      if (c->owner != o) continue;
      StopForwarding(*c, false);
      forwardsClosed++;
      c->link->Close(1001, "game server lost");
    }
  };
  if (!cluster->IsReachable()) {
    if (!forwards.empty())
      ServerLogLimited(RemoteSeatLog, "redis unreachable: %zu connections of games on other nodes are closed",
                       forwards.size());
    closeOf("", forwards);
    for (auto& [game, seat, node] : remoteSeats) RemoteSeatLost(game, seat, node, now);
    return;
  }
  std::unordered_set<std::string> nodes;
  for (auto& [owner, id] : forwards) nodes.insert(owner);
  for (auto& [game, seat, node] : remoteSeats) nodes.insert(node);
  for (const std::string& node : nodes)
    cluster->NodeState(node, [this, node, forwards, remoteSeats, closeOf](MyClusterNode::MyNodeState state) {
      if (state == MyClusterNode::MyNodeState::Alive) return;
      ServerLogLimited(RemoteSeatLog, "cluster node %s is %s: its split games cannot go on", node.c_str(),
                       state == MyClusterNode::MyNodeState::Dead ? "dead" : "unknown");
      closeOf(node, forwards);
      for (auto& [game, seat, n] : remoteSeats)
        if (n == node) RemoteSeatLost(game, seat, n, lastNow);
    });
}

void MyHub::Drain() {
  if (isDraining.exchange(true)) return;
  std::vector<ClientPtr> waiting;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto& q : queues)
      for (auto& c : q) waiting.push_back(c);
  }
  for (auto& c : waiting) {
    std::lock_guard<std::mutex> lock(c->mutex);
    if (c->state != Client::State::Queued) continue;
    Unqueue(*c);
    LeaveShared(*c);
    c->link->Close(1001, "server restarting, join again");
  }
  ServerLog("draining: no new joins, %zu waiting players sent elsewhere, %zu games to finish", waiting.size(),
            GameCount());
}

bool MyHub::IsDrained() {
  std::lock_guard<std::mutex> lock(forwardMutex);
  return forwarded.empty() && GameCount() == 0;
}
