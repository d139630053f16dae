// The desktop host's side of the host bridge: the real services of a desktop install behind the same
// operations the phone host offers. Preferences live in an SQLite store in the data folder; analytics
// go to a JSON-lines file there; links open with xdg-open when there is a desktop; reminders are
// logged and shown with notify-send; billing is a sandbox store; downloads are the download service
// (DownloadService.h), confined to the data folder; the game-server connection is the
// socket service (SocketService.h), to which the socket operations are handed. Every operation except the
// preference accessors is recorded, in order, for driver mode's `calls` (RecordingBridge); this class
// overrides only the operations a desktop install performs.
//
// With fakeHost set nothing is performed (no link, reminder, purchase answer or price report): a test
// plays the host's part through the native callbacks and reads what was asked with Take(). The input
// box still shows: it is only drawn in the window, and a test answers it by typing into it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/services/DownloadService.h"
#include "hosts/services/PrefStore.h"
#include "hosts/services/RecordingBridge.h"
#include "hosts/services/SocketService.h"

enum class BillingMode { Approve, Decline, Ask };

struct DesktopHostOptions {
  std::string dataDir;  // created if missing
  bool fakeHost = false;
  BillingMode billing = BillingMode::Ask;
  MySocketSettings socket;  // its url may stay "" until SetServerUrl; its session is the install's own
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

class DesktopBridge final : public RecordingBridge {
 public:
  DesktopBridge() = default;
  ~DesktopBridge() override;

  // Opens the data folder and the preference store; false with the reason when the store cannot be used.
  [[nodiscard]] bool Open(const DesktopHostOptions& options, DesktopHostUi* ui, std::string* error);
  // The game server's address, once known (any thread); false with the reason for a bad one.
  [[nodiscard]] bool SetServerUrl(const std::string& url, std::string* error);
  // Stops the socket service (before the program ends); the destructor does it too.
  void Close();
  // Once a frame, on the main thread: retries the preference writes the store had to keep.
  void Tick() { prefs_.RetryKept(); }
  // The analytics event a damaged preference store that was recovered reports.
  static constexpr const char* StoreRecoveredEvent = "prefs_store_recovered";
  // The sandbox store's price report ("qb."-prefixed ids), through the billing callback. Not in fake mode.
  void ReportPrices();
  PrefStore& Prefs() { return prefs_; }
  const DesktopHostOptions& Options() const { return options_; }

  // --- HostBridge: the operations a desktop install performs (each records first)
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
  bool CheckFileExists(const std::string& path) override;
  std::string GetFileLength(const std::string& path) override;
  std::string GetFileLengthRaw(const std::string& path) override;
  void DownloadFile(const std::string& url, const std::string& localPath) override;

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

  // The store page opened for "rate" and "feedback" links.
  static constexpr const char* StorePageUrl = "https://play.google.com/store/apps/details?id=vexel.quillBurst";
  // The install's session secret, a host key of its own: the library's accessors neither read nor
  // write keys under HostKeyPrefix, and driver mode's `prefs` masks it.
  static constexpr const char* SessionKey = "host.session_secret";
  static constexpr const char* HostKeyPrefix = "host.";
  static constexpr size_t SessionBytes = 16;  // 128 random bits
  static bool IsHostKey(const std::string& key);
  // The secret, made and stored on first use; "" when no randomness or no store is to be had.
  std::string SessionSecret();

 private:
  void Analytics(const char* kind, const std::string& name);
  // The library's accessors refuse host keys.
  bool LibraryKey(const std::string& key, const char* op);
  // Runs a program with arguments, no shell in between; false when it could not be started.
  static bool Spawn(const std::vector<std::string>& argv);
  static bool HasDesktop();
  void StopReminder();

  DesktopHostOptions options_;
  DesktopHostUi* ui_ = nullptr;
  PrefStore prefs_;
  std::string keyboardText_;
  SocketService socket_;
  DownloadService downloads_;

  // One pending reminder: a thread that waits, then shows it unless cancelled first.
  std::thread reminder_;
  std::mutex reminderLock_;
  std::condition_variable reminderWake_;
  bool reminderCancelled_ = false;
};
