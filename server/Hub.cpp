#include "server/Hub.h"

#include <algorithm>
#include <cmath>

#include "server/Limits.h"
#include "server/Log.h"
#include "server/Rules.h"

const char* const MyHub::PlayReasons[] = {"format", "game",  "seat", "word", "repeat",
                                          "score",  "total", "time", nullptr};
const char* const MyHub::JoinReasons[] = {"format",  "room", "name", "level", "avatar",
                                          "balance", "fee",  "busy", nullptr};
static const char* const MessageReasons[] = {"format", "unknown", nullptr};

struct MyHub::Client {
  enum class State { Idle, Queued, Seated };
  uint64_t id = 0;
  std::shared_ptr<MyLink> link;
  std::string secret;
  std::string peer;
  State state = State::Idle;
  size_t room = 0;
  double queuedAt = 0;
  MyWirePlayer player;
  std::string gameId;
  int seat = -1;
};

struct MyHub::Seat {
  MyWirePlayer player;
  bool bot = false;
  uint64_t client = 0;  // 0 while nobody is connected to the seat
  std::string secret;   // the session that may take the seat back
  int total = 0;
  std::unordered_set<std::string> played;
  double emptySince = 0;
  std::vector<std::pair<double, int>> plan;  // bot: when to play which word (index into the list)
  size_t next = 0;
};

struct MyHub::Game {
  std::string id;
  size_t room = 0;
  MyBoard board;
  std::vector<MySolvedWord> words;
  std::unordered_map<std::string, int> index;
  Seat seats[2];
  double start = 0;
  double playEnd = 0;   // the game time is over (bots stop)
  double deadline = 0;  // extra time and grace are over: no play is taken after this
  int plays = 0;
};

MyHub::MyHub(const MyDictionary& d, MyHubOptions o)
    : dict(d),
      options(std::move(o)),
      rng(options.seed),
      solver(d, ServerRules::Scoring()),
      queues(ServerRules::Rooms().size()) {
  for (auto r = PlayReasons; *r; ++r) playsRejected[*r] = 0;
  for (auto r = JoinReasons; *r; ++r) joinsRejected[*r] = 0;
  for (auto r = MessageReasons; *r; ++r) messagesRejected[*r] = 0;
}

MyHub::~MyHub() = default;

uint64_t MyHub::Connect(std::shared_ptr<MyLink> link, std::string secret, std::string peer, double) {
  std::lock_guard<std::mutex> lock(mutex);
  auto c = std::make_unique<Client>();
  c->id = nextClient++;
  c->link = std::move(link);
  c->secret = std::move(secret);
  c->peer = std::move(peer);
  uint64_t id = c->id;
  ServerLog("conn %llu open peer %s session %s", (unsigned long long)id, c->peer.c_str(),
            c->secret.empty() ? "none" : "given");
  c->link->Send(Wire::Connected(options.versions));
  metrics.messagesOut++;
  clients.emplace(id, std::move(c));
  return id;
}

void MyHub::Disconnect(uint64_t id, double now) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = clients.find(id);
  if (it == clients.end()) return;
  Client& c = *it->second;
  if (c.state == Client::State::Queued) Unqueue(c);
  if (c.state == Client::State::Seated) {
    auto g = games.find(c.gameId);
    if (g != games.end() && g->second->seats[c.seat].client == id) {
      g->second->seats[c.seat].client = 0;
      g->second->seats[c.seat].emptySince = now;
    }
  }
  ServerLog("conn %llu closed", (unsigned long long)id);
  clients.erase(it);
}

void MyHub::CloseAll() {
  std::lock_guard<std::mutex> lock(mutex);
  for (auto& [id, c] : clients) c->link->Close();
}

void MyHub::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex);
  clients.clear();
  for (auto& q : queues) q.clear();
  for (auto& [id, g] : games)
    for (auto& seat : g->seats) seat.client = 0;
}

void MyHub::SendTo(uint64_t id, std::string text) {
  if (!id) return;
  auto it = clients.find(id);
  if (it == clients.end()) return;
  it->second->link->Send(std::move(text));
  metrics.messagesOut++;
}

void MyHub::Message(uint64_t id, std::string_view text, double now) {
  std::lock_guard<std::mutex> lock(mutex);
  metrics.messagesIn++;
  auto it = clients.find(id);
  if (it == clients.end()) return;
  Client& c = *it->second;
  auto f = Wire::Split(text, Wire::Field);
  if (f.size() < 2) {
    messagesRejected["format"]++;
    ServerLog("conn %llu message dropped: not a command (%zu bytes)", (unsigned long long)id, text.size());
    return;
  }
  if (f[1] == "play") {
    HandlePlay(c, f, now);
  } else if (f[1] == "join_room") {
    HandleJoin(c, f, now);
  } else if (f[1] == "join_subroom") {
    HandleRejoin(c, f, now);
  } else {
    messagesRejected["unknown"]++;
    ServerLog("conn %llu message dropped: unknown command", (unsigned long long)id);
  }
}

void MyHub::RejectJoin(Client& c, const char* reason) {
  joinsRejected[reason]++;
  ServerLog("conn %llu join rejected: %s", (unsigned long long)c.id, reason);
}

void MyHub::Unqueue(Client& c) {
  auto& q = queues[c.room];
  q.erase(std::remove(q.begin(), q.end(), c.id), q.end());
  c.state = Client::State::Idle;
}

std::string MyHub::GuestName() {
  std::string s = "Guest";
  for (int i = 0; i < 4; ++i) s += char('0' + rng() % 10);
  return s;
}

void MyHub::HandleJoin(Client& c, const std::vector<std::string_view>& f, double now) {
  MyJoinRequest req;
  const char* reason = nullptr;
  if (!Wire::ParseJoinRoom(f, req, reason)) return RejectJoin(c, reason);
  if (c.state != Client::State::Idle) return RejectJoin(c, "busy");
  size_t room = 0;
  while (ServerRules::Rooms()[room].id != req.roomId) ++room;
  c.player.name = req.name.empty() ? GuestName() : req.name;
  c.player.level = req.level;
  c.player.avatar = req.avatar;
  // An install that joins again while an older connection of its own still waits replaces it, so a
  // device is never paired with its own stale connection.
  if (!c.secret.empty()) {
    for (auto& q : queues)
      for (uint64_t other : std::vector<uint64_t>(q.begin(), q.end())) {
        Client& o = *clients[other];
        if (o.secret == c.secret) {
          ServerLog("conn %llu leaves the queue: replaced by conn %llu", (unsigned long long)o.id,
                    (unsigned long long)c.id);
          Unqueue(o);
        }
      }
  }
  auto& q = queues[room];
  if (!q.empty()) {
    uint64_t partner = q.front();
    q.pop_front();
    Client& p = *clients[partner];
    p.state = Client::State::Idle;
    StartGame(room, p, &c, now);
    return;
  }
  c.state = Client::State::Queued;
  c.room = room;
  c.queuedAt = now;
  q.push_back(c.id);
  ServerLog("conn %llu queued in room %s as %s level %d", (unsigned long long)c.id, req.roomId.c_str(),
            c.player.name.c_str(), c.player.level);
}

void MyHub::StartGame(size_t room, Client& a, Client* b, double now) {
  const MyServerRoom& r = ServerRules::Rooms()[room];
  auto g = std::make_unique<Game>();
  g->id = r.id + "_" + std::to_string(nextGame++);
  g->room = room;
  g->board = BoardMaker::Make(r.spec, rng, solver, g->words);
  for (size_t i = 0; i < g->words.size(); ++i) g->index.emplace(g->words[i].word, int(i));
  double gameTime = options.gameSeconds >= 0 ? options.gameSeconds : r.gameTime;
  g->start = now;
  g->playEnd = now + MyGameTimes::StartDelay + gameTime;
  // The device counts its extra time from the moment its player takes the offer (a purchase may come
  // first), not from the end of the game time, so the last plays may come that much later.
  double extra = options.extraSeconds > 0 ? MyGameTimes::OfferAnswer + options.extraSeconds : 0;
  g->deadline = g->playEnd + extra + MyGameTimes::Grace;
  Client* people[2] = {&a, b};
  for (int s = 0; s < 2; ++s) {
    Seat& seat = g->seats[s];
    if (people[s]) {
      seat.player = people[s]->player;
      seat.client = people[s]->id;
      seat.secret = people[s]->secret;
    } else {
      static const char* const BotNames[] = {"Bot_Ada", "Bot_Max", "Bot_Ivy", "Bot_Rex",
                                             "Bot_Zoe", "Bot_Kit", "Bot_Sam", "Bot_Lou"};
      seat.bot = true;
      seat.player.name = BotNames[rng() % 8];
      int level = a.player.level + int(rng() % 5) - 2;
      seat.player.level = std::clamp(level, 1, Wire::MaxLevel);
      seat.player.avatar = rng() % 2 ? "m" + std::to_string(1 + rng() % 75) : "f" + std::to_string(1 + rng() % 40);
    }
    seat.player.id = s + 1;
  }
  std::vector<MyWirePlayer> list = {g->seats[0].player, g->seats[1].player};
  for (int s = 0; s < 2; ++s) {
    if (!people[s]) continue;
    Client& c = *people[s];
    c.state = Client::State::Seated;
    c.gameId = g->id;
    c.seat = s;
    const MyWirePlayer& other = g->seats[1 - s].player;
    SendTo(c.id, Wire::JoinedRoom(g->id, g->board, g->words, list, g->seats[s].player.id));
    SendTo(c.id, Wire::OJoin(g->id, other));
    SendTo(c.id, Wire::OStart(g->id, other));
  }
  if (!b) {
    PlanBot(*g, 1, a.player.level);
    botsStarted++;
  }
  gamesStarted++;
  ServerLog("game %s start room %s: %s (conn %llu) vs %s (%s), %zu words", g->id.c_str(), r.id.c_str(),
            g->seats[0].player.name.c_str(), (unsigned long long)a.id, g->seats[1].player.name.c_str(),
            b ? "person" : "bot", g->words.size());
  std::string id = g->id;
  games.emplace(id, std::move(g));
}

// A bot finds a share of the words that grows with its opponent's level, shorter and commoner words
// (lower letter values) first, one every few seconds, until the game time is over.
void MyHub::PlanBot(Game& g, int seat, int level) {
  const MyScoring& sc = ServerRules::Scoring();
  std::vector<std::pair<int, int>> order;  // (difficulty, word index)
  for (size_t i = 0; i < g.words.size(); ++i) {
    int rare = 0;
    for (char ch : g.words[i].word) rare += sc.letterValue[ch - 'A'];
    int difficulty = int(g.words[i].word.size()) * 100 + rare * 4 + int(rng() % 40);
    order.emplace_back(difficulty, int(i));
  }
  std::sort(order.begin(), order.end());
  double share = 0.10 + 0.40 * double(std::clamp(level, 1, 100) - 1) / 99.0;
  size_t count = std::min(order.size(), size_t(std::max(3.0, std::round(share * double(order.size())))));
  double playTime = g.playEnd - g.start - MyGameTimes::StartDelay;
  double gap = std::clamp(playTime / double(count + 1), 2.0, 8.0);
  std::uniform_real_distribution<double> jitter(0.6, 1.4);
  double t = g.start + MyGameTimes::StartDelay + 1.5 + gap * jitter(rng);
  Seat& s = g.seats[seat];
  for (size_t k = 0; k < count && t < g.playEnd; ++k) {
    s.plan.emplace_back(t, order[k].second);
    t += gap * jitter(rng);
  }
}

void MyHub::HandlePlay(Client& c, const std::vector<std::string_view>& f, double now) {
  const char* reason = "game";
  Game* g = nullptr;
  if (c.state == Client::State::Seated) {
    auto it = games.find(c.gameId);
    if (it != games.end()) g = it->second.get();
  }
  if (g) reason = ApplyPlay(*g, c.seat, c.gameId, f, now);
  if (reason) {
    playsRejected[reason]++;
    ServerLog("conn %llu play rejected: %s (game %s)", (unsigned long long)c.id, reason, g ? g->id.c_str() : "none");
  }
}

const char* MyHub::ApplyPlay(Game& g, int seat, const std::string& seatGameId, const std::vector<std::string_view>& f,
                             double now) {
  if (f.size() != 6) return "format";
  if (f[0] != seatGameId) return "game";
  Seat& s = g.seats[seat];
  int64_t pid, score, total;
  if (!Wire::ParseCount(f[2], 1 << 30, pid) || pid != s.player.id) return "seat";
  auto w = g.index.find(std::string(f[3]));
  if (w == g.index.end()) return "word";
  if (s.played.count(w->first)) return "repeat";
  const MySolvedWord& word = g.words[w->second];
  if (!Wire::ParseCount(f[4], 1 << 30, score) || score != word.score) return "score";
  // The device's total counts every play it made. A play lost on the way (a connection the host dropped
  // without telling the game, then a rejoin) leaves it ahead of ours for the rest of the game; refusing
  // those would drop every later word of that player. A total below ours is no device's. The score goes
  // on from our own count, and that is what both devices are told.
  if (!Wire::ParseCount(f[5], 1 << 30, total) || total < s.total + score) return "total";
  if (now > g.deadline) return "time";
  if (total > s.total + score) {
    playsAhead++;
    ServerLog("game %s play's total %lld is %lld ahead of the server's (plays lost on the way)", g.id.c_str(),
              (long long)total, (long long)(total - s.total - score));
  }
  s.total += int(score);
  s.played.insert(word.word);
  g.plays++;
  playsAccepted++;
  ServerLog("game %s play by %s: %s for %d, total %d", g.id.c_str(), s.bot ? "bot" : "person", word.word.c_str(),
            word.score, s.total);
  const Seat& other = g.seats[1 - seat];
  SendTo(other.client, Wire::OPlay(g.id, s.player.id, word.word, word.score, s.total));
  SendScores(g);
  return nullptr;
}

void MyHub::SendScores(Game& g) {
  std::string text = Wire::Scores({{g.seats[0].player.id, g.seats[0].total}, {g.seats[1].player.id, g.seats[1].total}});
  SendTo(g.seats[0].client, text);
  SendTo(g.seats[1].client, text);
}

void MyHub::HandleRejoin(Client& c, const std::vector<std::string_view>& f, double) {
  const char* reason = nullptr;
  Game* g = nullptr;
  int seat = -1;
  if (f.size() != 2) {
    reason = "format";
  } else if (c.secret.empty()) {
    reason = "no_session";
  } else {
    auto it = games.find(std::string(f[0]));
    if (it == games.end()) {
      reason = "game";
    } else {
      g = it->second.get();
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
      if (seat < 0)
        reason = "session";
      else if (c.state == Client::State::Seated && c.gameId == g->id && c.seat == seat)
        reason = nullptr;
      else if (c.state != Client::State::Idle)
        reason = "busy";
    }
  }
  if (reason) {
    rejoinsRefused++;
    ServerLog("conn %llu rejoin refused: %s", (unsigned long long)c.id, reason);
    return;
  }
  Seat& st = g->seats[seat];
  if (st.client && st.client != c.id) {
    auto old = clients.find(st.client);
    if (old != clients.end()) {
      old->second->state = Client::State::Idle;
      old->second->gameId.clear();
      ServerLog("conn %llu loses its seat in game %s to conn %llu", (unsigned long long)st.client, g->id.c_str(),
                (unsigned long long)c.id);
    }
  }
  st.client = c.id;
  c.state = Client::State::Seated;
  c.gameId = g->id;
  c.seat = seat;
  rejoins++;
  ServerLog("conn %llu rejoined game %s seat %d", (unsigned long long)c.id, g->id.c_str(), seat);
  SendTo(c.id, Wire::Scores({{g->seats[0].player.id, g->seats[0].total}, {g->seats[1].player.id, g->seats[1].total}}));
}

void MyHub::Tick(double now) {
  std::lock_guard<std::mutex> lock(mutex);
  if (options.botWait >= 0) {
    for (size_t room = 0; room < queues.size(); ++room) {
      while (!queues[room].empty()) {
        Client& c = *clients[queues[room].front()];
        if (now - c.queuedAt < options.botWait) break;
        queues[room].pop_front();
        c.state = Client::State::Idle;
        StartGame(room, c, nullptr, now);
      }
    }
  }
  std::vector<std::pair<std::string, const char*>> ended;
  for (auto& [id, gp] : games) {
    Game& g = *gp;
    for (int s = 0; s < 2; ++s) {
      Seat& seat = g.seats[s];
      if (!seat.bot) continue;
      while (seat.next < seat.plan.size() && seat.plan[seat.next].first <= now) {
        const MySolvedWord& w = g.words[seat.plan[seat.next++].second];
        if (now > g.playEnd) break;
        std::string text = Wire::Play(g.id, seat.player.id, w.word, w.score, seat.total + w.score);
        const char* reason = ApplyPlay(g, s, g.id, Wire::Split(text, Wire::Field), now);
        if (reason) {
          playsRejected[reason]++;
          ServerLog("game %s bot play rejected: %s", g.id.c_str(), reason);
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
    if (now >= g.deadline) ended.emplace_back(id, "time");
    // A device that goes to the background closes its connection and rejoins when it returns, so a game
    // whose people are all away still waits for them while its game time runs; after that it ends once
    // they have been gone a while.
    else if (empty && now >= g.playEnd && now - since >= MyGameTimes::EmptySeats)
      ended.emplace_back(id, "abandoned");
  }
  for (auto& [id, why] : ended) EndGame(id, why);
}

void MyHub::EndGame(const std::string& id, const char* why) {
  auto it = games.find(id);
  if (it == games.end()) return;
  Game& g = *it->second;
  for (auto& seat : g.seats) {
    if (!seat.client) continue;
    auto c = clients.find(seat.client);
    if (c != clients.end() && c->second->gameId == id) {
      c->second->state = Client::State::Idle;
      c->second->gameId.clear();
    }
  }
  gamesEnded++;
  ServerLog("game %s end (%s): %s %d, %s %d, %d plays", id.c_str(), why, g.seats[0].player.name.c_str(),
            g.seats[0].total, g.seats[1].player.name.c_str(), g.seats[1].total, g.plays);
  games.erase(it);
}

size_t MyHub::GameCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return games.size();
}

size_t MyHub::QueuedCount() {
  std::lock_guard<std::mutex> lock(mutex);
  size_t n = 0;
  for (auto& q : queues) n += q.size();
  return n;
}

std::string MyHub::MetricsText() {
  std::lock_guard<std::mutex> lock(mutex);
  std::string s;
  auto line = [&](const char* name, const char* type, const char* help, long value) {
    s += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " +
         std::to_string(value) + "\n";
  };
  auto family = [&](const char* name, const char* help, const std::map<std::string, long>& values) {
    s += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n";
    for (auto& [reason, v] : values) s += std::string(name) + "{reason=\"" + reason + "\"} " + std::to_string(v) + "\n";
  };
  size_t queued = 0, bots = 0;
  for (auto& q : queues) queued += q.size();
  for (auto& [id, g] : games) bots += g->seats[1].bot;
  line("glyph_connections", "gauge", "Open connections (WebSocket, and HTTP until answered).", metrics.connectionsOpen);
  line("glyph_connections_total", "counter", "WebSocket connections accepted.", metrics.connectionsTotal);
  family("glyph_connections_refused_total", "Connections refused or closed by a limit.",
         {{"max_connections", metrics.refusedMaxConnections},
          {"per_address", metrics.refusedPerAddress},
          {"handshake", metrics.handshakeFailures},
          {"frame_size", metrics.oversizeClosed},
          {"slow_reader", metrics.slowReaderClosed}});
  line("glyph_accept_errors_total", "counter", "Failed accepts (each followed by a back-off).", metrics.acceptErrors);
  line("glyph_queued_players", "gauge", "Players waiting for an opponent.", long(queued));
  line("glyph_games", "gauge", "Games under way.", long(games.size()));
  line("glyph_bots", "gauge", "Bot seats in games under way.", long(bots));
  line("glyph_games_started_total", "counter", "Games started.", gamesStarted);
  line("glyph_games_ended_total", "counter", "Games ended and freed.", gamesEnded);
  line("glyph_bots_started_total", "counter", "Games started with a bot.", botsStarted);
  line("glyph_messages_in_total", "counter", "Client messages received.", metrics.messagesIn);
  line("glyph_messages_out_total", "counter", "Messages queued for clients.", metrics.messagesOut);
  line("glyph_plays_accepted_total", "counter", "Plays accepted and relayed.", playsAccepted);
  family("glyph_plays_rejected_total", "Plays dropped, by reason.", playsRejected);
  family("glyph_joins_rejected_total", "Room joins dropped, by reason.", joinsRejected);
  std::map<std::string, long> dropped = messagesRejected;
  dropped["rate"] = metrics.rateDropped;
  family("glyph_messages_rejected_total", "Messages dropped before any command, by reason.", dropped);
  line("glyph_plays_total_ahead_total", "counter", "Plays taken whose device total was ahead of the server's.",
       playsAhead);
  line("glyph_rejoins_total", "counter", "Seats taken back by their session.", rejoins);
  line("glyph_rejoins_refused_total", "counter", "Rejoins refused (other session, none, unknown game).",
       rejoinsRefused);
  return s;
}
