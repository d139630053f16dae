// Messages between nodes: what a node sends another about one seat of one game (a forwarded play for the
// game's owner, the owner's frames for a player connected elsewhere, and whatever else the hub defines by
// `kind`), their form as a stream entry, and the numbering that keeps them in order: each sender numbers
// the messages of every (peer, game, seat, direction) from 1, and the receiver drops repeats and logs gaps.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cluster/Redis.h"

enum class MyMailDirection : uint8_t { ToOwner = 0, FromOwner = 1 };

struct MyMail {
  std::string from;  // the sending node (filled in by the sender)
  std::string game;
  int seat = 0;  // 0 or 1
  MyMailDirection direction = MyMailDirection::ToOwner;
  uint64_t sequence = 0;  // filled in by the sender
  std::string kind;       // the hub's name for what it is ("play", "frame", "paired", "end", ...)
  std::string body;
};

class ClusterMail {
 public:
  // The stream entry's field-value pairs.
  static std::vector<std::string> Fields(const MyMail& mail);
  // One entry of an XREAD reply ([id, [field, value, ...]]) back into a message; false with `why` set when
  // a field is missing, unknown, malformed or too long.
  [[nodiscard]] static bool Parse(const MyRedisReply& entry, const MyClusterLimits& limits, MyMail& out,
                                  std::string& id, const char*& why);
};

// The counters of one side of one node: the next number to send, or the last one received, per (peer,
// game, seat, direction). A game's counters go when the game ends (Forget). Bounded: past `limit` tracked
// keys a new key is not tracked (counted, so the bound shows in the metrics).
class MySequencer {
 public:
  explicit MySequencer(size_t limit) : limit(limit) {}
  enum class Verdict { InOrder, Duplicate, Gap, Untracked };
  // Sender: the number of the next message of this key (1 for its first).
  uint64_t Next(const std::string& peer, const std::string& game, int seat, MyMailDirection d);
  // Receiver: how `sequence` fits after the last message of this key; for a gap, `missing` is how many
  // were skipped. Repeats and older numbers are duplicates; a gap still moves the last number on.
  Verdict Accept(const std::string& peer, const std::string& game, int seat, MyMailDirection d, uint64_t sequence,
                 uint64_t& missing);
  void Forget(const std::string& game);
  size_t Tracked() const { return tracked; }

 private:
  struct Counter {
    std::string peer;
    int seat;
    MyMailDirection direction;
    uint64_t value;
  };
  Counter* Find(const std::string& peer, const std::string& game, int seat, MyMailDirection d, bool& isNew);
  std::unordered_map<std::string, std::vector<Counter>> games;
  size_t limit, tracked = 0;
};
