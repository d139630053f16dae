/*
 * Turns a message into the field-value pairs of a stream entry and back, and keeps the counters
 * that put messages in order. A sender takes a number from Next and writes it out with Fields; the
 * receiver runs Parse and gives the number to Accept. Both look their counter up through Find,
 * where peer is the node at the other end.
 */
#include "cluster/Mail.h"

#include "cluster/Scripts.h"

std::vector<std::string> ClusterMail::Fields(const MyMail& m) {
  return {"f", m.from,
          "g", m.game,
          "s", std::to_string(m.seat),
          "d", std::to_string(int(m.direction)),
          "q", std::to_string(m.sequence),
          "k", m.kind,
          "b", m.body};
}

namespace {
// At most 19 digits are taken, so v cannot overflow: 9999999999999999999 is still below 2^64.
// Signs and blanks fail, and out is written only on success.
bool ParseWhole(const std::string& s, uint64_t max, uint64_t& out) {
  if (s.empty() || s.size() > 19) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}
}  // namespace

bool ClusterMail::Parse(const MyRedisReply& entry, const MyClusterLimits& limits, MyMail& out, std::string& id,
                        const char*& why) {
  using K = MyRedisReply::Kind;
  why = "form";
  if (entry.kind != K::Array || entry.items.size() != 2 || entry.items[0].kind != K::Text ||
      entry.items[1].kind != K::Array || entry.items[1].items.size() % 2)
    return false;
  // Set before the fields are checked, so the caller can move past an entry that fails below.
  id = entry.items[0].text;
  MyMail m;
  unsigned seen = 0;
  const auto& f = entry.items[1].items;
  for (size_t i = 0; i < f.size(); i += 2) {
    if (f[i].kind != K::Text || f[i + 1].kind != K::Text || f[i].text.size() != 1) return false;
    const std::string& v = f[i + 1].text;
    uint64_t n = 0;
    unsigned bit = 0;
    switch (f[i].text[0]) {
      case 'f':
        bit = 1;
        if (!ClusterScripts::IsName(v)) return (why = "from", false);
        m.from = v;
        break;
      case 'g':
        bit = 2;
        if (!ClusterScripts::IsName(v)) return (why = "game", false);
        m.game = v;
        break;
      case 's':
        bit = 4;
        if (!ParseWhole(v, 1, n)) return (why = "seat", false);
        m.seat = int(n);
        break;
      case 'd':
        bit = 8;
        if (!ParseWhole(v, 1, n)) return (why = "direction", false);
        m.direction = MyMailDirection(n);
        break;
      case 'q':
        bit = 16;
        // Next starts at 1, so a 0 is malformed.
        if (!ParseWhole(v, UINT64_MAX / 10, n) || n == 0) return (why = "sequence", false);
        m.sequence = n;
        break;
      case 'k':
        bit = 32;
        if (v.empty() || v.size() > limits.maxKindBytes) return (why = "kind", false);
        m.kind = v;
        break;
      case 'b':
        bit = 64;
        if (v.size() > limits.maxMailBytes) return (why = "size", false);
        m.body = v;
        break;
      default:
        return (why = "field", false);
    }
    // Each field has its own bit: a second 'g' finds bit 2 already set and is refused, and the
    // seven bits add up to 127 when none is missing.
    if (seen & bit) return (why = "field", false);
    seen |= bit;
  }
  if (seen != 127) return false;
  out = std::move(m);
  return true;
}

// Returns the key's counter, adding one at 0 if there is room, or null at the bound. Use the
// pointer at once: a later Find may grow the vector it points into, and Forget may erase it.
MySequencer::Counter* MySequencer::Find(const std::string& peer, const std::string& game, int seat, MyMailDirection d,
                                        bool& isNew) {
  isNew = false;
  auto it = games.find(game);
  if (it != games.end())
    for (Counter& c : it->second)
      if (c.seat == seat && c.direction == d && c.peer == peer) return &c;
  if (tracked >= limit) return nullptr;
  isNew = true;
  tracked++;
  auto& list = it != games.end() ? it->second : games[game];
  list.push_back({peer, seat, d, 0});
  return &list.back();
}

uint64_t MySequencer::Next(const std::string& peer, const std::string& game, int seat, MyMailDirection d) {
  bool isNew;
  Counter* c = Find(peer, game, seat, d, isNew);
  // Untracked keys number every message 1: the receiver, past its own bound too, takes them as they come.
  return c ? ++c->value : 1;
}

MySequencer::Verdict MySequencer::Accept(const std::string& peer, const std::string& game, int seat, MyMailDirection d,
                                         uint64_t sequence, uint64_t& missing) {
  missing = 0;
  bool isNew;
  Counter* c = Find(peer, game, seat, d, isNew);
  if (!c) return Verdict::Untracked;
  if (sequence <= c->value) return Verdict::Duplicate;
  // After 4, number 7 gives missing = 7 - 4 - 1 = 2 and a Gap, while 5 gives 0 and InOrder.
  missing = sequence - c->value - 1;
  c->value = sequence;
  return missing ? Verdict::Gap : Verdict::InOrder;
}

void MySequencer::Forget(const std::string& game) {
  auto it = games.find(game);
  if (it == games.end()) return;
  // The bound is on counters, not games, so the whole list's size is given back.
  tracked -= it->second.size();
  games.erase(it);
}
