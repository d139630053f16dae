// The JNI side of the host bridge: the Java VM recorded at load time, the host classes (looked up once
// at load and kept as global references, because FindClass from a thread attached later may not see
// the application's class loader), the calling thread's environment, and string conversion.
#pragma once

#include <jni.h>

#include <string>

namespace jnihost {

enum class HostClass { VexelUtil, GameActivity, InAppBillingManager, SocketManager, VibrateManager, Globals, Count };

// JNI class names of the host, e.g. "vexel/quillBurst/VexelUtil".
const char* HostClassName(HostClass c);

// The VM and the cached classes; set by JNI_OnLoad (or by Init for a VM created by a native host).
void Init(JavaVM* vm, JNIEnv* env);
JavaVM* Vm();
jclass ClassRef(HostClass c);  // nullptr when the class could not be found at load time

// The calling thread's environment at JNI version 1.4, attaching the thread when it is not attached
// (threads attached here detach when they end). Logs the reason and returns nullptr on failure.
JNIEnv* GetEnv();

// Java string <-> UTF-8 through UTF-16 (not JNI's modified UTF-8). A null jstring reads as "".
std::string ToUtf8(JNIEnv* env, jstring s);
// A new local reference; nullptr only when the VM is out of memory (the pending error is cleared and logged).
jstring ToJava(JNIEnv* env, const std::string& s);

// Clears and logs a pending Java exception; true when there was one.
bool ClearException(JNIEnv* env, const char* where);

}  // namespace jnihost
