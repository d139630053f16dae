// The server's game logic, free of any transport: connections as links, the room queues and pairing, the
// games with their boards and seats, the checks on every play, the bots, rejoining, game ends and the
// metrics. Every entry point takes the current time (seconds on a steady clock) so tests can drive it.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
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

// The transport's side of a connection: queue one text frame, or close.
class MyLink {
 public:
  virtual ~MyLink() = default;
  virtual void Send(std::string text) = 0;
  virtual void Close() = 0;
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
  std::atomic<long> rateDropped{0};
  std::atomic<long> messagesIn{0};
  std::atomic<long> messagesOut{0};
};

struct MyHubOptions {
  double botWait = 6;    // seconds a queued player waits for a person; negative: never a bot
  int gameSeconds = -1;  // overrides every room's game time when >= 0
  double extraSeconds = MyGameTimes::ExtraTime;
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
  // Closes every connection's link (shutdown).
  void CloseAll();
  // Forgets every connection and its link, once the transport has stopped (its links must not outlive it).
  void ReleaseAll();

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
  void HandleJoin(Client& c, const std::vector<std::string_view>& f, double now);
  void HandleRejoin(Client& c, const std::vector<std::string_view>& f, double now);
  void HandlePlay(Client& c, const std::vector<std::string_view>& f, double now);
  // The one check-and-apply path for people and bots; returns the rejection reason or nullptr.
  const char* ApplyPlay(Game& g, int seat, const std::string& seatGameId, const std::vector<std::string_view>& f,
                        double now);
  void StartGame(size_t room, Client& a, Client* b, double now);
  void EndGame(const std::string& id, const char* why);
  void PlanBot(Game& g, int seat, int opponentLevel);
  void Unqueue(Client& c);
  void RejectJoin(Client& c, const char* reason);
  void SendTo(uint64_t client, std::string text);
  void SendScores(Game& g);
  std::string GuestName();

  const MyDictionary& dict;
  MyHubOptions options;
  std::mutex mutex;
  std::mt19937_64 rng;
  MySolver solver;
  std::unordered_map<uint64_t, std::unique_ptr<Client>> clients;
  std::map<std::string, std::unique_ptr<Game>> games;
  std::vector<std::deque<uint64_t>> queues;  // per room of the catalog
  uint64_t nextClient = 1;
  uint64_t nextGame = 1;
  MyMetrics metrics;
  std::map<std::string, long> playsRejected, joinsRejected, messagesRejected;
  long playsAccepted = 0, playsAhead = 0, rejoins = 0, rejoinsRefused = 0, gamesStarted = 0, gamesEnded = 0,
       botsStarted = 0;
};
