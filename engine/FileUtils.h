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
  static bool isFileExist(const std::string& name);
  // Whole-file reads; false (and *out emptied) when the file cannot be read or exceeds MaxFileBytes.
  [[nodiscard]] static bool readFile(const std::string& name, std::vector<uint8_t>* out);
  [[nodiscard]] static bool readText(const std::string& name, std::string* out);

  static constexpr size_t MaxFileBytes = 64u << 20;  // larger assets are refused
};

}  // namespace eng
