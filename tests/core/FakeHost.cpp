/*
 * Stands in for the host by answering preference calls from a map and other reads from public
 * members that a test sets. Preference calls are only counted, while the other overrides first
 * call the recording base class, so they still appear in its record. Construction and destruction
 * swap the active bridge, so nested fakes must end in reverse order.
 */
#include "tests/core/FakeHost.h"

// SetHostBridge hands back the bridge it replaces, which is kept for the destructor.
FakeHost::FakeHost() : previous_(SetHostBridge(this)) {}

FakeHost::~FakeHost() { SetHostBridge(previous_); }

template <class T>
T FakeHost::Read(const std::string& key, T def) {
  // Counted before the lookup, so a miss or a wrong type is a read too.
  prefReads++;
  auto it = prefs.find(key);
  if (it == prefs.end()) return def;
  // No conversion takes place: an int stored under the key gives a float read its default.
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

std::string FakeHost::GetPrefString(const std::string& key, const std::string& def) { return Read(key, def); }
int FakeHost::GetPrefInt(const std::string& key, int def) { return Read(key, def); }
bool FakeHost::GetPrefBool(const std::string& key, bool def) { return Read(key, def); }
float FakeHost::GetPrefFloat(const std::string& key, float def) { return Read(key, def); }
void FakeHost::SetPrefString(const std::string& key, const std::string& value) { prefWrites++, prefs[key] = value; }
void FakeHost::SetPrefInt(const std::string& key, int value) { prefWrites++, prefs[key] = value; }
void FakeHost::SetPrefBool(const std::string& key, bool value) { prefWrites++, prefs[key] = value; }
void FakeHost::SetPrefFloat(const std::string& key, float value) { prefWrites++, prefs[key] = value; }

std::string FakeHost::GetProp(const std::string& name) {
  // Called for its record only; its own answer is dropped.
  RecordingBridge::GetProp(name);
  auto it = props.find(name);
  return it == props.end() ? "" : it->second;
}
bool FakeHost::CheckFileExists(const std::string& path) {
  RecordingBridge::CheckFileExists(path);
  return fileExists;
}
std::string FakeHost::GetFileLength(const std::string& path) {
  RecordingBridge::GetFileLength(path);
  return fileLength;
}
std::string FakeHost::GetFileLengthRaw(const std::string& path) {
  RecordingBridge::GetFileLengthRaw(path);
  return fileLength;
}
bool FakeHost::CheckAppInstalled(const std::string& package) {
  RecordingBridge::CheckAppInstalled(package);
  return appInstalled;
}
std::string FakeHost::GetKeyboardText() {
  RecordingBridge::GetKeyboardText();
  return keyboardText;
}
