// Asset file access: every asset is named by a path relative to the asset root, which the host
// sets at start. Absolute paths pass through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class FileUtils {
 public:
  static void setAssetRoot(const std::string& root);
  static const std::string& getAssetRoot();
  // The path a name resolves to (root + "/" + name for a relative name); no check that it exists.
  static std::string fullPathForFilename(const std::string& name);
  // Regular files only (a name may come from a host or a setting).
  static bool isFileExist(const std::string& name);
  // Whole-file reads of a regular file of at most `limit` bytes; false (and *out emptied) otherwise,
  // a refusal logged (a device, a pipe, a folder, a file over the limit).
  [[nodiscard]] static bool readFile(const std::string& name, std::vector<uint8_t>* out, size_t limit = MaxFileBytes);
  [[nodiscard]] static bool readText(const std::string& name, std::string* out, size_t limit = MaxFileBytes);

  static constexpr size_t MaxFileBytes = 64u << 20;  // the largest file read, of any kind
};

}  // namespace eng
