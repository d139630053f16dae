// The desktop socket service against the real game server in this process: one message per call on the
// main thread in arrival order, reopening after a cut with the kept plays sent after the rejoin, the read
// time-out on a silent connection, the reconnect window, a disconnect that writes what it was given, the
// session secret in the handshake and never in the log, and wss:// with its certificate and host name.
// A small loopback proxy between the service and the server cuts or freezes the connection.
#include "hosts/services/SocketService.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "net/Connection.h"
#include "rules/RoomCatalog.h"
#include "server/Dictionary.h"
#include "server/Log.h"
#include "server/Net.h"
#include "server/Options.h"
#include "server/WsClient.h"
#include "tests/e2e-online/CutProxy.h"

namespace {

using namespace std::chrono_literals;

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

const MyDictionary& Words() {
  static const MyDictionary* d = [] {
    auto* dict = new MyDictionary();
    if (!dict->Load(ServerOptions::DefaultDictionary())) eng::log("test dictionary missing");
    return dict;
  }();
  return *d;
}

// The sockets of this process connected to `port` (the client's side of each connection to it), and
// how many of them have TCP_NODELAY set.
struct NoDelayCount {
  int sockets = 0, noDelay = 0;
};
NoDelayCount ClientSocketsTo(int port) {
  NoDelayCount n;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.ss_family != AF_INET) continue;
    if (ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port) != port) continue;
    int on = 0;
    socklen_t size = sizeof on;
    n.sockets++;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on) n.noDelay++;
  }
  return n;
}

const std::string SecretA = "0123456789abcdef0123456789abcdef";
const std::string SecretB(32, 'b');
const std::string JoinA = "1`join_room`anna`3`f8`1250,4";
const std::string JoinB = "1`join_room`bob`2`m3`900,1";

// Every log line of the process (the service logs from its own thread).
struct LogCapture {
  LogCapture() {
    eng::setLogHook([this](const std::string& line) {
      std::lock_guard<std::mutex> g(lock);
      lines.push_back(line);
    });
  }
  ~LogCapture() { eng::setLogHook(nullptr); }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> g(lock);
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::mutex lock;
  std::vector<std::string> lines;
};

// The library's side of the service: what it was handed, on which thread, and its answer to every
// greeting (the join, then the rejoin once a game has started), as the connection layer gives it.
struct Library {
  std::vector<std::string> got;
  std::vector<bool> onMainThread;
  std::thread::id main = std::this_thread::get_id();
  SocketService* service = nullptr;
  std::string join = JoinA;
  std::unique_ptr<MyGame> game;

  void Deliver(const std::string& m) {
    got.push_back(m);
    onMainThread.push_back(std::this_thread::get_id() == main);
    if (StartsWith(m, "connected:")) {
      service->Send(game ? game->gameId + "`join_subroom" : join);
    } else if (StartsWith(m, "joined_room:")) {
      std::vector<std::string> f = VexelUtil::split(m.substr(12), '^');
      if (f.size() > 5) game = std::make_unique<MyGame>("1", f[0], f[1], f[2], f[3], f[4], MyGame::ReadDecimal(f[5]));
    } else if (game && (StartsWith(m, "o_join:") || StartsWith(m, "o_start:"))) {
      game->HandleOJoin(m.substr(m.find(':') + 1));
    }
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& m : got) n += StartsWith(m, prefix);
    return n;
  }
  // The play of word number i, with the running total.
  std::string Play(size_t i) {
    MyWord* w = game->allWords.at(i);
    game->score += w->score;
    return Connection::PlayMessage(game->gameId, MyPlayerId, w->word, w->score, game->score);
  }
};

class SocketServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomManager::Init();
    MyGame::InitTileTypes();
    MyGame::GetLetterScores();
    ASSERT_GT(Words().WordCount(), 0u);
    ServerLogEnabled = false;
    MyServerOptions o;
    std::string error;
    ASSERT_TRUE(ServerOptions::Parse({"--port", "0", "--bot-wait", "-1", "--threads", "2", "--seed", "5",
                                      // the service under test is timed, not a person's pace
                                      "--play-gap", "0", "--play-gap-letter", "0", "--plays-per-second", "0"},
                                     o, error))
        << error;
    server = std::make_unique<GlyphServer>();
    ASSERT_TRUE(server->Start(o, &Words()));
    lib.service = &service;
  }
  void TearDown() override {
    service.Stop();
    proxy.Stop();
    if (server) server->Shutdown();
    eng::MainThreadQueue::clear();
    MyGame::SetCurrent(nullptr);
    ServerLogEnabled = true;
  }

  MySocketSettings Settings(const std::string& url) {
    MySocketSettings s;
    s.url = url;
    s.session = SecretA;
    s.backoffFirstSeconds = 0.05;
    s.backoffMaxSeconds = 0.2;
    s.readTimeoutSeconds = 2;
    return s;
  }
  std::string Direct() { return "ws://127.0.0.1:" + std::to_string(server->Port()) + "/"; }
  std::string ThroughProxy() {
    EXPECT_TRUE(proxy.Start(server->Port()));
    return "ws://127.0.0.1:" + std::to_string(proxy.Port()) + "/";
  }
  void StartService(const MySocketSettings& s) {
    std::string error;
    ASSERT_TRUE(service.Start(
        s, [this](const std::string& m) { lib.Deliver(m); }, &error))
        << error;
  }

  // Runs the main loop's hand-over until `done` holds; false after the time-out.
  template <class Fn>
  bool Pump(Fn done, std::chrono::milliseconds timeout = 5000ms) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      eng::MainThreadQueue::drain();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    eng::MainThreadQueue::drain();
    return done();
  }

  // The library enters London, a second player joins it directly, and the game starts on both.
  void StartGame() {
    service.Connect();
    ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 1; }));
    ASSERT_TRUE(peer.Connect("127.0.0.1", server->Port(), "/?session=" + SecretB));
    std::string m;
    ASSERT_EQ(peer.Receive(m, 3000), 1);
    ASSERT_TRUE(StartsWith(m, "connected:")) << m;
    ASSERT_TRUE(peer.SendText(JoinB));
    ASSERT_TRUE(Pump([&] { return lib.Count("o_start:") == 1; }, 8000ms));
    ASSERT_NE(lib.game, nullptr);
    for (const char* prefix : {"joined_room:", "o_join:", "o_start:"}) {
      ASSERT_EQ(peer.Receive(m, 3000), 1);
      ASSERT_TRUE(StartsWith(m, prefix)) << m;
    }
    // Plays count from the game's start, after the start delay.
    std::this_thread::sleep_for(std::chrono::duration<double>(MyGameTimes::StartDelay + 0.2));
  }

  // The library, greeted once, hears `told` from the service, and no attempt follows within more than
  // the back-off.
  void ExpectToldOnceAndNotReopened(const std::string& told) {
    ASSERT_TRUE(Pump([&] { return lib.Count("disconnected:") == 1; }));
    EXPECT_EQ(lib.got.back(), told);
    int accepted = proxy.Accepted();
    std::this_thread::sleep_for(500ms);  // more than the back-off: an attempt would have come
    eng::MainThreadQueue::drain();
    EXPECT_EQ(proxy.Accepted(), accepted);
    EXPECT_EQ(lib.Count("connected:"), 1);
  }

  // The words the peer saw the library play, in order, from every "o_play:" within the time.
  std::vector<std::string> PeerSawPlays(size_t want, int timeoutMs = 5000) {
    std::vector<std::string> words;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (words.size() < want && std::chrono::steady_clock::now() < end) {
      std::string m;
      if (peer.Receive(m, 100) != 1 || !StartsWith(m, "o_play:")) continue;
      std::vector<std::string> f = VexelUtil::split(m.substr(7), '`');
      if (f.size() > 2) words.push_back(f[2]);
    }
    return words;
  }
  std::vector<std::string> WordsOf(size_t from, size_t n) {
    std::vector<std::string> out;
    for (size_t i = from; i < from + n; ++i) out.push_back(lib.game->allWords.at(i)->word);
    return out;
  }

  LogCapture log;
  std::unique_ptr<GlyphServer> server;
  online::CutProxy proxy;
  SocketService service;
  Library lib;
  MyWsClient peer;
};

TEST(SocketUrl, TakesWhatItMaySpeakAndRefusesTheRest) {
  struct Row {
    const char* url;
    bool ok;
    bool tls = false;
    const char* host = "";
    int port = 0;
    const char* path = "";
  } rows[] = {
      {"ws://127.0.0.1:8765/", true, false, "127.0.0.1", 8765, "/"},
      {"ws://localhost:9", true, false, "localhost", 9, "/"},
      {"ws://[::1]:80/x?y=1", true, false, "::1", 80, "/x?y=1"},
      {"ws://127.0.0.1?a=b", true, false, "127.0.0.1", 80, "/?a=b"},
      {"wss://games.example.org/", true, true, "games.example.org", 443, "/"},
      {"wss://10.0.0.2:8443/play", true, true, "10.0.0.2", 8443, "/play"},
      {"ws://games.example.org/", false},  // the secret would cross the network in the clear
      {"ws://10.0.0.2:8765/", false},
      {"http://127.0.0.1/", false},
      {"ws://:8765/", false},
      {"ws://127.0.0.1:0/", false},
      {"ws://127.0.0.1:65536/", false},
      {"ws://127.0.0.1:/", false},
      {"ws://127.0.0.1:8x/", false},
      {"ws://me@127.0.0.1/", false},
      {"ws://127.0.0.1/ a", false},
      {"wss://[::1/", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    MyServerUrl u;
    std::string error;
    ASSERT_EQ(SocketService::ParseUrl(row.url, &u, &error), row.ok) << error;
    if (!row.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(u.tls, row.tls);
    EXPECT_EQ(u.host, row.host);
    EXPECT_EQ(u.port, row.port);
    EXPECT_EQ(u.path, row.path);
  }
}

TEST_F(SocketServiceTest, DeliversEveryServerMessageOnePerCallInOrderOnTheMainThread) {
  StartService(Settings(Direct()));
  StartGame();
  ASSERT_FALSE(HasFailure());
  // The peer plays five words; each relay reaches the library whole, in the order played.
  std::unique_ptr<MyGame>& g = lib.game;
  int total = 0;
  std::vector<std::string> played;
  for (size_t i = 0; i < 5; ++i) {
    MyWord* w = g->allWords.at(i);
    total += w->score;
    played.push_back(w->word);
    ASSERT_TRUE(peer.SendText(Connection::PlayMessage(g->gameId, g->opponent->id, w->word, w->score, total)));
    std::this_thread::sleep_for(150ms);
  }
  ASSERT_TRUE(Pump([&] { return lib.Count("o_play:") == 5; }));
  std::vector<std::string> relayed;
  for (const std::string& m : lib.got)
    if (StartsWith(m, "o_play:")) relayed.push_back(VexelUtil::split(m.substr(7), '`').at(2));
  EXPECT_EQ(relayed, played);

  ASSERT_GE(lib.got.size(), 4u);
  EXPECT_TRUE(StartsWith(lib.got[0], "connected:"));
  EXPECT_TRUE(StartsWith(lib.got[1], "joined_room:"));
  EXPECT_TRUE(StartsWith(lib.got[2], "o_join:"));
  EXPECT_TRUE(StartsWith(lib.got[3], "o_start:"));
  for (size_t i = 0; i < lib.got.size(); ++i) {
    SCOPED_TRACE(lib.got[i]);
    EXPECT_TRUE(lib.onMainThread[i]);
    // One message per call: no second record glued on.
    for (const char* prefix : {"connected:", "joined_room:", "o_join:", "o_start:", "o_play:", "scores:"})
      EXPECT_EQ(lib.got[i].find(prefix, 1), std::string::npos);
  }
  // The library's own plays reach the peer in order too.
  for (size_t i = 5; i < 9; ++i) service.Send(lib.Play(i));
  EXPECT_EQ(PeerSawPlays(4), WordsOf(5, 4));
}

// The library's frames are small: each goes out at once instead of waiting for the previous one's
// acknowledgement (wss:// in WssChecksTheCertificateAndTheHostName).
TEST_F(SocketServiceTest, TheConnectionSendsWithoutDelay) {
  StartService(Settings(Direct()));
  service.Connect();
  ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 1; }));
  NoDelayCount n = ClientSocketsTo(server->Port());
  EXPECT_EQ(n.sockets, 1);
  EXPECT_EQ(n.noDelay, 1);
}

TEST_F(SocketServiceTest, ReopensAfterACutAndSendsThePlaysKeptMeanwhileRightAfterTheRejoin) {
  StartService(Settings(ThroughProxy()));
  StartGame();
  ASSERT_FALSE(HasFailure());
  proxy.Cut();
  ASSERT_TRUE(Pump([&] { return log.Has("socket connection lost"); }));
  // Three plays while the connection is down: kept, not lost.
  for (size_t i = 0; i < 3; ++i) service.Send(lib.Play(i));
  std::this_thread::sleep_for(300ms);  // several failed attempts against the closed proxy
  EXPECT_EQ(proxy.Live(), 0);
  proxy.Resume();
  ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 2; }));
  // The rejoin takes the seat back (the secret names it), and the kept plays follow it in order.
  EXPECT_EQ(PeerSawPlays(3), WordsOf(0, 3));
  service.Send(lib.Play(3));
  EXPECT_EQ(PeerSawPlays(1), WordsOf(3, 1));
  EXPECT_TRUE(log.Has("socket sent 3 kept messages after the join"));

  // Every handshake carried the secret; no log line ever did.
  std::vector<std::string> requests = proxy.Requests();
  ASSERT_GE(requests.size(), 2u);
  for (const std::string& r : requests) EXPECT_TRUE(StartsWith(r, "GET /?session=" + SecretA + " HTTP/1.1")) << r;
  std::lock_guard<std::mutex> g(log.lock);
  for (const std::string& line : log.lines) EXPECT_EQ(line.find(SecretA), std::string::npos) << line;
}

TEST_F(SocketServiceTest, ASilentConnectionIsLostAtTheReadTimeOutAndReopened) {
  MySocketSettings s = Settings(ThroughProxy());
  s.readTimeoutSeconds = 0.6;
  StartService(s);
  StartGame();
  ASSERT_FALSE(HasFailure());
  proxy.Freeze();  // no pong comes back
  ASSERT_TRUE(Pump([&] { return log.Has("read time-out"); }, 3000ms));
  proxy.Thaw();
  ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 2; }));
  service.Send(lib.Play(0));
  EXPECT_EQ(PeerSawPlays(1), WordsOf(0, 1));
}

TEST_F(SocketServiceTest, KeptMessagesAreDroppedAfterTheWindowAndNothingReopensUntilTheNextConnect) {
  MySocketSettings s = Settings(ThroughProxy());
  s.reconnectWindowSeconds = 0.5;
  StartService(s);
  StartGame();
  ASSERT_FALSE(HasFailure());
  proxy.Cut();
  ASSERT_TRUE(Pump([&] { return log.Has("socket connection lost"); }));
  service.Send(lib.Play(0));
  service.Send(lib.Play(1));
  ASSERT_TRUE(Pump([&] { return log.Has("2 kept messages dropped"); }, 2000ms));
  EXPECT_TRUE(log.Has("stopped reopening"));
  // The library is told, through the callback, once.
  ASSERT_TRUE(Pump([&] { return lib.Count("disconnected:lost`") == 1; }));
  proxy.Resume();
  int accepted = proxy.Accepted();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(proxy.Accepted(), accepted) << "no attempt after the window";
  // The library's next connect opens a connection again; the dropped plays never arrive.
  service.Connect();
  ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 2; }));
  service.Send(lib.Play(2));
  EXPECT_EQ(PeerSawPlays(1), WordsOf(2, 1));
}

// A join the server refuses (it closes with 1008 and its reason) would be refused again: the service
// does not reopen, and the library hears the refusal with the server's reason.
TEST_F(SocketServiceTest, AJoinTheServerRefusesIsNotReopenedAndTheLibraryIsTold) {
  StartService(Settings(ThroughProxy()));
  lib.join = "99`join_room`anna`3`f8`1250,4";  // no room 99
  service.Connect();
  ExpectToldOnceAndNotReopened("disconnected:refused`join refused: room");
  // The library's next connect (another room) is taken.
  lib.join = JoinA;
  service.Connect();
  ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 2; }));
  EXPECT_EQ(lib.Count("disconnected:"), 1);
}

// A server with no room for a join closes with 1013 ("try again later"): reopening at once would send
// it the same join while it is loaded, so the service does not reopen, and the library hears it.
TEST_F(SocketServiceTest, AJoinTheServerHasNoRoomForIsNotReopenedAndTheLibraryIsTold) {
  server->Shutdown();
  MyServerOptions o;
  std::string error;
  // Two connections, one of them kept for the games under way: once a peer waits in a room, the
  // library's connection comes from the reserve and its join finds the server full.
  ASSERT_TRUE(ServerOptions::Parse(
      {"--port", "0", "--bot-wait", "-1", "--threads", "2", "--max-connections", "2", "--connection-reserve", "1"}, o,
      error))
      << error;
  server = std::make_unique<GlyphServer>();
  ASSERT_TRUE(server->Start(o, &Words()));
  ASSERT_TRUE(peer.Connect("127.0.0.1", server->Port(), "/?session=" + SecretB));
  std::string m;
  ASSERT_EQ(peer.Receive(m, 3000), 1);
  ASSERT_TRUE(peer.SendText(JoinB));
  ASSERT_TRUE(Pump([&] { return server->Hub().QueuedCount() == 1; }));
  StartService(Settings(ThroughProxy()));
  service.Connect();
  ExpectToldOnceAndNotReopened("disconnected:busy`server full, try again later");
}

TEST_F(SocketServiceTest, DisconnectWritesEverythingHandedOverAndDeliversNothingAfter) {
  StartService(Settings(Direct()));
  StartGame();
  ASSERT_FALSE(HasFailure());
  for (size_t i = 0; i < 4; ++i) service.Send(lib.Play(i));
  service.Disconnect();
  size_t seen = lib.got.size();
  EXPECT_EQ(PeerSawPlays(4), WordsOf(0, 4));
  // The server's score lists for those plays come after the library closed: not delivered.
  std::this_thread::sleep_for(200ms);
  eng::MainThreadQueue::drain();
  EXPECT_EQ(lib.got.size(), seen);
}

// What the library sends while it wants no connection (the tutorial's plays before the first connect,
// a play after a disconnect) is dropped, not kept for the next connection.
TEST_F(SocketServiceTest, MessagesSentWhileNoConnectionIsWantedNeverReachTheServer) {
  StartService(Settings(Direct()));
  service.Send("tutorial`play`0`NET`3`3");
  StartGame();
  ASSERT_FALSE(HasFailure());
  service.Disconnect();
  service.Send(lib.Play(0));
  service.Connect();
  ASSERT_TRUE(Pump([&] { return lib.Count("connected:") == 2; }));
  service.Send(lib.Play(1));
  EXPECT_EQ(PeerSawPlays(1), WordsOf(1, 1)) << "the play sent between the disconnect and the connect went out";
  const std::string metrics = server->Hub().MetricsText();
  EXPECT_NE(metrics.find("glyph_plays_rejected_total{reason=\"game\"} 0\n"), std::string::npos)
      << "the play sent before the first connect went out";
  EXPECT_TRUE(log.Has("socket not connecting: a message dropped"));
}

TEST_F(SocketServiceTest, WssChecksTheCertificateAndTheHostName) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("glyph-tls-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "good");
  std::filesystem::create_directories(dir / "other");
  ASSERT_TRUE(online::MakeCertificate((dir / "good").string(), "DNS:localhost,IP:127.0.0.1"));
  ASSERT_TRUE(online::MakeCertificate((dir / "other").string(), "DNS:elsewhere.test"));
  struct Row {
    const char* name;
    const char* cert;   // the server's
    const char* trust;  // the client's ("" : the system's)
    const char* host;
    bool connects;
  } rows[] = {
      {"good name", "good", "good", "localhost", true},
      {"good address", "good", "good", "127.0.0.1", true},
      {"certificate for another name", "other", "other", "localhost", false},
      {"certificate nobody vouches for", "good", "", "localhost", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MyServerOptions o;
    std::string error;
    std::string certDir = (dir / row.cert).string();
    ASSERT_TRUE(ServerOptions::Parse(
        {"--port", "0", "--threads", "1", "--tls-cert", certDir + "/cert.pem", "--tls-key", certDir + "/key.pem"}, o,
        error))
        << error;
    GlyphServer tls;
    ASSERT_TRUE(tls.Start(o, &Words()));
    MySocketSettings s = Settings(std::string("wss://") + row.host + ":" + std::to_string(tls.Port()) + "/");
    if (row.trust[0]) s.caFile = (dir / row.trust / "cert.pem").string();
    lib = Library{};
    lib.service = &service;
    StartService(s);
    service.Connect();
    bool greeted = Pump([&] { return lib.Count("connected:") == 1; }, row.connects ? 5000ms : 1500ms);
    EXPECT_EQ(greeted, row.connects);
    if (row.connects) {
      NoDelayCount n = ClientSocketsTo(tls.Port());
      EXPECT_EQ(n.sockets, 1);
      EXPECT_EQ(n.noDelay, 1);
    }
    if (!row.connects) {
      EXPECT_TRUE(log.Has("socket attempt failed (tls"));
      EXPECT_EQ(tls.Hub().Metrics().connectionsTotal.load(), 0) << "no upgrade, so the secret never went out";
    }
    service.Stop();
    tls.Shutdown();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
