// Every limit and tuning figure of the bots in one place: the levels, the commonness tiers, the word
// sizes, and how a bot's choice and pace follow its level.
#pragma once

struct MyBotLimits {
  // Levels a bot's strength is drawn from; a claimed level outside is clamped.
  static constexpr int MinLevel = 1;
  static constexpr int MaxLevel = 100;
  // The commonness tiers, commonest first, and the tier of a word in none of them.
  static constexpr int Tiers[] = {10, 20, 35, 40, 50, 55, 60, 70};
  static constexpr int TierCount = 8;
  static constexpr int Rarest = 100;
  // Words the game can hold: lower-case a..z, this many letters.
  static constexpr int MinLetters = 3;
  static constexpr int MaxLetters = 16;
  // Kept above the server's pace floor for people, so a bot play that a late tick delays still clears
  // the floor for the play after it.
  static constexpr double FloorMarginSeconds = 0.3;
  // A bot's last play is planned this long before the game time ends, so a late tick still lands it.
  static constexpr double EndMarginSeconds = 0.3;
};

// How a person of a level finds and traces words. Each figure runs from level 1 (`...Low`) to level 100
// (`...High`): linearly, but the times (first look, pause, tracing) harmonically, so that the pace
// (plays per second) grows evenly with the level.
struct MyBotStyle {
  // Knowledge: the tier index (0 = tier 10 ... 8 = rarest) up to which a person knows about half the
  // words, how sharply knowing falls off beyond it, and the tier indexes past it never played at all.
  static constexpr double ReachLow = 1.3, ReachHigh = 8.0;
  static constexpr double ReachWidth = 0.55;
  static constexpr double ReachCutoff = 1.5;
  // When a known word comes to mind: its rate falls by exp(-CommonPull) per tier, changes by SeeLong per
  // letter beyond three, is scaled by Take for 3- and 4-letter words, and grows as score^PointsPull.
  static constexpr double CommonPullLow = 1.0, CommonPullHigh = 0.2;
  static constexpr double SeeLongLow = 0.35, SeeLongHigh = 2.0;
  static constexpr double TakeThreeLow = 1.0, TakeThreeHigh = 0.12;
  static constexpr double TakeFourLow = 1.0, TakeFourHigh = 0.4;
  static constexpr double PointsPullLow = 0.0, PointsPullHigh = 1.4;
  // Order of play, once found: by tier, this much later per letter beyond three, with this much noise.
  static constexpr double OrderLength = 0.5;
  static constexpr double OrderNoise = 0.8;
  // Pace: the first look at the board (median, lognormal spread, most), which finds the first word;
  // before each further word the least pause anyone needs plus a thinking pause (median, lognormal
  // spread) that grows with the word's length; the tracing time per letter.
  static constexpr double FirstLookLow = 2.5, FirstLookHigh = 1.2;
  static constexpr double FirstLookSpread = 0.3;
  static constexpr double FirstLookMost = 4.0;  // a first word is always seen by then
  static constexpr double ThinkLow = 2.4, ThinkHigh = 0.1;
  static constexpr double LeastPause = 0.7;
  static constexpr double ThinkSpread = 0.45;
  static constexpr double ThinkPerLetter = 0.12;  // share of the pause added per letter beyond three
  static constexpr double TraceLow = 0.30, TraceHigh = 0.13;
  static constexpr double TraceLongExtra = 0.04;  // seconds per letter beyond five, squared growth
  // The occasional longer pause (stuck, distracted): its chance per word and its length range.
  static constexpr double StallChanceLow = 0.12, StallChanceHigh = 0.05;
  static constexpr double StallMin = 2.5, StallMax = 8.0;
};
