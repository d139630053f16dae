/*
 * Gives native code a JNI environment on whichever thread it runs, together with cached class
 * references and string conversion. Init records the VM and fills the class table; before it has
 * run, GetEnv and ClassRef both return nullptr. GetEnv attaches a detached thread and marks it in
 * a thread-local object, whose destructor detaches it when the thread ends. Class lookup and
 * string conversion both finish with ClearException, because few JNI calls are allowed while a
 * Java exception is pending.
 */
#include "hosts/jni/JniHost.h"

#include <vector>

#include "engine/Log.h"
#include "hosts/jni/Utf16.h"

namespace jnihost {
namespace {
JavaVM* TheVm = nullptr;
jclass Classes[static_cast<int>(HostClass::Count)] = {};

// Detaches a thread that GetEnv attached, when that thread ends.
struct AttachedThread {
  // Stays false for threads that were attached elsewhere, such as Java's own, so their end does
  // not detach them here.
  bool attached = false;
  ~AttachedThread() {
    if (attached && TheVm) TheVm->DetachCurrentThread();
  }
};
thread_local AttachedThread ThisThread;
}  // namespace

const char* HostClassName(HostClass c) {
  switch (c) {
    case HostClass::VexelUtil:
      return "vexel/quillBurst/VexelUtil";
    case HostClass::GameActivity:
      return "vexel/quillBurst/GameActivity";
    case HostClass::InAppBillingManager:
      return "vexel/quillBurst/InAppBillingManager";
    case HostClass::SocketManager:
      return "vexel/quillBurst/SocketManager";
    case HostClass::VibrateManager:
      return "vexel/quillBurst/VibrateManager";
    case HostClass::Globals:
      return "vexel/quillBurst/Globals";
    case HostClass::Count:
      break;
  }
  return "";
}

void Init(JavaVM* vm, JNIEnv* env) {
  TheVm = vm;
  for (int i = 0; i < static_cast<int>(HostClass::Count); ++i) {
    // A repeated Init keeps the references it already has and looks up just the classes that are
    // still missing.
    if (Classes[i]) continue;
    const char* name = HostClassName(static_cast<HostClass>(i));
    jclass local = env->FindClass(name);
    if (ClearException(env, name) || !local) {
      eng::log("jni host class %s not found", name);
      continue;
    }
    // A local reference is valid only until the native call returns and only on this thread, so
    // the table needs a global one.
    Classes[i] = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
  }
}

JavaVM* Vm() { return TheVm; }

jclass ClassRef(HostClass c) { return Classes[static_cast<int>(c)]; }

JNIEnv* GetEnv() {
  if (!TheVm) {
    eng::log("jni no Java VM is available");
    return nullptr;
  }
  JNIEnv* env = nullptr;
  switch (TheVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4)) {
    case JNI_OK:
      return env;
    case JNI_EDETACHED:
      if (TheVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0) {
        eng::log("Failed to get the environment using AttachCurrentThread()");
        return nullptr;
      }
      ThisThread.attached = true;
      return env;
    case JNI_EVERSION:
      eng::log("JNI interface version 1.4 not supported");
      [[fallthrough]];
    default:
      eng::log("Failed to get the environment using GetEnv()");
      return nullptr;
  }
}

std::string ToUtf8(JNIEnv* env, jstring s) {
  if (!s) return "";
  jsize n = env->GetStringLength(s);
  // The length counts UTF-16 units, so a character outside the Basic Multilingual Plane takes two
  // elements.
  std::vector<jchar> units(static_cast<size_t>(n));
  if (n > 0) env->GetStringRegion(s, 0, n, units.data());
  if (ClearException(env, "GetStringRegion")) return "";
  return Utf16ToUtf8(reinterpret_cast<const char16_t*>(units.data()), units.size());
}

jstring ToJava(JNIEnv* env, const std::string& s) {
  std::u16string units = Utf8ToUtf16(s);
  jstring out = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
  if (ClearException(env, "NewString")) return nullptr;
  return out;
}

bool ClearException(JNIEnv* env, const char* where) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionDescribe();
  env->ExceptionClear();
  eng::log("jni exception in %s", where);
  return true;
}

}  // namespace jnihost
