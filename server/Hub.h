// The server's game logic, free of any transport: connections as links, the room queues and pairing, the
// games with their boards and seats, the checks on every play, the bots, rejoining, game ends and the
// metrics. Every entry point takes the current time (seconds on a steady clock) so tests can drive it.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/Board.h"
#include "server/Limits.h"
#include "server/Protocol.h"

class MyClusterNode;
struct MyMail;
struct MyTakeResult;
struct MyWithdrawResult;
struct MyQueueEntry;
struct MySeatLookup;
enum class MyMailDirection : uint8_t;
enum class MySendResult;

// One outgoing message, built once and shared by every connection it goes to.
using MyText = std::shared_ptr<const std::string>;

// The transport's side of a connection: queue one text frame, or close (with a WebSocket close code and
// reason the client's host can log; 1001 "going away" for a shutdown).
class MyLink {
 public:
  virtual ~MyLink() = default;
  virtual void Send(MyText text) = 0;
  // Two frames in a row, which the transport may put on the wire together.
  virtual void SendTwo(MyText first, MyText second) {
    Send(std::move(first));
    Send(std::move(second));
  }
  virtual void Close(uint16_t code = 1001, std::string reason = "") = 0;
  // Asked before the connection takes a place in a queue or a game (a rejoin: `isRejoin`): false refuses a
  // new join because the server is full. From then on the connection has joined (no join deadline).
  virtual bool Admit(bool isRejoin) {
    (void)isRejoin;
    return true;
  }
};

// Counters and gauges for /metrics; the transport adds its own connection counts here.
struct MyMetrics {
  std::atomic<long> connectionsOpen{0};
  std::atomic<long> connectionsTotal{0};
  std::atomic<long> refusedMaxConnections{0};
  std::atomic<long> refusedPerAddress{0};
  std::atomic<long> acceptErrors{0};
  std::atomic<long> handshakeFailures{0};
  std::atomic<long> oversizeClosed{0};
  std::atomic<long> slowReaderClosed{0};
  std::atomic<long> joinDeadlineClosed{0};  // closed for not joining in time
  std::atomic<long> evicted{0};             // not joined yet, dropped to make room for a new connection
  std::atomic<long> reserveTaken{0};        // connections let in from the reserve
  std::atomic<long> connectionCap{0};       // the cap derived from the descriptor limit
  std::atomic<long> rateDropped{0};
  std::atomic<long> messagesIn{0};
  std::atomic<long> messagesOut{0};
  // Set by the transport while its threads run late (see MyServerLimits::overloadLagMs): new joins are
  // refused and slow readers are not judged, because the lateness is the server's own.
  std::atomic<bool> isOverloaded{false};
  std::atomic<long> overloadSeconds{0};  // whole seconds spent overloaded
  std::atomic<long> loopLagMicros{0};    // the transport's last measured lateness
  std::atomic<long> busyPermille{0};     // how busy the io threads were over the last window, in 1/1000
  std::atomic<long> gameBudget{0};       // games the threads can carry (MyOverloadWatch); 0: no limit
  std::atomic<long> gamesInPlay{0};      // set by the hub's tick: games past their start delay, in their time
};

struct MyHubOptions {
  double botWait = 6;                               // seconds a queued player waits for a person; negative: never a bot
  int gameSeconds = -1;                             // overrides every room's game time when >= 0
  double extraSeconds = MyGameTimes::ExtraTime;     // --extra-seconds: the extra time a player may buy
  double answerSeconds = MyGameTimes::OfferAnswer;  // --answer-seconds: the window to answer the offer of it
  double lateGrace = MyGameTimes::Grace;            // --late-grace: network and clock slack on the last plays
  MyPaceLimits pace;                                // --play-gap, --play-gap-letter, --plays-per-second, ...
  uint64_t seed = 1;
  std::string versions = "100,100";
};

class MyHub {
 public:
  MyHub(const MyDictionary& dict, MyHubOptions options);
  ~MyHub();

  // A new connection: sends "connected:" and returns its id. `secret` is the session from the handshake
  // ("" when none or malformed); `peer` is only for the log.
  uint64_t Connect(std::shared_ptr<MyLink> link, std::string secret, std::string peer, double now);
  void Message(uint64_t client, std::string_view text, double now);
  void Disconnect(uint64_t client, double now);
  // Bot seats for players who waited long enough, bot plays, game ends.
  void Tick(double now);
  // Only the bot seats of Tick; the transport calls it at the moment NextBotDue names, so a bot takes its
  // seat on time instead of on the next tick.
  void SeatDueBots(double now);
  // When the longest-waiting player of any room is due a bot; +infinity when nobody waits or bots are off.
  double NextBotDue();
  // Closes every connection's link (shutdown).
  void CloseAll();
  // Forgets every connection and its link, once the transport has stopped (its links must not outlive it).
  void ReleaseAll();

  // --- a node of a cluster (docs/cluster.md); without one, a single node
  // Set before the first connection (null again before the node goes).
  void SetCluster(MyClusterNode* node);
  // A message of another node, on the cluster's thread with no lock of the hub held.
  void ClusterMail(const MyMail& mail, double now);
  // SIGTERM on a node of a cluster: new joins are refused and the waiting players sent elsewhere; the
  // games go on. Drained once no game of this node and no seat it forwards is left.
  void Drain();
  bool IsDrained();
  bool IsDraining() const { return isDraining; }  // from Drain() on: /healthz answers 503

  MyMetrics& Metrics() { return metrics; }
  std::string MetricsText();
  size_t GameCount();
  size_t QueuedCount();

  // Why a play or a join is refused, as counted in the metrics.
  static const char* const PlayReasons[];
  static const char* const JoinReasons[];

 private:
  struct Client;
  struct Seat;
  struct Game;
  class RemoteLink;
  struct RemotePlayer;
  using ClientPtr = std::shared_ptr<Client>;
  using GamePtr = std::shared_ptr<Game>;
  // Locking: a client's own mutex, then (at most one) game's mutex; the registries (client shards, the
  // games, the queues) are locked only to find, insert or remove, and never while waiting for another
  // lock. Pairing holds the joiner's and the partner's client mutexes; the partner is taken off its
  // queue first, so it cannot be pairing itself. A client's tie to a game is checked against the game
  // (ended, seat still its own), so ending a game or losing a seat never needs the client's lock.
  ClientPtr Find(uint64_t id);
  // The part of Tick after the bot seats: bot plays, leaders, game ends.
  void TickGames(double now);
  void HandleJoin(const ClientPtr& c, const std::vector<std::string_view>& f, double now);
  void HandleRejoin(Client& c, const std::vector<std::string_view>& f, double now);
  void HandlePlay(Client& c, std::string_view text, const std::vector<std::string_view>& f, double now);
  void CountRejectedPlay(const char* reason, const char* who, unsigned long long id, const std::string& game);
  // The one check-and-apply path for people and bots, under the game's lock; the rejection reason or nullptr.
  const char* ApplyPlay(Game& g, int seat, std::string_view seatGameId, const std::vector<std::string_view>& f,
                        double now);
  // With the clients' locks held; `b` null for a bot game; `remote` (with `a` null) for seat 0 on another node.
  void StartGame(size_t room, Client* a, Client* b, double now, const RemotePlayer* remote = nullptr);
  // With the client's lock held: its game if it still holds a seat there, else it is made idle.
  GamePtr LiveGame(Client& c);
  // Under the game's lock: marks it ended and writes its line; the caller drops it from the registry.
  void EndGame(Game& g, const char* why, double now);
  // Past the game time: who leads, and so each seat's last moment for a play (under the game's lock).
  void FixLeader(Game& g, double now);
  double LateWindow() const;
  // The bot's plays of the game, planned at its start for the bot's own level (bots/).
  void PlanBot(Game& g, std::mt19937_64& rng, int seat, int level);
  void Unqueue(Client& c);
  // The cluster's side of pairing, rejoining and seats on other nodes (with the client's lock held where
  // it takes a Client&).
  void JoinShared(Client& c);
  void TakeDone(uint64_t id, uint64_t turn, const MyTakeResult& r, double now);
  void WithdrawDone(uint64_t id, uint64_t turn, const MyWithdrawResult& r, double now);
  void ReleaseTaken(const MyQueueEntry& partner, double now);
  void LeaveShared(Client& c);
  // One message to another node about one seat of one game.
  void Mail(const std::string& node, const std::string& game, int seat, MyMailDirection d, const char* kind,
            std::string body, std::function<void(MySendResult)> done = {});
  // From the owner to a seat played through `node`: a message that does not get there empties the seat.
  void MailSeat(const std::string& node, const std::string& game, int seat, const char* kind, std::string body);
  void TakeSeat(Client& c, const GamePtr& g, int seat, double now);  // the game's lock held
  void RefuseRejoin(Client& c, const char* reason);
  void TellEnd(const std::string& node, const std::string& game, int seat);
  void RejoinRemote(Client& c, const std::string& game, double now);
  void RejoinFound(uint64_t id, const std::string& game, const MySeatLookup& found, double now);
  void ForwarderMail(const MyMail& mail, double now);
  void OwnerMail(const MyMail& mail, double now);
  void RemoteSeatLost(const std::string& game, int seat, const std::string& node, double now);
  void CheckCluster(double now);
  void StopForwarding(Client& c, bool tellOwner);
  uint64_t RemoteClientId() { return RemoteBit | nextClient++; }
  static constexpr uint64_t RemoteBit = uint64_t(1) << 62;  // a seat's client id for a player on another node
  void RejectJoin(Client& c, const char* reason);
  void SendScores(Game& g);
  MyText ScoresText(const Game& g);
  static void Deliver(const std::shared_ptr<MyLink>& link, MyText text, MyMetrics& metrics);
  uint64_t NextSeed();
  std::string GuestName(std::mt19937_64& rng);

  const MyDictionary& dict;
  MyHubOptions options;
  MyText connectedText;

  static constexpr size_t ClientShards = 64;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<uint64_t, ClientPtr> clients;
  };
  Shard shards[ClientShards];
  std::mutex gamesMutex;
  std::unordered_map<std::string, GamePtr> games;
  std::mutex queueMutex;
  std::vector<std::deque<ClientPtr>> queues;  // per room of the catalog
  std::mutex rngMutex;
  std::mt19937_64 rng;  // seeds each game's own generator
  std::mutex solverMutex;
  std::vector<std::unique_ptr<MySolver>> solvers;  // spare ones; a board maker takes one and gives it back
  std::atomic<uint64_t> nextClient{1}, nextGame{1};

  MyClusterNode* cluster = nullptr;
  std::string gameTag;  // in every game id of a cluster node, so ids never meet across nodes and restarts
  // The seats this node forwards for games on other nodes: "game|seat" to the client and the game's owner.
  struct Forwarded {
    uint64_t client = 0;
    std::string owner;
  };
  std::mutex forwardMutex;
  std::unordered_map<std::string, Forwarded> forwarded;
  std::atomic<bool> isDraining{false};
  std::atomic<double> lastClusterCheck{-1e9};
  std::atomic<double> lastNow{0};  // the latest time the transport gave, for the cluster's answers

  MyMetrics metrics;
  static constexpr int MaxReasons = 16;
  std::atomic<long> playsRejected[MaxReasons] = {}, joinsRejected[MaxReasons] = {}, messagesRejected[MaxReasons] = {};
  std::atomic<long> playsAccepted{0}, playsAhead{0}, rejoins{0}, rejoinsRefused{0}, gamesStarted{0}, gamesEnded{0},
      botsStarted{0}, botGames{0}, joinsShed{0}, budgetShed{0}, joinsMended{0};
  std::atomic<long> playsForwarded{0}, remotePlays{0}, splitGames{0}, remoteSeatsLost{0}, forwardsClosed{0},
      sharedQueueFailures{0};
};
