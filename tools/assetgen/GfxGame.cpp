#include <string>
#include "tools/assetgen/Draw.h"
namespace assetgen::gfx {
bool GameScreen(const std::string&) { return true; }
}
