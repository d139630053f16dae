// Interim definition of the profile's start-up step. Until the profile lands, start-up loads no local
// identity. The definition is weak, so the profile's own takes its place; this file goes once it lands.
#include "frame/VexelUtil.h"

__attribute__((weak)) void VexelUtil::GetMyPlayer() {}
