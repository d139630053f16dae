// A recording host for tests: a map-backed preference store and a list of every other host operation
// called, in order, with its arguments as text. Constructing one makes it the active bridge; its
// destruction restores the bridge that was active before.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "host/HostBridge.h"

class FakeHost : public HostBridge {
 public:
  struct Call {
    std::string op;                 // host method name, e.g. "SocketSendMsg"
    std::vector<std::string> args;  // each argument as text; bools as "true"/"false"
    bool operator==(const Call&) const = default;
  };
  using PrefValue = std::variant<std::string, int, bool, float>;

  FakeHost();
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // --- what happened
  std::vector<Call> calls;                 // every non-preference operation, in order
  std::map<std::string, PrefValue> prefs;  // the store; a read under another type answers the default
  int prefReads = 0, prefWrites = 0;

  std::vector<Call> Take();                       // the calls so far, clearing the list
  int Count(const std::string& op) const;         // calls of one operation
  const Call* Last(const std::string& op) const;  // the latest call of one operation, or nullptr
  std::vector<std::string> Ops() const;           // the operation names in order

  // --- answers for the host's read operations
  std::map<std::string, std::string> props;  // GetProp
  bool fileExists = false, appInstalled = false;
  std::string keyboardText, fileLength;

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

 private:
  void Record(const char* op, std::vector<std::string> args = {});
  template <class T>
  T Read(const std::string& key, T def);
  HostBridge* previous_;
};
