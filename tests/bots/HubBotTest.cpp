// Whole bot games through the server's hub, as a person meets them: the bot's plays pass the same
// checks as a person's (the pace check included), at a level within 2 of its opponent's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bots/Tiers.h"
#include "server/Hub.h"
#include "server/Pace.h"
#include "server/Protocol.h"

namespace {

struct MyRecordingLink : MyLink {
  std::vector<std::string> sent;
  void Send(MyText text) override { sent.push_back(*text); }
  void Close(uint16_t, std::string) override {}
};

const MyDictionary& Dictionary() {
  static const MyDictionary dict = [] {
    MyDictionary d;
    if (!d.Load(GLYPH_DEFAULT_WORDS)) d = MyDictionary();
    return d;
  }();
  return dict;
}

// The sum of a metric family's lines in the hub's /metrics text.
long MetricSum(const std::string& text, const std::string& family) {
  long sum = 0;
  size_t at = 0;
  while ((at = text.find("\n" + family, at)) != std::string::npos) {
    size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end - at - 1);
    at = end;
    if (line[family.size()] != '{' && line[family.size()] != ' ') continue;
    sum += std::stol(line.substr(line.rfind(' ') + 1));
  }
  return sum;
}

struct MyBotGame {
  int botLevel = 0;
  std::string botName;
  int score = 0;
  std::vector<std::string> words;
  std::vector<double> times;
  long accepted = 0, rejected = 0;
};

// One whole game in room 10 against a bot, for an opponent of `level`, ticked every 50 ms as the server does.
MyBotGame PlayAgainstABot(int level, uint64_t seed) {
  MyHubOptions o;
  o.botWait = 0;
  o.seed = seed;
  MyHub hub(Dictionary(), o);
  auto link = std::make_shared<MyRecordingLink>();
  uint64_t id = hub.Connect(link, std::string(32, 'a'), "test", 0);
  hub.Message(id, Wire::JoinRoom("10", "anna", level, "f8", 2000000, 4), 0);
  MyBotGame game;
  for (double t = 0; t < 100; t += 0.05) {
    hub.Tick(t);
    for (const std::string& m : std::exchange(link->sent, {})) {
      if (m.rfind("o_start:", 0) == 0) {
        auto f = Wire::Split(std::string_view(m).substr(8), '`');
        if (f.size() == 5) {
          game.botName = std::string(f[2]);
          game.botLevel = std::stoi(std::string(f[3]));
        }
      } else if (m.rfind("o_play:", 0) == 0) {
        auto f = Wire::Split(std::string_view(m).substr(7), '`');
        if (f.size() != 5) continue;
        game.words.emplace_back(f[2]);
        game.times.push_back(t);
        game.score = std::stoi(std::string(f[4]));
      }
    }
  }
  std::string metrics = hub.MetricsText();
  game.accepted = MetricSum(metrics, "glyph_plays_accepted_total");
  game.rejected = MetricSum(metrics, "glyph_plays_rejected_total");
  return game;
}

TEST(BotGames, EveryPlayOfABotPassesThePersonsChecksAtItsOpponentsLevel) {
  ASSERT_GT(Dictionary().WordCount(), 0u);
  const MyPaceLimits pace;
  int lowScore = 0, highScore = 0;
  for (uint64_t seed : {3, 11, 29}) {
    for (int level : {1, 100}) {
      MyBotGame g = PlayAgainstABot(level, seed);
      SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
      EXPECT_EQ(g.botName.rfind("Bot_", 0), 0u) << g.botName;
      EXPECT_LE(std::abs(g.botLevel - level), 2);
      EXPECT_GE(g.botLevel, 1);
      EXPECT_LE(g.botLevel, 100);
      ASSERT_GE(g.words.size(), 3u);
      // Every play the bot planned was taken: none refused for pace, time or anything else.
      EXPECT_EQ(g.rejected, 0);
      EXPECT_EQ(g.accepted, long(g.words.size()));
      for (size_t k = 1; k < g.words.size(); ++k)
        EXPECT_GE(g.times[k] - g.times[k - 1], PlayPace::MinPlayGap(int(g.words[k].size()), pace)) << g.words[k];
      if (level == 1) {
        for (const std::string& w : g.words) EXPECT_LE(BotTiers::Of(w), 35) << w;
        lowScore += g.score;
      } else {
        highScore += g.score;
      }
    }
  }
  EXPECT_GT(highScore, 3 * lowScore);
}

}  // namespace
