// Test-only native entries of the JVM harness library: they stand in for the engine's main loop and
// expose what the bridge stored, so the Java side can check both directions of the bridge.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "host/HostCallbacks.h"
#include "host/JniUtils.h"
#include "hosts/jni/JniHost.h"

namespace {
// Every event name the harness listens to; the recorded lines are "name=payload".
const char* const kWatched[] = {"socket_msg",
                                "isDisconnected",
                                "dialog_ok",
                                "keyboard_text_changed",
                                "keyboard_closed",
                                "edittext_closed",
                                "grabbed_photo",
                                "onResume",
                                "onPause",
                                "failed_purchase",
                                "purchase_changed",
                                "coin_balance_changed",
                                "hint_balance_changed",
                                "jvm_now",
                                "jvm_later"};
// Grows by one entry for each watched notification until takeEvents empties it.
std::string Events;
// Only the address is used, never the value: shutdown passes the same address to remove what Watch
// added.
int Observer;  // the observers' target key

// Each observer carries its own copy of the event name, because the payload does not say which
// notification it came with.
void Watch() {
  auto* centre = eng::NotificationCenter::getInstance();
  for (const char* name : kWatched) {
    std::string n = name;
    centre->addObserver(
        &Observer,
        [n](eng::Ref* payload) {
          // The cast gives null for a missing payload or one of another type, and both are
          // recorded with an empty text, as in "onPause=".
          auto* text = dynamic_cast<eng::RefString*>(payload);
          Events += n + "=" + (text ? text->getString() : std::string()) + "\n";
        },
        n);
  }
}
}  // namespace

extern "C" {

// The observers are added before the application starts, so notifications raised during start-up
// are recorded too. The asset root and the window size are also set before that point, and one
// frame is drawn before control returns to Java.
JNIEXPORT void JNICALL Java_vexel_quillBurst_Harness_launch(JNIEnv*, jclass) {
  const char* assets = std::getenv("GLYPH_ASSET_DIR");
  // An unset variable means the working directory.
  eng::FileUtils::setAssetRoot(assets ? assets : ".");
  eng::Director::getInstance()->setWindowSize(1080, 1920);
  Watch();
  AppDelegate::RegisterScenes();
  AppDelegate::ApplicationDidFinishLaunching();
  eng::Director::getInstance()->drawFrame();
}

// Draws a single frame per call, so the Java side decides when the engine advances.
JNIEXPORT void JNICALL Java_vexel_quillBurst_Harness_frame(JNIEnv*, jclass) {
  eng::Director::getInstance()->drawFrame();
}

JNIEXPORT jstring JNICALL Java_vexel_quillBurst_Harness_takeEvents(JNIEnv* env, jclass) {
  std::string out;
  // The swap moves the text out and leaves Events empty, so a later call does not report the same
  // lines again.
  out.swap(Events);
  return jnihost::ToJava(env, out);
}

// The five values are joined with "|" in a fixed order, and the Java side has to tell them apart
// by position.
JNIEXPORT jstring JNICALL Java_vexel_quillBurst_Harness_deviceFacts(JNIEnv* env, jclass) {
  std::ostringstream s;
  s << AndroidSDK << "|" << VersionLocal << "|" << Density << "|" << DeviceSize << "|" << MainFolder;
  return jnihost::ToJava(env, s.str());
}

// Runs through the host operations with fixed arguments; the caller's text goes to the socket
// send. The operations that answer have their results kept and joined at the end, so a change in
// the order of that string must be matched by whoever splits it.
JNIEXPORT jstring JNICALL Java_vexel_quillBurst_Harness_callEveryHostOperation(JNIEnv* env, jclass, jstring text) {
  std::string t = jnihost::ToUtf8(env, text);
  JniUtils::SocketConnectJNI();
  JniUtils::SocketDisconnectJNI();
  JniUtils::SocketSendMsgJNI(t);
  JniUtils::LaunchPurchaseJNI("qb.probe");
  JniUtils::ShowInterstitialJNI();
  JniUtils::ShowInputBoxJNI("t", "a\nb", "c");
  JniUtils::ScheduleNotificationJNI(600);
  JniUtils::GoToStoreLinkJNI("");
  JniUtils::OpenURLJNI("http://example.org");
  JniUtils::AnalyticsRecordViewJNI("Lobby");
  JniUtils::AnalyticsRecordEventJNI("Coins");
  std::string prop = JniUtils::GetPropJNI("p");
  JniUtils::InAppBillingInitJNI();
  JniUtils::CancelNotificationJNI();
  JniUtils::CancelPendingNotificationJNI();
  JniUtils::GoToWebViewJNI();
  JniUtils::GetPhotoJNI(true, "f", "n");
  JniUtils::SharePhotoJNI("a", "b", "c");
  bool exists = JniUtils::CheckFileExistsJNI("/nonexistent");
  std::string length = JniUtils::GetFileLengthJNI("/nonexistent");
  std::string lengthRaw = JniUtils::GetFileLengthRawJNI("/nonexistent");
  JniUtils::CopyFileJNI("a", "b");
  JniUtils::DeleteFileJNI("d");
  JniUtils::EnsureDirectoryJNI("e");
  JniUtils::EnsureNoMediaJNI("e");
  JniUtils::ExecuteUrlJNI("u", "t");
  JniUtils::DownloadFileJNI("u", "p");
  bool installed = JniUtils::CheckAppInstalledJNI("installed.x");
  JniUtils::ShowToastJNI("a\nb");
  // Four different numbers and alternating flags make an argument that lands in its neighbour's
  // place visible to the receiver.
  JniUtils::ShowKeyboardJNI(1, 2, 3, 4, "k", true, false, true, false, true);
  JniUtils::AddKeyboardTextJNI("k");
  JniUtils::HideKeyboardJNI(true, false);
  // Asked after the keyboard was shown, added to and hidden, so the answer is what the host holds
  // after those calls.
  std::string keyboard = JniUtils::GetKeyboardTextJNI();
  JniUtils::ShowGPlusJNI();
  JniUtils::HideGPlusJNI();
  JniUtils::RequestAdJNI();
  JniUtils::AnimateAdJNI(true, 5, 6);
  JniUtils::VibrateJNI(7, 8);
  JniUtils::SetIsGooglePlayJNI(true);
  // Six fields in this order: property, file exists, length, raw length, application installed,
  // keyboard text. The booleans are spelled out as "true" or "false".
  std::string answers = prop + "|" + (exists ? "true" : "false") + "|" + length + "|" + lengthRaw + "|" +
                        (installed ? "true" : "false") + "|" + keyboard;
  return jnihost::ToJava(env, answers);
}

// Writes the value and reads it back under the same key. The default "(absent)" tells a value that
// was not stored from one stored as an empty string.
JNIEXPORT jstring JNICALL Java_vexel_quillBurst_Harness_prefRoundTrip(JNIEnv* env, jclass, jstring key, jstring value) {
  std::string k = jnihost::ToUtf8(env, key);
  VexelUtil::SetPrefString(k, jnihost::ToUtf8(env, value));
  return jnihost::ToJava(env, VexelUtil::GetPrefString(k, "(absent)"));
}

// The order is coins, hints, XP, separated by "|".
JNIEXPORT jstring JNICALL Java_vexel_quillBurst_Harness_balances(JNIEnv* env, jclass) {
  std::ostringstream s;
  s << Balances[BalanceCoins] << "|" << Balances[BalanceHints] << "|" << Balances[BalanceXP];
  return jnihost::ToJava(env, s.str());
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_Harness_postFromOtherThread(JNIEnv* env, jclass, jstring name,
                                                                         jstring text) {
  // Both strings are converted before the thread starts, because env and the two local references
  // are valid only on the calling thread. The join makes sure the post has been made by the time
  // Java regains control.
  std::string n = jnihost::ToUtf8(env, name), t = jnihost::ToUtf8(env, text);
  // A native thread of the host's own, not attached to the VM: it may only use the hand-over.
  std::thread([n, t] { HostCallbacks::PostNotification(n, t, true); }).join();
}

// The observers go first, so whatever the director's reset may raise is not recorded. Text already
// in Events stays there for a later takeEvents.
JNIEXPORT void JNICALL Java_vexel_quillBurst_Harness_shutdown(JNIEnv*, jclass) {
  eng::NotificationCenter::getInstance()->removeAllObservers(&Observer);
  eng::Director::getInstance()->reset();
}

}  // extern "C"
