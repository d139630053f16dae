// Whole matches online: the real game server in this process on a free loopback port with short games,
// and glyph-raiders clients in driver mode (headless, real clock, each with its own data folder)
// connected to it through their socket service, each install past the tutorial and with a name of its
// own. The test only taps, drags and reads the driver's state: it enters London, waits in the panel,
// plays words it finds on the board it is shown (solved with the server's own dictionary), and declines
// the end-of-game offer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rules/RoomCatalog.h"
#include "screens/GameLayer.h"
#include "screens/RoomLayer.h"
#include "server/Board.h"
#include "server/Dictionary.h"
#include "server/Log.h"
#include "server/Net.h"
#include "server/Options.h"
#include "server/WsClient.h"
#include "tests/e2e-online/CutProxy.h"
#include "tests/e2e-online/OnlineHarness.h"
#include "tests/e2e/DriverProcess.h"
#include "ui/CommonLayer.h"
#include "ui/DialogLayer.h"

namespace {

using e2e::Json;
using online::OnlineWaits;
using Clock = std::chrono::steady_clock;

// Game times: a lone player's short game; two players' whole match, long enough for four plays and
// their echoes on a loaded machine; and a game the test leaves before its end, which must outlast the
// pairing, a pause or a cut and the play after it however slow the machine.
constexpr int GameSeconds = 8, MatchSeconds = 12, UnendedSeconds = 40;

const MyDictionary& Words() {
  static const MyDictionary* d = [] {
    auto* dict = new MyDictionary();
    if (!dict->Load(ServerOptions::DefaultDictionary())) std::fprintf(stderr, "online: no dictionary\n");
    return dict;
  }();
  return *d;
}

// The game server in this process; Stop and Start again keep its port.
class Server {
 public:
  bool Start(int port, double botWait, int gameSeconds = GameSeconds, const std::vector<std::string>& more = {}) {
    MyServerOptions o;
    std::string error;
    std::vector<std::string> args = {
        "--port",         std::to_string(port),        "--bot-wait", std::to_string(botWait),
        "--game-seconds", std::to_string(gameSeconds), "--threads",  "2"};
    args.insert(args.end(), more.begin(), more.end());
    if (!ServerOptions::Parse(args, o, error)) return false;
    server = std::make_unique<GlyphServer>();
    if (!server->Start(o, &Words())) return false;
    this->port = server->Port();
    return true;
  }
  void Stop() {
    if (server) server->Shutdown();
    server.reset();
  }
  std::string Url(int throughPort = 0) const {
    return "ws://127.0.0.1:" + std::to_string(throughPort ? throughPort : port) + "/";
  }
  std::unique_ptr<GlyphServer> server;
  int port = 0;
};

// One client in driver mode (a data folder of its own, the tutorial seen), with helpers on top of its
// commands. A program in driver mode runs frames only while it answers a wait, so a client paired with
// a peer runs the peer's frames beside its own: both devices keep reading the server, as two phones do.
class Client {
 public:
  explicit Client(const std::string& url, const std::string& playerName, int gameSeconds = GameSeconds)
      : c(url, gameSeconds, {}, playerName), gameSeconds(gameSeconds), name(playerName) {}
  bool Running() const { return c.Running(); }
  Json Send(const Json& command) { return c.Send(command); }
  void Wait(double s) {
    if (!peer) return c.Wait(s);
    std::thread other([&] { peer->c.Wait(s); });
    c.Wait(s);
    other.join();
  }
  void Tap(double x, double y) { c.Send({{"cmd", "tap"}, {"x", x}, {"y", y}}); }
  Json State() { return c.State(); }
  std::string Scene() {
    Json s = State();
    return s.contains("scenes") && !s["scenes"].empty() ? s["scenes"].back().get<std::string>() : "";
  }
  // Runs frames until `done` holds, up to `seconds`.
  template <class Fn>
  bool Until(double seconds, Fn done) {
    auto end = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (Clock::now() < end) {
      if (done()) return true;
      Wait(0.1);
    }
    return done();
  }
  bool Visible(const std::string& file, double* x, double* y) {
    return e2e::VisiblePicture(c.Send({{"cmd", "tree"}}), file, x, y);
  }
  bool TapLabel(const std::string& text) {
    Json f = c.Send({{"cmd", "find"}, {"text", text}});
    if (!f.contains("labels") || f["labels"].empty()) return false;
    const Json& r = f["labels"][0]["rect"];
    Tap(r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2);
    return true;
  }
  // The lobby open, its rooms slid in.
  bool ToLobby() {
    return Until(OnlineWaits::Start, [&] { return Scene() == "SceneRoom"; }) &&
           (Wait(online::OnlineClient::LobbySettleSeconds), true);
  }
  // Sees `text` on screen.
  bool Shows(const std::string& text) {
    Json f = c.Send({{"cmd", "find"}, {"text", text}});
    return f.contains("labels") && !f["labels"].empty();
  }
  void EnterLondon() { Tap(270, 480); }
  // In the game screen with a game of two players.
  bool InGame() {
    return Until(OnlineWaits::Greeting + OnlineWaits::Match, [&] {
      Json s = State();
      return s["scenes"].back() == "SceneGame" && s["game"].is_object() && s["game"]["players"].size() == 2;
    });
  }
  // The game screen's board has dropped in: the game's own clock has run past the drop-in, and every
  // square is where it was a moment before.
  bool Landed() {
    std::vector<std::pair<double, double>> before;
    return Until(OnlineWaits::Landing, [&] {
      Json g = State()["game"];
      if (!g.is_object() || !g["timeRemaining"].is_number() ||
          g["timeRemaining"].get<double>() > gameSeconds - DropInSeconds)
        return false;
      std::vector<std::pair<double, double>> now = Squares();
      const bool still = !now.empty() && now == before;
      before = now;
      return still;
    });
  }
  // The board's square centres in index order (tile pictures of the running scene).
  std::vector<std::pair<double, double>> Squares() {
    std::vector<std::pair<double, double>> out;
    Json tree = c.Send({{"cmd", "tree"}});
    e2e::ForEachNode(tree.contains("tree") ? tree["tree"] : tree, [&](const Json& n) {
      if (!n.is_object()) return;
      std::string f = n.value("file", "");
      if (f != "gfx/tile.png" && f != "gfx/tile_selected.png" && f != "gfx/tile_start.png") return;
      const Json& r = n["rect"];
      out.push_back({r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2});
    });
    return out;
  }
  // Traces a path of the square alphabet along the board.
  void Trace(const std::string& path) {
    static const std::string Map = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<std::pair<double, double>> sq = Squares();
    Json points = Json::array();
    for (char c : path) {
      size_t i = Map.find(c);
      if (i < sq.size()) points.push_back({sq[i].first, sq[i].second});
    }
    c.Send({{"cmd", "drag"}, {"points", points}});
  }
  // The game on display: its words solved with the server's dictionary, longest first.
  std::vector<MySolvedWord> BoardWords() {
    Json g = State()["game"];
    MyBoard b;
    b.rows = g["rows"].get<int>();
    b.cols = g["cols"].get<int>();
    b.letters = g["letters"].get<std::string>();
    const MyRoom* room = nullptr;
    for (const MyRoom& r : RoomManager::Catalog())
      if (r.id == g["room"].get<std::string>()) room = &r;
    b.shape = room ? room->shape : std::string(b.letters.size(), '1');
    b.tiles = std::string(b.letters.size(), '0');
    MySolver solver(Words(), MyScoring{});
    std::vector<MySolvedWord> out;
    solver.Solve(b, out);
    std::sort(out.begin(), out.end(), [](const MySolvedWord& a, const MySolvedWord& c) {
      return a.word.size() != c.word.size() ? a.word.size() > c.word.size() : a.word < c.word;
    });
    return out;
  }
  int MyScore() { return State()["game"]["score"].get<int>(); }
  // The score the game keeps for a player id (from the server's lists and the opponent's plays).
  int ScoreOf(int id) {
    const Json s = State();
    for (const Json& p : s["game"]["players"])
      if (p["id"] == id) return p["score"].get<int>();
    return -1;
  }
  int MyId(const Json& s) {
    for (const Json& p : s["game"]["players"])
      if (p["name"] == Name()) return p["id"].get<int>();
    return -1;
  }
  const std::string& Name() const { return name; }
  // To the results, within the game's own end. A player behind when time is up is offered extra time
  // first and declines it; an offer without its button fails at once.
  bool ToResults() {
    bool declinable = true;
    const bool ended = Until(online::GameEndWait(State(), gameSeconds), [&] {
      Json s = State();
      if (s["dialogShowing"].get<bool>() && s["dialogCurrent"] == DialogExtraTime && !TapLabel("NO THANKS"))
        declinable = false;
      return !declinable || s["scenes"].back() == "SceneScores";
    });
    return ended && declinable;
  }

  // The longest the board takes to drop in (the squares' start delays and their fall).
  static constexpr double DropInSeconds = 1.3;

  online::OnlineClient c;
  int gameSeconds;
  std::string name;
  Client* peer = nullptr;  // the other device of a two-player test
};

// ONLINE_SERVER_LOG=1 shows the server's log, ONLINE_SERVER_LOG=debug with every play.
class OnlineMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::Init();
    const char* log = getenv("ONLINE_SERVER_LOG");
    ServerLogEnabled = log != nullptr;
    if (log && std::string(log) == "debug") ServerLogLevel = MyLogLevel::Debug;
    ASSERT_GT(Words().WordCount(), 0u);
  }
  void TearDown() override {
    server.Stop();
    ServerLogEnabled = true;
    ServerLogLevel = MyLogLevel::Info;
  }
  // Two clients into the same London game, the board dropped in.
  void Pair(Client& a, Client& b) {
    ASSERT_TRUE(a.ToLobby());
    ASSERT_TRUE(b.ToLobby());
    a.EnterLondon();
    b.EnterLondon();
    ASSERT_TRUE(a.InGame());
    ASSERT_TRUE(b.InGame());
    ASSERT_TRUE(a.Landed());
    ASSERT_TRUE(b.Landed());
  }
  Server server;
};

TEST_F(OnlineMatch, TwoPlayersMeetInLondonSeeEachOtherPlayAndFinish) {
  ASSERT_TRUE(server.Start(0, -1, MatchSeconds));  // never a bot: the two clients must meet
  Client a(server.Url(), "Amber", MatchSeconds), b(server.Url(), "Basil", MatchSeconds);
  a.peer = &b;
  b.peer = &a;
  ASSERT_TRUE(a.ToLobby());
  ASSERT_TRUE(b.ToLobby());
  a.EnterLondon();
  b.EnterLondon();
  // Each sees the other in the waiting panel, then the game starts on both.
  ASSERT_TRUE(a.Until(OnlineWaits::Greeting + OnlineWaits::Match, [&] { return a.Shows(b.Name()); }));
  ASSERT_TRUE(b.Until(OnlineWaits::Match, [&] { return b.Shows(a.Name()); }));
  ASSERT_TRUE(a.InGame());
  ASSERT_TRUE(b.InGame());
  Json sa = a.State(), sb = b.State();
  EXPECT_EQ(sa["game"]["gameId"], sb["game"]["gameId"]);
  EXPECT_EQ(sa["game"]["letters"], sb["game"]["letters"]);
  EXPECT_EQ(sa["balances"]["coins"].get<int>(), 300 - 50);
  ASSERT_TRUE(a.Landed());
  ASSERT_TRUE(b.Landed());

  // Each plays a word the other has not; each sees the other's score rise.
  std::vector<MySolvedWord> words = a.BoardWords();
  ASSERT_GE(words.size(), 2u);
  a.Trace(words[0].path);
  ASSERT_TRUE(a.Until(OnlineWaits::Play, [&] { return a.MyScore() > 0; }));
  const int aScore = a.MyScore();
  const int aId = a.MyId(sa);
  EXPECT_TRUE(b.Until(OnlineWaits::Play, [&] { return b.ScoreOf(aId) == aScore; })) << "b sees " << b.ScoreOf(aId);
  b.Trace(words[1].path);
  ASSERT_TRUE(b.Until(OnlineWaits::Play, [&] { return b.MyScore() > 0; }));
  const int bId = b.MyId(sb);
  EXPECT_TRUE(a.Until(OnlineWaits::Play, [&] { return a.ScoreOf(bId) == b.MyScore(); }));

  EXPECT_TRUE(a.ToResults()) << a.State().dump();
  EXPECT_TRUE(b.ToResults()) << b.State().dump() << b.Send({{"cmd", "calls"}}).dump();
}

TEST_F(OnlineMatch, ALonePlayerGetsABotAndFinishes) {
  ASSERT_TRUE(server.Start(0, 1));
  Client a(server.Url(), "Amber");
  ASSERT_TRUE(a.ToLobby());
  a.EnterLondon();
  ASSERT_TRUE(a.InGame());
  ASSERT_TRUE(a.Landed());
  std::vector<MySolvedWord> words = a.BoardWords();
  ASSERT_FALSE(words.empty());
  a.Trace(words[0].path);
  EXPECT_TRUE(a.Until(OnlineWaits::Play, [&] { return a.MyScore() > 0; }));
  EXPECT_TRUE(a.ToResults()) << a.State().dump();
}

// A server with no room left for a join sheds it (1013, "try again later"): the player sees the
// no-opponent dialog as soon as the host hears it, well before the lobby's 15 s wait for opponents
// would have shown it, and its button leads to a fresh lobby.
TEST_F(OnlineMatch, AJoinTheServerHasNoRoomForShowsTheNoOpponentDialogAtOnce) {
  // Two connections, one kept for the games under way; a device already waiting in London holds the other.
  ASSERT_TRUE(server.Start(0, -1, GameSeconds, {"--max-connections", "2", "--connection-reserve", "1"}));
  MyWsClient waiting;
  ASSERT_TRUE(waiting.Connect("127.0.0.1", server.port, "/?session=" + std::string(32, 'b')));
  std::string greeting;
  ASSERT_EQ(waiting.Receive(greeting, 3000), 1);
  ASSERT_TRUE(waiting.SendText("1`join_room`bob`2`m3`900,1"));
  auto queued = [&] { return server.server->Hub().QueuedCount() == 1; };
  for (int i = 0; i < 300 && !queued(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(queued());

  Client a(server.Url(), "Amber");
  ASSERT_TRUE(a.ToLobby());
  a.EnterLondon();
  // Counted in the client's own frames: each step of Until runs 0.1 s of them.
  int steps = 0;
  ASSERT_TRUE(a.Until(OnlineWaits::Greeting, [&] {
    steps++;
    Json s = a.State();
    return s["dialogShowing"].get<bool>() && s["dialogCurrent"] == DialogPlayersNotFound;
  })) << a.State().dump();
  EXPECT_LT(steps * 0.1, RoomLayer::NoOpponentSeconds - 5);
  EXPECT_NE(server.server->Hub().MetricsText().find("glyph_joins_rejected_total{reason=\"full\"} 1\n"),
            std::string::npos);
  // The button opens a fresh lobby (tapped again while the dialog is still coming in on a slow machine).
  EXPECT_TRUE(a.Until(OnlineWaits::Start, [&] {
    Json s = a.State();
    if (s["dialogShowing"].get<bool>() && s["dialogCurrent"] == DialogPlayersNotFound) a.TapLabel("OK");
    return !s["dialogShowing"].get<bool>() && a.Scene() == "SceneRoom";
  })) << a.State().dump();
}

TEST_F(OnlineMatch, PauseAndResumeRejoinTheSameSeat) {
  ASSERT_TRUE(server.Start(0, -1, UnendedSeconds));
  Client a(server.Url(), "Amber", UnendedSeconds), b(server.Url(), "Basil", UnendedSeconds);
  a.peer = &b;
  b.peer = &a;
  Pair(a, b);
  if (HasFatalFailure()) return;
  Json before = a.State();
  const int aId = a.MyId(before);
  a.Send({{"cmd", "pause"}});
  a.Wait(0.5);
  EXPECT_FALSE(a.State()["hasConnected"].get<bool>());
  a.Send({{"cmd", "resume"}});
  ASSERT_TRUE(a.Until(OnlineWaits::Reconnect, [&] { return a.State()["hasConnected"].get<bool>(); }));
  EXPECT_EQ(a.State()["game"]["gameId"], before["game"]["gameId"]);
  // A play after the rejoin is the seat's: the opponent sees it.
  std::vector<MySolvedWord> words = a.BoardWords();
  ASSERT_FALSE(words.empty());
  a.Trace(words[0].path);
  ASSERT_TRUE(a.Until(OnlineWaits::Play, [&] { return a.MyScore() > 0; }));
  EXPECT_TRUE(b.Until(OnlineWaits::Play, [&] { return b.ScoreOf(aId) == a.MyScore(); })) << "b sees " << b.ScoreOf(aId);
}

TEST_F(OnlineMatch, APlayDuringANetworkDropReachesTheOpponent) {
  ASSERT_TRUE(server.Start(0, -1, UnendedSeconds));
  online::CutProxy proxy;
  ASSERT_TRUE(proxy.Start(server.port));
  Client a(server.Url(proxy.Port()), "Amber", UnendedSeconds), b(server.Url(), "Basil", UnendedSeconds);
  a.peer = &b;
  b.peer = &a;
  Pair(a, b);
  if (HasFatalFailure()) return;
  const int aId = a.MyId(a.State());
  std::vector<MySolvedWord> words = a.BoardWords();
  ASSERT_FALSE(words.empty());
  proxy.Cut();
  a.Trace(words[0].path);  // kept by the host while it reopens
  ASSERT_TRUE(a.Until(OnlineWaits::Play, [&] { return a.MyScore() > 0; }));
  a.Wait(0.5);
  EXPECT_EQ(b.ScoreOf(aId), 0);
  proxy.Resume();
  EXPECT_TRUE(b.Until(OnlineWaits::Reconnect, [&] { return b.ScoreOf(aId) == a.MyScore(); }))
      << "b sees " << b.ScoreOf(aId);
  EXPECT_GE(proxy.Accepted(), 2);
}

TEST_F(OnlineMatch, AServerKilledAndRestartedGivesNoNetworkThenRetryConnectsAndTheLostGameIsLeft) {
  // A game that still runs when the no-network time-out has passed.
  constexpr int LongGame = UnendedSeconds;
  ASSERT_TRUE(server.Start(0, 1, LongGame));
  const int port = server.port;
  Client a(server.Url(), "Amber", LongGame);
  ASSERT_TRUE(a.ToLobby());
  a.EnterLondon();
  ASSERT_TRUE(a.InGame());
  server.Stop();
  // The next attempt (the app comes back from the background) finds no server.
  a.Send({{"cmd", "pause"}});
  a.Send({{"cmd", "resume"}});
  ASSERT_TRUE(a.Until(CommonLayer::NoNetworkSeconds + OnlineWaits::Reconnect, [&] {
    Json s = a.State();
    return s["dialogShowing"].get<bool>() && s["dialogCurrent"] == DialogNoNetwork;
  }));
  ASSERT_TRUE(server.Start(port, 1, LongGame));
  // The host may find the server again on its own back-off first; the dialog's retry covers the rest.
  ASSERT_TRUE(a.TapLabel("RETRY"));
  // The retry reaches the restarted server, which does not know the game and refuses the rejoin at once
  // (closing with 1008 "rejoin refused: game"); the player is told instead of playing on against nobody,
  // and the dialog leads back to the lobby.
  EXPECT_TRUE(a.Until(OnlineWaits::Reconnect, [&] {
    return server.server->Hub().MetricsText().find("\nglyph_rejoins_refused_total 1\n") != std::string::npos;
  }));
  ASSERT_TRUE(a.Until(GameLayer::RejoinAnswerSeconds + OnlineWaits::Reconnect, [&] {
    Json s = a.State();
    return s["dialogShowing"].get<bool>() && s["dialogCurrent"] == DialogGameLost;
  })) << a.State().dump();
  EXPECT_EQ(a.Scene(), "SceneGame");
  a.Wait(0.5);  // the dialog has slid into place: its button is where its label is
  ASSERT_TRUE(a.TapLabel("OK"));
  EXPECT_TRUE(a.Until(OnlineWaits::Start, [&] { return a.Scene() == "SceneRoom"; })) << a.State().dump();
}

}  // namespace
