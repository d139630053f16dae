// What the host calls into the core. Each callback stores what it received and turns it into an event;
// the JNI exports and the desktop host call the same functions. Host input is outside input: device
// facts that cannot be right are refused field by field with one log line, keeping the previous value.
#include "host/HostCallbacks.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "economy/MyLevel.h"
#include "engine/Log.h"
#include "frame/Events.h"
#include "frame/VexelUtil.h"

// Turns host calls into global state, events, and calls to VexelUtil or MyLevel. Callbacks whose
// event carries no text leave their value in a global here first, so a receiver of the event reads
// it from there. CallByName reaches the same functions from plain text: it finds the name in one
// table, checks the argument count, parses the arguments by their kinds, and calls only when all
// of them parse. jniInit belongs before the launch sequence, which is where the desktop host calls
// it.
std::string VersionLocal;
// Starting at 1 keeps the scale positive even if jniInit refuses the first density it is given.
float Density = 1.0f;
std::string MainFolder;
std::string StrKeyboardText;
std::string GotPhotoPath;

// Each device fact is judged alone, so one bad value does not cost the others: API 33 with density
// 0 stores 33 and leaves Density as it was. The two strings are taken as they come, even empty.
// The closing log line shows the values now in force, not the ones received.
void HostCallbacks::jniInit(int apiLevel, const std::string& versionName, float density, float screenInches,
                            const std::string& storageFolder) {
  if (apiLevel >= 0)
    AndroidSDK = apiLevel;
  else
    eng::log("host jniInit refused API level %d", apiLevel);
  VersionLocal = versionName;
  // Infinity would pass the comparison with 0, so finiteness is tested as well.
  if (std::isfinite(density) && density > 0)
    Density = density;
  else
    eng::log("host jniInit refused density %g", static_cast<double>(density));
  if (std::isfinite(screenInches) && screenInches > 0)
    DeviceSize = screenInches;
  else
    eng::log("host jniInit refused screen size %g", static_cast<double>(screenInches));
  MainFolder = storageFolder;
  eng::log("host jniInit api %d version %s density %g size %g", AndroidSDK, VersionLocal.c_str(),
           static_cast<double>(Density), static_cast<double>(DeviceSize));
}

void HostCallbacks::DownloadFileResult(const std::string& url, const std::string& localPath, bool success,
                                       const std::string& extra) {
  VexelUtil::DownloadFileResult(url, localPath, success, extra);
}

// The text travels inside the event, so unlike the keyboard and photo callbacks nothing is stored
// in a global.
void HostCallbacks::OnDownloadFile(const std::string& text) { Events::Post("on_download_file", text); }

void HostCallbacks::PostNotification(const std::string& name, const std::string& text, bool onMainThread) {
  // Here the whole call is dropped, while jniInit refuses single fields.
  if (name.empty()) {
    eng::log("host PostNotification refused an empty name");
    return;
  }
  VexelUtil::PostNotification(name, text, onMainThread);
}

void HostCallbacks::CPlusOnResume() { VexelUtil::OnResume(); }

void HostCallbacks::CPlusOnPause() { VexelUtil::OnPause(); }

void HostCallbacks::DialogOK(const std::string& text) {
  // Stored before the post, because "dialog_ok" carries no text. KeyboardTextChanged writes the
  // same global, so it holds whichever text came last.
  StrKeyboardText = text;
  Events::Post("dialog_ok");
}

void HostCallbacks::KeyboardTextChanged(const std::string& text) {
  StrKeyboardText = text;
  Events::Post("keyboard_text_changed");
}

// StrKeyboardText is left alone, so the last text can still be read after the keyboard closes.
void HostCallbacks::KeyboardClosed() { Events::Post("keyboard_closed"); }

void HostCallbacks::EditTextClosed() { Events::Post("edittext_closed"); }

void HostCallbacks::GrabbedPhotoCallback(const std::string& path) {
  // The path is not checked: an empty one is stored and announced like any other.
  GotPhotoPath = path;
  Events::Post("grabbed_photo");
}

void HostCallbacks::IABInfo(const std::string& text) { MyLevel::HandleIABInfo(text); }

void HostCallbacks::IABCallback(const std::string& text) { MyLevel::HandleIABCallback(text); }

// The connection layer sees every message before any screen does.
void HostCallbacks::SocketMsg(const std::string& text) {
  VexelUtil::HandleGenericSocketMsg(text);
  Events::Post("socket_msg", text);
}

// --- calling by name

namespace {

// Strict parsers: the whole text must be the value, in range.
bool ParseInt(const std::string& s, int* out) {
  // strtol reads an empty text as 0 with the end pointer on the terminator, so without this test
  // "" would pass as 0.
  if (s.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success; a stale value would refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 10);
  // "12x" stops at the x and is refused. The int limits matter where long is wider: 3000000000
  // fits a 64-bit long but not an int.
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  float v = strtof(s.c_str(), &end);
  // strtof accepts the words "inf" and "nan" without an error, so they are refused here.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseBool(const std::string& s, bool* out) {
  // The result says whether the text was understood, not what it meant: "false" returns true with
  // *out set to false. Other spellings, such as "TRUE", are refused.
  if (s == "true" || s == "1") return *out = true, true;
  if (s == "false" || s == "0") return *out = false, true;
  return false;
}

// One argument list, already checked against the kinds: 's' string, 'i' int, 'f' float, 'b' bool.
struct Args {
  // A reference, not a copy: the caller's vector must outlive this object.
  const std::vector<std::string>& text;
  // Typed lists are indexed within their own kind, strings by overall position. With "isffs", the
  // arguments 33, 1.0, 2.5, 6, /data give ints[0] = 33, floats[0] = 2.5, floats[1] = 6, s(1) =
  // "1.0" and s(4) = "/data".
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<bool> bools;
  const std::string& s(size_t i) const { return text[i]; }
};

struct Entry {
  const char* name;
  // One letter per argument, in order. The lambda in call indexes by this string, so the two must
  // change together.
  const char* kinds;
  std::function<void(const Args&)> call;
};

const std::vector<Entry>& Table() {
  // Built once, on the first call. Its order is the order Names reports.
  static const std::vector<Entry> table = {
      {"jniInit", "isffs",
       [](const Args& a) { HostCallbacks::jniInit(a.ints[0], a.s(1), a.floats[0], a.floats[1], a.s(4)); }},
      {"CPlusOnResume", "", [](const Args&) { HostCallbacks::CPlusOnResume(); }},
      {"CPlusOnPause", "", [](const Args&) { HostCallbacks::CPlusOnPause(); }},
      {"IABInfo", "s", [](const Args& a) { HostCallbacks::IABInfo(a.s(0)); }},
      {"IABCallback", "s", [](const Args& a) { HostCallbacks::IABCallback(a.s(0)); }},
      {"SocketMsg", "s", [](const Args& a) { HostCallbacks::SocketMsg(a.s(0)); }},
      {"DialogOK", "s", [](const Args& a) { HostCallbacks::DialogOK(a.s(0)); }},
      {"KeyboardTextChanged", "s", [](const Args& a) { HostCallbacks::KeyboardTextChanged(a.s(0)); }},
      {"KeyboardClosed", "", [](const Args&) { HostCallbacks::KeyboardClosed(); }},
      {"EditTextClosed", "", [](const Args&) { HostCallbacks::EditTextClosed(); }},
      {"GrabbedPhotoCallback", "s", [](const Args& a) { HostCallbacks::GrabbedPhotoCallback(a.s(0)); }},
      {"DownloadFileResult", "ssbs",
       [](const Args& a) { HostCallbacks::DownloadFileResult(a.s(0), a.s(1), a.bools[0], a.s(3)); }},
      {"OnDownloadFile", "s", [](const Args& a) { HostCallbacks::OnDownloadFile(a.s(0)); }},
      {"PostNotification", "ssb", [](const Args& a) { HostCallbacks::PostNotification(a.s(0), a.s(1), a.bools[0]); }},
  };
  return table;
}

// Returns false in every case, so a caller can log, fill in the reason and fail in one statement;
// error may be null.
bool Reject(const std::string& reason, std::string* error) {
  eng::log("host callback refused: %s", reason.c_str());
  if (error) *error = reason;
  return false;
}

}  // namespace

// True means the callback was called, not that it accepted its values: jniInit with density "-1"
// parses, refuses that field and still returns true here.
bool HostCallbacks::CallByName(const std::string& name, const std::vector<std::string>& args, std::string* error) {
  for (const Entry& e : Table()) {
    if (name != e.name) continue;
    std::string kinds = e.kinds;
    // The loop below indexes args by the length of kinds, so the counts must agree first.
    if (args.size() != kinds.size())
      return Reject(name + " takes " + std::to_string(kinds.size()) + " arguments, got " + std::to_string(args.size()),
                    error);
    Args parsed{args, {}, {}, {}};
    for (size_t i = 0; i < kinds.size(); i++) {
      bool ok = true;
      // Strings need no branch: 's' arguments are read straight from text.
      if (kinds[i] == 'i') {
        int v = 0;
        ok = ParseInt(args[i], &v);
        parsed.ints.push_back(v);
      } else if (kinds[i] == 'f') {
        float v = 0;
        ok = ParseFloat(args[i], &v);
        parsed.floats.push_back(v);
      } else if (kinds[i] == 'b') {
        bool v = false;
        ok = ParseBool(args[i], &v);
        parsed.bools.push_back(v);
      }
      // Positions in the message count from 1. Returning here, before the call, means a bad last
      // argument leaves no partial effect.
      if (!ok) return Reject(name + " argument " + std::to_string(i + 1) + " is not a valid value", error);
    }
    e.call(parsed);
    return true;
  }
  return Reject("no callback named " + name, error);
}

std::vector<std::string> HostCallbacks::Names() {
  std::vector<std::string> names;
  for (const Entry& e : Table()) names.push_back(e.name);
  return names;
}
