/*
 * Keeps a journal of host calls: each overridden operation turns its arguments into text and
 * appends one entry to the shared list, and those that must return something give a fixed neutral
 * answer. Take, Count, Last and Ops read that list back, and Take also empties it, so the other
 * three see only what came after it. The list has no lock and grows until it is taken.
 * ReportSandboxPrices stands apart: it leaves no entry, but builds a price report and hands it to
 * the billing callback.
 */
#include "hosts/services/RecordingBridge.h"

#include "economy/MyLevel.h"
#include "engine/Log.h"
#include "host/HostCallbacks.h"

namespace {
// The spelling is part of the record: whoever compares arguments matches against exactly these two
// words.
std::string B(bool v) { return v ? "true" : "false"; }
std::string I(int v) { return std::to_string(v); }
}  // namespace

// Each entry is the prefixed id, a backquote and the price, and "~" stands between entries: ids a
// and b at 1.99 and 2.99 give "qb.a`1.99~qb.b`2.99". With no price found the callback still runs,
// with an empty report.
void RecordingBridge::ReportSandboxPrices() {
  // The sandbox store sells every product at the game's own list price, under the ids a real store uses.
  std::string report;
  // The extra-time product is not taken from the package table, so its id is added by hand after
  // the others.
  std::vector<std::string> skus;
  for (const MyStorePackage* p : StorePackages) skus.push_back(p->sku);
  skus.push_back(SKU_EXTRA_TIME);
  for (const std::string& sku : skus) {
    auto price = IABPriceDefault.find(sku);
    // A product without a default price is left out. The separator below depends on the report and
    // not on the loop position, so a skipped first product leaves no leading "~".
    if (price == IABPriceDefault.end()) continue;
    if (!report.empty()) report += "~";
    report += "qb." + sku + "`" + price->second;
  }
  eng::log("billing sandbox reports %zu prices", skus.size());
  HostCallbacks::IABInfo(report);
}

std::vector<RecordingBridge::Call> RecordingBridge::Take() {
  // Swapping with an empty list hands over the stored calls without copying them and leaves the
  // member ready to record again.
  std::vector<Call> out;
  out.swap(calls);
  return out;
}

int RecordingBridge::Count(const std::string& op) const {
  int n = 0;
  // The comparison adds 1 or 0: after the operations A, B, A the count for A is 2, and for a name
  // not recorded it is 0.
  for (const Call& c : calls) n += c.op == op;
  return n;
}

// Searches from the newest end. The pointer leads into the list itself, so use it before the next
// recorded call, which may move the entries to new storage.
const RecordingBridge::Call* RecordingBridge::Last(const std::string& op) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->op == op) return &*it;
  return nullptr;
}

// The names are copied, so the result stays valid while more calls are recorded.
std::vector<std::string> RecordingBridge::Ops() const {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.op);
  return out;
}

// The one place where the overrides add to the list, so the order of entries is the order of calls
// here. The arguments arrive by value and are moved in.
void RecordingBridge::Record(const char* op, std::vector<std::string> args) { calls.push_back({op, std::move(args)}); }

void RecordingBridge::GoToGooglePlayLink(const std::string& app) { Record("GoToGooglePlayLink", {app}); }
void RecordingBridge::OpenURL(const std::string& url) { Record("OpenURL", {url}); }
void RecordingBridge::ScheduleNotification(int seconds) { Record("ScheduleNotification", {I(seconds)}); }
void RecordingBridge::CancelNotification() { Record("CancelNotification"); }
void RecordingBridge::CancelPendingNotification() { Record("CancelPendingNotification"); }
// The question is recorded before the answer is given, as in the other operations that return a
// value.
std::string RecordingBridge::GetProp(const std::string& name) {
  Record("GetProp", {name});
  return "";
}
void RecordingBridge::InAppBillingInit() { Record("InAppBillingInit"); }
void RecordingBridge::GoToWebView() { Record("GoToWebView"); }
void RecordingBridge::GetPhoto(bool camera, const std::string& folder, const std::string& name) {
  Record("GetPhoto", {B(camera), folder, name});
}
void RecordingBridge::SharePhoto(const std::string& path, const std::string& subject, const std::string& text) {
  Record("SharePhoto", {path, subject, text});
}
bool RecordingBridge::CheckFileExists(const std::string& path) {
  Record("CheckFileExists", {path});
  return false;
}
// The length is returned as text, so the neutral answer is the digit and not an empty string.
std::string RecordingBridge::GetFileLength(const std::string& path) {
  Record("GetFileLength", {path});
  return "0";
}
std::string RecordingBridge::GetFileLengthRaw(const std::string& path) {
  Record("GetFileLengthRaw", {path});
  return "0";
}
void RecordingBridge::CopyFile(const std::string& from, const std::string& to) { Record("CopyFile", {from, to}); }
void RecordingBridge::DeleteFile(const std::string& path) { Record("DeleteFile", {path}); }
void RecordingBridge::EnsureDirectory(const std::string& path) { Record("EnsureDirectory", {path}); }
void RecordingBridge::EnsureNoMedia(const std::string& path) { Record("EnsureNoMedia", {path}); }
void RecordingBridge::ExecuteUrl(const std::string& tag, const std::string& url) { Record("ExecuteUrl", {tag, url}); }
void RecordingBridge::DownloadFile(const std::string& url, const std::string& localPath) {
  Record("DownloadFile", {url, localPath});
}
bool RecordingBridge::CheckAppInstalled(const std::string& package) {
  Record("CheckAppInstalled", {package});
  return false;
}
void RecordingBridge::SocketConnect() { Record("SocketConnect"); }
void RecordingBridge::SocketDisconnect() { Record("SocketDisconnect"); }
void RecordingBridge::SocketSendMsg(const std::string& message) { Record("SocketSendMsg", {message}); }
// Only the request is noted: no purchase result is reported from here.
void RecordingBridge::LaunchPurchase(const std::string& sku) { Record("LaunchPurchase", {sku}); }
void RecordingBridge::AnalyticsRecordView(const std::string& view) { Record("AnalyticsRecordView", {view}); }
void RecordingBridge::AnalyticsRecordEvent(const std::string& event) { Record("AnalyticsRecordEvent", {event}); }
void RecordingBridge::ShowInterstitial() { Record("ShowInterstitial"); }
void RecordingBridge::ShowInputBox(const std::string& title, const std::string& text, const std::string& current) {
  Record("ShowInputBox", {title, text, current});
}
void RecordingBridge::ShowToast(const std::string& text) { Record("ShowToast", {text}); }
// Arguments keep the parameter order: x is entry 0, the text entry 4, multiLine entry 5 and
// autoCorrect entry 9. A changed order here breaks whoever reads them by position.
void RecordingBridge::ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine,
                                   bool password, bool numeric, bool capitalise, bool autoCorrect) {
  Record("ShowKeyboard",
         {I(x), I(y), I(width), I(height), text, B(multiLine), B(password), B(numeric), B(capitalise), B(autoCorrect)});
}
void RecordingBridge::AddKeyboardText(const std::string& text) { Record("AddKeyboardText", {text}); }
void RecordingBridge::HideKeyboard(bool clear, bool notify) { Record("HideKeyboard", {B(clear), B(notify)}); }
std::string RecordingBridge::GetKeyboardText() {
  Record("GetKeyboardText");
  return "";
}
void RecordingBridge::ShowGPlus() { Record("ShowGPlus"); }
void RecordingBridge::HideGPlus() { Record("HideGPlus"); }
void RecordingBridge::RequestAd() { Record("RequestAd"); }
// AnimateAd(true, 0, -50) is recorded as "true", "0", "-50".
void RecordingBridge::AnimateAd(bool show, int x, int y) { Record("AnimateAd", {B(show), I(x), I(y)}); }
void RecordingBridge::Vibrate(int milliseconds, int strength) { Record("Vibrate", {I(milliseconds), I(strength)}); }
void RecordingBridge::SetIsGooglePlay(bool value) { Record("SetIsGooglePlay", {B(value)}); }
