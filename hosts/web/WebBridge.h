// The browser host's side of the host bridge: the services of a web install behind the operations
// the phone host offers. Preferences live in the page's localStorage (each write is stored before
// the call returns); links open in a new tab (web addresses only); the store is a sandbox that asks
// in the page; toasts, the advertisement placeholder and the input box are drawn by the page over the
// canvas; the socket operations go to the socket service (the desktop's, on the browser's WebSocket:
// SocketServiceWeb.cpp). Every operation except the preference
// accessors is recorded (RecordingBridge), in order, for the page's test hooks; this class overrides
// only the operations a web install performs.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "hosts/services/RecordingBridge.h"
#include "hosts/services/SocketService.h"

enum class WebBilling { Approve, Decline, Ask };

class WebBridge final : public RecordingBridge {
 public:
  static constexpr size_t MaxRecordedCalls = 2048;     // older calls are dropped
  static constexpr const char* PrefPrefix = "glyph.";  // localStorage keys of the install
  static constexpr const char* StorePageUrl = "https://play.google.com/store/apps/details?id=vexel.quillBurst";
  // The install's session secret, a host key of its own as on the desktop: the library's accessors
  // neither read nor write keys under HostKeyPrefix, and the page's prefs hook masks it.
  static constexpr const char* SessionKey = "host.session_secret";
  static constexpr const char* HostKeyPrefix = "host.";
  static constexpr size_t SessionBytes = 16;        // 128 random bits
  static constexpr size_t MaxDeliveredRecord = 64;  // the latest server messages, for the page's state

  // Starts the socket service with the game server's address and the page's settings, adding the
  // install's session secret; false (logged) when it cannot be used (a plain ws:// address off this
  // machine), and the game then plays offline.
  bool Open(WebBilling billing, MySocketSettings settings);
  // The page's answer to a purchase it was asked about.
  void PurchaseAnswered(bool approved);
  // The latest server messages handed to the library, oldest first.
  const std::deque<std::string>& Delivered() const { return delivered_; }
  // The calls recorded since the last take, as a JSON array of [op, args...].
  std::string TakeCallsJson();
  // Keeps the record within MaxRecordedCalls in a long session nobody reads it in.
  void TrimCalls();
  // Every preference of the install as a JSON object (the session secret masked).
  std::string PrefsJson();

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
  void Vibrate(int milliseconds, int strength) override;

 private:
  // Values are stored with their type in front ("i:", "b:", "f:", "s:"), so a read under another type
  // answers the default as the desktop store does.
  [[nodiscard]] bool ReadPref(const std::string& key, char type, std::string* value);
  bool WritePref(const std::string& key, char type, const std::string& value);  // false: kept in memory only
  void Answer(bool approved);
  static bool IsHostKey(const std::string& key);
  static bool LibraryKey(const std::string& key, const char* op);  // false (logged) for a host key
  std::string SessionSecret();                                     // made once, kept; "" when it cannot be kept

  WebBilling billing_ = WebBilling::Ask;
  SocketService socket_;
  std::deque<std::string> delivered_;
  std::string keyboardText_;
  std::string purchaseSku_;  // the purchase the page is asking about
};
