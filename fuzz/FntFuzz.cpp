// The bitmap-font reader: the input is a .fnt text. Parsed alone, then (when it parses) loaded through
// the font cache from a folder where "tiny.png" is a real page picture, laid out as labels with and
// without wrapping, and drawn on the null renderer. Checked: a refusal says why; a font that parses has
// its pages and glyphs within the reader's limits, and every glyph on a declared page.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace {

namespace fs = std::filesystem;
fs::path Folder;

void Fail(const char* what) {
  fprintf(stderr, "fuzz_fnt: %s\n", what);
  abort();
}

// Every kind of line break, a long word, accents, an emoji and an unpaired UTF-8 byte.
const char* const Texts[] = {"Hello World", "A\nB\n\nC", "wrap these words at the width please",
                             "Zo\xc3\xab \xf0\x9f\x98\x80 \xff end", "Supercalifragilisticexpialidocious"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!getenv("FUZZ_TRACE")) eng::setLogHook([](const std::string&) {});
  Folder = fs::temp_directory_path() / ("fuzz-fnt-" + std::to_string(getpid()));
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  fs::create_symlink(fs::path(GLYPH_ASSET_DIR) / "fonts_bm" / "MuseoSans_700.png", Folder / "tiny.png");
  eng::FileUtils::setAssetRoot(Folder.string());
  atexit([] { fs::remove_all(Folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  eng::BMFont* font = new eng::BMFont;
  std::string error;
  bool ok = eng::BMFont::parse(text, font, &error);
  if (!ok && error.empty()) Fail("refused without a reason");
  if (ok) {
    if (font->pageFiles.size() > size_t(eng::BMFont::MaxPages)) Fail("more pages than the limit");
    if (font->glyphs.size() > size_t(eng::BMFont::MaxGlyphs)) Fail("more glyphs than the limit");
    for (const auto& [code, g] : font->glyphs) {
      if (g.page < 0 || size_t(g.page) >= font->pageFiles.size()) Fail("a glyph on a page not declared");
      if (font->glyph(code) != &g) Fail("a glyph its code does not find");
    }
  }
  font->release();
  if (!ok) return 0;

  std::ofstream(Folder / "f.fnt", std::ios::binary | std::ios::trunc) << text;
  eng::Director* director = eng::Director::getInstance();
  director->reset(/*keepCaches=*/true);  // the page picture stays loaded;
  eng::BMFont::purgeCache();             // the font is read again
  eng::Clock::setManual(true);
  director->setWindowSize(540, 960);
  eng::Scene* scene = eng::Scene::create();
  for (const char* t : Texts) {
    scene->addChild(eng::Label::create(t, "f.fnt"));
    scene->addChild(eng::Label::create(t, "f.fnt", 120, eng::TextAlignment::Center));
    scene->addChild(eng::Label::create(t, "f.fnt", 1, eng::TextAlignment::Right));
  }
  director->runWithScene(scene);
  eng::Clock::advance(1.0 / 60);
  director->drawFrame();
  director->reset(/*keepCaches=*/true);
  return 0;
}
