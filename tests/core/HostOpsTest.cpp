// Host operations with a rule of their own, checked against the recording fake host.
#include <climits>
#include <thread>

#include "economy/MyLevel.h"
#include "engine/net/HttpClient.h"
#include "host/JniUtils.h"
#include "tests/core/FrameTestSupport.h"

namespace {

using HostOps = FrameTest;
using Call = FakeHost::Call;

TEST_F(HostOps, OpenUrlAddsASchemeOnlyWhenThereIsNone) {
  struct Row {
    const char *in, *out;
  } rows[] = {
      {"example.com/x", "http://example.com/x"},
      {"https://example.com", "https://example.com"},
      {"http://example.com", "http://example.com"},
      {"HTTPS://example.com", "http://HTTPS://example.com"},
      {"", "http://"},
  };
  for (const Row& r : rows) {
    VexelUtil::OpenURL(r.in);
    EXPECT_EQ(host.calls.back(), (Call{"OpenURL", {r.out}})) << r.in;
  }
}

TEST_F(HostOps, InterstitialNeverShownAfterAPurchase) {
  VexelUtil::ShowInterstitial();
  EXPECT_EQ(host.Count("ShowInterstitial"), 1);
  // Set directly in the fake host's preferences, with no purchase flow run. The count staying at 1
  // then shows that the second request never reached the host.
  host.prefs["HasMadePurchase"] = true;
  VexelUtil::ShowInterstitial();
  EXPECT_EQ(host.Count("ShowInterstitial"), 1);
}

TEST_F(HostOps, LaunchPurchaseShowsTheBusyStateBeforeAskingTheHost) {
  std::vector<std::string> opsAtEvent;
  bool busyAtEvent = false;
  // The observer takes its picture at the moment of the event, because the order of event and host
  // calls can't be recovered afterwards. It captures locals by reference, so it is removed before
  // the test returns.
  eng::NotificationCenter::getInstance()->addObserver(
      this, [&](eng::Ref*) { opsAtEvent = host.Ops(), busyAtEvent = IsPurchaseOn; }, "purchase_changed");
  IsPurchaseOn = false;
  VexelUtil::LaunchPurchase("coins_3000");
  eng::NotificationCenter::getInstance()->removeAllObservers(this);
  EXPECT_TRUE(busyAtEvent);
  // Means something only together with the check above: the list starts out empty, and busyAtEvent
  // being true is what proves that the observer ran.
  EXPECT_TRUE(opsAtEvent.empty());
  EXPECT_EQ(SKU_LAST, "coins_3000");
  EXPECT_EQ(host.calls,
            (std::vector<Call>{{"AnalyticsRecordEvent", {"Purchase:coins_3000"}}, {"LaunchPurchase", {"coins_3000"}}}));
  VexelUtil::SetPurchaseOn(false);
  EXPECT_FALSE(IsPurchaseOn);
}

TEST_F(HostOps, InputBoxAndToastTurnBarsIntoLineFeeds) {
  // Title and message are looked up here as keys, and a text that is no key is used as it stands.
  // Bars become line feeds in the message only; "Literal|title" keeps its bar.
  MyStrings = {{"input_player_name", "Your Name"}, {"input_player_name_text", "Type it|then OK"}};
  // Given a known start so that the check after the call doesn't rest on what an earlier test left
  // behind.
  InputCurrent = static_cast<InputType>(3);
  VexelUtil::ShowInputBox(InputPlayerName, "input_player_name", "input_player_name_text", "Zo\xc3\xab");
  EXPECT_EQ(InputCurrent, InputPlayerName);
  EXPECT_EQ(host.calls.back(), (Call{"ShowInputBox", {"Your Name", "Type it\nthen OK", "Zo\xc3\xab"}}));
  VexelUtil::ShowInputBox(InputPlayerName, "Literal|title", "plain|text", "");
  EXPECT_EQ(host.calls.back(), (Call{"ShowInputBox", {"Literal|title", "plain\ntext", ""}}));
  VexelUtil::ShowToast("a|b||c");
  EXPECT_EQ(host.calls.back(), (Call{"ShowToast", {"a\nb\n\nc"}}));
}

TEST_F(HostOps, ForwardersPassArgumentsUnchanged) {
  VexelUtil::SocketSendMsg("play:1`abc");
  VexelUtil::ScheduleNotification(600);
  VexelUtil::GoToStoreLink("");
  VexelUtil::AnalyticsRecordView("Lobby");
  VexelUtil::GetPhoto(true, "/photos", "me.jpg");
  VexelUtil::CopyFile("/a", "/a");  // same path: skipped
  VexelUtil::CopyFile("/a", "/b");
  VexelUtil::RestorePurchases();
  EXPECT_EQ(GetPhotoFolder, "/photos");
  // The whole list is compared, so an extra call fails too. RestorePurchases has no entry in it,
  // and numbers and flags are recorded as text, 600 as "600".
  EXPECT_EQ(host.calls, (std::vector<Call>{{"SocketSendMsg", {"play:1`abc"}},
                                           {"ScheduleNotification", {"600"}},
                                           {"GoToGooglePlayLink", {""}},
                                           {"AnalyticsRecordView", {"Lobby"}},
                                           {"GetPhoto", {"true", "/photos", "me.jpg"}},
                                           {"CopyFile", {"/a", "/b"}}}));
}

TEST_F(HostOps, DownloadsWaitTheirIntervalAndNoCacheAddsARandomParameter) {
  // Due times are kept between calls, so entries from an earlier test could hold back the first
  // download here.
  MyDownloads.clear();
  AWS_S3 = "http://store.test/";
  VexelUtil::DownloadFile("tips.txt", "/d/tips.txt", false, 3600);
  VexelUtil::DownloadFile("tips.txt", "/d/tips.txt", false, 3600);
  EXPECT_EQ(host.Count("DownloadFile"), 1);
  eng::Clock::advance(3599);
  VexelUtil::DownloadFile("tips.txt", "/d/tips.txt", false, 3600);
  EXPECT_EQ(host.Count("DownloadFile"), 1);
  // The wait ends at exactly 3600 seconds: refused at 3599, allowed one second later. This also
  // shows that a refused try doesn't restart the wait, or this one would be refused as well.
  eng::Clock::advance(1);
  VexelUtil::DownloadFile("tips.txt", "/d/tips.txt", false, 3600);
  EXPECT_EQ(host.Count("DownloadFile"), 2);
  EXPECT_EQ(host.calls.back(), (Call{"DownloadFile", {"http://store.test/tips.txt", "/d/tips.txt"}}));

  // An interval of -1 means no wait, so the three calls go through and the count rises from 2 to
  // 5.
  for (int i = 0; i < 3; i++) VexelUtil::DownloadFile("every.txt", "/d/e", false, -1);
  EXPECT_EQ(host.Count("DownloadFile"), 5);

  // A due time that wrapped round would lie in the past and let the second call through. The count
  // must rise by one only, from 5 to 6.
  VexelUtil::DownloadFile("once.txt", "/d/o", false, LONG_MAX);  // no overflow of the due time
  VexelUtil::DownloadFile("once.txt", "/d/o", false, LONG_MAX);
  EXPECT_EQ(host.Count("DownloadFile"), 6);

  srand48(7);
  VexelUtil::DownloadFile("fresh.txt", "/d/f", true, -1);
  const std::string url = host.calls.back().args[0];
  const std::string prefix = "http://store.test/fresh.txt?parm1=";
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const std::string number = url.substr(prefix.size());
  // An empty number would slip past the digit check, since find_first_not_of returns npos for it
  // too, and would make std::stol throw.
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
  EXPECT_LT(std::stol(number), 100000);
  MyDownloads.clear();
}

}  // namespace

namespace {

TEST_F(HostOps, WebRequestAnswersBecomeTaggedEvents) {
  std::vector<std::string> got;
  eng::NotificationCenter::getInstance()->addObserver(
      this, [&](eng::Ref* p) { got.push_back(static_cast<eng::RefString*>(p)->getString()); }, "execute_url_result");
  int sent = 0;
  eng::NotificationCenter::getInstance()->addObserver(
      this, [&](eng::Ref*) { sent++; }, "execute_url");

  // The text is S or F, the tag, then the body on success, joined with "^". The body's own "^"
  // isn't escaped, so a reader must split off only the first two fields.
  eng::HttpResponse ok;
  ok.tag = "news";
  ok.succeeded = true;
  ok.body = "a^b^c";
  VexelUtil::ExecuteUrlResult(ok);
  eng::HttpResponse failed;
  failed.tag = "news";
  VexelUtil::ExecuteUrlResult(failed);
  Frames(1);
  EXPECT_EQ(got, (std::vector<std::string>{"S^news^a^b^c", "F^news"}));

  // A real request to a closed loopback port fails and is announced the same way.
  got.clear();
  AWS_SERVER = "http://127.0.0.1:1/";
  VexelUtil::ExecuteUrl("probe", "status");
  EXPECT_EQ(sent, 1);
  // The answer comes from a real request, so the time isn't known. The loop stops at the first
  // answer and gives up after 500 rounds, at least five seconds; the frame in each round lets the
  // event be delivered.
  for (int i = 0; i < 500 && got.empty(); i++) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  eng::NotificationCenter::getInstance()->removeAllObservers(this);
  EXPECT_EQ(got, (std::vector<std::string>{"F^probe"}));
}

}  // namespace
