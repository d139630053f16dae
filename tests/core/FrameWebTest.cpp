// Where web requests and downloads go, and a failed download's retry time, against the recording host.
#include "host/HostCallbacks.h"
#include "tests/core/FrameTestSupport.h"

namespace {

using FrameWeb = FrameTest;
using Call = FakeHost::Call;

// The scheme turns from ws into http and from wss into https, host and port are kept, and any
// path, query or fragment is dropped before "api/" or "content/" is added. Another scheme, an
// empty host or a user name before the host is refused.
TEST_F(FrameWeb, TheWebBasesFollowTheGameServersAddress) {
  const std::string savedServer = AWS_SERVER, savedStore = AWS_S3;
  struct Row {
    const char* server;
    const char* api;  // "" when the address is refused
    const char* content;
  } rows[] = {
      {"ws://127.0.0.1:40123/", "http://127.0.0.1:40123/api/", "http://127.0.0.1:40123/content/"},
      {"ws://127.0.0.1:40123", "http://127.0.0.1:40123/api/", "http://127.0.0.1:40123/content/"},
      {"wss://play.example.org/?session=ab12", "https://play.example.org/api/", "https://play.example.org/content/"},
      {"wss://play.example.org:9443/game#x", "https://play.example.org:9443/api/",
       "https://play.example.org:9443/content/"},
      {"ws://[::1]:8765/", "http://[::1]:8765/api/", "http://[::1]:8765/content/"},
      {"http://127.0.0.1:8765/", "", ""},
      {"ws:///", "", ""},
      {"ws://", "", ""},
      {"ws://user@host/", "", ""},
      {"", "", ""},
  };
  for (const Row& r : rows) {
    // Marker values set before each row show that a refused address leaves both bases as they
    // were.
    AWS_SERVER = "kept-api";
    AWS_S3 = "kept-content";
    const bool ok = *r.api != 0;
    EXPECT_EQ(VexelUtil::SetWebBases(r.server), ok) << r.server;
    EXPECT_EQ(AWS_SERVER, ok ? r.api : "kept-api") << r.server;
    EXPECT_EQ(AWS_S3, ok ? r.content : "kept-content") << r.server;
  }
  AWS_SERVER = savedServer;
  AWS_S3 = savedStore;
}

// The retry time is recorded when the download is asked for, so a failure does not bring it forward.
TEST_F(FrameWeb, AFailedDownloadIsNotRetriedBeforeItsTime) {
  const std::string savedStore = AWS_S3;
  AWS_S3 = "http://127.0.0.1:8765/content/";
  MyDownloads.clear();
  std::vector<std::string> results;
  // The callback writes to a local vector, so the observer has to be removed before this test
  // returns.
  eng::NotificationCenter::getInstance()->addObserver(
      this, [&](eng::Ref* p) { results.push_back(static_cast<eng::RefString*>(p)->getString()); }, "on_download_file");
  VexelUtil::DownloadFile("tips/en.txt", "/data/tips.txt", false, 600);
  ASSERT_EQ(host.Count("DownloadFile"), 1);
  // The first recorded argument identifies the request, and passing it back ties this failure to
  // that download; the "F" at the end of the notification reports it.
  HostCallbacks::DownloadFileResult(host.Last("DownloadFile")->args[0], "/data/tips.txt", false, "");
  Frames(1);
  EXPECT_EQ(results, (std::vector<std::string>{"tips/en.txt|/data/tips.txt|F"}));
  VexelUtil::DownloadFile("tips/en.txt", "/data/tips.txt", false, 600);
  EXPECT_EQ(host.Count("DownloadFile"), 1);
  // The wait runs from the first request, and the frame above has already used a little of it, so
  // 600 s more is enough for the third call to reach the host.
  eng::Clock::advance(600);
  VexelUtil::DownloadFile("tips/en.txt", "/data/tips.txt", false, 600);
  EXPECT_EQ(host.Count("DownloadFile"), 2);
  eng::NotificationCenter::getInstance()->removeAllObservers(this);
  MyDownloads.clear();
  AWS_S3 = savedStore;
}

}  // namespace
