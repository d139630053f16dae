// The "gfx" generator: every interface picture under gfx/, drawn for the reference screen 1536 pixels
// wide at the size the layout draws it. Each screen's pictures live in their own Gfx*.cpp.
#include <cstdio>
#include <string>

#include "tools/assetgen/AssetGen.h"
#include "tools/assetgen/Draw.h"

namespace assetgen::gfx {
// Defined by GfxBoard.cpp, GfxGame.cpp, GfxEconomy.cpp, GfxLobby.cpp and GfxDialogs.cpp.
bool Board(const std::string& out);
bool GameScreen(const std::string& out);
bool Economy(const std::string& out);
bool Lobby(const std::string& out);
bool Dialogs(const std::string& out);
}  // namespace assetgen::gfx

namespace {
bool GenGfx(const std::string& out) {
  bool ok = true;
  // Every group runs even when one fails, so one bad picture does not hide the rest.
  for (auto* group : {assetgen::gfx::Board, assetgen::gfx::GameScreen, assetgen::gfx::Economy, assetgen::gfx::Lobby,
                      assetgen::gfx::Dialogs})
    ok = group(out) && ok;
  // Pictures with baked-in text are wrong without their font, though each was written.
  if (!assetgen::FontsOk()) {
    std::fprintf(stderr, "assetgen: gfx: a font is missing, so pictures lack their text\n");
    ok = false;
  }
  return ok;
}
}  // namespace

ASSETGEN_REGISTER(gfx, GenGfx, 10);
