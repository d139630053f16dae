#include "server/Protocol.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "server/Rules.h"

std::vector<std::string_view> Wire::Split(std::string_view text, char sep) {
  // Sized once: every message the server reads is split, and growing the vector would allocate again.
  std::vector<std::string_view> out;
  out.reserve(size_t(std::count(text.begin(), text.end(), sep)) + 1);
  size_t pos = 0;
  while (true) {
    size_t end = text.find(sep, pos);
    if (end == std::string_view::npos) {
      out.push_back(text.substr(pos));
      return out;
    }
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

bool Wire::ParseCount(std::string_view text, int64_t max, int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

bool Wire::ValidName(std::string_view name) {
  if (name.size() > MaxNameLength) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

bool Wire::HasBotPrefix(std::string_view name) {
  if (name.size() < BotPrefix.size()) return false;
  for (size_t i = 0; i < BotPrefix.size(); ++i)
    if (char(tolower(name[i])) != char(tolower(BotPrefix[i]))) return false;
  return true;
}

bool Wire::ValidAvatar(std::string_view a) {
  if (a.empty()) return true;
  if (a.size() < 2 || a.size() > 3 || (a[0] != 'm' && a[0] != 'f') || a[1] == '0') return false;
  int64_t n;
  if (!ParseCount(a.substr(1), 99, n)) return false;
  return n >= 1 && n <= (a[0] == 'm' ? 75 : 40);
}

bool Wire::ParseJoinRoom(const std::vector<std::string_view>& f, MyJoinRequest& out, const char*& reason) {
  if (f.size() != 6 || f[1] != "join_room") {
    reason = "format";
    return false;
  }
  const MyServerRoom* room = ServerRules::FindRoom(std::string(f[0]));
  if (!room) {
    reason = "room";
    return false;
  }
  // What an honest client may get wrong is mended, never refused: a level before the device first
  // computes it (0) or past the top, a name too long or with characters of another alphabet, a name
  // taking the bots' prefix, an avatar this server does not know.
  out.name.clear();
  for (char c : f[2])
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      out.name += c;
  if (out.name.size() > MaxNameLength) out.name.resize(MaxNameLength);
  while (HasBotPrefix(out.name)) out.name.erase(0, BotPrefix.size());
  if (out.name != f[2]) out.mended += " name";
  int64_t level;
  if (f[3].empty() || f[3].find_first_not_of("0123456789") != std::string_view::npos) {
    reason = "level";
    return false;
  }
  // Digits only, however many: past 18 of them it is past the top.
  if (f[3].size() > 18 || !ParseCount(f[3], INT64_MAX, level)) level = INT64_MAX;
  out.level = int(std::clamp<int64_t>(level, 1, MaxLevel));
  if (out.level != level) out.mended += " level";
  out.avatar = ValidAvatar(f[4]) ? std::string(f[4]) : "";
  if (out.avatar != f[4]) out.mended += " avatar";
  auto balances = Split(f[5], ',');
  int64_t coins, hints;
  const int64_t most = 1000000000000000LL;
  if (balances.size() != 2 || !ParseCount(balances[0], most, coins) || !ParseCount(balances[1], most, hints)) {
    reason = "balance";
    return false;
  }
  if (coins < room->entryFee) {
    reason = "fee";
    return false;
  }
  out.roomId = room->id;
  out.coins = coins;
  out.hints = hints;
  return true;
}

std::string Wire::Connected(const std::string& versions) { return "connected:" + versions; }

// The avatar is a record's last field, and the device's split drops an empty last piece: a record ending
// in an empty avatar would reach it a field short and be refused (the player never shown, the game never
// started). So a player without an avatar is sent with the picture the device would draw anyway.
static void AppendPlayer(std::string& s, const MyWirePlayer& p) {
  s += std::to_string(p.id);
  s += Wire::Field;
  s += p.name;
  s += Wire::Field;
  s += std::to_string(p.level);
  s += Wire::Field;
  s += p.avatar.empty() ? Wire::DefaultAvatar : p.avatar;
}

std::string Wire::JoinedRoom(const std::string& gameId, const MyBoard& board, const std::vector<MySolvedWord>& words,
                             const std::vector<MyWirePlayer>& players, int ownId) {
  std::string s = "joined_room:";
  s.reserve(64 + words.size() * 16);
  s += gameId;
  s += Part;
  s += board.letters;
  s += Part;
  s += board.tiles;
  s += Part;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) s += Record;
    s += words[i].path;
    s += Field;
    s += std::to_string(words[i].score);
  }
  s += Part;
  for (size_t i = 0; i < players.size(); ++i) {
    if (i) s += Record;
    AppendPlayer(s, players[i]);
  }
  s += Part;
  s += std::to_string(ownId);
  return s;
}

static std::string PlayerMessage(const char* prefix, const std::string& gameId, const MyWirePlayer& p) {
  std::string s = prefix;
  s += gameId;
  s += Wire::Field;
  AppendPlayer(s, p);
  return s;
}

std::string Wire::OJoin(const std::string& gameId, const MyWirePlayer& p) {
  return PlayerMessage("o_join:", gameId, p);
}
std::string Wire::OStart(const std::string& gameId, const MyWirePlayer& p) {
  return PlayerMessage("o_start:", gameId, p);
}

namespace {
void AppendNumber(std::string& s, long long v) {
  char buf[24];
  int n = snprintf(buf, sizeof buf, "%lld", v);
  s.append(buf, size_t(n));
}
}  // namespace

// Built into one buffer of the final size: these two go out with every accepted play.
std::string Wire::OPlay(const std::string& gameId, int playerId, const std::string& word, int score, int total) {
  std::string s;
  s.reserve(7 + gameId.size() + word.size() + 4 + 3 * 11);
  s += "o_play:";
  s += gameId;
  s += Field;
  AppendNumber(s, playerId);
  s += Field;
  s += word;
  s += Field;
  AppendNumber(s, score);
  s += Field;
  AppendNumber(s, total);
  return s;
}

std::string Wire::Scores(const std::vector<std::pair<int, int>>& totals) {
  std::string s;
  s.reserve(7 + totals.size() * 24);
  s += "scores:";
  for (size_t i = 0; i < totals.size(); ++i) {
    if (i) s += Record;
    AppendNumber(s, totals[i].first);
    s += Field;
    AppendNumber(s, totals[i].second);
  }
  return s;
}

std::string Wire::JoinRoom(const std::string& roomId, const std::string& name, int level, const std::string& avatar,
                           int64_t coins, int64_t hints) {
  return roomId + Field + "join_room" + Field + name + Field + std::to_string(level) + Field + avatar + Field +
         std::to_string(coins) + "," + std::to_string(hints);
}

std::string Wire::JoinSubroom(const std::string& gameId) { return gameId + Field + "join_subroom"; }

std::string Wire::Play(const std::string& gameId, int playerId, const std::string& word, int score, int total) {
  return gameId + Field + "play" + Field + std::to_string(playerId) + Field + word + Field + std::to_string(score) +
         Field + std::to_string(total);
}
