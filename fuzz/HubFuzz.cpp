// The server's whole message handling: one MyHub per input, fed by up to six seats on a clock the
// input moves. An input is a script, one step a line: "SEAT VERB REST", SEAT a digit 0-5, VERB one of
//   connect [SECRET]  a new connection (SECRET a, b or c: that letter 32 times; else the text itself)
//   drop              the connection closes
//   send TEXT         a message; {game} and {me} become the seat's game id and player id
//   play [K]          word K of the seat's list (mod its size) with its score and the running total
//   wait SECONDS      the clock moves on and the hub ticks
// A seat remembers what "joined_room:" gave it, so plays and rejoins can name a real game, seat and
// word and reach the checks behind the first field. Checked: every message out is one of the server's
// forms, a player's running total never falls, and once the clock is far past every game's end no
// game is left.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/Dictionary.h"
#include "server/Hub.h"
#include "server/Log.h"
#include "server/Protocol.h"
#include "server/Rules.h"

namespace {

constexpr int Seats = 6;
constexpr size_t MaxSteps = 400;  // lines of a script
constexpr size_t MaxText = 2048;  // bytes of one message

struct RecordingLink : MyLink {
  std::vector<std::string> sent;
  bool closed = false;
  void Send(MyText text) override { sent.push_back(*text); }
  void Close(uint16_t, std::string) override { closed = true; }
};

// What one device knows of its game.
struct SeatView {
  std::shared_ptr<RecordingLink> link;
  uint64_t id = 0;
  std::string secret;
  bool connected = false;
  std::string gameId;
  int playerId = 0;
  int total = 0;
  std::vector<std::pair<std::string, int>> words;  // word, score
};

const MyDictionary& Dictionary() {
  static MyDictionary* dict = [] {
    auto* d = new MyDictionary;
    if (!d->Load(GLYPH_WORDS_FILE)) {
      fprintf(stderr, "fuzz_hub: cannot load %s\n", GLYPH_WORDS_FILE);
      abort();
    }
    return d;
  }();
  return *dict;
}

void Fail(const char* what, const std::string& text) {
  fprintf(stderr, "fuzz_hub: %s: %.200s\n", what, text.c_str());
  abort();
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Reads what the server sent a seat: its game from "joined_room:", and checks every form and total.
void Absorb(SeatView& v, std::map<std::pair<std::string, int>, int>& totals) {
  static const char* const Forms[] = {"connected:", "joined_room:", "o_join:", "o_start:", "o_play:", "scores:"};
  static const bool trace = getenv("FUZZ_TRACE") != nullptr;  // to read what a saved input does
  for (const std::string& m : v.link->sent) {
    if (trace) fprintf(stderr, "conn %llu <- %.160s\n", (unsigned long long)v.id, m.c_str());
    bool known = false;
    for (const char* f : Forms) known = known || StartsWith(m, f);
    if (!known) Fail("unknown message form", m);
    if (StartsWith(m, "joined_room:")) {
      auto parts = Wire::Split(std::string_view(m).substr(12), Wire::Part);
      if (parts.size() != 6) Fail("joined_room: without six parts", m);
      v.gameId = std::string(parts[0]);
      v.playerId = atoi(std::string(parts[5]).c_str());
      v.total = 0;
      v.words.clear();
      std::string letters(parts[1]);
      for (auto rec : Wire::Split(parts[3], Wire::Record)) {
        auto f = Wire::Split(rec, Wire::Field);
        if (f.size() != 2) Fail("word record without path and score", m);
        std::string word;
        for (char c : f[0]) {
          int sq = ServerRules::SquareOf(c);
          if (sq < 0 || size_t(sq) >= letters.size()) Fail("word path outside the board", m);
          word += letters[size_t(sq)];
        }
        v.words.emplace_back(word, atoi(std::string(f[1]).c_str()));
      }
    } else if (StartsWith(m, "o_play:")) {
      auto f = Wire::Split(std::string_view(m).substr(7), Wire::Field);
      if (f.size() != 5) Fail("o_play: without five fields", m);
      auto key = std::make_pair(std::string(f[0]), atoi(std::string(f[1]).c_str()));
      int total = atoi(std::string(f[4]).c_str());
      auto it = totals.find(key);
      if (it != totals.end() && total < it->second) Fail("a running total fell", m);
      totals[key] = total;
    }
  }
  v.link->sent.clear();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ServerLogEnabled = false;
  Dictionary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  MyHubOptions options;
  options.seed = 7;
  auto hub = std::make_unique<MyHub>(Dictionary(), options);

  double now = 1000;
  SeatView seats[Seats];
  std::map<std::pair<std::string, int>, int> totals;
  size_t steps = 0;
  for (const std::string_view line : Wire::Split(script, '\n')) {
    if (++steps > MaxSteps) break;
    if (line.size() < 3 || line[0] < '0' || line[0] >= '0' + Seats || line[1] != ' ') continue;
    SeatView& v = seats[line[0] - '0'];
    std::string_view rest = line.substr(2);
    size_t space = rest.find(' ');
    std::string verb(rest.substr(0, space));
    std::string arg(space == std::string_view::npos ? std::string_view() : rest.substr(space + 1));
    if (arg.size() > MaxText) arg.resize(MaxText);

    if (verb == "connect") {
      if (v.connected) hub->Disconnect(v.id, now);
      // A device keeps what it knows of its game across a reconnection.
      v.link = std::make_shared<RecordingLink>();
      v.secret = arg.size() == 1 && arg[0] >= 'a' && arg[0] <= 'c' ? std::string(32, arg[0]) : arg;
      v.id = hub->Connect(v.link, v.secret, "fuzz", now);
      v.connected = true;
    } else if (!v.connected) {
      continue;
    } else if (verb == "drop") {
      hub->Disconnect(v.id, now);
      v.connected = false;
    } else if (verb == "send") {
      hub->Message(v.id, Replace(Replace(arg, "{game}", v.gameId), "{me}", std::to_string(v.playerId)), now);
    } else if (verb == "play") {
      if (v.words.empty()) continue;
      const auto& [word, score] = v.words[size_t(strtoul(arg.c_str(), nullptr, 10)) % v.words.size()];
      v.total += score;
      hub->Message(v.id, Wire::Play(v.gameId, v.playerId, word, score, v.total), now);
    } else if (verb == "wait") {
      double seconds = strtod(arg.c_str(), nullptr);
      if (!(seconds >= 0 && seconds <= 1000)) continue;
      now += seconds;
      hub->Tick(now);
    }
    for (SeatView& s : seats)
      if (s.link) Absorb(s, totals);
  }

  // Far past every game's end, bots included, nothing may be left running.
  for (int i = 0; i < 3; ++i) {
    now += 1000;
    hub->Tick(now);
  }
  for (SeatView& s : seats)
    if (s.link) Absorb(s, totals);
  if (hub->GameCount() != 0) Fail("games left running after their end", std::to_string(hub->GameCount()));
  hub->MetricsText();
  hub->CloseAll();
  hub->ReleaseAll();
  return 0;
}
