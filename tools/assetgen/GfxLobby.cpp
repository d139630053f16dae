#include <string>
#include "tools/assetgen/Draw.h"
namespace assetgen::gfx {
bool Lobby(const std::string&) { return true; }
}
