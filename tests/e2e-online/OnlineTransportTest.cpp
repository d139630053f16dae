// glyph-raiders online, at the transport level: the real program in driver mode on the real clock, with
// its own data folder, against a real glyph-server started on a free port (behind a loopback proxy that
// can cut the connection), or against the server embedded in the program. Games are a few seconds long
// (--dev-game-seconds on the client, --game-seconds on the server).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "hosts/services/PrefStore.h"
#include "tests/e2e-online/OnlineHarness.h"

namespace {

using online::OnlineClient;
using online::OnlineWaits;

TEST(OnlineTransport, SecretGoesInEveryHandshakeNeverInALogAndACutIsReopenedIntoTheSameSeat) {
  online::ServerProcess server;
  ASSERT_TRUE(server.Start({"--bot-wait", "1", "--game-seconds", "12", "--seed", "3"}));
  online::CutProxy proxy;
  ASSERT_TRUE(proxy.Start(server.Port()));
  OnlineClient client("ws://127.0.0.1:" + std::to_string(proxy.Port()) + "/", 12);
  ASSERT_TRUE(client.Running());

  ASSERT_TRUE(client.EnterStartRoom());
  ASSERT_TRUE(client.WaitFor(
      [](const e2e::Json& s) { return s["joinId"].get<std::string>().rfind("subroom:", 0) == 0; }, OnlineWaits::Match))
      << "a bot joins within the server's bot wait and the game starts";
  std::string joinId = client.State()["joinId"];

  proxy.Cut();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  proxy.Resume();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(OnlineWaits::Reconnect);
  while (server.Metric("glyph_rejoins_total") < 1 && std::chrono::steady_clock::now() < deadline) client.Wait(0.1);
  EXPECT_EQ(server.Metric("glyph_rejoins_total"), 1) << "the host reopened and the library rejoined its seat";
  e2e::Json state = client.State();
  EXPECT_EQ(state["joinId"], joinId);
  EXPECT_TRUE(state["hasConnected"].get<bool>());

  std::string secret = client.SessionSecret();
  ASSERT_EQ(secret.size(), 32u);
  std::vector<std::string> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u) << "the first connection and the reopened one";
  for (const std::string& r : requests) EXPECT_EQ(r.rfind("GET /?session=" + secret + " ", 0), 0u) << r;
  std::string clientLog = client.Log();
  EXPECT_NE(clientLog.find("socket connection lost"), std::string::npos) << clientLog;
  EXPECT_EQ(clientLog.find(secret), std::string::npos) << "the client logged its secret";
  EXPECT_EQ(server.Log().find(secret), std::string::npos) << "the server logged the secret";
  EXPECT_EQ(client.Prefs().dump().find(secret), std::string::npos) << "driver mode showed the secret";
}

TEST(OnlineTransport, ALoneClientPlaysAShortGameToItsEndOnTheEmbeddedServer) {
  constexpr int GameSeconds = 6;
  OnlineClient client("", GameSeconds);  // no --server: the game server runs inside the program
  ASSERT_TRUE(client.Running());
  ASSERT_TRUE(client.EnterStartRoom());
  ASSERT_TRUE(client.WaitFor([](const e2e::Json& s) { return !s["game"].is_null(); }, OnlineWaits::Match))
      << "the embedded server seats a bot well within the lobby's 15 s";
  // The clock runs out on the game screen, and the bot's plays came in live on the way.
  ASSERT_TRUE(client.WaitFor(
      [](const e2e::Json& s) {
        const e2e::Json& g = s["game"];
        if (g.is_null() || !g["timeRemaining"].is_number() || g["timeRemaining"].get<double>() > 0) return false;
        for (const auto& p : g["players"])
          if (p["name"].get<std::string>().rfind("Bot_", 0) == 0 && p["score"].get<int>() > 0) return true;
        return false;
      },
      online::GameEndWait(client.State(), GameSeconds)))
      << client.State().dump();
  EXPECT_NE(client.Log().find("embedded server on 127.0.0.1:"), std::string::npos);
}

}  // namespace
