#include <string>
#include "tools/assetgen/Draw.h"
namespace assetgen::gfx {
bool Economy(const std::string&) { return true; }
}
