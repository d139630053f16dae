// Every limit and time of the cluster layer in one place: the Redis connections, the node heartbeat, the
// shared queues, the node streams and the seat bindings. A node's settings carry a copy, so tests can
// shorten the times.
#pragma once
#include <cstddef>

struct MyClusterLimits {
  // Connections to Redis.
  double replyTimeoutSeconds = 3;     // the oldest unanswered command this old means Redis hangs: drop and reconnect
  double backoffFirstSeconds = 0.1;   // first pause before reconnecting; doubles with each failed attempt
  double backoffMaxSeconds = 5;       // longest pause between attempts
  double watchSeconds = 0.1;          // how often a connection looks at its oldest command's age
  size_t maxPendingCommands = 65536;  // commands in flight on one connection; beyond, a command fails at once
  // Node heartbeat and the shared queues.
  double heartbeatSeconds = 1;     // how often a node refreshes its heartbeat key and sweeps the queues
  double nodeTtlSeconds = 3;       // a heartbeat key lives this long: a node silent for it is dead
  double takenNoticeSeconds = 60;  // how long a taken entry's claim stays for its own node to read
  size_t takeScan = 32;            // entries one take looks at (dead nodes' entries are removed on the way)
  size_t sweepScan = 1000;         // entries of one queue one sweep looks at
  // Node streams (cross-node messages).
  size_t streamMaxLen = 100000;   // entries kept in a node's stream (approximate trimming)
  double streamIdleSeconds = 30;  // a dead node's stream expires this long after its last heartbeat
  int readBlockMs = 1000;         // XREAD BLOCK: how long one read waits for new entries
  size_t readBatch = 512;         // entries one read takes at most
  size_t maxMailBytes = 65536;    // the body of one message (a game's "joined_room:" text fits many times)
  size_t maxKindBytes = 32;       // the kind of one message
  size_t maxSequences = 200000;   // (game, peer, seat, direction) counters a node keeps per side
  // Seat bindings.
  double endedBindingSeconds = 60;  // an ended game's binding stays this long, so a late rejoin learns it ended
  // Names: node ids, player keys, room and game ids are 1..MaxNameBytes of [A-Za-z0-9_.:-].
  static constexpr size_t MaxNameBytes = 64;
};
