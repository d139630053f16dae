// The game logic without a network: fake links record what each connection is sent, and time is moved
// by hand.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "server/Hub.h"
#include "server/Log.h"
#include "server/Pace.h"
#include "server/Protocol.h"
#include "server/Rules.h"

namespace {

struct FakeLink : MyLink {
  std::vector<std::string> sent;
  bool closed = false;
  void Send(MyText text) override { sent.push_back(*text); }
  void Close(uint16_t code, std::string reason) override {
    closed = true;
    closeCode = code;
    closeReason = std::move(reason);
  }
  uint16_t closeCode = 0;
  std::string closeReason;
  std::vector<std::string> Take() { return std::exchange(sent, {}); }
};

const std::string SessionA(32, 'a'), SessionB(32, 'b'), SessionC(32, 'c');
// From the start message, the last moment a player not ahead at the end may play: start delay, game
// time, the window to answer the offer of extra time, the extra time, grace.
const double LateEnd = 2 + 60 + 30 + 30 + 3;

struct Player {
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
  uint64_t id = 0;
  std::string gameId;
  int playerId = 0, opponentId = 0;
  std::vector<MySolvedWord> words;  // from "joined_room:"
  std::string letters;
  int total = 0;
};

class HubTest : public ::testing::Test {
 protected:
  MyHubOptions Options(double botWait) {
    MyHubOptions o;
    o.botWait = botWait;
    o.seed = 7;
    o.versions = "12,11";
    return o;
  }
  void Connect(Player& p, const std::string& secret) { p.id = hub->Connect(p.link, secret, "test", now); }
  // Reads "joined_room:" into the player's view of the game.
  void ReadGame(Player& p, const std::string& msg) {
    ASSERT_EQ(msg.rfind("joined_room:", 0), 0u) << msg;
    auto parts = Wire::Split(std::string_view(msg).substr(12), '^');
    ASSERT_EQ(parts.size(), 6u);
    p.gameId = std::string(parts[0]);
    p.letters = std::string(parts[1]);
    p.playerId = std::stoi(std::string(parts[5]));
    for (auto rec : Wire::Split(parts[3], '~')) {
      auto f = Wire::Split(rec, '`');
      MySolvedWord w;
      w.path = std::string(f[0]);
      w.score = std::stoi(std::string(f[1]));
      for (char c : w.path) w.word += p.letters[RuleSquareAlphabet().find(c)];
      p.words.push_back(w);
    }
  }
  void Pair(Player& a, Player& b, const std::string& room = "1") {
    Connect(a, SessionA);
    Connect(b, SessionB);
    a.link->Take();
    b.link->Take();
    hub->Message(a.id, Wire::JoinRoom(room, "anna", 3, "f8", 1250, 4), now);
    hub->Message(b.id, Wire::JoinRoom(room, "bo", 5, "m6", 1250, 4), now);
    auto ma = a.link->Take(), mb = b.link->Take();
    ASSERT_EQ(ma.size(), 3u);
    ASSERT_EQ(mb.size(), 3u);
    ReadGame(a, ma[0]);
    ReadGame(b, mb[0]);
    a.opponentId = b.playerId;
    b.opponentId = a.playerId;
  }
  std::string PlayText(Player& p, size_t word) {
    return Wire::Play(p.gameId, p.playerId, p.words[word].word, p.words[word].score, p.total + p.words[word].score);
  }
  double now = 100;
  std::unique_ptr<MyHub> hub;
};

TEST_F(HubTest, PairGetsGameThenOpponentThenStartInOrder) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Connect(a, SessionA);
  ASSERT_EQ(a.link->sent.size(), 1u);
  EXPECT_EQ(a.link->sent[0], "connected:12,11");
  Connect(b, SessionB);
  a.link->Take();
  b.link->Take();
  hub->Message(a.id, "1`join_room`anna`3`f8`1250,4", now);
  EXPECT_TRUE(a.link->sent.empty());  // waits for an opponent
  EXPECT_EQ(hub->QueuedCount(), 1u);
  hub->Message(b.id, "1`join_room``5``1250,4", now);  // empty name and avatar are allowed
  auto ma = a.link->Take(), mb = b.link->Take();
  ASSERT_EQ(ma.size(), 3u);
  ASSERT_EQ(mb.size(), 3u);
  ReadGame(a, ma[0]);
  ReadGame(b, mb[0]);
  EXPECT_EQ(a.gameId, b.gameId);
  EXPECT_EQ(a.letters, b.letters);
  EXPECT_NE(a.playerId, b.playerId);
  // The guest name the server made for the empty one, shown to the opponent in o_join and o_start.
  std::string rec = ma[1].substr(7);
  auto f = Wire::Split(rec, '`');
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], a.gameId);
  EXPECT_EQ(f[1], std::to_string(b.playerId));
  EXPECT_EQ(f[2].substr(0, 5), "Guest");
  EXPECT_EQ(f[3], "5");
  EXPECT_EQ(ma[1].substr(0, 7), "o_join:");
  EXPECT_EQ(ma[2], "o_start:" + rec);
  EXPECT_EQ(mb[2], "o_start:" + a.gameId + "`" + std::to_string(a.playerId) + "`anna`3`f8");
  EXPECT_EQ(hub->GameCount(), 1u);
  EXPECT_EQ(hub->QueuedCount(), 0u);
}

TEST_F(HubTest, AcceptedPlayIsRelayedWithScores) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  hub->Message(a.id, PlayText(a, 0), now + 5);
  a.total += a.words[0].score;
  auto ma = a.link->Take(), mb = b.link->Take();
  std::string scores = "scores:" + std::to_string(std::min(a.playerId, b.playerId)) + "`" +
                       std::to_string(a.playerId < b.playerId ? a.total : 0) + "~" +
                       std::to_string(std::max(a.playerId, b.playerId)) + "`" +
                       std::to_string(a.playerId < b.playerId ? 0 : a.total);
  ASSERT_EQ(mb.size(), 2u);
  EXPECT_EQ(mb[0], "o_play:" + a.gameId + "`" + std::to_string(a.playerId) + "`" + a.words[0].word + "`" +
                       std::to_string(a.words[0].score) + "`" + std::to_string(a.total));
  EXPECT_EQ(mb[1], scores);
  EXPECT_EQ(ma, std::vector<std::string>{scores});
  // The other player's own plays add up separately.
  hub->Message(b.id, PlayText(b, 0), now + 6);
  b.total += b.words[0].score;
  EXPECT_EQ(a.link->Take().size(), 2u);
  hub->Message(b.id, PlayText(b, 1), now + 7);
  EXPECT_EQ(a.link->Take().size(), 2u);
}

// A device whose play was lost on the way stays ahead of the server's total: its later plays are still
// taken, and both devices are told the server's own count.
TEST_F(HubTest, PlayAheadOfTheServersTotalIsTakenWithTheServersCount) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  a.total = a.words[0].score;  // word 0 was played on the device and never arrived
  int server = 0;
  for (size_t i : {1, 2}) {
    hub->Message(a.id, PlayText(a, i), now + 4 + double(i));
    a.total += a.words[i].score;
    server += a.words[i].score;
    auto mb = b.link->Take();
    ASSERT_EQ(mb.size(), 2u) << i;
    EXPECT_EQ(mb[0], "o_play:" + a.gameId + "`" + std::to_string(a.playerId) + "`" + a.words[i].word + "`" +
                         std::to_string(a.words[i].score) + "`" + std::to_string(server));
    EXPECT_NE(mb[1].find(std::to_string(a.playerId) + "`" + std::to_string(server)), std::string::npos) << mb[1];
  }
  EXPECT_EQ(MetricValue(hub->MetricsText(), "glyph_plays_total_ahead_total"), 2);
  // Behind the server's count is still refused.
  hub->Message(a.id, Wire::Play(a.gameId, a.playerId, a.words[3].word, a.words[3].score, server + a.words[3].score - 1),
               now + 6);
  EXPECT_TRUE(b.link->Take().empty());
}

TEST_F(HubTest, EveryRejectedPlayIsDroppedAndNothingRelayed) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  hub->Message(a.id, PlayText(a, 0), now + 5);  // one good play first, so "repeat" and "total" have history
  a.total = a.words[0].score;
  a.link->Take();
  b.link->Take();
  const MySolvedWord& w = a.words[1];
  // a leads when the game time runs out: start delay, game time, grace.
  const double Deadline = 2 + 60 + 3;
  std::string g = a.gameId, pid = std::to_string(a.playerId), sc = std::to_string(w.score),
              tot = std::to_string(a.total + w.score);
  struct Case {
    const char* reason;
    std::string text;
    double at;
  } cases[] = {
      {"game", "9_999`play`" + pid + "`" + w.word + "`" + sc + "`" + tot, now},
      {"seat", g + "`play`" + std::to_string(b.playerId) + "`" + w.word + "`" + sc + "`" + tot, now},
      {"seat", g + "`play`x`" + w.word + "`" + sc + "`" + tot, now},
      {"word", g + "`play`" + pid + "`QQQQ`" + sc + "`" + tot, now},
      {"word", g + "`play`" + pid + "`" + std::string(w.word.size(), 'a') + "`" + sc + "`" + tot, now},
      {"repeat", PlayText(a, 0), now},
      {"score", g + "`play`" + pid + "`" + w.word + "`" + std::to_string(w.score + 1) + "`" + tot, now},
      {"total", g + "`play`" + pid + "`" + w.word + "`" + sc + "`" + sc, now},
      {"total", g + "`play`" + pid + "`" + w.word + "`" + sc + "`-1", now},
      {"format", g + "`play`" + pid + "`" + w.word + "`" + sc, now},
      {"time", g + "`play`" + pid + "`" + w.word + "`" + sc + "`" + tot, now + Deadline + 0.01},
      // Before the devices open their game screens, and sooner after the previous play than anyone traces.
      {"early", g + "`play`" + pid + "`" + w.word + "`" + sc + "`" + tot, now + 1.9},
      {"pace", g + "`play`" + pid + "`" + w.word + "`" + sc + "`" + tot, now + 5.05},
  };
  for (auto& c : cases) {
    std::string before = hub->MetricsText();
    hub->Message(a.id, c.text, c.at);
    EXPECT_TRUE(a.link->Take().empty()) << c.reason;
    EXPECT_TRUE(b.link->Take().empty()) << c.reason;
    std::string key = std::string("glyph_plays_rejected_total{reason=\"") + c.reason + "\"} ";
    auto count = [&](const std::string& m) { return std::stol(m.substr(m.find(key) + key.size())); };
    EXPECT_EQ(count(hub->MetricsText()), count(before) + 1) << c.reason;
  }
  // Just inside the time: still taken.
  hub->Message(a.id, g + "`play`" + pid + "`" + w.word + "`" + sc + "`" + tot, now + Deadline);
  EXPECT_EQ(b.link->Take().size(), 2u);
}

// The opponent's relayed plays among the frames a player was sent.
size_t Relayed(const std::vector<std::string>& frames) {
  return size_t(std::count_if(frames.begin(), frames.end(), [](auto& m) { return m.rfind("o_play:", 0) == 0; }));
}

// A script plays the words it read from the list as fast as it can send them; a person traces one at a time.
// The same words are refused in a burst and taken at a person's pace, and with the checks turned off (as the
// load tool runs the server) a burst is taken whole.
TEST_F(HubTest, PlaysFasterThanAPersonTracesAreRefused) {
  struct Case {
    const char* what;
    double gap;  // between two plays; 0: one burst
    bool isOff;  // the pace checks turned off
    size_t taken;
    long refusedPace;
  } cases[] = {
      {"a burst", 0.005, false, 1, 9},
      {"a person's pace", 0.7, false, 10, 0},
      {"a burst, checks off", 0.005, true, 10, 0},
  };
  for (auto& c : cases) {
    MyHubOptions o = Options(-1);
    if (c.isOff) o.pace.gapSeconds = o.pace.gapPerLetterSeconds = o.pace.playsPerSecond = 0;
    hub = std::make_unique<MyHub>(BuiltDictionary(), o);
    Player a, b;
    Pair(a, b);
    for (size_t i = 0; i < 10; ++i) {
      hub->Message(a.id, PlayText(a, i), now + 3 + c.gap * double(i));
      a.total += a.words[i].score;
    }
    EXPECT_EQ(Relayed(b.link->Take()), c.taken) << c.what;
    std::string m = hub->MetricsText();
    EXPECT_EQ(MetricValue(m, "glyph_plays_rejected_total{reason=\"pace\"}"), c.refusedPace) << c.what;
    EXPECT_EQ(MetricValue(m, "glyph_plays_accepted_total"), long(c.taken)) << c.what;
  }
}

// Each play just above the floor for its length is taken until the cap on plays per second is reached.
TEST_F(HubTest, PlaysEachJustAboveTheFloorMeetTheCapPerSecond) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  const MyPaceLimits limits;
  const size_t cap = size_t(limits.playsPerSecond * MyPaceLimits::CapWindowSeconds);
  std::vector<size_t> shortWords;
  for (size_t i = 0; i < a.words.size(); ++i)
    if (a.words[i].word.size() <= 5) shortWords.push_back(i);
  ASSERT_GT(shortWords.size(), cap + 2);
  double t = now + 2, first = 0;
  size_t taken = 0;
  for (size_t k = 0; k <= cap; ++k) {
    const MySolvedWord& w = a.words[shortWords[k]];
    t += PlayPace::MinPlayGap(int(w.word.size())) + 0.002;
    if (k == 0) first = t;
    hub->Message(a.id, PlayText(a, shortWords[k]), t);
    size_t now = Relayed(b.link->Take());
    taken += now;
    if (now) a.total += w.score;
  }
  ASSERT_LT(t - first, MyPaceLimits::CapWindowSeconds);  // every play within one window
  EXPECT_EQ(taken, cap);
  std::string m = hub->MetricsText();
  EXPECT_EQ(MetricValue(m, "glyph_plays_rejected_total{reason=\"per_second\"}"), 1);
  EXPECT_EQ(MetricValue(m, "glyph_plays_rejected_total{reason=\"pace\"}"), 0);
  // Once the window has moved on, the next play is taken.
  hub->Message(a.id, PlayText(a, shortWords[cap + 1]), first + MyPaceLimits::CapWindowSeconds + 0.01);
  EXPECT_EQ(Relayed(b.link->Take()), 1u);
}

// A device keeps the plays it made while its connection was down and sends them together right after its
// rejoin: they are taken as long as a person could have traced them since the seat's last play. The same
// connection rejoining its own seat opens no such window.
TEST_F(HubTest, PlaysKeptThroughADropAreTakenAfterTheRejoin) {
  struct Case {
    const char* what;
    double away;  // from the last play taken to the rejoin
    bool isNewConnection;
    size_t taken;  // of a batch of 8 sent at once
  } cases[] = {
      {"away long enough for the batch", 20, true, 8},
      {"away too short for all of it", 0.3, true, 6},  // 6 x 0.21 s fit in 0.31 s and the slack of 1 s
      {"its own seat again on the same connection", 20, false, 1},
  };
  for (auto& c : cases) {
    hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
    Player a, b;
    Pair(a, b);
    std::vector<size_t> threes;  // words of three letters, whose floor the expected counts are worked from
    for (size_t i = 0; i < a.words.size(); ++i)
      if (a.words[i].word.size() == 3) threes.push_back(i);
    ASSERT_GE(threes.size(), 9u);
    hub->Message(a.id, PlayText(a, threes[0]), now + 3);
    a.total += a.words[threes[0]].score;
    b.link->Take();
    double back = now + 3 + c.away;
    Player again;
    again.link = a.link;
    if (c.isNewConnection) {
      hub->Disconnect(a.id, now + 3.1);
      Connect(again, SessionA);
    } else {
      again.id = a.id;
    }
    hub->Message(again.id, Wire::JoinSubroom(a.gameId), back);
    for (size_t k = 1; k <= 8; ++k) {
      hub->Message(again.id, PlayText(a, threes[k]), back + 0.01);
      a.total += a.words[threes[k]].score;
    }
    EXPECT_EQ(Relayed(b.link->Take()), c.taken) << c.what;
  }
}

// Past the game time the player ahead gets no extra time, so its plays stop after the grace; the other
// may take the offer late and play through the extra time. A tie leaves both the longer window.
TEST_F(HubTest, LatePlaysFollowWhoLeadsWhenTheGameTimeRunsOut) {
  const double LeaderEnd = 2 + 60 + 3;
  struct Case {
    const char* what;
    bool aPlays, bPlays;  // one play each before the end of the game time
    double aLast, bLast;  // from the start message, the last moment each may still play
  } cases[] = {
      {"a ahead", true, false, LeaderEnd, LateEnd},
      {"b ahead", false, true, LateEnd, LeaderEnd},
      {"a tie", false, false, LateEnd, LateEnd},
  };
  for (auto& c : cases)
    for (int who = 0; who < 2; ++who)
      for (double late : {0.0, 0.01}) {
        hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
        Player a, b;
        Pair(a, b);
        for (auto [p, plays] : {std::pair{&a, c.aPlays}, std::pair{&b, c.bPlays}})
          if (plays) {
            hub->Message(p->id, PlayText(*p, 0), now + 10);
            p->total += p->words[0].score;
          }
        a.link->Take();
        b.link->Take();
        hub->Tick(now + 62);  // the game time runs out
        Player& p = who ? b : a;
        Player& other = who ? a : b;
        hub->Message(p.id, PlayText(p, 1), now + (who ? c.bLast : c.aLast) + late);
        EXPECT_EQ(other.link->Take().size(), late > 0 ? 0u : 2u) << c.what << ", seat " << who << " +" << late;
      }
}

TEST_F(HubTest, JoinsThatCannotBeMendedAreRefusedWithACloseReason) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  struct Case {
    const char* reason;
    const char* text;
  } cases[] = {
      {"room", "11`join_room`anna`3`f8`1250,4"},  {"room", "`join_room`anna`3`f8`1250,4"},
      {"level", "1`join_room`anna`x`f8`1250,4"},  {"level", "1`join_room`anna``f8`1250,4"},
      {"level", "1`join_room`anna`-3`f8`1250,4"}, {"balance", "1`join_room`anna`3`f8`1250"},
      {"balance", "1`join_room`anna`3`f8`-5,4"},  {"balance", "1`join_room`anna`3`f8`1250,x"},
      {"fee", "1`join_room`anna`3`f8`49,4"},      {"fee", "10`join_room`anna`3`f8`999999,4"},
      {"format", "1`join_room`anna`3`f8"},
  };
  for (auto& c : cases) {
    Player a;
    Connect(a, SessionA);
    a.link->Take();
    hub->Message(a.id, c.text, now);
    EXPECT_EQ(hub->QueuedCount(), 0u) << c.text;
    EXPECT_TRUE(a.link->sent.empty()) << c.text;
    EXPECT_TRUE(a.link->closed) << c.text;
    EXPECT_EQ(a.link->closeCode, 1008) << c.text;  // policy violation, with the field named
    EXPECT_EQ(a.link->closeReason, std::string("join refused: ") + c.reason) << c.text;
    std::string key = std::string("glyph_joins_rejected_total{reason=\"") + c.reason + "\"} ";
    std::string m = hub->MetricsText();
    EXPECT_GE(std::stol(m.substr(m.find(key) + key.size())), 1) << c.text;
  }
  // The boundaries that pass: 14 characters, level 1 and 100, m75, f40, exactly the fee.
  for (const char* ok : {"1`join_room`abcdefghijklmn`1`m75`50,0", "1`join_room`A_b-9`100`f40`50,0"}) {
    Player p;
    Connect(p, "");
    hub->Message(p.id, ok, now);
    EXPECT_EQ(hub->QueuedCount(), 1u) << ok;
    hub->Message(p.id, ok, now);  // a second join while queued is dropped, and the first still waits
    EXPECT_EQ(hub->QueuedCount(), 1u);
    EXPECT_FALSE(p.link->closed);
    hub->Disconnect(p.id, now);
    EXPECT_EQ(hub->QueuedCount(), 0u);
  }
  std::string m = hub->MetricsText();
  EXPECT_NE(m.find("glyph_joins_rejected_total{reason=\"busy\"} 2"), std::string::npos);
  EXPECT_EQ(MetricValue(m, "glyph_joins_mended_total"), 0);
}

// What an honest device may send wrong is mended, and the opponent sees the mended player.
TEST_F(HubTest, JoinsThatCanBeMendedAreTakenMended) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  struct Case {
    const char* name;
    const char* level;
    const char* avatar;
    std::string wantName;  // "" for a guest name
    int wantLevel;
    std::string wantAvatar;
  } cases[] = {
      {"anna", "0", "f8", "anna", 1, "f8"},  // the level before the device first computes it
      {"anna", "101", "f8", "anna", 100, "f8"},
      {"anna", "99999999999999999999999", "f8", "anna", 100, "f8"},
      {"abcdefghijklmnopq", "3", "f8", "abcdefghijklmn", 3, "f8"},  // too long: shortened
      {"anna lee", "3", "f8", "annalee", 3, "f8"},                  // characters of no name: left out
      {"J\xc3\xb6rg", "3", "f8", "Jrg", 3, "f8"},
      {"\xc3\xb6\xc3\xb6", "3", "f8", "", 3, "f8"},  // nothing left: a guest name
      {"Bot_Ada", "3", "f8", "Ada", 3, "f8"},        // the bots' prefix is theirs alone
      {"bOt_bot_x", "3", "f8", "x", 3, "f8"},
      {"BOT_", "3", "f8", "", 3, "f8"},
      {"Botany", "3", "f8", "Botany", 3, "f8"},
      {"anna", "3", "f41", "anna", 3, Wire::DefaultAvatar},  // unknown avatars: the default one
      {"anna", "3", "m07", "anna", 3, Wire::DefaultAvatar},
      {"anna", "3", "zz", "anna", 3, Wire::DefaultAvatar},
  };
  long mended = 0;
  for (auto& c : cases) {
    Player a, b;
    Connect(a, "");
    Connect(b, "");
    std::string text = std::string("1`join_room`") + c.name + "`" + c.level + "`" + c.avatar + "`1250,4";
    hub->Message(a.id, text, now);
    EXPECT_FALSE(a.link->closed) << text;
    hub->Message(b.id, Wire::JoinRoom("1", "bo", 5, "m6", 1250, 4), now);
    auto got = b.link->Take();
    ASSERT_EQ(got.size(), 4u) << text;
    // "o_join:GAME`id`name`level`avatar"
    auto f = Wire::Split(std::string_view(got[2]).substr(7), '`');
    ASSERT_EQ(f.size(), 5u) << got[2];
    if (c.wantName.empty())
      EXPECT_EQ(f[2].substr(0, 5), "Guest") << text;
    else
      EXPECT_EQ(f[2], c.wantName) << text;
    EXPECT_FALSE(Wire::HasBotPrefix(f[2])) << text;
    EXPECT_EQ(f[3], std::to_string(c.wantLevel)) << text;
    EXPECT_EQ(f[4], c.wantAvatar) << text;
    mended += c.wantName != c.name || std::to_string(c.wantLevel) != c.level || c.wantAvatar != c.avatar;
  }
  EXPECT_EQ(MetricValue(hub->MetricsText(), "glyph_joins_mended_total"), mended);
}

// The transport seats a bot at the moment the hub names, not on its next tick: the longest wait of any
// room decides it, and nothing is due while nobody waits or bots are off.
TEST_F(HubTest, ABotIsDueAtTheEndOfTheLongestWait) {
  const double never = std::numeric_limits<double>::infinity();
  for (double botWait : {6.0, -1.0}) {
    hub = std::make_unique<MyHub>(BuiltDictionary(), Options(botWait));
    EXPECT_EQ(hub->NextBotDue(), never);
    Player a, b;
    Connect(a, SessionA);
    Connect(b, SessionB);
    hub->Message(a.id, Wire::JoinRoom("2", "anna", 50, "f8", 1250, 4), now);
    hub->Message(b.id, Wire::JoinRoom("3", "bo", 50, "f8", 1250, 4), now + 1);
    if (botWait < 0) {
      EXPECT_EQ(hub->NextBotDue(), never);
      continue;
    }
    EXPECT_DOUBLE_EQ(hub->NextBotDue(), now + 6);
    hub->SeatDueBots(now + 5.999);
    EXPECT_EQ(hub->GameCount(), 0u);
    hub->SeatDueBots(now + 6);
    EXPECT_EQ(hub->GameCount(), 1u);
    EXPECT_DOUBLE_EQ(hub->NextBotDue(), now + 7);  // b's wait is next
    hub->SeatDueBots(now + 7);
    EXPECT_EQ(hub->GameCount(), 2u);
    EXPECT_EQ(hub->NextBotDue(), never);
  }
}

TEST_F(HubTest, BotTakesTheSeatAfterTheWaitAndPlaysThroughTheChecks) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(6));
  Player a;
  Connect(a, SessionA);
  a.link->Take();
  hub->Message(a.id, Wire::JoinRoom("2", "anna", 50, "f8", 1250, 4), now);
  hub->Tick(now + 5.9);
  EXPECT_TRUE(a.link->sent.empty());
  double start = now + 6;
  hub->Tick(start);
  auto m = a.link->Take();
  ASSERT_EQ(m.size(), 3u);
  ReadGame(a, m[0]);
  auto bot = Wire::Split(std::string_view(m[2]).substr(8), '`');
  ASSERT_EQ(bot.size(), 5u);
  EXPECT_EQ(bot[2].substr(0, 4), "Bot_");  // plainly a computer player
  EXPECT_TRUE(Wire::ValidAvatar(bot[4]) && !bot[4].empty());
  int level = std::stoi(std::string(bot[3]));
  EXPECT_TRUE(level >= 48 && level <= 52);
  // Through the game: plays arrive at a human pace, each a listed word with its score and running total.
  int total = 0, plays = 0;
  double last = start;
  std::set<std::string> seen;
  const double end = start + LateEnd;
  for (double t = start; t <= end + 0.05; t += 0.05) {
    hub->Tick(t);
    for (auto& msg : a.link->Take()) {
      if (msg.rfind("o_play:", 0) != 0) continue;
      auto f = Wire::Split(std::string_view(msg).substr(7), '`');
      ASSERT_EQ(f.size(), 5u);
      auto it = std::find_if(a.words.begin(), a.words.end(), [&](auto& w) { return w.word == f[2]; });
      ASSERT_NE(it, a.words.end()) << msg;
      EXPECT_EQ(std::to_string(it->score), f[3]);
      total += it->score;
      EXPECT_EQ(std::to_string(total), f[4]);
      EXPECT_TRUE(seen.insert(it->word).second);
      EXPECT_LE(t, start + 2 + 60) << "bot played after the game time";
      EXPECT_GE(t - last, 1.0);
      last = t;
      ++plays;
    }
  }
  EXPECT_GE(plays, 5);
  EXPECT_LE(plays, 31);
  EXPECT_EQ(hub->GameCount(), 0u);  // ended at its deadline and freed
  EXPECT_NE(hub->MetricsText().find("glyph_bots_started_total 1"), std::string::npos);
}

TEST_F(HubTest, RejoinOnlyForTheSessionThatHoldsTheSeat) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  hub->Disconnect(a.id, now + 1);
  // Another session, no session, an unknown game: ignored.
  Player intruder, anon, back;
  Connect(intruder, SessionC);
  Connect(anon, "");
  Connect(back, SessionA);
  for (Player* p : {&intruder, &anon, &back}) p->link->Take();
  hub->Message(intruder.id, Wire::JoinSubroom(a.gameId), now + 2);
  hub->Message(anon.id, Wire::JoinSubroom(a.gameId), now + 2);
  Player stale;  // rejoins a game from before a restart
  Connect(stale, SessionA);
  stale.link->Take();
  hub->Message(stale.id, Wire::JoinSubroom("1_424242"), now + 2);
  EXPECT_TRUE(intruder.link->sent.empty() && anon.link->sent.empty() && back.link->sent.empty());
  EXPECT_FALSE(intruder.link->closed || anon.link->closed);
  EXPECT_EQ(stale.link->closeCode, 1008);
  EXPECT_EQ(stale.link->closeReason, "rejoin refused: game");
  EXPECT_NE(hub->MetricsText().find("glyph_rejoins_refused_total 3"), std::string::npos);
  hub->Message(intruder.id, PlayText(a, 0), now + 2);
  EXPECT_TRUE(b.link->Take().empty());
  // The right session takes the seat, gets the scores, and plays on.
  hub->Message(back.id, Wire::JoinSubroom(a.gameId), now + 3);
  auto m = back.link->Take();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rfind("scores:", 0), 0u);
  back.gameId = a.gameId;
  back.playerId = a.playerId;
  back.words = a.words;
  hub->Message(back.id, PlayText(back, 0), now + 4);
  EXPECT_EQ(b.link->Take().size(), 2u);
  EXPECT_NE(hub->MetricsText().find("glyph_rejoins_total 1"), std::string::npos);
}

TEST_F(HubTest, GameWaitsForItsPeopleThroughItsTimeThenEndsWhenTheyAreGone) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  const double playEnd = now + 2 + 60;
  // Both away (in the background) through most of the game: it waits, and a seat is taken back.
  hub->Disconnect(a.id, now + 1);
  hub->Disconnect(b.id, now + 2);
  hub->Tick(now + 50);
  EXPECT_EQ(hub->GameCount(), 1u);
  Player back;
  Connect(back, SessionA);
  back.link->Take();
  hub->Message(back.id, Wire::JoinSubroom(a.gameId), now + 50);
  EXPECT_EQ(back.link->Take().size(), 1u);  // the score list of the rejoined game
  // Gone again near the end: past the game time the game ends once they have been away a while.
  hub->Disconnect(back.id, playEnd - 5);
  hub->Tick(playEnd - 5 + 19.9);
  EXPECT_EQ(hub->GameCount(), 1u);
  hub->Tick(playEnd - 5 + 20);
  EXPECT_EQ(hub->GameCount(), 0u);
  // The ended game's seat cannot be taken back.
  Player late;
  Connect(late, SessionA);
  late.link->Take();
  hub->Message(late.id, Wire::JoinSubroom(a.gameId), playEnd + 16);
  EXPECT_TRUE(late.link->sent.empty());
  EXPECT_EQ(late.link->closeCode, 1008);  // told at once, so the device leaves the game
  EXPECT_EQ(late.link->closeReason, "rejoin refused: game");
}

// The line written at a game's end names why it ended: played to its end (whether its players stayed to
// the deadline or left for their results after the game time) or left by its players while it ran.
TEST_F(HubTest, AGameEndsWithTheReasonItEndedFor) {
  const double playEnd = now + 2 + 60;
  struct Case {
    const char* what;
    double leave;  // when both players disconnect (0: never)
    double tick;   // when the game is looked at last
    const char* reason;
  } cases[] = {
      {"left for the results", playEnd + 1, playEnd + 21.5, "reason=time"},
      {"stayed to the deadline", 0, now + LateEnd + 1, "reason=time"},
      {"left while it ran", playEnd - 5, playEnd + 16, "reason=abandoned"},
  };
  for (auto& c : cases) {
    hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
    Player a, b;
    Pair(a, b);
    if (c.leave > 0) {
      hub->Disconnect(a.id, c.leave);
      hub->Disconnect(b.id, c.leave);
    }
    ServerLogEnabled = true;
    testing::internal::CaptureStderr();
    hub->Tick(c.tick);
    std::string log = testing::internal::GetCapturedStderr();
    ServerLogEnabled = false;
    EXPECT_EQ(hub->GameCount(), 0u) << c.what;
    EXPECT_NE(log.find("end " + std::string(c.reason) + " "), std::string::npos) << c.what << ": " << log;
  }
}

TEST_F(HubTest, AfterTheGameEndsPlayersCanJoinAgain) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b;
  Pair(a, b);
  const double end = now + LateEnd;
  hub->Tick(end - 0.01);
  EXPECT_EQ(hub->GameCount(), 1u) << "a late taker of the extra time still has time";
  hub->Tick(end);
  EXPECT_EQ(hub->GameCount(), 0u);
  hub->Message(a.id, Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4), end + 1);
  EXPECT_EQ(hub->QueuedCount(), 1u);
}

TEST_F(HubTest, AnInstallIsNeverPairedWithItsOwnStaleConnection) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player old, fresh, other;
  Connect(old, SessionA);
  Connect(fresh, SessionA);
  Connect(other, SessionB);
  hub->Message(old.id, Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4), now);
  hub->Message(fresh.id, Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4), now);
  EXPECT_EQ(hub->QueuedCount(), 1u);
  EXPECT_EQ(fresh.link->sent.size(), 1u);  // only "connected:"
  hub->Message(other.id, Wire::JoinRoom("1", "bo", 3, "f8", 1250, 4), now);
  EXPECT_EQ(fresh.link->sent.size(), 4u);
  EXPECT_EQ(old.link->sent.size(), 1u);
}

}  // namespace

namespace {
// Plays a whole bot game for an opponent of `level` in room 10; returns the lengths of the bot's words in order.
std::vector<size_t> BotWords(int level) {
  MyHubOptions o;
  o.botWait = 0;
  o.seed = 11;
  MyHub hub(BuiltDictionary(), o);
  auto link = std::make_shared<FakeLink>();
  uint64_t id = hub.Connect(link, SessionA, "test", 0);
  hub.Message(id, Wire::JoinRoom("10", "anna", level, "f8", 2000000, 4), 0);
  std::vector<size_t> lengths;
  for (double t = 0; t < 100; t += 0.05) {
    hub.Tick(t);
    for (auto& m : link->Take())
      if (m.rfind("o_play:", 0) == 0) lengths.push_back(Wire::Split(m, '`')[2].size());
  }
  return lengths;
}
TEST_F(HubTest, OverloadShedsNewJoinsWithACloseReasonAndKeepsGamesGoing) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b, late;
  Pair(a, b);
  hub->Metrics().isOverloaded = true;
  Connect(late, SessionC);
  late.link->Take();
  hub->Message(late.id, Wire::JoinRoom("1", "cy", 3, "f8", 1250, 4), now);
  EXPECT_EQ(hub->QueuedCount(), 0u);
  EXPECT_TRUE(late.link->closed);
  EXPECT_EQ(late.link->closeCode, 1013);  // try again later
  EXPECT_FALSE(late.link->closeReason.empty());
  // The game under way is not touched.
  hub->Message(a.id, PlayText(a, 0), now + 3);
  EXPECT_EQ(b.link->Take().size(), 2u);
  std::string m = hub->MetricsText();
  EXPECT_EQ(MetricValue(m, "glyph_joins_shed_total"), 1);
  EXPECT_EQ(MetricValue(m, "glyph_joins_rejected_total{reason=\"overload\"}"), 1);
  hub->Metrics().isOverloaded = false;
  Player next;
  Connect(next, "");
  hub->Message(next.id, Wire::JoinRoom("1", "cy", 3, "f8", 1250, 4), now);
  EXPECT_EQ(hub->QueuedCount(), 1u);
}

// With a budget of games the threads can carry, a join that would make one game more is shed the same way,
// counting the game a waiting player will make; without a budget (no judgement yet) joins are taken.
TEST_F(HubTest, JoinsPastTheGameBudgetAreShed) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  Player a, b, first, second, third, fourth;
  Pair(a, b);  // one game under way
  hub->Metrics().gameBudget = 2;
  for (Player* p : {&first, &second, &third, &fourth}) Connect(*p, "");
  hub->Message(first.id, Wire::JoinRoom("2", "cy", 3, "f8", 1250, 4), now);
  EXPECT_FALSE(first.link->closed);  // waits, for the second game
  hub->Message(second.id, Wire::JoinRoom("2", "di", 3, "f8", 1250, 4), now);
  EXPECT_FALSE(second.link->closed);  // makes it
  EXPECT_EQ(hub->GameCount(), 2u);
  hub->Message(third.id, Wire::JoinRoom("2", "ed", 3, "f8", 1250, 4), now);
  EXPECT_TRUE(third.link->closed);  // would wait for a third
  EXPECT_EQ(third.link->closeCode, 1013);
  std::string m = hub->MetricsText();
  EXPECT_EQ(MetricValue(m, "glyph_joins_shed_budget_total"), 1);
  EXPECT_EQ(MetricValue(m, "glyph_joins_shed_total"), 1);
  hub->Metrics().gameBudget = 0;
  hub->Message(fourth.id, Wire::JoinRoom("2", "fa", 3, "f8", 1250, 4), now);
  EXPECT_FALSE(fourth.link->closed);
  EXPECT_EQ(hub->QueuedCount(), 1u);
}

// Links that several threads send to at once.
struct SharedLink : MyLink {
  std::mutex mutex;
  std::vector<std::string> sent;
  void Send(MyText text) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back(*text);
  }
  void Close(uint16_t, std::string) override {}
};

// Many games on many threads at once, with joins, plays, rejoins, disconnects and ticks racing: every
// player is paired exactly once, every play is taken once and reaches the opponent, and the totals agree.
TEST_F(HubTest, GamesOnManyThreadsStayConsistent) {
  hub = std::make_unique<MyHub>(BuiltDictionary(), Options(-1));
  constexpr int Threads = 8, PairsPerThread = 6, PlaysEach = 5;
  struct Side {
    std::shared_ptr<SharedLink> link = std::make_shared<SharedLink>();
    uint64_t id = 0;
    std::string secret;
  };
  std::vector<Side> sides(Threads * PairsPerThread * 2);
  for (size_t i = 0; i < sides.size(); ++i) {
    sides[i].secret = std::string(31, 'a') + char('a' + i % 26) + std::to_string(i);
    sides[i].id = hub->Connect(sides[i].link, sides[i].secret, "test", now);
  }
  std::atomic<bool> stop{false};
  std::thread ticker([&] {
    while (!stop) hub->Tick(now + 3);
  });
  auto gameOf = [](SharedLink& l, Player& p) {
    std::lock_guard<std::mutex> lock(l.mutex);
    for (auto& m : l.sent)
      if (m.rfind("joined_room:", 0) == 0) {
        MyTestGame g;
        if (!ReadJoinedRoom(m, g)) return false;
        p.gameId = g.gameId;
        p.playerId = g.ownId;
        p.words = g.words;
        return true;
      }
    return false;
  };
  std::vector<std::thread> threads;
  std::atomic<int> played{0};
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      // Each thread joins its own players into one room, so they pair among themselves and with others.
      std::vector<Player> mine(PairsPerThread * 2);
      for (int k = 0; k < PairsPerThread * 2; ++k) {
        Side& s = sides[size_t(t * PairsPerThread * 2 + k)];
        std::string name = "p";
        name += std::to_string(k);  // appended: gcc 12 takes "p" + string for an overlapping copy (-Wrestrict)
        hub->Message(s.id, Wire::JoinRoom(std::to_string(1 + k % 3), name, 5, "m6", 1250, 4), now);
      }
      for (int round = 0; round < 200; ++round) {
        bool all = true;
        for (int k = 0; k < PairsPerThread * 2; ++k) {
          Side& s = sides[size_t(t * PairsPerThread * 2 + k)];
          if (mine[size_t(k)].gameId.empty() && !gameOf(*s.link, mine[size_t(k)])) all = false;
        }
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      for (int i = 0; i < PlaysEach; ++i)
        for (int k = 0; k < PairsPerThread * 2; ++k) {
          Player& p = mine[size_t(k)];
          Side& s = sides[size_t(t * PairsPerThread * 2 + k)];
          if (p.gameId.empty() || size_t(i) >= p.words.size()) continue;
          hub->Message(s.id, PlayText(p, size_t(i)), now + 3 + i);
          p.total += p.words[size_t(i)].score;
          played++;
          if (i == 2) hub->Message(s.id, Wire::JoinSubroom(p.gameId), now + 3);  // its own seat again
        }
    });
  for (auto& th : threads) th.join();
  stop = true;
  ticker.join();
  // Everyone waited in a room with an even count of joiners, so everyone is in exactly one game.
  std::map<std::string, int> seats;
  long relayed = 0;
  for (auto& s : sides) {
    Player p;
    ASSERT_TRUE(gameOf(*s.link, p));
    seats[p.gameId]++;
    for (auto& m : s.link->sent) relayed += m.rfind("o_play:", 0) == 0;
  }
  for (auto& [id, n] : seats) EXPECT_EQ(n, 2) << id;
  EXPECT_EQ(played.load(), Threads * PairsPerThread * 2 * PlaysEach);
  std::string m = hub->MetricsText();
  EXPECT_EQ(MetricValue(m, "glyph_plays_accepted_total"), played.load());
  EXPECT_EQ(relayed, played.load());
  for (auto& s : sides) hub->Disconnect(s.id, now + 4);
  EXPECT_EQ(hub->QueuedCount(), 0u);
}

}  // namespace

TEST(HubBots, ShareGrowsWithTheOpponentsLevelShortWordsFirst) {
  auto low = BotWords(1), high = BotWords(100);
  EXPECT_GE(low.size(), 3u);
  EXPECT_GT(high.size(), low.size() + 5);
  // Shorter words come first: the first half of a game's words is on average no longer than the second.
  size_t half = high.size() / 2, first = 0, second = 0;
  for (size_t i = 0; i < high.size(); ++i) (i < half ? first : second) += high[i];
  EXPECT_LE(double(first) / double(half), double(second) / double(high.size() - half));
}
