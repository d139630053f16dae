// The native callbacks: what the host calls into the core. One operation per exported
// Java_vexel_quillBurst_<Class>_<Name> function, named after <Name>, taking UTF-8 strings, ints, floats
// and bools; the JNI exports convert their arguments and call these, the desktop host calls them
// directly. All run on the main thread except PostNotification with onMainThread set (any thread).
#pragma once

#include <string>
#include <vector>

class HostCallbacks {
 public:
  // --- VexelUtil: device facts before launch; downloads; notifications
  static void jniInit(int apiLevel, const std::string& versionName, float density, float screenInches,
                      const std::string& storageFolder);
  static void DownloadFileResult(const std::string& url, const std::string& localPath, bool success,
                                 const std::string& extra);
  static void OnDownloadFile(const std::string& text);
  static void PostNotification(const std::string& name, const std::string& text, bool onMainThread);

  // --- GameActivity: life cycle, input box, keyboard, photos
  static void CPlusOnResume();
  static void CPlusOnPause();
  static void DialogOK(const std::string& text);
  static void KeyboardTextChanged(const std::string& text);
  static void KeyboardClosed();
  static void EditTextClosed();
  static void GrabbedPhotoCallback(const std::string& path);

  // --- InAppBillingManager and SocketManager
  static void IABInfo(const std::string& text);
  static void IABCallback(const std::string& text);
  static void SocketMsg(const std::string& text);

  // --- calling by name (driver mode): name as after "Java_vexel_quillBurst_<Class>_", every argument
  // as text ("true"/"false" or "1"/"0" for bools). A wrong name, count or number is rejected with one
  // log line, nothing is called, and false returns with the reason in *error (when given).
  [[nodiscard]] static bool CallByName(const std::string& name, const std::vector<std::string>& args,
                                       std::string* error);
  // The names CallByName accepts, in table order.
  static std::vector<std::string> Names();
};
