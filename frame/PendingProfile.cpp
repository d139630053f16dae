// Interim definition of the profile's start-up step. Until the profile lands, start-up loads no local
// identity. This file is deleted when the profile defines VexelUtil::GetMyPlayer itself.
#include "frame/VexelUtil.h"

void VexelUtil::GetMyPlayer() {}
