// The local player's identity at start-up: the stored name and avatar, or on the first launch a
// generated guest name and one of the avatars generated players draw from, stored at once so the
// same identity joins every game from then on.
#include <cstdlib>

#include "engine/Log.h"
#include "frame/VexelUtil.h"
#include "frame/PlayerIdentity.h"

namespace {
const char* const GuestAvatars[] = {"m6", "m11", "m16", "m21", "f8", "f21", "f29"};
}

// The digit loop yields 4 to 7 digits: a fifth is added with probability 3/4, a sixth 1/2, a seventh 1/4.
void VexelUtil::GetMyPlayer() {
  MyPlayerName = GetPrefString("player_name", "");
  MyAvatar = GetPrefString("avatar", "");
  if (!MyPlayerName.empty()) return;
  std::string name = "Guest";
  for (int i = 1;; i++) {
    long r = lrand48();
    if (r % 4 + 4 < i) break;
    name += char('0' + lrand48() % 10);
  }
  MyPlayerName = name;
  SetPrefString("player_name", MyPlayerName);
  MyAvatar = GuestAvatars[static_cast<unsigned long>(lrand48()) % std::size(GuestAvatars)];
  SetPrefString("avatar", MyAvatar);
  eng::log("cp1 got name %s %s", MyPlayerName.c_str(), MyAvatar.c_str());
}
