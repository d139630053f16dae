// assetgen --out DIR [--only NAME[,NAME...]]: runs every registered generator (or the named ones).
#include "tools/assetgen/AssetGen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace assetgen {
namespace {
struct Entry {
  std::string name;
  GenerateFn fn;
  int order;
};
// The list is a function-local static, so the first registration creates it, even when that runs
// before main and before this file's own statics are set up. A plain global could be filled before
// it was constructed.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

Registration::Registration(const char* name, GenerateFn fn, int order) { Entries().push_back({name, fn, order}); }

// Creates each directory that ends at a slash in path; what follows the last slash is taken as a
// file name. For "out/gfx/a.png" it makes "out" and "out/gfx". The search starts at 1 so that the
// root slash of an absolute path is skipped.
bool MakeParentDirs(const std::string& path) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}
}  // namespace assetgen

int main(int argc, char** argv) {
  std::string out;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      std::stringstream ss(argv[++i]);
      for (std::string n; std::getline(ss, n, ',');) only.push_back(n);
    } else {
      std::fprintf(stderr, "usage: assetgen --out DIR [--only NAME[,NAME...]]\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: assetgen --out DIR [--only NAME[,NAME...]]\n");
    return 2;
  }
  // The slash makes MakeParentDirs create the last directory too, and generators append file names
  // straight to this string.
  if (out.back() != '/') out += '/';
  if (!assetgen::MakeParentDirs(out)) return 1;

  auto entries = assetgen::Entries();
  // Registration order across source files is not fixed, so equal orders fall back to the name.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  bool ok = true;
  for (const auto& e : entries) {
    if (!only.empty() && std::find(only.begin(), only.end(), e.name) == only.end()) continue;
    auto t0 = std::chrono::steady_clock::now();
    bool done = e.fn(out);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("assetgen: %-10s %s (%.0f ms)\n", e.name.c_str(), done ? "ok" : "FAILED", ms);
    // A failed generator does not stop the later ones, but it makes the exit code 1.
    ok = ok && done;
  }
  return ok ? 0 : 1;
}
