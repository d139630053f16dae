// Every limit of the server in one place, each with its command-line flag, and the fixed times of a game.
#pragma once
#include <cstddef>

struct MyServerLimits {
  size_t maxFrameBytes = 2048;      // --max-frame-bytes: largest client message; larger closes the connection
  double messagesPerSecond = 10;    // --msg-rate: sustained client messages per second per connection
  double messageBurst = 20;         // --msg-burst: messages a connection may send at once; the excess is dropped
  double handshakeSeconds = 5;      // --handshake-timeout: TCP accept to WebSocket upgrade done
  double idleSeconds = 60;          // --idle-timeout: silence (pings unanswered) before closing; pings at half
  size_t maxConnections = 12000;    // --max-connections: open connections in the process
  size_t maxPerAddress = 64;        // --max-per-address: open connections from one peer address
  size_t sendQueueDepth = 64;       // --send-queue: frames queued for a connection that count as a full queue
  double slowReaderSeconds = 10;    // --slow-reader-seconds: a full queue whose write is stuck this long is a
                                    //   slow reader, and is dropped unless the server itself is running late
  size_t sendQueueMax = 4096;       // --send-queue-max: frames queued that close a connection in any case
  int overloadLagMs = 200;          // --overload-lag-ms: timers this late mean the server is overloaded
  double admitBusy = 0.5;           // --admit-busy: new games are admitted while the games in play would keep
                                    //   the threads at most this busy (0: no such budget)
  double overloadBusy = 0.9;        // --overload-busy: threads this busy (CPU over wall time) mean it too
  int acceptBackoffMs = 250;        // --accept-backoff-ms: pause before accepting again after a failed accept
  size_t maxHeaderBytes = 8192;     // --max-header-bytes: the handshake's request line and headers
  size_t connectionReserve = 64;    // --connection-reserve: of the connection cap, kept for /healthz, /metrics and
                                    //   rejoins of games under way; a new join is not taken from it
  double joinDeadlineSeconds = 10;  // --join-deadline: a connection that has not joined a room (or its game
                                    //   again) this long after it was accepted is closed
  // Fixed sizes of the transport.
  static constexpr size_t WriteBufferBytes = 512;   // Beast's per-connection frame-building buffer
  static constexpr size_t ReadSlackBytes = 1024;    // read buffer room beyond a whole frame or header
  static constexpr double HttpAnswerSeconds = 60;   // writing one HTTP answer (a file of /play/ or /content/)
  static constexpr double BusyWindowSeconds = 0.5;  // the window over which the threads' busyness is read
  static constexpr long BudgetMinGames = 20;        // fewer games in play say too little about their cost
  static constexpr double BudgetMinBusy = 0.1;      // threads less busy than this are not judged
  static constexpr size_t ProcessDescriptors = 64;  // descriptors kept off the connection cap for the process's
                                                    //   own files, sockets and event descriptors
  static constexpr double EvictCloseSeconds = 1;    // the close handshake of a connection dropped by the server
};

// How fast a person can trace words, with room to spare: the fastest players trace a short word and reach
// the next one in about half a second, and take some 0.1 s for each further letter; nobody keeps up three
// words a second for five seconds. Plays faster than this are a script's and are refused. The flags take
// seconds; 0 turns a check off.
struct MyPaceLimits {
  double gapSeconds = 0.12;                      // --play-gap: the floor under the time from a seat's previous play ...
  double gapPerLetterSeconds = 0.03;             // --play-gap-letter: ... plus this for each letter of the word
  double playsPerSecond = 3;                     // --plays-per-second: a seat's plays over the last CapWindowSeconds
  double rejoinBatchSeconds = 3;                 // --rejoin-batch-seconds: after a rejoin, plays kept through the drop
                                                 //   come together and are only held to the time since the last play
  static constexpr double CapWindowSeconds = 5;  // the window plays per second are counted over
  static constexpr double BatchSlackSeconds = 1;  // network delay on the play a batch is measured from
};

// Times of a game, in seconds from "o_start:"; ExtraTime, OfferAnswer and Grace are the defaults of the
// hub's settings of the same meaning (MyHubOptions).
struct MyGameTimes {
  static constexpr double StartDelay = 2;      // the device opens its game screen 2 s after "o_start:"
  static constexpr double ExtraTime = 30;      // the extra time a player may take at the end
  static constexpr double OfferAnswer = 30;    // the time a player has to take the offer of extra time
  static constexpr double Grace = 3;           // network and clock slack on the last plays
  static constexpr double EmptySeats = 20;     // past its game time, a game whose people have all left ends after this
  static constexpr double TickSeconds = 0.05;  // how often bots, bot seats and game ends are looked at
};

// A node of a cluster (--redis): the hub's times for what it waits for from the other nodes.
struct MyClusterHubTimes {
  static constexpr double CheckSeconds = 1;          // how often the owners and forwarders of split games are checked
  static constexpr double PairedWaitSeconds = 5;     // a bot fallback whose player was taken waits this for the game
  static constexpr double BindingSlackSeconds = 60;  // a seat binding outlives its game's deadline by this
  static constexpr double DrainSeconds = 600;        // SIGTERM: the longest wait for this node's games to end
};
