// Preferences go straight to the host's store through the bridge: no copy is kept here, so a value
// written is what every later read sees, in this run and after a restart. The one exception is an
// open batch, whose writes are held (and read back) until its commit.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Log.h"
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

int PctUser = -1;
bool DevMuteSFX = false;
bool DevHasMadePurchase = false;

// The rate message and the launch counter both stop here.
static constexpr int NoLaunchesMax = 20;
// A postponed message is due again after one day.
static constexpr long MessageDelaySeconds = 86400;

namespace {
// A batch's writes are held here in order until the commit. The journal is one preference holding
// all of them, so the one write that stores it is the moment the batch happens: a kill before it
// leaves the store as it was, a kill after it is finished by the next start-up, and writing the same
// values again is harmless because each write is a whole value, never a change by some amount.
struct HeldWrite {
  char type;  // 'S', 'I', 'B' or 'F'
  std::string key;
  std::string value;  // decimal, "1"/"0", or the text
};
bool BatchOpen = false;
std::vector<HeldWrite> Held;
const std::string JournalKey = "pref_journal";
// A journal longer than this is not ours: it is dropped unread.
constexpr size_t JournalMaxBytes = 1 << 20;

const HeldWrite* FindHeld(const std::string& key) {
  if (!BatchOpen) return nullptr;
  for (auto it = Held.rbegin(); it != Held.rend(); ++it)
    if (it->key == key) return &*it;
  return nullptr;
}

void Hold(char type, const std::string& key, std::string value) { Held.push_back({type, key, std::move(value)}); }

void Apply(const HeldWrite& w) {
  switch (w.type) {
    case 'S':
      JniUtils::SetPrefStringJNI(w.key, w.value);
      break;
    case 'I':
      JniUtils::SetPrefIntJNI(w.key, std::atoi(w.value.c_str()));
      break;
    case 'B':
      JniUtils::SetPrefBoolJNI(w.key, w.value == "1");
      break;
    case 'F':
      JniUtils::SetPrefFloatJNI(w.key, std::strtof(w.value.c_str(), nullptr));
      break;
    default:
      break;
  }
}

// Each write as <type><key length>:<key><value length>:<value>, so any bytes may stand in a text.
std::string Encode(const std::vector<HeldWrite>& writes) {
  std::string out;
  for (const HeldWrite& w : writes) {
    out += w.type;
    out += std::to_string(w.key.size()) + ":" + w.key;
    out += std::to_string(w.value.size()) + ":" + w.value;
  }
  return out;
}

bool ReadField(const std::string& s, size_t* at, std::string* field) {
  size_t colon = s.find(':', *at);
  if (colon == std::string::npos || colon == *at || colon - *at > 7) return false;
  size_t n = 0;
  for (size_t i = *at; i < colon; i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + size_t(s[i] - '0');
  }
  if (n > s.size() - colon - 1) return false;
  *field = s.substr(colon + 1, n);
  *at = colon + 1 + n;
  return true;
}

bool Decode(const std::string& s, std::vector<HeldWrite>* writes) {
  size_t at = 0;
  while (at < s.size()) {
    HeldWrite w{s[at++], "", ""};
    if (w.type != 'S' && w.type != 'I' && w.type != 'B' && w.type != 'F') return false;
    if (!ReadField(s, &at, &w.key) || !ReadField(s, &at, &w.value) || w.key.empty()) return false;
    writes->push_back(std::move(w));
  }
  return true;
}
}  // namespace

std::string VexelUtil::GetPrefString(const std::string& key, const std::string& def) {
  if (const HeldWrite* w = FindHeld(key)) return w->type == 'S' ? w->value : def;
  return JniUtils::GetPrefStringJNI(key, def);
}
int VexelUtil::GetPrefInt(const std::string& key, int def) {
  if (const HeldWrite* w = FindHeld(key)) return w->type == 'I' ? std::atoi(w->value.c_str()) : def;
  return JniUtils::GetPrefIntJNI(key, def);
}
bool VexelUtil::GetPrefBool(const std::string& key, bool def) {
  if (const HeldWrite* w = FindHeld(key)) return w->type == 'B' ? w->value == "1" : def;
  return JniUtils::GetPrefBoolJNI(key, def);
}
float VexelUtil::GetPrefFloat(const std::string& key, float def) {
  if (const HeldWrite* w = FindHeld(key)) return w->type == 'F' ? std::strtof(w->value.c_str(), nullptr) : def;
  return JniUtils::GetPrefFloatJNI(key, def);
}
void VexelUtil::SetPrefString(const std::string& key, const std::string& value) {
  if (BatchOpen) return Hold('S', key, value);
  JniUtils::SetPrefStringJNI(key, value);
}
void VexelUtil::SetPrefInt(const std::string& key, int value) {
  if (BatchOpen) return Hold('I', key, std::to_string(value));
  JniUtils::SetPrefIntJNI(key, value);
}
void VexelUtil::SetPrefBool(const std::string& key, bool value) {
  if (BatchOpen) return Hold('B', key, value ? "1" : "0");
  JniUtils::SetPrefBoolJNI(key, value);
}
void VexelUtil::SetPrefFloat(const std::string& key, float value) {
  if (BatchOpen) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return Hold('F', key, text);
  }
  JniUtils::SetPrefFloatJNI(key, value);
}

void VexelUtil::BeginPrefBatch() {
  if (BatchOpen) eng::log("prefs batch already open; its writes join it");
  BatchOpen = true;
}

bool VexelUtil::IsPrefBatchOpen() { return BatchOpen; }

void VexelUtil::CommitPrefBatch() {
  if (!BatchOpen) return;
  BatchOpen = false;
  std::vector<HeldWrite> writes;
  writes.swap(Held);
  if (writes.empty()) return;
  JniUtils::SetPrefStringJNI(JournalKey, Encode(writes));
  for (const HeldWrite& w : writes) Apply(w);
  JniUtils::SetPrefStringJNI(JournalKey, "");
}

bool VexelUtil::RecoverPrefBatch() {
  std::string journal = JniUtils::GetPrefStringJNI(JournalKey, "");
  if (journal.empty()) return false;
  std::vector<HeldWrite> writes;
  if (journal.size() > JournalMaxBytes || !Decode(journal, &writes)) {
    eng::log("prefs journal of %zu bytes unreadable, dropped", journal.size());
    JniUtils::SetPrefStringJNI(JournalKey, "");
    return false;
  }
  for (const HeldWrite& w : writes) Apply(w);
  JniUtils::SetPrefStringJNI(JournalKey, "");
  eng::log("prefs journal finished %zu writes", writes.size());
  return true;
}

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
