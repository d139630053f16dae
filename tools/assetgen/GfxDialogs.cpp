#include <string>
#include "tools/assetgen/Draw.h"
namespace assetgen::gfx {
bool Dialogs(const std::string&) { return true; }
}
