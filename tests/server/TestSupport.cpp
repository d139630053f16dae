/*
 * Gives the server tests a running server, independent scoring rules and a device's side of the
 * protocol. A test starts a server on the shared dictionary, greets it through a client, reads the
 * three messages of a game start into a MyTestGame and then draws its plays from that list. The
 * client helpers assert with gtest and return nothing, so a failure ends only the helper and the
 * calling test goes on.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "server/Log.h"
#include "server/Net.h"
#include "server/Options.h"

const MyDictionary& BuiltDictionary() {
  // Filled on the first call and shared from then on, so a server can be handed its address for
  // the whole run.
  static MyDictionary d = [] {
    ServerLogEnabled = false;
    MyDictionary x;
    if (!x.Load(GLYPH_DEFAULT_WORDS)) abort();
    return x;
  }();
  return d;
}

std::unique_ptr<GlyphServer> StartTestServer(std::vector<std::string> flags, std::string* error) {
  flags.insert(flags.end(), {"--port", "0", "--versions", "12,11", "--threads", "2"});
  MyServerOptions o;
  if (!ServerOptions::Parse(flags, o, *error)) return nullptr;
  auto server = std::make_unique<GlyphServer>();
  if (!server->Start(o, &BuiltDictionary())) {
    *error = "the server did not start";
    return nullptr;
  }
  return server;
}

int RuleLetterValue(char c) {
  static const char* digits = "13321424185131130111144840";
  // Q is index 16, whose digit 0 becomes 10, while J at index 9 gives 8.
  int v = digits[c - 'A'] - '0';
  return v == 0 ? 10 : v;
}

int RuleLengthBonus(size_t n) {
  if (n <= 4 || n > 16) return 0;
  static const int bonus[] = {3, 6, 10, 15, 21, 28};
  // Length 7 takes bonus[2], which is 10; lengths 11 to 16 share 36.
  return n <= 10 ? bonus[n - 5] : 36;
}

const std::string& RuleSquareAlphabet() {
  static const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return a;
}

#include "server/Protocol.h"
#include "server/WsClient.h"

bool ReadJoinedRoom(const std::string& msg, MyTestGame& g) {
  if (msg.rfind("joined_room:", 0) != 0) return false;
  auto parts = Wire::Split(std::string_view(msg).substr(12), '^');
  if (parts.size() != 6) return false;
  g = MyTestGame();
  g.gameId = std::string(parts[0]);
  g.letters = std::string(parts[1]);
  g.tiles = std::string(parts[2]);
  g.ownId = std::stoi(std::string(parts[5]));
  for (auto rec : Wire::Split(parts[3], '~')) {
    auto f = Wire::Split(rec, '`');
    if (f.size() != 2) return false;
    MySolvedWord w;
    w.path = std::string(f[0]);
    w.score = std::stoi(std::string(f[1]));
    // A path character's index in the alphabet is its square, so 'a' picks letters[26].
    for (char c : w.path) w.word += g.letters.at(RuleSquareAlphabet().find(c));
    g.words.push_back(w);
  }
  for (auto rec : Wire::Split(parts[4], '~')) g.players.emplace_back(rec);
  return !g.words.empty();
}

std::string NextPlay(MyTestGame& g, size_t i) {
  g.total += g.words.at(i).score;
  return Wire::Play(g.gameId, g.ownId, g.words[i].word, g.words[i].score, g.total);
}

long MetricValue(const std::string& text, const std::string& key) {
  size_t pos = 0;
  // Only a hit at the start of a line counts: for key "b", a line "a_b 3" is passed over and a
  // line "b 5" gives 5.
  while ((pos = text.find(key + " ", pos)) != std::string::npos) {
    if (pos == 0 || text[pos - 1] == '\n') return std::stol(text.substr(pos + key.size() + 1));
    pos += key.size();
  }
  return -1;
}

std::string SessionTarget(const std::string& session) { return session.empty() ? "/" : "/?session=" + session; }

void OpenGreeted(MyWsClient& c, int port, const std::string& session, const std::string& local) {
  ASSERT_TRUE(c.Connect("127.0.0.1", port, SessionTarget(session), 3000, local));
  std::string m;
  ASSERT_EQ(c.Receive(m, 3000), 1);
  ASSERT_EQ(m, "connected:12,11");
}

void ReadGameStart(MyWsClient& c, MyTestGame& g, std::string* opponent) {
  std::string m;
  ASSERT_EQ(c.Receive(m, 5000), 1);
  ASSERT_TRUE(ReadJoinedRoom(m, g)) << m;
  ASSERT_EQ(c.Receive(m, 3000), 1);
  ASSERT_EQ(m.rfind("o_join:" + g.gameId + "`", 0), 0u) << m;
  std::string rec = m.substr(7);
  ASSERT_EQ(c.Receive(m, 3000), 1);
  ASSERT_EQ(m, "o_start:" + rec);
  if (opponent) *opponent = rec;
}
