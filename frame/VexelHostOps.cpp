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

// Deployment settings. The web server and the content store are the game server's own HTTP side; the
// host sets them from the address it connects to (SetWebBases), and these are the server's default one.
std::string AWS_SERVER = "http://127.0.0.1:8765/api/";
std::string AWS_S3 = "http://127.0.0.1:8765/content/";
std::map<std::string, long> MyDownloads;
std::string FanPageURL = "https://www.facebook.com/glyphraiders";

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

// Only the scheme and the authority (host and port) of the game server's address are kept: its path
// and query (the session secret travels there) never reach the web addresses or the log.
bool VexelUtil::WebBaseOf(const std::string& gameServerUrl, std::string* base) {
  std::string scheme;
  size_t start = 0;
  if (gameServerUrl.rfind("ws://", 0) == 0) {
    scheme = "http://";
    start = 5;
  } else if (gameServerUrl.rfind("wss://", 0) == 0) {
    scheme = "https://";
    start = 6;
  } else {
    return false;
  }
  size_t end = gameServerUrl.find_first_of("/?#", start);
  std::string authority = gameServerUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.empty() || authority.find_first_of("@ \t\r\n") != std::string::npos) return false;
  *base = scheme + authority;
  return true;
}

bool VexelUtil::SetWebBases(const std::string& gameServerUrl) {
  std::string base;
  if (!WebBaseOf(gameServerUrl, &base)) {
    eng::log("web bases: not a game server address, kept %s", AWS_SERVER.c_str());
    return false;
  }
  AWS_SERVER = base + "/api/";
  AWS_S3 = base + "/content/";
  eng::log("web bases %s %s", AWS_SERVER.c_str(), AWS_S3.c_str());
  return true;
}
