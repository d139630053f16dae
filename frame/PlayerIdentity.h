// The local player's identity as the other players see it: the name and the avatar id. Loaded at
// start-up and changed by the profile screen; read by the join request and the top bar.
#pragma once

#include <string>

extern std::string MyPlayerName;
extern std::string MyAvatar;  // stem of "avatars/<id>.png"
