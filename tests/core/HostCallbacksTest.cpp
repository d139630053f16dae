// The native callbacks: what each stores and posts, and callbacks with malformed arguments.
#include <functional>
#include <set>

#include "economy/MyLevel.h"
#include "host/HostCallbacks.h"
#include "tests/core/FrameTestSupport.h"

namespace {

using HostCallbacksTest = FrameTest;

// Records posts in the order they arrive, so a test can compare names, payloads, order and number
// at once. The observers are registered under this object's address and their lambdas keep that
// pointer, so it must stay in place until the destructor removes them.
struct Seen {
  std::vector<std::pair<std::string, std::string>> events;  // name, payload text ("" for none)
  void Observe(const std::vector<std::string>& names) {
    for (const std::string& name : names)
      eng::NotificationCenter::getInstance()->addObserver(
          this,
          [this, name](eng::Ref* p) {
            // The cast gives null both for a post without payload and for a payload of another
            // type, so both are logged as "". An empty text in the expected events therefore can't
            // be told apart from no payload at all.
            auto* s = dynamic_cast<eng::RefString*>(p);
            events.push_back({name, s ? s->getString() : ""});
          },
          name);
  }
  ~Seen() { eng::NotificationCenter::getInstance()->removeAllObservers(this); }
};

// The names watched for stray posts. An event left out of this list would go unnoticed, so a row
// that expects silence proves it only for these names.
const std::vector<std::string> AllEvents = {"socket_msg",       "dialog_ok",        "keyboard_text_changed",
                                            "keyboard_closed",  "edittext_closed",  "grabbed_photo",
                                            "on_download_file", "my_event",         "onResume",
                                            "onPause",          "purchase_changed", "failed_purchase"};

// Every callback the host may call, called by its name: what it stores and what it posts (a handed-over
// notification arrives on the next frame, so each call is followed by one).
TEST_F(HostCallbacksTest, EachCallbackCalledByNameStoresItsTextAndPostsItsEvent) {
  using Events = std::vector<std::pair<std::string, std::string>>;
  struct Row {
    const char* name;
    std::vector<std::string> args;
    Events events;
    const std::string* global;    // the global that must hold args[0], or nullptr
    std::function<void()> check;  // what else the call must have changed, or nothing
  } rows[] = {
      {"SocketMsg", {"o_chat:hi`~^,:"}, {{"socket_msg", "o_chat:hi`~^,:"}}, nullptr, {}},
      {"DialogOK", {"Zo\xc3\xab\xf0\x9f\x98\x80"}, {{"dialog_ok", ""}}, &StrKeyboardText, {}},
      {"KeyboardTextChanged", {"typed"}, {{"keyboard_text_changed", ""}}, &StrKeyboardText, {}},
      {"KeyboardClosed", {}, {{"keyboard_closed", ""}}, nullptr, {}},
      {"EditTextClosed", {}, {{"edittext_closed", ""}}, nullptr, {}},
      {"GrabbedPhotoCallback", {"/sd/p.jpg"}, {{"grabbed_photo", ""}}, &GotPhotoPath, {}},
      {"OnDownloadFile", {"host text"}, {{"on_download_file", "host text"}}, nullptr, {}},
      {"DownloadFileResult",
       {"http://store.test/pics/a.png", "/data/a.png", "true", "unused"},
       {{"on_download_file", "pics/a.png|/data/a.png|S"}},
       nullptr,
       {}},
      {"PostNotification", {"my_event", "payload", "false"}, {{"my_event", "payload"}}, nullptr, {}},
      {"PostNotification", {"my_event", "later", "true"}, {{"my_event", "later"}}, nullptr, {}},
      {"CPlusOnResume", {}, {{"onResume", ""}}, nullptr, {}},
      {"CPlusOnPause", {}, {{"onPause", ""}}, nullptr, {}},
      {"jniInit",
       {"21", "2.0", "1.5", "9.7", "/d"},
       {},
       nullptr,
       [] {
         EXPECT_EQ(AndroidSDK, 21);
         EXPECT_EQ(VersionLocal, "2.0");
         EXPECT_FLOAT_EQ(Density, 1.5f);
         EXPECT_FLOAT_EQ(DeviceSize, 9.7f);
         EXPECT_EQ(MainFolder, "/d");
       }},
      {"IABInfo",
       {"qb.frame_test_sku`$1.99"},
       {},
       nullptr,
       [] { EXPECT_EQ(IABPriceServer["frame_test_sku"], "$1.99"); }},
      {"IABCallback",
       {"Error"},
       {{"purchase_changed", ""}, {"purchase_changed", ""}, {"failed_purchase", ""}},
       nullptr,
       [] { EXPECT_FALSE(IsPurchaseOn); }},
  };
  AWS_S3 = "http://store.test/";
  // Emptied first so that the IABInfo row can find only what its own call stored. The lookup there
  // uses operator[], which adds an empty string for a missing key, so a price that wasn't stored
  // fails the comparison.
  IABPriceServer.clear();
  // Starts as true, otherwise the IABCallback row's check for false would pass without the call
  // changing anything.
  IsPurchaseOn = true;
  std::set<std::string> called;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Built anew for each row and destroyed at the end of the pass, so posts of one callback
    // aren't counted for the next. It must outlive the frame below, which delivers the handed-over
    // posts.
    Seen seen;
    seen.Observe(AllEvents);
    std::string error;
    ASSERT_TRUE(HostCallbacks::CallByName(r.name, r.args, &error)) << error;
    Frames(1);
    // Comparing whole vectors checks order and count too: "Error" must give purchase_changed twice
    // and then failed_purchase, and a row with no events, such as jniInit, must stay silent.
    EXPECT_EQ(seen.events, r.events);
    if (r.global) {
      EXPECT_EQ(*r.global, r.args[0]);
    }
    if (r.check) r.check();
    // A set, because PostNotification has two rows, one immediate and one handed over, but appears
    // once in the comparison with the table's names.
    called.insert(r.name);
  }
  IABPriceServer.clear();
  // A callback added to the table must be added here too.
  std::vector<std::string> names = HostCallbacks::Names();
  EXPECT_EQ(called, std::set<std::string>(names.begin(), names.end()));
}

// The error pointer is null here, so CallByName has to accept callers that don't want the text. No
// frame is run either: the billing events must arrive during the call itself.
TEST_F(HostCallbacksTest, BillingAnswersReachTheBalances) {
  Seen seen;
  seen.Observe({"failed_purchase", "purchase_changed"});
  IsPurchaseOn = true;
  ASSERT_TRUE(HostCallbacks::CallByName("IABCallback", {"Error"}, nullptr));
  EXPECT_FALSE(IsPurchaseOn);
  // Must be an ASSERT: back() on an empty vector is undefined, so the test has to stop here if
  // nothing was posted.
  ASSERT_FALSE(seen.events.empty());
  EXPECT_EQ(seen.events.back().first, "failed_purchase");
  IABPriceServer.clear();
  // The backtick separates product from price, and the stored key lacks the "qb." in front: the
  // text becomes "frame_test_sku" with "$1.99".
  ASSERT_TRUE(HostCallbacks::CallByName("IABInfo", {"qb.frame_test_sku`$1.99"}, nullptr));
  EXPECT_EQ(IABPriceServer["frame_test_sku"], "$1.99");
  IABPriceServer.clear();
}

TEST_F(HostCallbacksTest, HandedOverNotificationsArriveOnTheNextFrame) {
  Seen seen;
  seen.Observe({"on_download_file", "my_event"});
  HostCallbacks::PostNotification("my_event", "later", true);
  AWS_S3 = "http://store.test/";
  HostCallbacks::DownloadFileResult("http://store.test/pics/a.png", "/data/a.png", true, "unused");
  HostCallbacks::DownloadFileResult("http://store.test/b.txt", "/data/b.txt", false, "");
  // Nothing may arrive before the frame. Without this check, posts made straight away would pass
  // the comparison below just as well.
  EXPECT_TRUE(seen.events.empty());
  Frames(1);
  using P = std::pair<std::string, std::string>;
  // Posts keep the order of the calls even across different event names. The failed download
  // differs only in its last field, F instead of S.
  EXPECT_EQ(seen.events, (std::vector<P>{{"my_event", "later"},
                                         {"on_download_file", "pics/a.png|/data/a.png|S"},
                                         {"on_download_file", "b.txt|/data/b.txt|F"}}));
}

TEST_F(HostCallbacksTest, JniInitSetsDeviceFactsAndRefusesImpossibleOnes) {
  HostCallbacks::jniInit(19, "1.2.3", 2.5f, 5.0f, "/data/glyph");
  EXPECT_EQ(AndroidSDK, 19);
  EXPECT_EQ(VersionLocal, "1.2.3");
  EXPECT_FLOAT_EQ(Density, 2.5f);
  EXPECT_FLOAT_EQ(DeviceSize, 5.0f);
  EXPECT_EQ(MainFolder, "/data/glyph");
  // Values are refused one by one, not the call as a whole: -3, NaN and -1 leave 19, 2.5 and 5
  // standing, while the version in the same call is taken.
  HostCallbacks::jniInit(-3, "1.2.4", std::nanf(""), -1.0f, "/x");
  EXPECT_EQ(AndroidSDK, 19);
  EXPECT_FLOAT_EQ(Density, 2.5f);
  EXPECT_FLOAT_EQ(DeviceSize, 5.0f);
  EXPECT_EQ(VersionLocal, "1.2.4");
  EXPECT_TRUE(HostCallbacks::CallByName("jniInit", {"21", "2.0", "1.5", "9.7", "/d"}, nullptr));
  EXPECT_EQ(AndroidSDK, 21);
  EXPECT_FLOAT_EQ(DeviceSize, 9.7f);
}

TEST_F(HostCallbacksTest, MalformedCallsAreRefusedAndChangeNothing) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
  } rows[] = {
      {"NoSuchCallback", {}},
      {"Java_vexel_quillBurst_SocketManager_SocketMsg", {"x"}},
      {"SocketMsg", {}},
      {"SocketMsg", {"a", "b"}},
      {"DialogOK", {}},
      {"jniInit", {"21x", "v", "1", "5", "/d"}},
      {"jniInit", {"99999999999", "v", "1", "5", "/d"}},
      {"jniInit", {"", "v", "1", "5", "/d"}},
      {"jniInit", {"21", "v", "nan", "5", "/d"}},
      {"jniInit", {"21", "v", "1", "inf", "/d"}},
      {"jniInit", {"21", "v", "1.5.2", "5", "/d"}},
      {"PostNotification", {"my_event", "t", "yes"}},
      {"PostNotification", {"", "t", "false"}},  // accepted shape, refused inside: empty name
      {"DownloadFileResult", {"u", "p", "2", "e"}},
  };
  // The baseline differs from the values in the rows, so a half-applied call would show. For
  // example, the row with "nan" has a valid 21 in front, yet AndroidSDK must still be 23
  // afterwards.
  HostCallbacks::jniInit(23, "v1", 2.0f, 6.0f, "/keep");
  StrKeyboardText = "kept";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Seen seen;
    seen.Observe(AllEvents);
    std::string error;
    bool ok = HostCallbacks::CallByName(r.name, r.args, &error);
    // An empty event name passes the checks on argument count and form, so CallByName reports
    // success although nothing is posted. The name is compared first because other rows have no
    // args[0] to read.
    if (std::string(r.name) == "PostNotification" && r.args[0].empty()) {
      EXPECT_TRUE(ok);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(error.empty());
    }
    // Gives a handed-over post the chance to arrive, so that the silence checked next covers
    // delayed posts as well as immediate ones.
    Frames(1);
    EXPECT_TRUE(seen.events.empty());
    EXPECT_EQ(AndroidSDK, 23);
    EXPECT_FLOAT_EQ(Density, 2.0f);
    EXPECT_EQ(StrKeyboardText, "kept");
  }
}

}  // namespace
