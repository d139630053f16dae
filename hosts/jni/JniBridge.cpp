// The host bridge over JNI: every operation calls a static method of a host class by name and
// signature. Classes are cached at load; methods are looked up on each call, except GetPrefString,
// whose handle is kept for the life of the process because it is read far more often than the rest.
#include <jni.h>

#include <vector>

#include "engine/Log.h"
#include "host/HostBridge.h"
#include "hosts/jni/JniHost.h"

using jnihost::HostClass;

// Null until the first successful lookup. A failed lookup leaves it null, so the next read tries
// again. A method ID stays valid only while its class is loaded.
jmethodID m_methodGetPrefString = nullptr;

namespace {

// One static call: resolves the method, collects the arguments (string arguments become local
// references that are deleted when the call goes out of scope), calls, and clears any exception.
// When no environment, class or method is available the call is skipped and reads answer `def`.
class StaticCall {
 public:
  // env_ doubles as the ready flag: it stays or becomes null when a step fails, and the string
  // conversion, the calls and the destructor all test it. The method ID is looked up by name and
  // signature together, so both must match the Java declaration exactly.
  StaticCall(HostClass c, const char* name, const char* sig, jmethodID* cache = nullptr) : name_(name) {
    env_ = jnihost::GetEnv();
    if (!env_) return;
    cls_ = jnihost::ClassRef(c);
    if (!cls_) {
      eng::log("jni %s skipped: class %s missing", name, jnihost::HostClassName(c));
      env_ = nullptr;
      return;
    }
    // The cache holds one ID with no record of its name or signature, so a cache variable must
    // belong to a single method of a single class.
    if (cache && *cache) {
      method_ = *cache;
      return;
    }
    method_ = env_->GetStaticMethodID(cls_, name, sig);
    // A failed lookup leaves a Java exception pending, and most JNI functions must not be called
    // until it is cleared. Hence the clearing comes before the null test can cut it short.
    if (jnihost::ClearException(env_, name) || !method_) {
      eng::log("jni method %s.%s%s not found", jnihost::HostClassName(c), name, sig);
      method_ = nullptr;
      env_ = nullptr;
      return;
    }
    if (cache) *cache = method_;
  }
  // The arguments already converted are released even when a later one failed and the call was skipped.
  ~StaticCall() {
    // With no env_ no string was converted, so there is nothing to release. Otherwise the
    // references are deleted here because the VM would free them only when control returns to
    // Java, which could let them pile up over many calls from one long native frame.
    if (!env_) return;
    for (jobject o : locals_) env_->DeleteLocalRef(o);
  }
  // A copy would hold the same local references and delete them a second time.
  StaticCall(const StaticCall&) = delete;
  StaticCall& operator=(const StaticCall&) = delete;

  // Pushes a slot even when nothing was converted, so later arguments keep their positions. After
  // one failed conversion the following strings are not converted either, since the call will not
  // be made.
  StaticCall& Str(const std::string& s) {
    jvalue v{};
    if (env_ && !skipped_) {
      v.l = jnihost::ToJava(env_, s);
      if (!v.l)
        skipped_ = true;  // out of memory: skip the call
      else
        locals_.push_back(v.l);
    }
    args_.push_back(v);
    return *this;
  }
  // Each adder fills the jvalue member that belongs to its signature letter: i for I, z for Z, f
  // for F and l for an object. JNI reads the member the signature names, so a mismatch passes a
  // wrong value rather than raising an error.
  StaticCall& Int(int i) {
    jvalue v{};
    v.i = i;
    args_.push_back(v);
    return *this;
  }
  StaticCall& Bool(bool b) {
    jvalue v{};
    v.z = b ? JNI_TRUE : JNI_FALSE;
    args_.push_back(v);
    return *this;
  }
  StaticCall& Float(float f) {
    jvalue v{};
    v.f = f;
    args_.push_back(v);
    return *this;
  }

  // The arguments must have been added in signature order and in full, because the array is passed
  // without a length. An exception thrown by the Java method is cleared here, so it does not stay
  // pending for the next JNI call.
  void Void() {
    if (!env_ || skipped_) return;
    env_->CallStaticVoidMethodA(cls_, method_, args_.data());
    jnihost::ClearException(env_, name_);
  }
  // The exception is tested before the result is used, as the result means nothing after a throw.
  // A null string from Java also gives def, while an empty string is returned as it is.
  std::string AsString(const std::string& def) {
    if (!env_ || skipped_) return def;
    auto s = static_cast<jstring>(env_->CallStaticObjectMethodA(cls_, method_, args_.data()));
    if (jnihost::ClearException(env_, name_)) return def;
    if (!s) return def;
    std::string out = jnihost::ToUtf8(env_, s);  // copied before the Java string is released
    env_->DeleteLocalRef(s);
    return out;
  }
  // def is the answer both when the call was skipped and when Java threw, so the caller cannot
  // tell either from a real result of the same value.
  int AsInt(int def) {
    if (!env_ || skipped_) return def;
    jint r = env_->CallStaticIntMethodA(cls_, method_, args_.data());
    return jnihost::ClearException(env_, name_) ? def : r;
  }
  bool AsBool(bool def) {
    if (!env_ || skipped_) return def;
    jboolean r = env_->CallStaticBooleanMethodA(cls_, method_, args_.data());
    return jnihost::ClearException(env_, name_) ? def : r == JNI_TRUE;
  }
  float AsFloat(float def) {
    if (!env_ || skipped_) return def;
    jfloat r = env_->CallStaticFloatMethodA(cls_, method_, args_.data());
    return jnihost::ClearException(env_, name_) ? def : r;
  }

 private:
  // Only the pointer is kept, so the text must outlive this object; the callers pass string
  // literals.
  const char* name_;
  JNIEnv* env_ = nullptr;
  jclass cls_ = nullptr;
  jmethodID method_ = nullptr;
  // One entry per parameter, in signature order; data() is what the calls receive.
  std::vector<jvalue> args_;
  std::vector<jobject> locals_;
  bool skipped_ = false;  // an argument could not be converted
};

constexpr const char* kVoid = "()V";
constexpr const char* kStrVoid = "(Ljava/lang/String;)V";
constexpr const char* kStrStrVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kStrToStr = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kStrToBool = "(Ljava/lang/String;)Z";

// Each method call builds a temporary StaticCall that lives to the end of the full expression, so
// its string references are still valid during the Java call and are released after the result has
// been copied. The bridge itself has no fields.
class JniBridge final : public HostBridge {
 public:
  // --- preferences
  std::string GetPrefString(const std::string& key, const std::string& def) override {
    // def is passed twice on purpose: Java gets it as an argument for its own answer, and AsString
    // returns it when Java cannot be asked. The other preference reads do the same.
    return StaticCall(HostClass::VexelUtil, "GetPrefString", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                      &m_methodGetPrefString)
        .Str(key)
        .Str(def)
        .AsString(def);
  }
  int GetPrefInt(const std::string& key, int def) override {
    return StaticCall(HostClass::VexelUtil, "GetPrefInt", "(Ljava/lang/String;I)I").Str(key).Int(def).AsInt(def);
  }
  bool GetPrefBool(const std::string& key, bool def) override {
    return StaticCall(HostClass::VexelUtil, "GetPrefBool", "(Ljava/lang/String;Z)Z").Str(key).Bool(def).AsBool(def);
  }
  float GetPrefFloat(const std::string& key, float def) override {
    return StaticCall(HostClass::VexelUtil, "GetPrefFloat", "(Ljava/lang/String;F)F").Str(key).Float(def).AsFloat(def);
  }
  // Returns nothing, so a write that was skipped or that threw in Java goes unreported to the
  // caller; the same holds for the other setters.
  void SetPrefString(const std::string& key, const std::string& value) override {
    StaticCall(HostClass::VexelUtil, "SetPrefString", kStrStrVoid).Str(key).Str(value).Void();
  }
  void SetPrefInt(const std::string& key, int value) override {
    StaticCall(HostClass::VexelUtil, "SetPrefInt", "(Ljava/lang/String;I)V").Str(key).Int(value).Void();
  }
  void SetPrefBool(const std::string& key, bool value) override {
    StaticCall(HostClass::VexelUtil, "SetPrefBool", "(Ljava/lang/String;Z)V").Str(key).Bool(value).Void();
  }
  void SetPrefFloat(const std::string& key, float value) override {
    StaticCall(HostClass::VexelUtil, "SetPrefFloat", "(Ljava/lang/String;F)V").Str(key).Float(value).Void();
  }

  // --- VexelUtil: store page, links, reminders, photos, files, downloads, app checks
  void GoToGooglePlayLink(const std::string& app) override {
    StaticCall(HostClass::VexelUtil, "GoToGooglePlayLink", kStrVoid).Str(app).Void();
  }
  void OpenURL(const std::string& url) override {
    StaticCall(HostClass::VexelUtil, "OpenURL", kStrVoid).Str(url).Void();
  }
  void ScheduleNotification(int seconds) override {
    StaticCall(HostClass::VexelUtil, "ScheduleNotification", "(I)V").Int(seconds).Void();
  }
  void CancelNotification() override { StaticCall(HostClass::VexelUtil, "CancelNotification", kVoid).Void(); }
  void CancelPendingNotification() override {
    StaticCall(HostClass::VexelUtil, "CancelPendingNotification", kVoid).Void();
  }
  // An empty result can mean an empty property or a call that failed.
  std::string GetProp(const std::string& name) override {
    return StaticCall(HostClass::VexelUtil, "GetProp", kStrToStr).Str(name).AsString("");
  }
  void InAppBillingInit() override { StaticCall(HostClass::VexelUtil, "InAppBillingInit", kVoid).Void(); }
  void GoToWebView() override { StaticCall(HostClass::VexelUtil, "GoToWebView", kVoid).Void(); }
  // The flag comes before the two strings in the signature, so the chain has to start with Bool.
  void GetPhoto(bool camera, const std::string& folder, const std::string& name) override {
    StaticCall(HostClass::VexelUtil, "GetPhoto", "(ZLjava/lang/String;Ljava/lang/String;)V")
        .Bool(camera)
        .Str(folder)
        .Str(name)
        .Void();
  }
  void SharePhoto(const std::string& path, const std::string& subject, const std::string& text) override {
    StaticCall(HostClass::VexelUtil, "SharePhoto", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")
        .Str(path)
        .Str(subject)
        .Str(text)
        .Void();
  }
  // false also covers a call that could not be made, so it does not prove that the file is absent.
  bool CheckFileExists(const std::string& path) override {
    return StaticCall(HostClass::VexelUtil, "CheckFileExists", kStrToBool).Str(path).AsBool(false);
  }
  // The length arrives as text, and is empty when the call fails; a caller that wants a number has
  // to handle that case.
  std::string GetFileLength(const std::string& path) override {
    return StaticCall(HostClass::VexelUtil, "GetFileLength", kStrToStr).Str(path).AsString("");
  }
  std::string GetFileLengthRaw(const std::string& path) override {
    return StaticCall(HostClass::VexelUtil, "GetFileLengthRaw", kStrToStr).Str(path).AsString("");
  }
  void CopyFile(const std::string& from, const std::string& to) override {
    StaticCall(HostClass::VexelUtil, "CopyFile", kStrStrVoid).Str(from).Str(to).Void();
  }
  void DeleteFile(const std::string& path) override {
    StaticCall(HostClass::VexelUtil, "DeleteFile", kStrVoid).Str(path).Void();
  }
  void EnsureDirectory(const std::string& path) override {
    StaticCall(HostClass::VexelUtil, "EnsureDirectory", kStrVoid).Str(path).Void();
  }
  void EnsureNoMedia(const std::string& path) override {
    StaticCall(HostClass::VexelUtil, "EnsureNoMedia", kStrVoid).Str(path).Void();
  }
  void ExecuteUrl(const std::string& tag, const std::string& url) override {
    StaticCall(HostClass::VexelUtil, "ExecuteUrl", kStrStrVoid).Str(tag).Str(url).Void();
  }
  // Gives no result here. JniExports.cpp has the entry points DownloadFileResult and
  // OnDownloadFile for Java to report back through.
  void DownloadFile(const std::string& url, const std::string& localPath) override {
    StaticCall(HostClass::VexelUtil, "DownloadFile", kStrStrVoid).Str(url).Str(localPath).Void();
  }
  bool CheckAppInstalled(const std::string& package) override {
    return StaticCall(HostClass::VexelUtil, "CheckAppInstalled", kStrToBool).Str(package).AsBool(false);
  }

  // --- SocketManager
  void SocketConnect() override { StaticCall(HostClass::SocketManager, "SocketConnect", kVoid).Void(); }
  void SocketDisconnect() override { StaticCall(HostClass::SocketManager, "SocketDisconnect", kVoid).Void(); }
  void SocketSendMsg(const std::string& message) override {
    StaticCall(HostClass::SocketManager, "SocketSendMsg", kStrVoid).Str(message).Void();
  }

  // --- InAppBillingManager
  void LaunchPurchase(const std::string& sku) override {
    StaticCall(HostClass::InAppBillingManager, "LaunchPurchase", kStrVoid).Str(sku).Void();
  }

  // --- GameActivity
  void AnalyticsRecordView(const std::string& view) override {
    StaticCall(HostClass::GameActivity, "AnalyticsRecordView", kStrVoid).Str(view).Void();
  }
  void AnalyticsRecordEvent(const std::string& event) override {
    StaticCall(HostClass::GameActivity, "AnalyticsRecordEvent", kStrVoid).Str(event).Void();
  }
  void ShowInterstitial() override { StaticCall(HostClass::GameActivity, "ShowInterstitial", kVoid).Void(); }
  void ShowInputBox(const std::string& title, const std::string& text, const std::string& current) override {
    StaticCall(HostClass::GameActivity, "ShowInputBox", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")
        .Str(title)
        .Str(text)
        .Str(current)
        .Void();
  }
  void ShowToast(const std::string& text) override {
    StaticCall(HostClass::GameActivity, "ShowToast", kStrVoid).Str(text).Void();
  }
  // The signature reads four ints, a string and five booleans. Swapping two of the same type would
  // still match it and go unnoticed, so the chain must keep the Java parameter order.
  void ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine, bool password,
                    bool numeric, bool capitalise, bool autoCorrect) override {
    StaticCall(HostClass::GameActivity, "ShowKeyboard", "(IIIILjava/lang/String;ZZZZZ)V")
        .Int(x)
        .Int(y)
        .Int(width)
        .Int(height)
        .Str(text)
        .Bool(multiLine)
        .Bool(password)
        .Bool(numeric)
        .Bool(capitalise)
        .Bool(autoCorrect)
        .Void();
  }
  void AddKeyboardText(const std::string& text) override {
    StaticCall(HostClass::GameActivity, "AddKeyboardText", kStrVoid).Str(text).Void();
  }
  void HideKeyboard(bool clear, bool notify) override {
    StaticCall(HostClass::GameActivity, "HideKeyboard", "(ZZ)V").Bool(clear).Bool(notify).Void();
  }
  std::string GetKeyboardText() override {
    return StaticCall(HostClass::GameActivity, "GetKeyboardText", "()Ljava/lang/String;").AsString("");
  }
  void ShowGPlus() override { StaticCall(HostClass::GameActivity, "ShowGPlus", kVoid).Void(); }
  void HideGPlus() override { StaticCall(HostClass::GameActivity, "HideGPlus", kVoid).Void(); }
  void RequestAd() override { StaticCall(HostClass::GameActivity, "RequestAd", kVoid).Void(); }
  // ZII: the flag goes first, then x and y.
  void AnimateAd(bool show, int x, int y) override {
    StaticCall(HostClass::GameActivity, "AnimateAd", "(ZII)V").Bool(show).Int(x).Int(y).Void();
  }

  // --- VibrateManager
  void Vibrate(int milliseconds, int strength) override {
    StaticCall(HostClass::VibrateManager, "Vibrate", "(II)V").Int(milliseconds).Int(strength).Void();
  }

  // --- Globals.IsGooglePlay (a static field, not a method)
  void SetIsGooglePlay(bool value) override {
    JNIEnv* env = jnihost::GetEnv();
    jclass cls = jnihost::ClassRef(HostClass::Globals);
    if (!env || !cls) return;
    jfieldID field = env->GetStaticFieldID(cls, "IsGooglePlay", "Z");
    // A missing field leaves an exception pending just as a missing method does, so it is cleared
    // before returning.
    if (jnihost::ClearException(env, "IsGooglePlay") || !field) {
      eng::log("jni field Globals.IsGooglePlay not found");
      return;
    }
    env->SetStaticBooleanField(cls, field, value ? JNI_TRUE : JNI_FALSE);
  }
};

// Has static storage because SetHostBridge is given its address, which must stay valid after
// JNI_OnLoad returns.
JniBridge TheJniBridge;
}  // namespace

// The VM loads the library: remember the VM, cache the host classes and route the core's host
// operations through JNI.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  // GetEnv succeeds here without attaching, as the thread that loads the library already belongs
  // to the VM. Returning JNI_ERR makes the load fail.
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
    eng::log("JNI interface version 1.4 not supported");
    return JNI_ERR;
  }
  // Runs before the bridge is installed, so that the first operation sent through it finds the VM
  // and the classes ready.
  jnihost::Init(vm, env);
  SetHostBridge(&TheJniBridge);
  // The VM takes this as the JNI version the library needs and refuses the library if it does not
  // support it.
  return JNI_VERSION_1_4;
}
