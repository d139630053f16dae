// Preferences go straight to the host's store through the bridge: no copy is kept here, so a value
// written is what every later read sees, in this run and after a restart.
#include <cstdlib>

#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

int PctUser = -1;
bool DevMuteSFX = false;
bool DevHasMadePurchase = false;

// The rate message and the launch counter both stop here.
static constexpr int NoLaunchesMax = 20;
// A postponed message is due again after one day.
static constexpr long MessageDelaySeconds = 86400;

std::string VexelUtil::GetPrefString(const std::string& key, const std::string& def) {
  return JniUtils::GetPrefStringJNI(key, def);
}
int VexelUtil::GetPrefInt(const std::string& key, int def) { return JniUtils::GetPrefIntJNI(key, def); }
bool VexelUtil::GetPrefBool(const std::string& key, bool def) { return JniUtils::GetPrefBoolJNI(key, def); }
float VexelUtil::GetPrefFloat(const std::string& key, float def) { return JniUtils::GetPrefFloatJNI(key, def); }
void VexelUtil::SetPrefString(const std::string& key, const std::string& value) {
  JniUtils::SetPrefStringJNI(key, value);
}
void VexelUtil::SetPrefInt(const std::string& key, int value) { JniUtils::SetPrefIntJNI(key, value); }
void VexelUtil::SetPrefBool(const std::string& key, bool value) { JniUtils::SetPrefBoolJNI(key, value); }
void VexelUtil::SetPrefFloat(const std::string& key, float value) { JniUtils::SetPrefFloatJNI(key, value); }

bool VexelUtil::GetSFX() { return GetPrefBool("play_sfx", true); }

void VexelUtil::SetSFX(bool on) { SetPrefBool("play_sfx", on); }

// One fixed percentile per installation, drawn from the generator Init has seeded.
void VexelUtil::CheckPcts() {
  PctUser = GetPrefInt("PctUser", -1);
  if (PctUser == -1) {
    PctUser = static_cast<int>(lrand48() % 101);
    SetPrefInt("PctUser", PctUser);
  }
}

bool VexelUtil::CheckShow(int pct) { return pct != 0 && PctUser <= pct; }

void VexelUtil::IncrNoLaunches() {
  int n = GetPrefInt("no_launches", 0);
  if (n >= NoLaunchesMax) return;  // also keeps a corrupt huge count from overflowing
  n++;
  SetPrefInt("no_launches", n);
}

// A stored time that is not a number reads as 0, so the message is due; one in the future (clock set
// back) keeps the message away until the clock has passed it by a day. The stored text is outside
// input as far as this code knows (a damaged store), so its extremes must not overflow.
bool VexelUtil::NeedDisplayMessage(const std::string& key) {
  std::string stored = GetPrefString(key, "");
  if (stored.empty()) return true;
  if (stored == "Ignore") return false;
  long t = atol(stored.c_str());
  // now - t > delay, arranged so that a stored value at the ends of long cannot overflow.
  return t < static_cast<long>(SecondsSince2013()) - MessageDelaySeconds;
}

bool VexelUtil::HasMadePurchase() { return DevHasMadePurchase || GetPrefBool("HasMadePurchase", false); }
