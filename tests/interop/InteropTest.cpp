// The server and the game core against each other: a real server in this process on a free port, and on
// the device side the core's own connection layer, game model and message builders, with the core's
// recording host forwarding its socket operations to a real WebSocket connection. Every frame the server
// sends goes to the core exactly as the host would hand it over; every frame the core sends goes out
// unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "GlyphVersion.h"
#include "economy/MyLevel.h"
#include "frame/PlayerIdentity.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "host/HostCallbacks.h"
#include "net/Connection.h"
#include "rules/BoardRules.h"
#include "rules/RoomCatalog.h"
#include "server/Board.h"
#include "server/Dictionary.h"
#include "server/Net.h"
#include "server/Options.h"
#include "server/Rules.h"
#include "server/WsClient.h"
#include "tests/core/FakeHost.h"

namespace {

const MyDictionary& Words() {
  static const MyDictionary* d = [] {
    auto* dict = new MyDictionary();
    if (!dict->Load(ServerOptions::DefaultDictionary())) ADD_FAILURE() << "the server's word list does not load";
    return dict;
  }();
  return *d;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// One device: who the player is, its connection layer's state, its game, and its connection. The core keeps
// this state in globals (one device per process), so a device's values are put in place around every call
// into the core and read back after it.
struct Device {
  Device(std::string session_, std::string name_, std::string avatar_, int level_, int coins_, int hints_)
      : session(session_), name(name_), avatar(avatar_), level(level_), coins(coins_), hints(hints_) {}
  std::string session;  // "" connects without one
  std::string name;
  std::string avatar;
  int level = 1;
  int coins = 0;
  int hints = 0;

  std::string joinId;
  bool isConnecting = false;
  bool hasConnected = false;
  std::string roomId;  // the room entered
  std::unique_ptr<MyGame> game;
  int playerId = 0;

  MyWsClient ws;
  std::vector<std::string> sent;  // every message the core handed to the host, in order
  // A person's pace: the game screen opens 2 s after "o_start:", and tracing a word takes a while.
  std::chrono::steady_clock::time_point nextTrace;
};

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    ASSERT_GT(Words().WordCount(), 0u);
  }
  void TearDown() override {
    for (Device* d : {&a, &b, &c}) {
      d->game.reset();
      d->ws.Close();
    }
    if (server) server->Shutdown();
    JoinId = "";
    HasConnected = IsConnecting = false;
  }

  void Start(std::vector<std::string> flags) {
    flags.insert(flags.end(), {"--port", "0", "--seed", "11", "--threads", "2"});
    MyServerOptions o;
    std::string error;
    ASSERT_TRUE(ServerOptions::Parse(flags, o, error)) << error;
    server = std::make_unique<GlyphServer>();
    ASSERT_TRUE(server->Start(o, &Words()));
  }

  // --- the core's globals for one device
  void Focus(Device& d) {
    MyPlayerName = d.name;
    MyAvatar = d.avatar;
    XPLevel = d.level;
    Balances[BalanceCoins] = d.coins;
    Balances[BalanceHints] = d.hints;
    JoinId = d.joinId;
    IsConnecting = d.isConnecting;
    HasConnected = d.hasConnected;
    MyPlayerId = d.playerId;
    host.calls.clear();
  }
  // Reads the device's state back and performs what the core asked of its host, on the real connection.
  void Unfocus(Device& d) {
    d.joinId = JoinId;
    d.isConnecting = IsConnecting;
    d.hasConnected = HasConnected;
    for (const FakeHost::Call& call : host.Take()) {
      if (call.op == "SocketConnect") {
        d.ws.Close();
        std::string target = d.session.empty() ? "/" : "/?session=" + d.session;
        ASSERT_TRUE(d.ws.Connect("127.0.0.1", server->Port(), target));
      } else if (call.op == "SocketDisconnect") {
        d.ws.Close();
      } else if (call.op == "SocketSendMsg") {
        d.sent.push_back(call.args.at(0));
        // On a connection that is gone the message is lost, as on a host whose socket dropped.
        if (d.ws.IsOpen()) {
          ASSERT_TRUE(d.ws.SendText(call.args.at(0)));
        }
      }
    }
  }

  // The lobby entering a room: forget any connection, join the room, connect.
  void EnterRoom(Device& d, const std::string& room) {
    Focus(d);
    VexelUtil::SocketDisconnect(true);
    JoinId = "room:" + room;
    VexelUtil::SocketConnect();
    d.roomId = room;
    Unfocus(d);
  }

  // Hands one server message to the device's core as the host does (connection layer first), then as the
  // lobby and the game screen do with it. Returns what the model said: 1 when a player record was taken,
  // the score of a relayed play, 0 otherwise.
  int Deliver(Device& d, const std::string& m) {
    Focus(d);
    HostCallbacks::SocketMsg(m);
    int result = 0;
    if (StartsWith(m, "joined_room:")) {
      std::vector<std::string> f = VexelUtil::split(m.substr(12), '^');
      if (f.size() > 5) {
        d.game = std::make_unique<MyGame>(d.roomId, f[0], f[1], f[2], f[3], f[4], MyGame::ReadDecimal(f[5]));
        d.playerId = MyPlayerId;
        result = 1;
      }
    } else if (d.game && (StartsWith(m, "o_join:") || StartsWith(m, "o_start:"))) {
      result = d.game->HandleOJoin(m.substr(m.find(':') + 1)) ? 1 : 0;
      if (result && StartsWith(m, "o_start:")) JoinId = "subroom:" + d.game->gameId;
    } else if (d.game && StartsWith(m, "o_play:")) {
      result = d.game->HandleOPlay(m.substr(7));
    } else if (d.game && StartsWith(m, "scores:")) {
      d.game->UpdateScores(m.substr(7));
    }
    Unfocus(d);
    return result;
  }

  // The next server message, delivered to the core; "" when none arrives in time.
  std::string Next(Device& d, int timeoutMs = 5000, int* result = nullptr) {
    std::string m;
    if (d.ws.Receive(m, timeoutMs) != 1) return "";
    int r = Deliver(d, m);
    if (result) *result = r;
    return m;
  }

  // The greeting: the connection layer answers it with the join request, which is the device's next message.
  void Greet(Device& d) {
    size_t before = d.sent.size();
    std::string m = Next(d);
    ASSERT_TRUE(StartsWith(m, "connected:")) << m;
    ASSERT_TRUE(d.hasConnected);
    ASSERT_FALSE(d.isConnecting);
    ASSERT_EQ(d.sent.size(), before + 1) << "the greeting sends exactly one join request";
  }

  // The three messages of a game start, in their order, each taken by the core.
  void ExpectStart(Device& d) {
    int taken = 0;
    std::string m = Next(d, 8000, &taken);
    ASSERT_TRUE(StartsWith(m, "joined_room:")) << m;
    ASSERT_EQ(taken, 1) << m;
    for (const char* prefix : {"o_join:", "o_start:"}) {
      m = Next(d, 3000, &taken);
      ASSERT_TRUE(StartsWith(m, prefix)) << m;
      EXPECT_EQ(taken, 1) << "HandleOJoin refused " << m;
    }
    d.nextTrace = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    ASSERT_NE(d.game->myPlayer, nullptr);
    ASSERT_NE(d.game->opponent, nullptr);
    EXPECT_EQ(d.joinId, "subroom:" + d.game->gameId);
  }

  // Every word of the list as the core holds it: a word of the dictionary that its path spells, a path a
  // player can trace on the room's board, and the server's score for that path.
  void ExpectWordList(Device& d) {
    MyGame& g = *d.game;
    ASSERT_NE(g.room, nullptr);
    ASSERT_EQ(int(g.letters.size()), g.rows * g.cols);
    ASSERT_EQ(g.tileTypes.size(), g.letters.size());
    ASSERT_FALSE(g.allWords.empty());
    EXPECT_EQ(g.wordMap.size(), g.allWords.size()) << "a word sent twice";
    MyBoard board{g.rows, g.cols, g.letters, g.shape, g.tileTypes};
    bool five = false, three = false;
    for (const MyWord* w : g.allWords) {
      EXPECT_EQ(g.WordMapToWord(w->path), w->word);
      EXPECT_TRUE(BoardRules::IsTraceablePath(w->path, g.cols, g.rows, g.shape)) << w->word << " " << w->path;
      EXPECT_TRUE(Words().Contains(w->word)) << w->word;
      EXPECT_EQ(ScorePath(board, ServerRules::Scoring(), w->path), w->score) << w->word;
      int letters = w->score - (LengthBonus.count(int(w->word.size())) ? LengthBonus[int(w->word.size())] : 0);
      EXPECT_GT(letters, 0) << w->word << ": the length bonus must split off whole";
      five |= w->word.size() >= 5;
      three |= w->word.size() == 3;
    }
    EXPECT_TRUE(five && three) << "both hint pools can give";
    EXPECT_FALSE(g.hintWords.empty());
    EXPECT_FALSE(g.freeHintWords.empty());
    for (size_t i = 0; i < g.tileTypes.size(); ++i)
      if (g.tileTypes[i] != '0') {
        EXPECT_EQ(g.shape[i], '1') << "bonus on a hole at " << i;
      }
  }

  // The local player traces word number `i` of the list; the core judges it and sends its play.
  int Play(Device& d, size_t i) {
    std::this_thread::sleep_until(d.nextTrace);
    d.nextTrace = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    Focus(d);
    MyWord* w = d.game->allWords.at(i);
    int r = d.game->Play(w->word, w->path);
    Unfocus(d);
    return r;
  }

  // Reads messages until one starts with `prefix`; "" when none comes in time.
  std::string NextOf(Device& d, const std::string& prefix, int timeoutMs = 3000, int* result = nullptr) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      int left =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      std::string m = Next(d, std::max(left, 1), result);
      if (StartsWith(m, prefix)) return m;
    }
    return "";
  }

  // Delivers whatever is still on its way, until the connection is quiet.
  void Settle(Device& d) {
    while (!Next(d, 200).empty()) {
    }
  }

  void Pair(const std::string& room) {
    EnterRoom(a, room);
    Greet(a);
    EnterRoom(b, room);
    Greet(b);
    ExpectStart(a);
    ExpectStart(b);
    ASSERT_EQ(a.game->gameId, b.game->gameId);
  }

  FakeHost host;
  std::unique_ptr<GlyphServer> server;
  Device a{std::string(32, 'a'), "anna", "f8", 3, 1250000, 4};
  Device b{std::string(40, 'b'), "Guest12345", "m6", 7, 2000000, 0};
  Device c{std::string(32, 'c'), "carl", "m11", 2, 5000, 1};
};

// The core's join request, sent at the greeting, is one the server takes: both players of a pair get a game
// whose every word the core accepts, with the other player's record as that player sent it.
TEST_F(Interop, PairOfDevicesGetsTheSameGameInEveryBoardKind) {
  Start({"--bot-wait", "-1"});
  for (const char* room : {"1", "2", "4", "10"}) {
    SCOPED_TRACE(std::string("room ") + room);
    Pair(room);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(a.sent.back(), std::string(room) + "`join_room`anna`3`f8`1250000,4");
    ExpectWordList(a);
    EXPECT_EQ(a.game->letters, b.game->letters);
    EXPECT_EQ(a.game->tileTypes, b.game->tileTypes);
    EXPECT_EQ(a.game->allWords.size(), b.game->allWords.size());
    EXPECT_NE(a.game->myPlayer->id, a.game->opponent->id);
    for (auto [me, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      EXPECT_EQ(me->game->myPlayer->name, me->name);
      EXPECT_EQ(me->game->opponent->id, other->playerId);
      EXPECT_EQ(me->game->opponent->name, other->name);
      EXPECT_EQ(me->game->opponent->level, other->level);
      EXPECT_EQ(me->game->opponent->avatar, other->avatar);
      EXPECT_EQ(me->game->position, 1);
    }
    for (Device* d : {&a, &b}) {
      d->ws.Close();
      d->game.reset();
      d->hasConnected = false;
    }
  }
}

// Plays traced on one device are accepted, relayed to the other and scored alike by both cores; the score
// lists agree with both cores' totals all the way.
TEST_F(Interop, PlaysRelayAndScoreAlikeOnBothDevices) {
  Start({"--bot-wait", "-1"});
  Pair("4");
  ASSERT_FALSE(HasFailure());
  size_t n = a.game->allWords.size();
  ASSERT_GE(n, 8u);
  // Alternating plays; the players find different words, and one word both.
  std::vector<std::pair<Device*, size_t>> plays = {{&a, 0}, {&b, 1},     {&a, 2}, {&a, n - 1},
                                                   {&b, 2}, {&b, n / 2}, {&a, 3}};
  for (auto [from, i] : plays) {
    Device& to = from == &a ? b : a;
    SCOPED_TRACE(from->name + " plays " + from->game->allWords[i]->word);
    int wordScore = from->game->allWords[i]->score;
    ASSERT_EQ(Play(*from, i), PlayValid);
    EXPECT_EQ(from->sent.back(), Connection::PlayMessage(from->game->gameId, from->playerId,
                                                         from->game->allWords[i]->word, wordScore, from->game->score));
    int relayed = -1;
    ASSERT_NE(NextOf(to, "o_play:", 3000, &relayed), "") << "the play was not relayed";
    EXPECT_EQ(relayed, wordScore);
    EXPECT_EQ(to.game->opponent->score, from->game->score);
    EXPECT_GE(to.game->opponent->bestWordScore, wordScore);
    ASSERT_NE(NextOf(to, "scores:"), "");
    ASSERT_NE(NextOf(*from, "scores:"), "");
    for (Device* d : {&a, &b}) {
      Device& other = d == &a ? b : a;
      EXPECT_EQ(d->game->myPlayer->score, d->game->score) << d->name << ": the server's total for me";
      EXPECT_EQ(d->game->opponent->score, other.game->score) << d->name << ": the server's total for the other";
    }
  }
  EXPECT_EQ(a.game->opponent->wordCount, 3);
  EXPECT_EQ(b.game->opponent->wordCount, 4);
  // Ranks agree: whoever leads on one device trails on the other (or both are first).
  int pa = a.game->position, pb = b.game->position;
  EXPECT_TRUE((pa == 1 && pb == 2) || (pa == 2 && pb == 1) || (pa == 1 && pb == 1));
  // A word found again is refused by the core and never reaches the server.
  size_t sentBefore = a.sent.size();
  EXPECT_EQ(Play(a, 0), PlayAgain);
  EXPECT_EQ(a.sent.size(), sentBefore);
  EXPECT_TRUE(b.ws.Drain(200).empty());
}

// A player without an avatar (the profile may leave it empty) and with an empty name: the records the server
// sends of this player still reach both cores whole.
TEST_F(Interop, PlayerWithoutAvatarOrNameIsTakenByBothCores) {
  Start({"--bot-wait", "-1"});
  a.avatar = "";
  a.name = "";
  Pair("1");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(a.sent.back(), "1`join_room``3``1250000,4");
  ASSERT_NE(b.game->opponent, nullptr);
  EXPECT_TRUE(StartsWith(b.game->opponent->name, "Guest")) << b.game->opponent->name;
  EXPECT_FALSE(b.game->opponent->avatar.empty());
  EXPECT_EQ(a.game->myPlayer->name, b.game->opponent->name);
  EXPECT_EQ(a.game->myPlayer->avatar, b.game->opponent->avatar);
}

// A bot game: the bot's record passes the core's checks, its plays are words of the core's list with the
// list's scores, and the score lists match the core's view of both players.
TEST_F(Interop, BotGameThroughTheCore) {
  Start({"--bot-wait", "0.2", "--game-seconds", "5", "--extra-seconds", "0"});
  a.level = 60;
  EnterRoom(a, "1");
  Greet(a);
  ExpectStart(a);
  ASSERT_FALSE(HasFailure());
  MyPlayer* bot = a.game->opponent;
  EXPECT_GE(bot->level, 1);
  EXPECT_LE(bot->level, 100);
  EXPECT_TRUE(StartsWith(bot->name, "Bot")) << bot->name;
  ASSERT_GE(bot->avatar.size(), 2u);
  EXPECT_TRUE(bot->avatar[0] == 'm' || bot->avatar[0] == 'f') << bot->avatar;
  ASSERT_EQ(Play(a, 0), PlayValid);
  int botPlays = 0, botTotal = 0;
  std::set<std::string> botWords;
  // Until the game time (5 s after the 2 s before the clock starts) is over, with a margin.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < until) {
    int relayed = 0;
    std::string m = Next(a, 500, &relayed);
    if (m.empty()) {
      if (!a.ws.IsOpen()) break;
      continue;
    }
    if (StartsWith(m, "o_play:")) {
      std::vector<std::string> f = VexelUtil::split(m.substr(7), '`');
      ASSERT_EQ(f.size(), 5u) << m;
      ASSERT_TRUE(a.game->wordMap.count(f[2])) << "the bot played a word the core does not know: " << m;
      EXPECT_EQ(relayed, a.game->wordMap[f[2]]->score) << m;
      EXPECT_TRUE(botWords.insert(f[2]).second) << m;
      botTotal += relayed;
      EXPECT_EQ(bot->score, botTotal);
      botPlays++;
    } else if (StartsWith(m, "scores:")) {
      EXPECT_EQ(a.game->myPlayer->score, a.game->score);
      EXPECT_EQ(bot->score, botTotal);
    }
  }
  EXPECT_GE(botPlays, 1);
}

// Pause and resume in a game: the connection layer reconnects with the install's session and rejoins; the
// seat is taken back and the game goes on both ways. Another install naming the game gets nothing.
TEST_F(Interop, RejoinAfterPauseTakesTheSeatBack) {
  Start({"--bot-wait", "-1"});
  Pair("1");
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(Play(a, 0), PlayValid);
  ASSERT_NE(NextOf(b, "o_play:"), "");
  Focus(a);
  VexelUtil::OnPause();
  Unfocus(a);
  EXPECT_FALSE(a.ws.IsOpen());
  Focus(a);
  VexelUtil::OnResume();
  Unfocus(a);
  Greet(a);
  EXPECT_EQ(a.sent.back(), a.game->gameId + "`join_subroom");
  // The server answers a rejoin with the score list, which the core takes.
  ASSERT_NE(NextOf(a, "scores:"), "");
  EXPECT_EQ(a.game->myPlayer->score, a.game->score);
  ASSERT_EQ(Play(a, 1), PlayValid);
  int relayed = 0;
  ASSERT_NE(NextOf(b, "o_play:", 3000, &relayed), "");
  EXPECT_EQ(relayed, a.game->allWords[1]->score);
  EXPECT_EQ(b.game->opponent->score, a.game->score);
  ASSERT_EQ(Play(b, 2), PlayValid);
  ASSERT_NE(NextOf(a, "o_play:"), "") << "the rejoined seat gets the other player's plays";
  EXPECT_EQ(a.game->opponent->score, b.game->score);

  // Another install with the game's id: no seat, no score list, and its play reaches nobody.
  Settle(a);
  Settle(b);
  c.joinId = "subroom:" + a.game->gameId;
  Focus(c);
  VexelUtil::SocketConnect();
  Unfocus(c);
  Greet(c);
  EXPECT_EQ(c.sent.back(), a.game->gameId + "`join_subroom");
  EXPECT_TRUE(c.ws.Drain(300).empty());
  ASSERT_TRUE(
      c.ws.SendText(Connection::PlayMessage(a.game->gameId, b.playerId, a.game->allWords[3]->word,
                                            a.game->allWords[3]->score, b.game->score + a.game->allWords[3]->score)));
  EXPECT_TRUE(a.ws.Drain(300).empty());
  EXPECT_TRUE(b.ws.Drain(0).empty());
}

// The host loses the connection without telling the game: the play made meanwhile never arrives. After a
// pause and resume the device rejoins and its next plays, whose totals count the lost one, still reach the
// other player, and the score lists bring both devices to the server's count.
TEST_F(Interop, PlayLostOnASilentDropDoesNotSilenceThePlayer) {
  Start({"--bot-wait", "-1"});
  Pair("1");
  ASSERT_FALSE(HasFailure());
  a.ws.Close();
  ASSERT_EQ(Play(a, 0), PlayValid);
  EXPECT_TRUE(b.ws.Drain(300).empty());
  Focus(a);
  VexelUtil::OnPause();
  VexelUtil::OnResume();
  Unfocus(a);
  Greet(a);
  ASSERT_NE(NextOf(a, "scores:"), "");
  for (size_t i : {1, 2}) {
    ASSERT_EQ(Play(a, i), PlayValid);
    int relayed = 0;
    ASSERT_NE(NextOf(b, "o_play:", 3000, &relayed), "") << "play " << i << " was dropped";
    EXPECT_EQ(relayed, a.game->allWords[i]->score);
    ASSERT_NE(NextOf(b, "scores:"), "");
    ASSERT_NE(NextOf(a, "scores:"), "");
  }
  int server = a.game->allWords[1]->score + a.game->allWords[2]->score;
  EXPECT_EQ(b.game->opponent->score, server);
  EXPECT_EQ(a.game->myPlayer->score, server);
}

// The greeting's version numbers read as the lobby reads them (split at ",", decimal each) equal the app's
// own version with the dots removed, on both platforms.
TEST_F(Interop, GreetingVersionsMatchTheAppVersion) {
  Start({});
  a.joinId = "";
  EnterRoom(a, "1");
  std::string m;
  ASSERT_EQ(a.ws.Receive(m, 3000), 1);
  ASSERT_TRUE(StartsWith(m, Connection::Greeting)) << m;
  std::string local;
  for (const char* p = GLYPH_VERSION; *p; ++p)
    if (*p != '.') local += *p;
  std::vector<std::string> versions = VexelUtil::split(m.substr(10), ',');
  ASSERT_EQ(versions.size(), 2u) << m;
  for (const std::string& v : versions) {
    EXPECT_NE(MyGame::ReadDecimal(v), 0) << m;
    EXPECT_EQ(MyGame::ReadDecimal(v), MyGame::ReadDecimal(local)) << m;
  }
}

}  // namespace
