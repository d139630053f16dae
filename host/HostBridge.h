// The host bridge: the one way out of the core to the host application. Every JniUtils wrapper forwards
// to the active bridge, which has one operation per host method (grouped by host class below). The JNI
// bridge, the desktop host's native bridge and the tests' recording fake implement it.
//
// Strings are UTF-8 both ways. A read whose host cannot answer returns the default it was given.
#pragma once

#include <string>

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // --- host class VexelUtil: preferences (a never-written key answers the default passed)
  virtual std::string GetPrefString(const std::string& key, const std::string& def) = 0;
  virtual int GetPrefInt(const std::string& key, int def) = 0;
  virtual bool GetPrefBool(const std::string& key, bool def) = 0;
  virtual float GetPrefFloat(const std::string& key, float def) = 0;
  virtual void SetPrefString(const std::string& key, const std::string& value) = 0;
  virtual void SetPrefInt(const std::string& key, int value) = 0;
  virtual void SetPrefBool(const std::string& key, bool value) = 0;
  virtual void SetPrefFloat(const std::string& key, float value) = 0;

  // --- host class VexelUtil: store page, links, reminders, photos, files, downloads, app checks
  virtual void GoToGooglePlayLink(const std::string& app) = 0;
  virtual void OpenURL(const std::string& url) = 0;
  virtual void ScheduleNotification(int seconds) = 0;
  virtual void CancelNotification() = 0;
  virtual void CancelPendingNotification() = 0;
  virtual std::string GetProp(const std::string& name) = 0;
  virtual void InAppBillingInit() = 0;
  virtual void GoToWebView() = 0;
  virtual void GetPhoto(bool camera, const std::string& folder, const std::string& name) = 0;
  virtual void SharePhoto(const std::string& path, const std::string& subject, const std::string& text) = 0;
  virtual bool CheckFileExists(const std::string& path) = 0;
  virtual std::string GetFileLength(const std::string& path) = 0;
  virtual std::string GetFileLengthRaw(const std::string& path) = 0;
  virtual void CopyFile(const std::string& from, const std::string& to) = 0;
  virtual void DeleteFile(const std::string& path) = 0;
  virtual void EnsureDirectory(const std::string& path) = 0;
  virtual void EnsureNoMedia(const std::string& path) = 0;
  virtual void ExecuteUrl(const std::string& tag, const std::string& url) = 0;
  virtual void DownloadFile(const std::string& url, const std::string& localPath) = 0;
  virtual bool CheckAppInstalled(const std::string& package) = 0;

  // --- host class SocketManager: the game-server connection (messages come back through SocketMsg)
  virtual void SocketConnect() = 0;
  virtual void SocketDisconnect() = 0;
  virtual void SocketSendMsg(const std::string& message) = 0;

  // --- host class InAppBillingManager (answers come back through IABInfo / IABCallback)
  virtual void LaunchPurchase(const std::string& sku) = 0;

  // --- host class GameActivity: analytics, toasts, keyboard and input box, advertisements, social
  virtual void AnalyticsRecordView(const std::string& view) = 0;
  virtual void AnalyticsRecordEvent(const std::string& event) = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowInputBox(const std::string& title, const std::string& text, const std::string& current) = 0;
  virtual void ShowToast(const std::string& text) = 0;
  virtual void ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine, bool password,
                            bool numeric, bool capitalise, bool autoCorrect) = 0;
  virtual void AddKeyboardText(const std::string& text) = 0;
  virtual void HideKeyboard(bool clear, bool notify) = 0;
  virtual std::string GetKeyboardText() = 0;
  virtual void ShowGPlus() = 0;
  virtual void HideGPlus() = 0;
  virtual void RequestAd() = 0;
  virtual void AnimateAd(bool show, int x, int y) = 0;

  // --- host class VibrateManager
  virtual void Vibrate(int milliseconds, int strength) = 0;

  // --- host class Globals: the static boolean field IsGooglePlay
  virtual void SetIsGooglePlay(bool value) = 0;
};

// The bridge every wrapper uses; none until the host sets one (wrappers then log and skip the call).
extern HostBridge* HostBridgeActive;

// Makes `bridge` the active bridge (nullptr detaches) and returns the previous one. Not owned.
HostBridge* SetHostBridge(HostBridge* bridge);
