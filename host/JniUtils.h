// The host wrappers: one static operation per host method, each forwarding to the active host bridge
// (host/HostBridge.h). With no bridge set a wrapper logs the skipped call once per operation, does not
// call anything, and a read returns the caller's default (or "" / false / 0).
#pragma once

#include <string>

class JniUtils {
 public:
  // --- preferences (host class VexelUtil)
  static std::string GetPrefStringJNI(const std::string& key, const std::string& def);
  static int GetPrefIntJNI(const std::string& key, int def);
  static bool GetPrefBoolJNI(const std::string& key, bool def);
  static float GetPrefFloatJNI(const std::string& key, float def);
  static void SetPrefStringJNI(const std::string& key, const std::string& value);
  static void SetPrefIntJNI(const std::string& key, int value);
  static void SetPrefBoolJNI(const std::string& key, bool value);
  static void SetPrefFloatJNI(const std::string& key, float value);

  // --- game-server connection (host class SocketManager)
  static void SocketConnectJNI();
  static void SocketDisconnectJNI();
  static void SocketSendMsgJNI(const std::string& message);

  // --- billing (host class InAppBillingManager)
  static void LaunchPurchaseJNI(const std::string& sku);
  static void InAppBillingInitJNI();

  // --- activity services (host class GameActivity)
  static void ShowInterstitialJNI();
  static void ShowInputBoxJNI(const std::string& title, const std::string& text, const std::string& current);
  static void AnalyticsRecordViewJNI(const std::string& view);
  static void AnalyticsRecordEventJNI(const std::string& event);
  static void ShowToastJNI(const std::string& text);
  static void ShowKeyboardJNI(int x, int y, int width, int height, const std::string& text, bool multiLine,
                              bool password, bool numeric, bool capitalise, bool autoCorrect);
  static void AddKeyboardTextJNI(const std::string& text);
  static void HideKeyboardJNI(bool clear, bool notify);
  static std::string GetKeyboardTextJNI();
  static void ShowGPlusJNI();
  static void HideGPlusJNI();
  static void RequestAdJNI();
  static void AnimateAdJNI(bool show, int x, int y);

  // --- store page, links, reminders (host class VexelUtil)
  static void GoToStoreLinkJNI(const std::string& app);  // host method GoToGooglePlayLink
  static void OpenURLJNI(const std::string& url);
  static void ScheduleNotificationJNI(int seconds);
  static void CancelNotificationJNI();
  static void CancelPendingNotificationJNI();
  static void GoToWebViewJNI();

  // --- properties, photos, files, downloads, app checks (host class VexelUtil)
  static std::string GetPropJNI(const std::string& name);
  static void GetPhotoJNI(bool camera, const std::string& folder, const std::string& name);
  static void SharePhotoJNI(const std::string& path, const std::string& subject, const std::string& text);
  static bool CheckFileExistsJNI(const std::string& path);
  static std::string GetFileLengthJNI(const std::string& path);
  static std::string GetFileLengthRawJNI(const std::string& path);
  static void CopyFileJNI(const std::string& from, const std::string& to);
  static void DeleteFileJNI(const std::string& path);
  static void EnsureDirectoryJNI(const std::string& path);
  static void EnsureNoMediaJNI(const std::string& path);
  static void ExecuteUrlJNI(const std::string& tag, const std::string& url);
  static void DownloadFileJNI(const std::string& url, const std::string& localPath);
  static bool CheckAppInstalledJNI(const std::string& package);

  // --- vibration (host class VibrateManager) and the static field Globals.IsGooglePlay
  static void VibrateJNI(int milliseconds, int strength);
  static void SetIsGooglePlayJNI(bool value);
};
