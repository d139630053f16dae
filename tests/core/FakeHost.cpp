#include "tests/core/FakeHost.h"

static std::string B(bool v) { return v ? "true" : "false"; }
static std::string I(int v) { return std::to_string(v); }

FakeHost::FakeHost() : previous_(SetHostBridge(this)) {}

FakeHost::~FakeHost() { SetHostBridge(previous_); }

std::vector<FakeHost::Call> FakeHost::Take() {
  std::vector<Call> out;
  out.swap(calls);
  return out;
}

int FakeHost::Count(const std::string& op) const {
  int n = 0;
  for (const Call& c : calls) n += c.op == op;
  return n;
}

const FakeHost::Call* FakeHost::Last(const std::string& op) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->op == op) return &*it;
  return nullptr;
}

std::vector<std::string> FakeHost::Ops() const {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.op);
  return out;
}

void FakeHost::Record(const char* op, std::vector<std::string> args) { calls.push_back({op, std::move(args)}); }

template <class T>
T FakeHost::Read(const std::string& key, T def) {
  prefReads++;
  auto it = prefs.find(key);
  if (it == prefs.end()) return def;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

std::string FakeHost::GetPrefString(const std::string& key, const std::string& def) { return Read(key, def); }
int FakeHost::GetPrefInt(const std::string& key, int def) { return Read(key, def); }
bool FakeHost::GetPrefBool(const std::string& key, bool def) { return Read(key, def); }
float FakeHost::GetPrefFloat(const std::string& key, float def) { return Read(key, def); }
void FakeHost::SetPrefString(const std::string& key, const std::string& value) { prefWrites++, prefs[key] = value; }
void FakeHost::SetPrefInt(const std::string& key, int value) { prefWrites++, prefs[key] = value; }
void FakeHost::SetPrefBool(const std::string& key, bool value) { prefWrites++, prefs[key] = value; }
void FakeHost::SetPrefFloat(const std::string& key, float value) { prefWrites++, prefs[key] = value; }

void FakeHost::GoToGooglePlayLink(const std::string& app) { Record("GoToGooglePlayLink", {app}); }
void FakeHost::OpenURL(const std::string& url) { Record("OpenURL", {url}); }
void FakeHost::ScheduleNotification(int seconds) { Record("ScheduleNotification", {I(seconds)}); }
void FakeHost::CancelNotification() { Record("CancelNotification"); }
void FakeHost::CancelPendingNotification() { Record("CancelPendingNotification"); }
std::string FakeHost::GetProp(const std::string& name) {
  Record("GetProp", {name});
  auto it = props.find(name);
  return it == props.end() ? "" : it->second;
}
void FakeHost::InAppBillingInit() { Record("InAppBillingInit"); }
void FakeHost::GoToWebView() { Record("GoToWebView"); }
void FakeHost::GetPhoto(bool camera, const std::string& folder, const std::string& name) {
  Record("GetPhoto", {B(camera), folder, name});
}
void FakeHost::SharePhoto(const std::string& path, const std::string& subject, const std::string& text) {
  Record("SharePhoto", {path, subject, text});
}
bool FakeHost::CheckFileExists(const std::string& path) {
  Record("CheckFileExists", {path});
  return fileExists;
}
std::string FakeHost::GetFileLength(const std::string& path) {
  Record("GetFileLength", {path});
  return fileLength;
}
std::string FakeHost::GetFileLengthRaw(const std::string& path) {
  Record("GetFileLengthRaw", {path});
  return fileLength;
}
void FakeHost::CopyFile(const std::string& from, const std::string& to) { Record("CopyFile", {from, to}); }
void FakeHost::DeleteFile(const std::string& path) { Record("DeleteFile", {path}); }
void FakeHost::EnsureDirectory(const std::string& path) { Record("EnsureDirectory", {path}); }
void FakeHost::EnsureNoMedia(const std::string& path) { Record("EnsureNoMedia", {path}); }
void FakeHost::ExecuteUrl(const std::string& tag, const std::string& url) { Record("ExecuteUrl", {tag, url}); }
void FakeHost::DownloadFile(const std::string& url, const std::string& localPath) {
  Record("DownloadFile", {url, localPath});
}
bool FakeHost::CheckAppInstalled(const std::string& package) {
  Record("CheckAppInstalled", {package});
  return appInstalled;
}
void FakeHost::SocketConnect() { Record("SocketConnect"); }
void FakeHost::SocketDisconnect() { Record("SocketDisconnect"); }
void FakeHost::SocketSendMsg(const std::string& message) { Record("SocketSendMsg", {message}); }
void FakeHost::LaunchPurchase(const std::string& sku) { Record("LaunchPurchase", {sku}); }
void FakeHost::AnalyticsRecordView(const std::string& view) { Record("AnalyticsRecordView", {view}); }
void FakeHost::AnalyticsRecordEvent(const std::string& event) { Record("AnalyticsRecordEvent", {event}); }
void FakeHost::ShowInterstitial() { Record("ShowInterstitial"); }
void FakeHost::ShowInputBox(const std::string& title, const std::string& text, const std::string& current) {
  Record("ShowInputBox", {title, text, current});
}
void FakeHost::ShowToast(const std::string& text) { Record("ShowToast", {text}); }
void FakeHost::ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine, bool password,
                            bool numeric, bool capitalise, bool autoCorrect) {
  Record("ShowKeyboard",
         {I(x), I(y), I(width), I(height), text, B(multiLine), B(password), B(numeric), B(capitalise), B(autoCorrect)});
}
void FakeHost::AddKeyboardText(const std::string& text) { Record("AddKeyboardText", {text}); }
void FakeHost::HideKeyboard(bool clear, bool notify) { Record("HideKeyboard", {B(clear), B(notify)}); }
std::string FakeHost::GetKeyboardText() {
  Record("GetKeyboardText");
  return keyboardText;
}
void FakeHost::ShowGPlus() { Record("ShowGPlus"); }
void FakeHost::HideGPlus() { Record("HideGPlus"); }
void FakeHost::RequestAd() { Record("RequestAd"); }
void FakeHost::AnimateAd(bool show, int x, int y) { Record("AnimateAd", {B(show), I(x), I(y)}); }
void FakeHost::Vibrate(int milliseconds, int strength) { Record("Vibrate", {I(milliseconds), I(strength)}); }
void FakeHost::SetIsGooglePlay(bool value) { Record("SetIsGooglePlay", {B(value)}); }
