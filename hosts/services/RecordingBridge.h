// A host bridge that records every operation except the preference accessors, in order, with its
// arguments as text. The list of host operations is written out here once: a host that does real work
// for an operation (the desktop host, the tests' fake) overrides only that operation and calls the
// recording version first, so the record stays complete. Every operation that is not overridden
// records and does nothing; its read answers are empty ("", false, "0" for a file length).
//
// The preference accessors stay abstract: each host keeps its own store and does not log reads.
#pragma once

#include <string>
#include <vector>

#include "host/HostBridge.h"

class RecordingBridge : public HostBridge {
 public:
  struct Call {
    std::string op;                 // host method name, e.g. "SocketSendMsg"
    std::vector<std::string> args;  // each argument as text; bools as "true"/"false"
    bool operator==(const Call&) const = default;
  };

  // --- what was asked
  std::vector<Call> calls;                        // every recorded operation, oldest first
  std::vector<Call> Take();                       // the calls so far, clearing the list
  int Count(const std::string& op) const;         // calls of one operation
  const Call* Last(const std::string& op) const;  // the latest call of one operation, or nullptr
  std::vector<std::string> Ops() const;           // the operation names in order

  // --- the sandbox store, shared by the hosts that sell through it
  // Reports every product at the game's list price ("qb."-prefixed ids) through the billing callback.
  void ReportSandboxPrices();

  // --- HostBridge: every operation but the preference accessors, recorded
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

 protected:
  void Record(const char* op, std::vector<std::string> args = {});
};
