// Shared pieces of the server tests: the dictionary built with the server (loaded once), a small
// dictionary for hand-made boards, and the scoring tables restated from the rules for independent checks.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "server/Board.h"
#include "server/Dictionary.h"

const MyDictionary& BuiltDictionary();
// A server with the built dictionary on a free loopback port, versions "12,11", two threads, and
// `flags` first; nullptr with the reason when the flags are refused or it does not start.
class GlyphServer;
std::unique_ptr<GlyphServer> StartTestServer(std::vector<std::string> flags, std::string* error);
// Letter values by 'A'..'Z', as the rules' digit string gives them (0 standing for 10).
int RuleLetterValue(char capital);
int RuleLengthBonus(size_t length);
// The square alphabet of paths.
const std::string& RuleSquareAlphabet();

// A device's view of its game, read from "joined_room:" as the client reads it.
struct MyTestGame {
  std::string gameId;
  std::string letters;
  std::string tiles;
  std::vector<MySolvedWord> words;
  std::vector<std::string> players;  // the records of the player list
  int ownId = -1;
  int total = 0;
};
// False when the message is not a well-formed "joined_room:".
bool ReadJoinedRoom(const std::string& message, MyTestGame& out);
// The play message for word number `i` of the list, with the running total (and the total updated).
std::string NextPlay(MyTestGame& g, size_t i);
// The path a device connects to, with its session secret when it has one.
std::string SessionTarget(const std::string& session);
// Connects to the server on loopback `port` (from `local`, when given) and reads its greeting; gtest
// failures when either goes wrong.
class MyWsClient;
void OpenGreeted(MyWsClient& c, int port, const std::string& session, const std::string& local = "");
// Reads the three messages of a game start, in their order; the opponent's record into `opponent`.
void ReadGameStart(MyWsClient& c, MyTestGame& g, std::string* opponent = nullptr);
// The value of one metric line ("name" or "name{reason=\"x\"}") in Prometheus text; -1 when absent.
long MetricValue(const std::string& text, const std::string& key);
