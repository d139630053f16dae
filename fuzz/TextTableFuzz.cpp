// The text table file ("strings-en.txt"): the input is the whole file, read by the core's own start-up
// from an asset folder that holds every generated asset but this one. Checked: every entry the table
// holds is a line's key and text (no line break inside; an empty text only from "key=="), and each
// lookup answers it.
// An input whose first line is "#screens" (a line the reader ignores) also opens the lobby and the
// settings with those texts and draws them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/FileUtils.h"
#include "frame/VexelUtil.h"
#include "fuzz/CoreFixture.h"

namespace {

namespace fs = std::filesystem;
fs::path Folder;

void Fail(const char* what, const std::string& key) {
  fprintf(stderr, "fuzz_text_table: %s: key \"%.100s\"\n", what, key.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CoreFuzzInit();
  // The generated assets, linked one entry at a time, beside the file each input writes.
  Folder = fs::temp_directory_path() / ("fuzz-text-table-" + std::to_string(getpid()));
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  for (const auto& entry : fs::directory_iterator(GLYPH_ASSET_DIR))
    if (entry.path().filename() != "strings-en.txt") fs::create_symlink(entry.path(), Folder / entry.path().filename());
  eng::FileUtils::setAssetRoot(Folder.string());
  atexit([] { fs::remove_all(Folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::ofstream(Folder / "strings-en.txt", std::ios::binary | std::ios::trunc) << text;
  CoreSession session;  // its start-up reads the table
  for (const auto& [key, value] : MyStrings) {
    if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) Fail("a line break inside", key);
    if (value.empty() && text.find(key + "==") == std::string::npos) Fail("an empty text not from \"key==\"", key);
    if (text.find(key + "=") == std::string::npos) Fail("a key the file does not hold", key);
    if (VexelUtil::DirectText(key) != value || VexelUtil::CheckStrings(key) != value) Fail("a lookup missed", key);
  }
  if (text.rfind("#screens\n", 0) == 0) {
    CoreSession::OpenLobby();
    CoreSession::Frames(30);
    VexelUtil::NextScene(SceneSettings, "", TransitionNone);
    CoreSession::Frames(10);
  }
  return 0;
}
