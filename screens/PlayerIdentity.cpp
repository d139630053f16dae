/*
 * Defines the player name and avatar id that the screens share.
 */
#include "screens/PlayerIdentity.h"

std::string MyPlayerName;
std::string MyAvatar = "m6";
