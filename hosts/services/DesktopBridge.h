// The desktop host's side of the host bridge: the real services of a desktop install behind the same
// operations the phone host offers. Preferences live in an SQLite store in the data folder; analytics
// go to a JSON-lines file there; links open with xdg-open when there is a desktop; reminders are
// logged and shown with notify-send; billing is a sandbox store. Every operation except the
// preference accessors is recorded, in order, for driver mode's `calls`.
//
// With fakeHost set nothing is performed (no link, reminder, purchase answer or price report): a test
// plays the host's part through the native callbacks and reads what was asked with TakeCalls().
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/HostBridge.h"
#include "hosts/services/PrefStore.h"

enum class BillingMode { Approve, Decline, Ask };

struct DesktopHostOptions {
  std::string dataDir;  // created if missing
  bool fakeHost = false;
  BillingMode billing = BillingMode::Ask;
};

// What the window draws on the host's behalf. Every call comes on the main thread; `done` may be
// called later, on the main thread.
class DesktopHostUi {
 public:
  virtual ~DesktopHostUi() = default;
  virtual void ShowToast(const std::string& text) = 0;
  virtual void ShowInterstitial() = 0;
  virtual void AskPurchase(const std::string& sku, const std::string& price, std::function<void(bool)> done) = 0;
  virtual void ShowInputBox(const std::string& title, const std::string& text, const std::string& current,
                            std::function<void(const std::string&)> done) = 0;
};

struct HostCall {
  std::string op;  // the host method's name, e.g. "SocketSendMsg"
  std::vector<std::string> args;
};

class DesktopBridge final : public HostBridge {
 public:
  DesktopBridge() = default;
  ~DesktopBridge() override;

  // Opens the data folder and the preference store; false with the reason when the store cannot be used.
  bool Open(const DesktopHostOptions& options, DesktopHostUi* ui, std::string* error);
  // The sandbox store's price report ("qb."-prefixed ids), through the billing callback. Not in fake mode.
  void ReportPrices();
  // The calls recorded since the last take, oldest first.
  std::vector<HostCall> TakeCalls();
  PrefStore& Prefs() { return prefs_; }
  const DesktopHostOptions& Options() const { return options_; }

  // --- HostBridge
  std::string GetPrefString(const std::string& key, const std::string& def) override;
  int GetPrefInt(const std::string& key, int def) override;
  bool GetPrefBool(const std::string& key, bool def) override;
  float GetPrefFloat(const std::string& key, float def) override;
  void SetPrefString(const std::string& key, const std::string& value) override;
  void SetPrefInt(const std::string& key, int value) override;
  void SetPrefBool(const std::string& key, bool value) override;
  void SetPrefFloat(const std::string& key, float value) override;

  void GoToGooglePlayLink(const std::string& app) override;
  void OpenURL(const std::string& url) override;
  void ScheduleNotification(int seconds) override;
  void CancelNotification() override;
  void CancelPendingNotification() override;
  std::string GetProp(const std::string& name) override;
  void InAppBillingInit() override;
  void GoToWebView() override;
  void GetPhoto(bool camera, const std::string& folder, const std::string& name) override;
  void SharePhoto(const std::string& path, const std::string& subject, const std::string& text) override;
  bool CheckFileExists(const std::string& path) override;
  std::string GetFileLength(const std::string& path) override;
  std::string GetFileLengthRaw(const std::string& path) override;
  void CopyFile(const std::string& from, const std::string& to) override;
  void DeleteFile(const std::string& path) override;
  void EnsureDirectory(const std::string& path) override;
  void EnsureNoMedia(const std::string& path) override;
  void ExecuteUrl(const std::string& tag, const std::string& url) override;
  void DownloadFile(const std::string& url, const std::string& localPath) override;
  bool CheckAppInstalled(const std::string& package) override;

  void SocketConnect() override;
  void SocketDisconnect() override;
  void SocketSendMsg(const std::string& message) override;

  void LaunchPurchase(const std::string& sku) override;

  void AnalyticsRecordView(const std::string& view) override;
  void AnalyticsRecordEvent(const std::string& event) override;
  void ShowInterstitial() override;
  void ShowInputBox(const std::string& title, const std::string& text, const std::string& current) override;
  void ShowToast(const std::string& text) override;
  void ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine, bool password,
                    bool numeric, bool capitalise, bool autoCorrect) override;
  void AddKeyboardText(const std::string& text) override;
  void HideKeyboard(bool clear, bool notify) override;
  std::string GetKeyboardText() override;
  void ShowGPlus() override;
  void HideGPlus() override;
  void RequestAd() override;
  void AnimateAd(bool show, int x, int y) override;
  void Vibrate(int milliseconds, int strength) override;
  void SetIsGooglePlay(bool value) override;

  // The store page opened for "rate" and "feedback" links.
  static constexpr const char* StorePageUrl = "https://play.google.com/store/apps/details?id=vexel.quillBurst";

 private:
  void Record(const char* op, std::vector<std::string> args = {});
  void Analytics(const char* kind, const std::string& name);
  // Runs a program with arguments, no shell in between; false when it could not be started.
  static bool Spawn(const std::vector<std::string>& argv);
  static bool HasDesktop();
  void StopReminder();

  DesktopHostOptions options_;
  DesktopHostUi* ui_ = nullptr;
  PrefStore prefs_;
  std::vector<HostCall> calls_;
  std::string keyboardText_;

  // One pending reminder: a thread that waits, then shows it unless cancelled first.
  std::thread reminder_;
  std::mutex reminderLock_;
  std::condition_variable reminderWake_;
  bool reminderCancelled_ = false;
};
