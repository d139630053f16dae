// Each wrapper forwards to the active bridge unchanged. Without a bridge the call is skipped and a
// read answers its default: the preference contract ("absent key reads as the default") then still
// holds, and the first skip of each operation is logged so a host that forgot SetHostBridge shows up.
#include "host/JniUtils.h"

#include <mutex>
#include <set>

#include "engine/Log.h"
#include "host/HostBridge.h"

// Carries each core request to the host bridge. A wrapper asks this helper for the bridge under
// its operation's name, then either passes its arguments on or, on null, does nothing and gives a
// fallback result. Wrappers without a result do not tell the caller that a call was skipped. The
// set of names already logged is shared by all wrappers and guarded by a mutex. The bridge has to
// be set before the core starts, as the desktop host does before launch; the same host clears it
// again on closing, after which late calls end in the fallbacks.
static HostBridge* Bridge(const char* op) {
  // Read once into a local, so the pointer tested is the pointer returned.
  HostBridge* bridge = HostBridgeActive;
  if (bridge) return bridge;
  // Only the path without a bridge reaches the lock, so normal calls do not pay for it.
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard<std::mutex> lock(mutex);
  // insert reports true only for a new name: three skipped toasts give one line. The set is not
  // cleared, so an operation skipped before a bridge was set stays silent if it is skipped again
  // after the bridge is removed.
  if (logged.insert(op).second) eng::log("host no host bridge available, %s skipped", op);
  return nullptr;
}

// The default goes to the bridge as well, which needs it for an absent key. The caller cannot tell
// from the result whether the key was absent, the bridge was, or the stored value equals the
// default.
std::string JniUtils::GetPrefStringJNI(const std::string& key, const std::string& def) {
  HostBridge* b = Bridge("GetPrefString");
  return b ? b->GetPrefString(key, def) : def;
}

int JniUtils::GetPrefIntJNI(const std::string& key, int def) {
  HostBridge* b = Bridge("GetPrefInt");
  return b ? b->GetPrefInt(key, def) : def;
}

bool JniUtils::GetPrefBoolJNI(const std::string& key, bool def) {
  HostBridge* b = Bridge("GetPrefBool");
  return b ? b->GetPrefBool(key, def) : def;
}

float JniUtils::GetPrefFloatJNI(const std::string& key, float def) {
  HostBridge* b = Bridge("GetPrefFloat");
  return b ? b->GetPrefFloat(key, def) : def;
}

// Without a bridge the value is dropped, not kept for later, so a following read gives its own
// default rather than this value.
void JniUtils::SetPrefStringJNI(const std::string& key, const std::string& value) {
  HostBridge* b = Bridge("SetPrefString");
  if (b) b->SetPrefString(key, value);
}

void JniUtils::SetPrefIntJNI(const std::string& key, int value) {
  HostBridge* b = Bridge("SetPrefInt");
  if (b) b->SetPrefInt(key, value);
}

void JniUtils::SetPrefBoolJNI(const std::string& key, bool value) {
  HostBridge* b = Bridge("SetPrefBool");
  if (b) b->SetPrefBool(key, value);
}

void JniUtils::SetPrefFloatJNI(const std::string& key, float value) {
  HostBridge* b = Bridge("SetPrefFloat");
  if (b) b->SetPrefFloat(key, value);
}

void JniUtils::SocketConnectJNI() {
  HostBridge* b = Bridge("SocketConnect");
  if (b) b->SocketConnect();
}

void JniUtils::SocketDisconnectJNI() {
  HostBridge* b = Bridge("SocketDisconnect");
  if (b) b->SocketDisconnect();
}

// A message sent without a bridge is lost; nothing here queues it until one is set.
void JniUtils::SocketSendMsgJNI(const std::string& message) {
  HostBridge* b = Bridge("SocketSendMsg");
  if (b) b->SocketSendMsg(message);
}

// No outcome is returned. Billing news enters the core through HostCallbacks::IABInfo and
// IABCallback, so a caller must not treat the return of this call as a finished purchase.
void JniUtils::LaunchPurchaseJNI(const std::string& sku) {
  HostBridge* b = Bridge("LaunchPurchase");
  if (b) b->LaunchPurchase(sku);
}

void JniUtils::InAppBillingInitJNI() {
  HostBridge* b = Bridge("InAppBillingInit");
  if (b) b->InAppBillingInit();
}

void JniUtils::ShowInterstitialJNI() {
  HostBridge* b = Bridge("ShowInterstitial");
  if (b) b->ShowInterstitial();
}

// Returns without the typed text; HostCallbacks::DialogOK is where confirmed text enters the core.
void JniUtils::ShowInputBoxJNI(const std::string& title, const std::string& text, const std::string& current) {
  HostBridge* b = Bridge("ShowInputBox");
  if (b) b->ShowInputBox(title, text, current);
}

void JniUtils::AnalyticsRecordViewJNI(const std::string& view) {
  HostBridge* b = Bridge("AnalyticsRecordView");
  if (b) b->AnalyticsRecordView(view);
}

void JniUtils::AnalyticsRecordEventJNI(const std::string& event) {
  HostBridge* b = Bridge("AnalyticsRecordEvent");
  if (b) b->AnalyticsRecordEvent(event);
}

void JniUtils::ShowToastJNI(const std::string& text) {
  HostBridge* b = Bridge("ShowToast");
  if (b) b->ShowToast(text);
}

// The arguments keep the bridge's order. Five bools stand side by side, so swapping two of them
// would still compile; check the order when changing either signature.
void JniUtils::ShowKeyboardJNI(int x, int y, int width, int height, const std::string& text, bool multiLine,
                               bool password, bool numeric, bool capitalise, bool autoCorrect) {
  HostBridge* b = Bridge("ShowKeyboard");
  if (b) b->ShowKeyboard(x, y, width, height, text, multiLine, password, numeric, capitalise, autoCorrect);
}

void JniUtils::AddKeyboardTextJNI(const std::string& text) {
  HostBridge* b = Bridge("AddKeyboardText");
  if (b) b->AddKeyboardText(text);
}

void JniUtils::HideKeyboardJNI(bool clear, bool notify) {
  HostBridge* b = Bridge("HideKeyboard");
  if (b) b->HideKeyboard(clear, notify);
}

// Without a bridge the result is "", the same as for an empty text.
std::string JniUtils::GetKeyboardTextJNI() {
  HostBridge* b = Bridge("GetKeyboardText");
  return b ? b->GetKeyboardText() : "";
}

void JniUtils::ShowGPlusJNI() {
  HostBridge* b = Bridge("ShowGPlus");
  if (b) b->ShowGPlus();
}

void JniUtils::HideGPlusJNI() {
  HostBridge* b = Bridge("HideGPlus");
  if (b) b->HideGPlus();
}

void JniUtils::RequestAdJNI() {
  HostBridge* b = Bridge("RequestAd");
  if (b) b->RequestAd();
}

void JniUtils::AnimateAdJNI(bool show, int x, int y) {
  HostBridge* b = Bridge("AnimateAd");
  if (b) b->AnimateAd(show, x, y);
}

// The bridge operation has another name than the wrapper, and the skip line in the log uses the
// bridge's.
void JniUtils::GoToStoreLinkJNI(const std::string& app) {
  HostBridge* b = Bridge("GoToGooglePlayLink");
  if (b) b->GoToGooglePlayLink(app);
}

void JniUtils::OpenURLJNI(const std::string& url) {
  HostBridge* b = Bridge("OpenURL");
  if (b) b->OpenURL(url);
}

// The delay is passed on unchecked, so zero or a negative number reaches the bridge as given.
void JniUtils::ScheduleNotificationJNI(int seconds) {
  HostBridge* b = Bridge("ScheduleNotification");
  if (b) b->ScheduleNotification(seconds);
}

void JniUtils::CancelNotificationJNI() {
  HostBridge* b = Bridge("CancelNotification");
  if (b) b->CancelNotification();
}

// A separate bridge operation from CancelNotification, with its own skip line; one does not call
// the other.
void JniUtils::CancelPendingNotificationJNI() {
  HostBridge* b = Bridge("CancelPendingNotification");
  if (b) b->CancelPendingNotification();
}

void JniUtils::GoToWebViewJNI() {
  HostBridge* b = Bridge("GoToWebView");
  if (b) b->GoToWebView();
}

std::string JniUtils::GetPropJNI(const std::string& name) {
  HostBridge* b = Bridge("GetProp");
  return b ? b->GetProp(name) : "";
}

// The photo's path is not returned; HostCallbacks::GrabbedPhotoCallback stores a path in
// GotPhotoPath and posts "grabbed_photo".
void JniUtils::GetPhotoJNI(bool camera, const std::string& folder, const std::string& name) {
  HostBridge* b = Bridge("GetPhoto");
  if (b) b->GetPhoto(camera, folder, name);
}

void JniUtils::SharePhotoJNI(const std::string& path, const std::string& subject, const std::string& text) {
  HostBridge* b = Bridge("SharePhoto");
  if (b) b->SharePhoto(path, subject, text);
}

// False can also mean that there was no bridge to ask, so it does not prove the file is absent.
bool JniUtils::CheckFileExistsJNI(const std::string& path) {
  HostBridge* b = Bridge("CheckFileExists");
  return b ? b->CheckFileExists(path) : false;
}

// The length is text, and without a bridge it is empty rather than "0"; a caller turning it into a
// number must allow for that.
std::string JniUtils::GetFileLengthJNI(const std::string& path) {
  HostBridge* b = Bridge("GetFileLength");
  return b ? b->GetFileLength(path) : "";
}

std::string JniUtils::GetFileLengthRawJNI(const std::string& path) {
  HostBridge* b = Bridge("GetFileLengthRaw");
  return b ? b->GetFileLengthRaw(path) : "";
}

// Gives no sign of success or failure; a caller that depends on the copy has to look for it, for
// example with CheckFileExistsJNI.
void JniUtils::CopyFileJNI(const std::string& from, const std::string& to) {
  HostBridge* b = Bridge("CopyFile");
  if (b) b->CopyFile(from, to);
}

void JniUtils::DeleteFileJNI(const std::string& path) {
  HostBridge* b = Bridge("DeleteFile");
  if (b) b->DeleteFile(path);
}

void JniUtils::EnsureDirectoryJNI(const std::string& path) {
  HostBridge* b = Bridge("EnsureDirectory");
  if (b) b->EnsureDirectory(path);
}

void JniUtils::EnsureNoMediaJNI(const std::string& path) {
  HostBridge* b = Bridge("EnsureNoMedia");
  if (b) b->EnsureNoMedia(path);
}

void JniUtils::ExecuteUrlJNI(const std::string& tag, const std::string& url) {
  HostBridge* b = Bridge("ExecuteUrl");
  if (b) b->ExecuteUrl(tag, url);
}

// The outcome is not returned here. HostCallbacks::DownloadFileResult takes a URL, a local path
// and a success flag, which let a result be matched to its request. A call skipped for want of a
// bridge starts no download, so no result follows from it.
void JniUtils::DownloadFileJNI(const std::string& url, const std::string& localPath) {
  HostBridge* b = Bridge("DownloadFile");
  if (b) b->DownloadFile(url, localPath);
}

// As with the file check, false covers both a negative answer and a missing bridge.
bool JniUtils::CheckAppInstalledJNI(const std::string& package) {
  HostBridge* b = Bridge("CheckAppInstalled");
  return b ? b->CheckAppInstalled(package) : false;
}

void JniUtils::VibrateJNI(int milliseconds, int strength) {
  HostBridge* b = Bridge("Vibrate");
  if (b) b->Vibrate(milliseconds, strength);
}

// The flag is not remembered on this side: set before a bridge exists, it is lost and must be sent
// again.
void JniUtils::SetIsGooglePlayJNI(bool value) {
  HostBridge* b = Bridge("SetIsGooglePlay");
  if (b) b->SetIsGooglePlay(value);
}
