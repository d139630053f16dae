// A recording host for tests: a map-backed preference store, settable answers for the host's read
// operations, and the record of every other host operation called (RecordingBridge), in order, with
// its arguments as text. Constructing one makes it the active bridge; its destruction restores the
// bridge that was active before.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "hosts/services/RecordingBridge.h"

class FakeHost : public RecordingBridge {
 public:
  using PrefValue = std::variant<std::string, int, bool, float>;

  FakeHost();
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // --- the store; a read under another type answers the default
  std::map<std::string, PrefValue> prefs;
  int prefReads = 0, prefWrites = 0;

  // --- answers for the host's read operations
  std::map<std::string, std::string> props;  // GetProp
  bool fileExists = false, appInstalled = false;
  std::string keyboardText, fileLength;

  // --- HostBridge: the store and the answered reads (everything else records only)
  std::string GetPrefString(const std::string& key, const std::string& def) override;
  int GetPrefInt(const std::string& key, int def) override;
  bool GetPrefBool(const std::string& key, bool def) override;
  float GetPrefFloat(const std::string& key, float def) override;
  void SetPrefString(const std::string& key, const std::string& value) override;
  void SetPrefInt(const std::string& key, int value) override;
  void SetPrefBool(const std::string& key, bool value) override;
  void SetPrefFloat(const std::string& key, float value) override;
  std::string GetProp(const std::string& name) override;
  bool CheckFileExists(const std::string& path) override;
  std::string GetFileLength(const std::string& path) override;
  std::string GetFileLengthRaw(const std::string& path) override;
  bool CheckAppInstalled(const std::string& package) override;
  std::string GetKeyboardText() override;

 private:
  template <class T>
  T Read(const std::string& key, T def);
  HostBridge* previous_;
};
