// Host operations the rest of the game calls; most forward to a wrapper, a few add a rule of their own.
#include <climits>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/net/HttpClient.h"
#include "frame/Events.h"
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

std::string GetPhotoFolder;
InputType InputCurrent = InputPlayerName;
bool IsPurchaseOn = false;
std::string SKU_LAST;

// Deployment settings: the game's web server and content store. Nothing in the game calls them yet.
std::string AWS_SERVER = "http://127.0.0.1:8080/";
std::string AWS_S3 = "http://127.0.0.1:8080/content/";
std::map<std::string, long> MyDownloads;

// The cache-busting parameter of a download is below this.
static constexpr long NoCacheRange = 100000;

// The busy state shows before the host is asked, so the top bar reacts at once.
void VexelUtil::LaunchPurchase(const std::string& sku) {
  SKU_LAST = sku;
  SetPurchaseOn(true);
  AnalyticsRecordEvent("Purchase:" + sku);
  JniUtils::LaunchPurchaseJNI(sku);
}

void VexelUtil::SetPurchaseOn(bool on) {
  IsPurchaseOn = on;
  Events::Post("purchase_changed");
}

void VexelUtil::RestorePurchases() {}

void VexelUtil::ShowInterstitial() {
  if (!HasMadePurchase()) JniUtils::ShowInterstitialJNI();
}

void VexelUtil::ShowInputBox(InputType type, const std::string& title, const std::string& text,
                             const std::string& current) {
  InputCurrent = type;
  JniUtils::ShowInputBoxJNI(CheckStrings(title), StrReplace(CheckStrings(text), "|", "\n"), current);
}

void VexelUtil::ShowToast(const std::string& text) { JniUtils::ShowToastJNI(StrReplace(text, "|", "\n")); }

void VexelUtil::SocketSendMsg(const std::string& message) { JniUtils::SocketSendMsgJNI(message); }

void VexelUtil::ScheduleNotification(int seconds) { JniUtils::ScheduleNotificationJNI(seconds); }

void VexelUtil::GoToStoreLink(const std::string& app) { JniUtils::GoToStoreLinkJNI(app); }

void VexelUtil::OpenURL(const std::string& url) {
  std::string address = url;
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) address = "http://" + address;
  eng::log("open %s", address.c_str());
  JniUtils::OpenURLJNI(address);
}

void VexelUtil::AnalyticsRecordView(const std::string& view) { JniUtils::AnalyticsRecordViewJNI(view); }

void VexelUtil::AnalyticsRecordEvent(const std::string& event) { JniUtils::AnalyticsRecordEventJNI(event); }

void VexelUtil::GetPhoto(bool camera, const std::string& folder, const std::string& name) {
  GetPhotoFolder = folder;
  JniUtils::GetPhotoJNI(camera, folder, name);
}

void VexelUtil::CopyFile(const std::string& from, const std::string& to) {
  if (from != to) JniUtils::CopyFileJNI(from, to);
}

void VexelUtil::ExecuteUrl(const std::string& tag, const std::string& path) {
  std::string url = AWS_SERVER + path;
  eng::log("cp1 ExecuteUrl %s", url.c_str());
  Events::Post("execute_url");
  eng::HttpClient::Get(url, tag, ExecuteUrlResult);
}

// A body holding "^" itself passes unchanged: observers split at the first two only.
void VexelUtil::ExecuteUrlResult(const eng::HttpResponse& response) {
  std::string text;
  if (response.succeeded) {
    text = "S^" + response.tag + "^" + response.body;
    eng::log("cp1 ExecuteUrlResult %s", text.c_str());
  } else {
    text = "F^" + response.tag;
  }
  PostNotification("execute_url_result", text, true);
}

// A failed download keeps its recorded time, so it is not retried before then either.
void VexelUtil::DownloadFile(const std::string& name, const std::string& localPath, bool noCache, long leastInterval) {
  auto it = MyDownloads.find(name);
  if (it != MyDownloads.end() && SecondsSince2013() < it->second) return;
  if (leastInterval >= 0) {
    long now = SecondsSince2013();
    MyDownloads[name] = leastInterval > LONG_MAX - now ? LONG_MAX : now + leastInterval;
  }
  eng::log("cp1 DownloadFile %s", name.c_str());
  std::string url = AWS_S3 + name;
  if (noCache) {
    long r = static_cast<long>(static_cast<double>(lrand48()) / 2147483648.0 * NoCacheRange);
    url += "?parm1=" + LongToString(r);
  }
  JniUtils::DownloadFileJNI(url, localPath);
}

// May run on any thread: it touches only its arguments and the base URL, and hands the event over.
void VexelUtil::DownloadFileResult(const std::string& url, const std::string& localPath, bool success,
                                   const std::string& extra) {
  (void)extra;
  std::string name = StrReplace(url, AWS_S3, "");
  PostNotification("on_download_file", name + "|" + localPath + "|" + (success ? "S" : "F"), true);
}
