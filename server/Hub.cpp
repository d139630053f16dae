#include "server/Hub.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bots/Brain.h"
#include "bots/Tiers.h"
#include "server/Limits.h"
#include "server/Log.h"
#include "server/Pace.h"
#include "server/Rules.h"

const char* const MyHub::PlayReasons[] = {"format", "game", "seat",  "word", "repeat",     "score",
                                          "total",  "time", "early", "pace", "per_second", nullptr};
const char* const MyHub::JoinReasons[] = {"format", "room",     "level", "balance", "fee",
                                          "busy",   "overload", "full",  nullptr};
static const char* const MessageReasons[] = {"format", "unknown", nullptr};

namespace {
// A reason's slot in its counter array; every reason given is one of its table.
int ReasonIndex(const char* const table[], const char* reason) {
  for (int i = 0; table[i]; ++i)
    if (table[i] == reason || strcmp(table[i], reason) == 0) return i;
  return 0;
}

MyLogLimiter RejectedPlayLog, PaceLog, RejectedJoinLog, DroppedMessageLog, AheadLog;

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
};

struct MyHub::Seat {
  MyWirePlayer player;
  bool bot = false;
  uint64_t client = 0;           // 0 while nobody is connected to the seat
  std::shared_ptr<MyLink> link;  // that connection's link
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
  if (c->state == Client::State::Queued) Unqueue(*c);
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
    HandlePlay(*c, f, now);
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
  if (c.state == Client::State::Queued || LiveGame(c)) return RejectJoin(c, "busy");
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
    if (o->state == Client::State::Queued) o->state = Client::State::Idle;
    ServerLog("conn %llu leaves the queue: replaced by conn %llu", (unsigned long long)o->id, (unsigned long long)c.id);
  }
  while (true) {
    ClientPtr partner;
    {
      std::lock_guard<std::mutex> qlock(queueMutex);
      auto& q = queues[room];
      if (q.empty()) {
        c.state = Client::State::Queued;
        c.room = room;
        c.queuedAt = now;
        q.push_back(self);
        break;
      }
      partner = std::move(q.front());
      q.pop_front();
    }
    std::lock_guard<std::mutex> plock(partner->mutex);
    if (partner->isGone || partner->state != Client::State::Queued) continue;  // left on the way
    partner->state = Client::State::Idle;
    StartGame(room, *partner, &c, now);
    return;
  }
  ServerLog("conn %llu queued in room %s as %s level %d", (unsigned long long)c.id, req.roomId.c_str(),
            c.player.name.c_str(), c.player.level);
}

void MyHub::StartGame(size_t room, Client& a, Client* b, double now) {
  const MyServerRoom& r = ServerRules::Rooms()[room];
  auto g = std::make_shared<Game>();
  g->rng.seed(NextSeed());
  g->id = r.id + "_" + std::to_string(nextGame++);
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
  Client* people[2] = {&a, b};
  for (int s = 0; s < 2; ++s) {
    Seat& seat = g->seats[s];
    seat.played.assign(g->words.size(), false);
    PlayPace::Begin(seat.pace, now + MyGameTimes::StartDelay);
    if (people[s]) {
      seat.player = people[s]->player;
      seat.client = people[s]->id;
      seat.link = people[s]->link;
      seat.secret = people[s]->secret;
    } else {
      static const char* const BotNames[] = {"Bot_Ada", "Bot_Max", "Bot_Ivy", "Bot_Rex",
                                             "Bot_Zoe", "Bot_Kit", "Bot_Sam", "Bot_Lou"};
      seat.bot = true;
      seat.player.name = BotNames[g->rng() % 8];
      int level = a.player.level + int(g->rng() % 5) - 2;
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
    if (!people[s]) continue;
    Client& c = *people[s];
    c.state = Client::State::Seated;
    c.game = g;
    c.seat = s;
    const MyWirePlayer& other = g->seats[1 - s].player;
    auto text = [](std::string t) { return std::make_shared<const std::string>(std::move(t)); };
    Deliver(c.link, text(Wire::JoinedRoom(g->id, g->board, g->words, list, g->seats[s].player.id)), metrics);
    Deliver(c.link, text(Wire::OJoin(g->id, other)), metrics);
    Deliver(c.link, text(Wire::OStart(g->id, other)), metrics);
  }
  ServerLog("game %s start room %s: %s (conn %llu) vs %s (%s), %zu words", g->id.c_str(), r.id.c_str(),
            g->seats[0].player.name.c_str(), (unsigned long long)a.id, g->seats[1].player.name.c_str(),
            b ? "person" : "bot", g->words.size());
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

void MyHub::HandlePlay(Client& c, const std::vector<std::string_view>& f, double now) {
  GamePtr g;
  int seat = -1;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.state == Client::State::Seated) {
      g = c.game;
      seat = c.seat;
    }
  }
  const char* reason = "game";
  if (g) {
    std::lock_guard<std::mutex> lock(g->mutex);
    // The seat may have gone to a rejoin or the game ended since: both are "game".
    if (!g->isEnded && g->seats[seat].client == c.id) reason = ApplyPlay(*g, seat, g->id, f, now);
  }
  if (reason) {
    playsRejected[ReasonIndex(PlayReasons, reason)]++;
    // Plays faster than a person's are a script's: their own line, so other refusals do not hide them.
    bool isPace = strcmp(reason, "pace") == 0 || strcmp(reason, "per_second") == 0 || strcmp(reason, "early") == 0;
    ServerLogLimited(isPace ? PaceLog : RejectedPlayLog, "conn %llu play rejected: %s (game %s)",
                     (unsigned long long)c.id, reason, g ? g->id.c_str() : "none");
  }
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
  // The game it plays in now, looked at before the other game's lock is taken (one game lock at a time).
  GamePtr current = reason ? nullptr : LiveGame(c);
  bool queued = c.state == Client::State::Queued;
  int seat = -1;
  if (!reason) {
    std::lock_guard<std::mutex> glock(g->mutex);
    // The seat of this session; with both seats held by one install (two connections of it), the one
    // nobody is connected to.
    for (int s = 0; s < 2; ++s) {
      const Seat& st = g->seats[s];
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
    else if (current || queued)
      reason = "busy";
    if (!reason) {
      Seat& st = g->seats[seat];
      if (st.client && st.client != c.id)
        ServerLog("conn %llu loses its seat in game %s to conn %llu", (unsigned long long)st.client, g->id.c_str(),
                  (unsigned long long)c.id);
      // A new connection to the seat may bring the plays its device kept through the drop.
      if (st.client != c.id) PlayPace::Rejoined(st.pace, now, options.pace);
      st.client = c.id;
      st.link = c.link;
      c.link->Admit(true);
      c.state = Client::State::Seated;
      c.game = g;
      c.seat = seat;
      rejoins++;
      ServerLog("conn %llu rejoined game %s seat %d", (unsigned long long)c.id, g->id.c_str(), seat);
      Deliver(c.link,
              std::make_shared<const std::string>(Wire::Scores(
                  {{g->seats[0].player.id, g->seats[0].total}, {g->seats[1].player.id, g->seats[1].total}})),
              metrics);
    }
  }
  if (reason) {
    rejoinsRefused++;
    ServerLog("conn %llu rejoin refused: %s", (unsigned long long)c.id, reason);
    // A game we do not know (ended, or from before a restart) will never take the device back: it is told
    // at once, as a refused join is, so it leaves the game instead of waiting for it.
    if (strcmp(reason, "game") == 0) c.link->Close(1008, "rejoin refused: game");
  }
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
  SeatDueBots(now);
  TickGames(now);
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
      c->state = Client::State::Idle;
      StartGame(room, *c, nullptr, now);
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
  return s;
}
