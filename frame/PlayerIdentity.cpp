/*
 * Storage for the local player's identity, empty-named until loaded or set.
 */
#include "frame/PlayerIdentity.h"

std::string MyPlayerName;
// A valid id, held until GetMyPlayer or SetMyAvatar replaces it.
std::string MyAvatar = "m6";
