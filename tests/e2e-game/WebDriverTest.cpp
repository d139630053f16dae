// The game's web requests and downloads through glyph-raiders in driver mode: the web bases follow the
// game server the program plays on (the embedded one once it listens, or --server), with --api-url and
// --content-url standing over them; against the embedded server, "execute_url" then its result (the
// server's versions, a missing route), and downloads through the desktop download service: a file of
// the content store (with and without the no-cache parameter), a missing file, a path outside the data
// folder, and the once-per-interval rule (a second request within the interval is never made).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/DriverProcess.h"

namespace e2e {
namespace {

Json Ok(DriverProcess& p, const Json& command) {
  Json a = p.Send(command);
  EXPECT_EQ(a.value("ok", false), true) << command.dump() << " -> " << a.dump();
  return a;
}

struct Event {
  std::string name, text;
};

// Runs frames until `done` holds for the events seen so far (real time passes between the frames:
// the answers come from other threads), within a generous bound.
std::vector<Event> EventsUntil(DriverProcess& p, std::vector<Event>* seen,
                               const std::function<bool(const std::vector<Event>&)>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done(*seen) && std::chrono::steady_clock::now() < until) {
    Ok(p, {{"cmd", "frames"}, {"n", 2}});
    const Json web = Ok(p, {{"cmd", "web"}});
    for (const Json& e : web["events"]) seen->push_back({e["name"].get<std::string>(), e["text"].get<std::string>()});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return *seen;
}
bool Has(const std::vector<Event>& events, const std::string& name, const std::string& text) {
  for (const Event& e : events)
    if (e.name == name && e.text == text) return true;
  return false;
}
size_t Count(const std::vector<Event>& events, const std::string& name) {
  size_t n = 0;
  for (const Event& e : events) n += e.name == name;
  return n;
}

TEST(WebDriver, TheWebBasesFollowTheGameServerUnlessSet) {
  struct Case {
    std::vector<std::string> args;
    std::string api, content;
  };
  const Case cases[] = {
      {{"--server", "ws://127.0.0.1:9/"}, "http://127.0.0.1:9/api/", "http://127.0.0.1:9/content/"},
      {{"--server", "wss://games.example.org/play?session=ab"},
       "https://games.example.org/api/",
       "https://games.example.org/content/"},
      {{"--server", "ws://127.0.0.1:9/", "--api-url", "http://127.0.0.1:7/v1/"},
       "http://127.0.0.1:7/v1/",
       "http://127.0.0.1:9/content/"},
      {{"--content-url", "https://cdn.example.org/c/"}, "http://127.0.0.1:8765/api/", "https://cdn.example.org/c/"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--fake-host"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    DriverProcess p(args);
    Json web = Ok(p, {{"cmd", "web"}});
    EXPECT_EQ(web["api"], c.api) << c.args.back();
    EXPECT_EQ(web["content"], c.content) << c.args.back();
  }
  DriverProcess bad({"--fake-host", "--api-url", "ftp://127.0.0.1/"});
  EXPECT_EQ(bad.WaitExit(), 2);
}

TEST(WebDriver, RequestsAndDownloadsReachTheEmbeddedServer) {
  DriverProcess p;
  // The embedded server starts beside the first frames; the bases follow once it listens.
  std::string api;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    Ok(p, {{"cmd", "frames"}, {"n", 2}});
    api = Ok(p, {{"cmd", "web"}})["api"].get<std::string>();
    if (api != "http://127.0.0.1:8765/api/") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(api.rfind("http://127.0.0.1:", 0), 0u) << api;
  ASSERT_NE(api, "http://127.0.0.1:8765/api/");
  Ok(p, {{"cmd", "calls"}});  // forget the calls so far

  // The server's versions, then a route it does not have; each result follows its "execute_url".
  std::vector<Event> seen;
  Ok(p, {{"cmd", "execute_url"}, {"tag", "v"}, {"path", "versions"}});
  Ok(p, {{"cmd", "execute_url"}, {"tag", "t1"}, {"path", "no-such-route"}});
  EventsUntil(p, &seen, [](const std::vector<Event>& e) { return Count(e, "execute_url_result") == 2; });
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].name, "execute_url");
  EXPECT_EQ(seen[1].name, "execute_url");
  // The body is the versions text "connected:" carries: two numbers and a comma.
  const std::string versions = seen[2].text.rfind("S^v^", 0) == 0 ? seen[2].text.substr(4) : "";
  EXPECT_EQ(versions.find_first_not_of("0123456789,\n"), std::string::npos) << seen[2].text;
  EXPECT_NE(versions.find(','), std::string::npos) << seen[2].text;
  EXPECT_EQ(seen[3].text, "F^t1");

  // A file of the content store past any cache (no interval recorded), then into a folder not there yet.
  seen.clear();
  Ok(p, {{"cmd", "download"}, {"name", "welcome.txt"}, {"local", "dl/fresh.txt"}, {"noCache", true}});
  Ok(p, {{"cmd", "download"}, {"name", "welcome.txt"}, {"local", "dl/welcome.txt"}, {"interval", 3600}});
  EventsUntil(p, &seen, [](const std::vector<Event>& e) { return Count(e, "on_download_file") == 2; });
  EXPECT_TRUE(Has(seen, "on_download_file", "welcome.txt|dl/welcome.txt|S"));
  const std::filesystem::path data = std::filesystem::path(p.DataDir()) / "data";
  for (const char* local : {"dl/welcome.txt", "dl/fresh.txt"}) {
    std::ifstream in(data / local);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("content store"), std::string::npos) << local << ": " << text;
  }
  bool fresh = false;
  for (const Event& e : seen)
    fresh |= e.text.rfind("welcome.txt?parm1=", 0) == 0 && e.text.find("|dl/fresh.txt|S") != std::string::npos;
  EXPECT_TRUE(fresh);
  Ok(p, {{"cmd", "calls"}});

  // A missing file fails; asked again within its interval it is not fetched at all.
  seen.clear();
  for (int i = 0; i < 2; i++)
    Ok(p, {{"cmd", "download"}, {"name", "no-such-file.txt"}, {"local", "dl/a.txt"}, {"interval", 3600}});
  // A path leaving the data folder fails without writing anything.
  Ok(p, {{"cmd", "download"}, {"name", "x.txt"}, {"local", "../escape.txt"}});
  EventsUntil(p, &seen, [](const std::vector<Event>& e) { return Count(e, "on_download_file") >= 2; });
  EXPECT_TRUE(Has(seen, "on_download_file", "no-such-file.txt|dl/a.txt|F"));
  EXPECT_TRUE(Has(seen, "on_download_file", "x.txt|../escape.txt|F"));
  Ok(p, {{"cmd", "frames"}, {"n", 30}});
  EventsUntil(p, &seen, [](const std::vector<Event>&) { return true; });
  EXPECT_EQ(Count(seen, "on_download_file"), 2u);
  size_t asked = 0;
  const Json calls = Ok(p, {{"cmd", "calls"}});
  for (const Json& c : calls["calls"])
    if (c["op"] == "DownloadFile") {
      ++asked;
      EXPECT_EQ(c["args"][0].get<std::string>().rfind(api.substr(0, api.size() - 4) + "content/", 0), 0u) << c.dump();
    }
  EXPECT_EQ(asked, 2u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p.DataDir()) / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p.DataDir()) / "data" / "dl" / "a.txt"));
}

}  // namespace
}  // namespace e2e
