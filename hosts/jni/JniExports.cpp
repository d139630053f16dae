// The native methods the host declares: thin adapters that convert their arguments (strings through
// UTF-16, so every character survives) and call the same callbacks the desktop host calls directly.
#include <jni.h>

#include "host/HostCallbacks.h"
#include "hosts/jni/JniHost.h"

using jnihost::ToUtf8;

extern "C" {

// --- VexelUtil
JNIEXPORT void JNICALL Java_vexel_quillBurst_VexelUtil_jniInit(JNIEnv* env, jclass, jint apiLevel, jstring version,
                                                               jfloat density, jfloat inches, jstring folder) {
  // The VM binds these functions by their exported names: Java_, the package, the class and the
  // method joined by underscores. This one is jniInit of vexel.quillBurst.VexelUtil, so renaming
  // either side breaks the link. The jclass parameter shows that the Java method is static.
  HostCallbacks::jniInit(apiLevel, ToUtf8(env, version), density, inches, ToUtf8(env, folder));
}

// The jstring arguments are local references owned by the VM and freed when the function returns,
// so they are converted here and must not be kept.
JNIEXPORT void JNICALL Java_vexel_quillBurst_VexelUtil_DownloadFileResult(JNIEnv* env, jclass, jstring url,
                                                                          jstring path, jboolean ok, jstring extra) {
  HostCallbacks::DownloadFileResult(ToUtf8(env, url), ToUtf8(env, path), ok == JNI_TRUE, ToUtf8(env, extra));
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_VexelUtil_OnDownloadFile(JNIEnv* env, jclass, jstring text) {
  HostCallbacks::OnDownloadFile(ToUtf8(env, text));
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_VexelUtil_PostNotification(JNIEnv* env, jclass, jstring name, jstring text,
                                                                        jboolean onMainThread) {
  // The flag is only handed on; this adapter runs on the thread Java called from and does not
  // switch threads itself.
  HostCallbacks::PostNotification(ToUtf8(env, name), ToUtf8(env, text), onMainThread == JNI_TRUE);
}

// --- GameActivity
JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_CPlusOnResume(JNIEnv*, jclass) {
  // No strings to convert, so the environment is left unnamed.
  HostCallbacks::CPlusOnResume();
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_CPlusOnPause(JNIEnv*, jclass) {
  HostCallbacks::CPlusOnPause();
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_DialogOK(JNIEnv* env, jclass, jstring text) {
  HostCallbacks::DialogOK(ToUtf8(env, text));
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_KeyboardTextChanged(JNIEnv* env, jclass, jstring text) {
  HostCallbacks::KeyboardTextChanged(ToUtf8(env, text));
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_KeyboardClosed(JNIEnv*, jclass) {
  HostCallbacks::KeyboardClosed();
}

// Separate from KeyboardClosed: each Java event has its own callback, and neither carries text.
JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_EditTextClosed(JNIEnv*, jclass) {
  HostCallbacks::EditTextClosed();
}

JNIEXPORT void JNICALL Java_vexel_quillBurst_GameActivity_GrabbedPhotoCallback(JNIEnv* env, jclass, jstring path) {
  HostCallbacks::GrabbedPhotoCallback(ToUtf8(env, path));
}

// --- InAppBillingManager
JNIEXPORT void JNICALL Java_vexel_quillBurst_InAppBillingManager_IABInfo(JNIEnv* env, jclass, jstring text) {
  HostCallbacks::IABInfo(ToUtf8(env, text));
}

// Takes the same single string as IABInfo but reaches a different callback, so the two must not be
// swapped.
JNIEXPORT void JNICALL Java_vexel_quillBurst_InAppBillingManager_IABCallback(JNIEnv* env, jclass, jstring text) {
  HostCallbacks::IABCallback(ToUtf8(env, text));
}

// --- SocketManager
JNIEXPORT void JNICALL Java_vexel_quillBurst_SocketManager_SocketMsg(JNIEnv* env, jclass, jstring text) {
  // The message is passed on whole, with no parsing here.
  HostCallbacks::SocketMsg(ToUtf8(env, text));
}

}  // extern "C"
