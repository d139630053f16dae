// The player's own identity as the profile changes it: the name typed into the host's input box and
// the avatar picked from the grids. Both are stored at once, so the next join request and the next
// launch carry them.
#include "engine/Log.h"
#include "frame/VexelUtil.h"
#include "frame/PlayerIdentity.h"

// The length is tested on what was typed and again on what is left after filtering: a typed name of
// spaces or symbols only would otherwise be stored empty and sent to the server as such.
std::string VexelUtil::PlayerNameFromTyped(const std::string& typed) {
  if (typed.size() < PlayerNameMinBytes || typed.size() > PlayerNameMaxBytes) return "";
  std::string name = StrSafe(typed);
  return name.size() < PlayerNameMinBytes ? "" : name;
}

bool VexelUtil::SetMyPlayerName(const std::string& typed) {
  std::string name = PlayerNameFromTyped(typed);
  if (name.empty()) {
    eng::log("profile name refused (%zu bytes typed)", typed.size());
    return false;
  }
  MyPlayerName = name;
  SetPrefString("player_name", name);
  return true;
}

bool VexelUtil::IsAvatarId(const std::string& id) {
  if (id.size() < 2 || id.size() > 3 || (id[0] != 'm' && id[0] != 'f') || id[1] == '0') return false;
  int n = 0;
  for (size_t i = 1; i < id.size(); i++) {
    if (id[i] < '0' || id[i] > '9') return false;
    n = n * 10 + (id[i] - '0');
  }
  return n >= 1 && n <= (id[0] == 'm' ? AvatarCountMale : AvatarCountFemale);
}

bool VexelUtil::SetMyAvatar(const std::string& id) {
  if (!IsAvatarId(id)) {
    eng::log("profile avatar id refused");
    return false;
  }
  MyAvatar = id;
  SetPrefString("avatar", id);
  return true;
}
