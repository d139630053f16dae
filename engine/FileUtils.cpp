#include "engine/FileUtils.h"

#include <cstdio>

namespace eng {
namespace {
std::string& Root() {
  static auto* root = new std::string();
  return *root;
}
}  // namespace

void FileUtils::setAssetRoot(const std::string& root) {
  Root() = root;
  while (Root().size() > 1 && Root().back() == '/') Root().pop_back();
}

const std::string& FileUtils::getAssetRoot() { return Root(); }

std::string FileUtils::fullPathForFilename(const std::string& name) {
  if (name.empty() || name[0] == '/' || Root().empty()) return name;
  return Root() + "/" + name;
}

bool FileUtils::isFileExist(const std::string& name) {
  if (name.empty()) return false;
  FILE* f = std::fopen(fullPathForFilename(name).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool FileUtils::readFile(const std::string& name, std::vector<uint8_t>* out) {
  out->clear();
  if (name.empty()) return false;
  FILE* f = std::fopen(fullPathForFilename(name).c_str(), "rb");
  if (!f) return false;
  bool ok = true;
  uint8_t chunk[65536];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n == 0) {
      ok = !std::ferror(f);
      break;
    }
    if (out->size() + n > MaxFileBytes) {
      ok = false;
      break;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

bool FileUtils::readText(const std::string& name, std::string* out) {
  std::vector<uint8_t> bytes;
  bool ok = readFile(name, &bytes);
  out->assign(bytes.begin(), bytes.end());
  return ok;
}

}  // namespace eng
