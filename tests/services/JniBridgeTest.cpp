// The JNI bridge against a stand-in VM whose string conversion can be made to fail: every local
// reference the bridge makes is released, whether the call is made or skipped.
#include <gtest/gtest.h>
#include <jni.h>

#include <vector>

#include "host/HostBridge.h"

namespace {

struct FakeVm {
  int failAt = 0;  // the n-th NewString fails (1-based); 0 never
  int strings = 0;
  // Stands for the thread's pending exception: a failing NewString sets it, and it stays set until
  // ExceptionClear is called.
  bool pending = false;
  int calls = 0;
  std::vector<jobject> made, deleted;
  // Only the addresses matter: 0 is the class, 1 the method id, and strings start at 2, offset by
  // the number already made, so each string of a case has its own handle.
  char handles[64] = {};
} Vm;

JNIEnv Env;
JavaVM TheVm;

jclass JNICALL FindClass(JNIEnv*, const char*) { return reinterpret_cast<jclass>(&Vm.handles[0]); }
jobject JNICALL NewGlobalRef(JNIEnv*, jobject o) { return o; }
void JNICALL DeleteLocalRef(JNIEnv*, jobject o) { Vm.deleted.push_back(o); }
jboolean JNICALL ExceptionCheck(JNIEnv*) { return Vm.pending ? JNI_TRUE : JNI_FALSE; }
void JNICALL ExceptionDescribe(JNIEnv*) {}
void JNICALL ExceptionClear(JNIEnv*) { Vm.pending = false; }
jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass, const char*, const char*) {
  return reinterpret_cast<jmethodID>(&Vm.handles[1]);
}
jstring JNICALL NewString(JNIEnv*, const jchar*, jsize) {
  // Counted before comparing, so failAt 1 fails the first string and 0 matches none.
  if (++Vm.strings == Vm.failAt) {
    Vm.pending = true;  // an OutOfMemoryError
    return nullptr;
  }
  auto s = reinterpret_cast<jstring>(&Vm.handles[2 + Vm.made.size()]);
  Vm.made.push_back(s);
  return s;
}
void JNICALL CallStaticVoidMethodA(JNIEnv*, jclass, jmethodID, const jvalue*) { Vm.calls++; }
jint JNICALL GetEnv(JavaVM*, void** env, jint) {
  *env = &Env;
  return JNI_OK;
}

TEST(JniBridge, LocalStringsAreReleasedWhenALaterConversionFails) {
  // Static because the globals Env and TheVm keep pointing at these tables after the test returns.
  // Entries not filled in below stay null.
  static JNINativeInterface_ functions{};
  functions.FindClass = FindClass;
  functions.NewGlobalRef = NewGlobalRef;
  functions.DeleteLocalRef = DeleteLocalRef;
  functions.ExceptionCheck = ExceptionCheck;
  functions.ExceptionDescribe = ExceptionDescribe;
  functions.ExceptionClear = ExceptionClear;
  functions.GetStaticMethodID = GetStaticMethodID;
  functions.NewString = NewString;
  functions.CallStaticVoidMethodA = CallStaticVoidMethodA;
  static JNIInvokeInterface_ invoke{};
  invoke.GetEnv = GetEnv;
  Env.functions = &functions;
  TheVm.functions = &invoke;
  ASSERT_EQ(JNI_OnLoad(&TheVm, nullptr), JNI_VERSION_1_4);

  struct Case {
    int failAt;
    size_t made;
    int calls;
  } cases[] = {{0, 2, 1}, {1, 0, 0}, {2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    Vm.failAt = c.failAt;
    // Restarts the count, so failAt refers to this case's strings alone.
    Vm.strings = Vm.calls = 0;
    Vm.made.clear();
    Vm.deleted.clear();
    HostBridgeActive->SetPrefString("key", "value");
    EXPECT_EQ(Vm.made.size(), c.made);
    // Comparing the vectors also checks the order of release, and that nothing is deleted twice.
    EXPECT_EQ(Vm.deleted, Vm.made) << "every local reference made is deleted";
    EXPECT_EQ(Vm.calls, c.calls);
    EXPECT_FALSE(Vm.pending);
  }
  SetHostBridge(nullptr);
}

}  // namespace
