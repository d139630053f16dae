#include "bots/Brain.h"

#include <algorithm>
#include <cmath>

#include "bots/Tiers.h"

namespace {

// Drawn by hand from the generator's raw output, so a seed gives the same plan with any standard library.
double Uniform(std::mt19937_64& rng) { return double(rng() >> 11) * 0x1.0p-53; }

double Normal(std::mt19937_64& rng) {
  double u = 1.0 - Uniform(rng);  // (0, 1]
  double v = Uniform(rng);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

// A word the bot knows: when it comes to mind, how long it takes to play (pause and tracing, or the
// tracing alone as the first word), and where it goes in the order of play.
struct MyKnownWord {
  double comes;
  double takes;
  double traces;
  double order;
  int word;
};

}  // namespace

int BotBrain::ClampLevel(long long claimed) {
  return int(std::clamp<long long>(claimed, MyBotLimits::MinLevel, MyBotLimits::MaxLevel));
}

// A person at a level knows the common tiers and a fading share of the rarer ones. Of the words they know,
// the common ones come to mind first, short ones are seen sooner than long ones at a low level, and a
// strong player goes for length and points: that race decides which words a game is long enough for.
// Those are then played the way people play what they have found, commonest and shortest first. Every
// figure runs with the level (MyBotStyle), so the share of the board a bot takes grows smoothly with it.
std::vector<MyBotPlay> BotBrain::Plan(const std::vector<MyBotWord>& words, long long level, double playSeconds,
                                      const MyBotFloor& floor, std::mt19937_64& rng) {
  using S = MyBotStyle;
  const double x = double(ClampLevel(level) - MyBotLimits::MinLevel) / (MyBotLimits::MaxLevel - MyBotLimits::MinLevel);
  auto mix = [x](double low, double high) { return low + (high - low) * x; };
  // Times run harmonically, so the pace (plays per second) grows evenly with the level.
  auto mixTime = [x](double low, double high) { return 1.0 / (1.0 / low + (1.0 / high - 1.0 / low) * x); };

  const double reach = mix(S::ReachLow, S::ReachHigh);
  const double commonPull = mix(S::CommonPullLow, S::CommonPullHigh);
  const double seeLong = mix(S::SeeLongLow, S::SeeLongHigh);
  const double takeThree = mix(S::TakeThreeLow, S::TakeThreeHigh);
  const double takeFour = mix(S::TakeFourLow, S::TakeFourHigh);
  const double pointsPull = mix(S::PointsPullLow, S::PointsPullHigh);
  // The pause with its least part runs harmonically, so that the least part does not skew the pace.
  const double think = mixTime(S::LeastPause + S::ThinkLow, S::LeastPause + S::ThinkHigh) - S::LeastPause;
  const double trace = mixTime(S::TraceLow, S::TraceHigh);
  const double stallChance = mix(S::StallChanceLow, S::StallChanceHigh);
  std::vector<MyKnownWord> known;
  for (size_t i = 0; i < words.size(); ++i) {
    const MyBotWord& w = words[i];
    if (w.letters < MyBotLimits::MinLetters || w.letters > MyBotLimits::MaxLetters) continue;
    int tier = BotTiers::IndexOf(w.tier);
    if (tier < 0) tier = MyBotLimits::TierCount;
    // Known or not: beyond the cutoff a person of this level does not know the word at all.
    if (tier > reach + S::ReachCutoff) continue;
    if (Uniform(rng) >= 1.0 / (1.0 + std::exp((tier - reach) / S::ReachWidth))) continue;
    MyKnownWord c;
    c.word = int(i);
    // When it comes to mind: a waiting time drawn at a rate that is higher for a commoner word, one easier
    // to see and one worth more to a player who goes for points.
    int longer = w.letters - MyBotLimits::MinLetters;
    double rate = std::exp(-commonPull * tier) * std::pow(seeLong, longer) *
                  (w.letters == 3   ? takeThree
                   : w.letters == 4 ? takeFour
                                    : 1.0) *
                  std::pow(double(std::max(1, w.score)), pointsPull);
    c.comes = -std::log(1.0 - Uniform(rng)) / rate;
    // What playing it takes: the least pause anyone needs, a thinking pause (lognormal, longer for a
    // longer word), now and then a stall, and the tracing, a time per letter that grows faster past five.
    c.traces = trace * w.letters + S::TraceLongExtra * std::pow(std::max(0, w.letters - 5), 2);
    c.takes =
        S::LeastPause + think * std::exp(S::ThinkSpread * Normal(rng)) * (1.0 + S::ThinkPerLetter * longer) + c.traces;
    if (Uniform(rng) < stallChance) c.takes += S::StallMin + (S::StallMax - S::StallMin) * Uniform(rng);
    c.order = tier + S::OrderLength * longer + S::OrderNoise * Normal(rng);
    known.push_back(c);
  }
  std::stable_sort(known.begin(), known.end(),
                   [](const MyKnownWord& a, const MyKnownWord& b) { return a.comes < b.comes; });

  // The words the game is long enough for, in the order they come to mind, then in the order played. The
  // first word is the one seen in the first look at the board, which takes the place of its pause: a
  // person always has a first word within a few seconds, even in a short game.
  const double look = std::min(S::FirstLookMost,
                               mixTime(S::FirstLookLow, S::FirstLookHigh) * std::exp(S::FirstLookSpread * Normal(rng)));
  const double end = playSeconds - MyBotLimits::EndMarginSeconds;
  size_t fits = 0;
  for (double at = look; fits < known.size(); ++fits) {
    at += fits == 0 ? known[fits].traces : known[fits].takes;
    if (at > end) break;
  }
  known.resize(fits);
  std::stable_sort(known.begin(), known.end(),
                   [](const MyKnownWord& a, const MyKnownWord& b) { return a.order < b.order; });

  // The floor and the cap are met with a margin, so a late tick on one play cannot bring the next under
  // the floor; a play they push past the end is dropped.
  const size_t cap =
      floor.playsPerSecond > 0 ? std::max<size_t>(1, size_t(floor.playsPerSecond * floor.windowSeconds)) : 0;
  std::vector<MyBotPlay> plan;
  double t = look;
  for (const MyKnownWord& c : known) {
    int n = words[size_t(c.word)].letters;
    double at = t + (plan.empty() ? c.traces : c.takes);
    double last = plan.empty() ? 0.0 : plan.back().at;
    if (floor.minGap) at = std::max(at, last + floor.minGap(n) + MyBotLimits::FloorMarginSeconds);
    if (cap && plan.size() >= cap)
      at = std::max(at, plan[plan.size() - cap].at + floor.windowSeconds + MyBotLimits::FloorMarginSeconds);
    if (at > end) continue;  // a shorter word may still fit
    plan.push_back({at, c.word});
    t = at;
  }
  return plan;
}
