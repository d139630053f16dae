#include "cluster/Scripts.h"

#include <openssl/evp.h>

#include <cstdio>

std::atomic<long> ClusterScripts::Reloads{0};

namespace {
MyScript Make(const char* name, const char* source) {
  MyScript s{name, source, ""};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.source.data(), s.source.size(), digest, &n, EVP_sha1(), nullptr);
  char hex[3];
  for (unsigned i = 0; i < n; ++i) {
    snprintf(hex, sizeof hex, "%02x", digest[i]);
    s.sha += hex;
  }
  return s;
}

// A queue is a sorted set of "node|key" members ordered by when they were queued (Redis's own clock, so
// the nodes agree on the order), beside a hash from member to "level|tag|queuedAtMs|player". A member whose node
// has no heartbeat key is dead and is removed wherever a script meets it. The tag is a keyed hash of the
// install's session ("" without one): two entries with the same tag are one device, never paired.
//
// KEYS: queue, entries. ARGV: prefix, my member, my level, my tag, entries to look at, the taken claim's
// life in ms, "1" to queue myself when no partner is found, my node, my player.
// Answers {"paired", member, data, nowMs}, {"queued", nowMs} or {"none", nowMs}.
const char* const TakeOrJoinSource = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local members = redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[5]) - 1)
for _, m in ipairs(members) do
  if m ~= ARGV[2] then
    local node = string.match(m, '^([^|]+)|')
    local data = redis.call('HGET', KEYS[2], m)
    if not node or not data or redis.call('EXISTS', ARGV[1] .. 'node:' .. node) == 0 then
      redis.call('ZREM', KEYS[1], m)
      redis.call('HDEL', KEYS[2], m)
    else
      local tag = string.match(data, '^[^|]*|([^|]*)|')
      if ARGV[4] == '' or tag ~= ARGV[4] then
        redis.call('ZREM', KEYS[1], m)
        redis.call('HDEL', KEYS[2], m)
        redis.call('SET', ARGV[1] .. 'taken:' .. m, ARGV[8], 'PX', ARGV[6])
        return {'paired', m, data, tostring(now)}
      end
    end
  end
end
if ARGV[7] == '1' then
  redis.call('ZADD', KEYS[1], now, ARGV[2])
  redis.call('HSET', KEYS[2], ARGV[2], ARGV[3] .. '|' .. ARGV[4] .. '|' .. now .. '|' .. ARGV[9])
  redis.call('DEL', ARGV[1] .. 'taken:' .. ARGV[2])
  return {'queued', tostring(now)}
end
return {'none', tostring(now)}
)lua";

// The one place where a waiting player's fate is decided: whoever removes the entry owns it. The node that
// queued it withdraws it for its bot fallback or its player's leave; a take by another node left a claim.
// KEYS: queue, entries, the member's taken claim. ARGV: member.
// Answers {"mine"}, {"taken", node} or {"lost"} (swept while its node's heartbeat lapsed).
const char* const WithdrawSource = R"lua(
if redis.call('ZREM', KEYS[1], ARGV[1]) == 1 then
  redis.call('HDEL', KEYS[2], ARGV[1])
  return {'mine'}
end
local by = redis.call('GET', KEYS[3])
if by then
  redis.call('DEL', KEYS[3])
  return {'taken', by}
end
return {'lost'}
)lua";

// KEYS: queue1, entries1, queue2, entries2, ... ARGV: prefix, entries to look at per queue.
// Answers the queues' lengths after the sweep, in order.
const char* const SweepSource = R"lua(
local out = {}
local alive = {}
for i = 1, #KEYS, 2 do
  local members = redis.call('ZRANGE', KEYS[i], 0, tonumber(ARGV[2]) - 1)
  for _, m in ipairs(members) do
    local node = string.match(m, '^([^|]+)|')
    local ok = false
    if node then
      if alive[node] == nil then alive[node] = redis.call('EXISTS', ARGV[1] .. 'node:' .. node) == 1 end
      ok = alive[node]
    end
    if not ok then
      redis.call('ZREM', KEYS[i], m)
      redis.call('HDEL', KEYS[i + 1], m)
    end
  end
  out[#out + 1] = redis.call('ZCARD', KEYS[i])
end
return out
)lua";

// A message for a node goes into its stream only while it lives, so a dead node's stream is not brought
// back by its peers and they learn at once that it is gone.
// KEYS: the node's stream, its heartbeat key. ARGV: max length, then field, value, field, value...
// Answers 1 (added) or 0 (the node is dead).
const char* const SendSource = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return 0 end
redis.call('XADD', KEYS[1], 'MAXLEN', '~', ARGV[1], '*', unpack(ARGV, 2))
return 1
)lua";

// KEYS: the game. ARGV: owner node, seat field ("s0" or "s1"), the seat's keyed hash, life in ms.
// Answers 0 (and changes nothing) when the game is bound to another owner.
const char* const BindSource = R"lua(
local owner = redis.call('HGET', KEYS[1], 'owner')
if owner and owner ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[1], 'owner', ARGV[1], ARGV[2], ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[4])
return 1
)lua";

// KEYS: the game. ARGV: life in ms from now. Answers 0 when the game has no binding.
const char* const EndSource = R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], 'ended', '1')
redis.call('PEXPIRE', KEYS[1], ARGV[1])
return 1
)lua";
}  // namespace

namespace {
// In the order of ClusterScripts' accessors.
const std::vector<MyScript>& Table() {
  static const std::vector<MyScript> table = {Make("take_or_join", TakeOrJoinSource),
                                              Make("withdraw", WithdrawSource),
                                              Make("sweep", SweepSource),
                                              Make("send", SendSource),
                                              Make("bind", BindSource),
                                              Make("end", EndSource)};
  return table;
}
}  // namespace

const MyScript& ClusterScripts::TakeOrJoin() { return Table()[0]; }
const MyScript& ClusterScripts::Withdraw() { return Table()[1]; }
const MyScript& ClusterScripts::Sweep() { return Table()[2]; }
const MyScript& ClusterScripts::Send() { return Table()[3]; }
const MyScript& ClusterScripts::Bind() { return Table()[4]; }
const MyScript& ClusterScripts::End() { return Table()[5]; }

const std::vector<const MyScript*>& ClusterScripts::All() {
  static const std::vector<const MyScript*> all = [] {
    std::vector<const MyScript*> v;
    for (const MyScript& s : Table()) v.push_back(&s);
    return v;
  }();
  return all;
}

void ClusterScripts::LoadAll(MyRedis& redis) {
  for (const MyScript* s : All()) redis.Command({"SCRIPT", "LOAD", s->source}, {});
}

void ClusterScripts::Eval(const std::shared_ptr<MyRedis>& redis, const MyScript& script,
                          const std::vector<std::string>& keys, const std::vector<std::string>& args,
                          MyRedis::Callback done) {
  std::vector<std::string> command = {"EVALSHA", script.sha, std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), args.begin(), args.end());
  std::weak_ptr<MyRedis> weak = redis;
  redis->Command(command, [weak, command, &script, done = std::move(done)](const MyRedisReply& r) mutable {
    auto again = weak.lock();
    if (r.kind != MyRedisReply::Kind::Error || r.text.rfind("NOSCRIPT", 0) != 0 || !again) {
      if (done) done(r);
      return;
    }
    Reloads++;
    command[0] = "EVAL";
    command[1] = script.source;
    again->Command(std::move(command), std::move(done));
  });
}

bool ClusterScripts::IsName(const std::string& s) {
  if (s.empty() || s.size() > MyClusterLimits::MaxNameBytes) return false;
  for (char c : s)
    if (!isalnum((unsigned char)c) && c != '_' && c != '.' && c != ':' && c != '-') return false;
  return true;
}
