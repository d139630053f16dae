// The results screen on finished London games with a manual clock: the credit written once at the
// build and shown at its moment, the timeline, taps and the back key in each stage, a rebuild that
// credits nothing, the level crossing with its one feature dialog and the rate prompt after it, the
// interstitial, and stage 2: the tabs' rows, the word panel's board and explanation, scrolling that
// settles on rows, the locked all-words tab, an empty list, a lone player and a tie.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "frame/SceneFactory.h"
#include "host/HostCallbacks.h"
#include "rules/BoardRules.h"
#include "screens/ScoresLayer.h"
#include "tests/core/ScreenTestSupport.h"

namespace {

// W I N L / D N S O / Z E R Q / K M T P: NET 3, WINNER 9, INNER 12, DIN 3, TEN 3, SORT 7.
constexpr const char* Letters = "WINLDNSOZERQKMTP";
constexpr const char* Words = "FJO`3~ABCFJK`9~BCFJK`12~EBF`3~OJF`3~GHKO`7";

class ScreenResults : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SceneFactory::Set(SceneScores, ScoresLayer::scene);
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
    Frames(1);
  }
  // A London game 1_1 (entry fee 50) with the local player's words played; the opponent scores
  // `opponent` with one word. Opens the results after the (placeholder) game screen.
  ScoresLayer* Finish(const std::vector<std::pair<std::string, std::string>>& mine, int opponent,
                      const std::string& players = "0`Me`3`m3~1`Opp`4`f2") {
    auto* g = new MyGame("1", "1_1", Letters, std::string(16, '0'), Words, players, 0);
    MyGame::SetCurrent(g);
    g->StartClock();
    for (const auto& [word, path] : mine) g->Play(word, path);
    if (opponent > 0) g->HandleOPlay("1_1`1`SOT`" + std::to_string(opponent) + "`" + std::to_string(opponent));
    VexelUtil::NextScene(SceneGame, "", TransitionNone);
    Frames(1);
    return Open();
  }
  ScoresLayer* Open() {
    VexelUtil::NextScene(SceneScores, "", TransitionNone);
    Frames(1);
    return Current();
  }
  static ScoresLayer* Current() {
    eng::Scene* s = eng::Director::getInstance()->getRunningScene();
    return s && !s->getChildren().empty() ? dynamic_cast<ScoresLayer*>(s->getChildren()[0]) : nullptr;
  }
  static void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
  static void Back() { eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack(); }
  const MyScrollItem* Item(ScoresLayer* r, int kind, int index = 0) {
    for (const MyScrollItem& i : r->items)
      if (i.kind == kind && i.index == index) return &i;
    return nullptr;
  }
  std::vector<std::string> ListTexts(ScoresLayer* r) { return Texts(r->listLayer); }
  int Int(const std::string& key) { return std::get<int>(host.prefs.at(key)); }
  void SetXP(int xp) {
    MyLevel::SetBalance(BalanceXP, xp);
    MyLevel::CalcXPLevel(xp);
  }
  const std::vector<std::pair<std::string, std::string>> AllSix = {
      {"NET", "FJO"}, {"WINNER", "ABCFJK"}, {"INNER", "BCFJK"}, {"DIN", "EBF"}, {"TEN", "OJF"}, {"SORT", "GHKO"}};
  PlaceholderScreens placeholders;  // every other screen shows its name
};

TEST_F(ScreenResults, CreditsAtTheBuildAndShowsEachPartAtItsMoment) {
  MyLevel::SetBalance(BalanceCoins, 250);
  SetXP(40);
  ScoresLayer* r = Finish({{"NET", "FJO"}, {"WINNER", "ABCFJK"}}, 3);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->credited);
  // Written before anything shows, so a kill during the summary loses nothing...
  EXPECT_EQ(Int("coin_balance"), 350);
  EXPECT_EQ(Int("xp_balance"), 110);
  EXPECT_EQ(Int("stat_no_games"), 1);
  EXPECT_TRUE(std::get<bool>(host.prefs.at("HasPlayedOnce")));
  EXPECT_EQ(host.Count("AnalyticsRecordView"), 1);
  EXPECT_EQ(host.Last("AnalyticsRecordView")->args[0], "Scores:1");
  // ...but the top bar shows the balances as they were until 2.15 s.
  EXPECT_EQ(r->commonBar->coinsShown, 250);
  EXPECT_EQ(r->commonBar->xpShown, 40);
  for (int i = 0; i < ScoresLayer::StageLayerCount; i++) EXPECT_FALSE(r->layers[i]->isVisible()) << i;

  Seconds(0.3);
  EXPECT_TRUE(r->layers[0]->isVisible());
  EXPECT_FALSE(r->layers[1]->isVisible());
  Seconds(0.5);
  EXPECT_EQ(r->scoreLabel->mainLabel->getString(), "12");
  EXPECT_TRUE(r->layers[1]->isVisible());
  Seconds(0.6);  // 1.4 s: the prize counts up from 0
  EXPECT_TRUE(r->layers[2]->isVisible());
  EXPECT_EQ(r->positionLabel->mainLabel->getString(), "1");
  EXPECT_EQ(r->playerCountLabel->mainLabel->getString(), "/2");
  Seconds(0.7);  // 2.1 s
  EXPECT_EQ(r->prizeLabel->getString(), "100");
  EXPECT_FALSE(r->layers[3]->isVisible());
  EXPECT_EQ(r->commonBar->coinsShown, 250);
  EXPECT_EQ(XPLevel, 1);
  Seconds(0.1);  // 2.2 s: credited on screen, the coins fly
  EXPECT_TRUE(r->layers[3]->isVisible());
  EXPECT_EQ(r->layers[3]->getChildrenCount(), 5u);  // the chest and four coins
  Seconds(0.6);                                     // 2.8 s
  EXPECT_EQ(r->commonBar->coinsShown, 350);
  EXPECT_EQ(r->commonBar->xpShown, 110);
  EXPECT_EQ(XPLevel, 2);
  EXPECT_TRUE(r->layers[4]->isVisible());
  EXPECT_TRUE(r->layers[5]->isVisible());
  EXPECT_FALSE(r->layers[6]->isVisible());
  // A first game: every line above 0 is a record and fills its bar.
  EXPECT_TRUE(r->statBars[0].badge->isVisible());
  EXPECT_EQ(r->statBars[0].valueLabel->mainLabel->getString(), "70");
  Seconds(1.0);  // 3.8 s: every bar is shown, no tap yet
  for (int k = 0; k < ScoresLayer::StatCount; k++) EXPECT_TRUE(r->layers[4 + k]->isVisible()) << k;
  EXPECT_EQ(r->statBars[4].valueLabel->mainLabel->getString(), "100");  // accuracy: 2 of 2
  EXPECT_EQ(r->stage, ScoresLayer::StageSummary);
  EXPECT_FALSE(r->layers[10]->isVisible());
  Seconds(0.2);
  EXPECT_EQ(r->stage, ScoresLayer::StageTap);
  EXPECT_TRUE(r->layers[10]->isVisible());
  EXPECT_EQ(r->layers[3]->getChildrenCount(), 1u);  // the coins have reached the bar and are gone
  // Level 1 to 2 opens the avatar choice: announced.
  EXPECT_TRUE(r->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogUnlockedFeature);
  // Nothing of the credit was written again during the whole summary.
  EXPECT_EQ(Int("coin_balance"), 350);
  EXPECT_EQ(Int("stat_no_games"), 1);
}

TEST_F(ScreenResults, TapsAndTheBackKeyInEachStage) {
  ScoresLayer* r = Finish({{"NET", "FJO"}}, 9);
  ASSERT_NE(r, nullptr);  // a loss: 25 XP from 0 stays at level 1, so no feature dialog
  Seconds(1.0);
  Tap(270, 480);
  Back();
  EXPECT_EQ(r->stage, ScoresLayer::StageSummary);
  EXPECT_EQ(Current(), r);
  Seconds(3.0);  // 4 s: "Tap to continue..."
  ASSERT_EQ(r->stage, ScoresLayer::StageTap);
  EXPECT_FALSE(r->commonBar->GetDialog()->IsShowing());
  Back();
  EXPECT_EQ(Current(), r);
  EXPECT_EQ(host.Count("ShowInterstitial"), 0);
  Tap(270, 480);
  EXPECT_EQ(r->stage, ScoresLayer::StageBrowse);
  EXPECT_FALSE(r->container->isVisible());
  EXPECT_TRUE(r->layers[0]->isVisible());        // score and position stay
  EXPECT_EQ(host.Count("ShowInterstitial"), 1);  // no feature dialog was shown
  Seconds(6.0);                                  // the pending ContinueAnyway was cancelled: still built once
  EXPECT_EQ(host.Count("ShowInterstitial"), 1);
  Back();
  Frames(1);
  EXPECT_EQ(History(), (std::vector<std::string>{"SceneRoom"}));  // back past the finished game
  EXPECT_EQ(RunningText(), "SceneRoom");
}

TEST_F(ScreenResults, ALostGameCountsThePrizeDownAndStillEarnsXP) {
  MyLevel::SetBalance(BalanceCoins, 250);
  ScoresLayer* r = Finish({{"NET", "FJO"}}, 9);
  EXPECT_EQ(Int("coin_balance"), 250);
  EXPECT_EQ(Int("xp_balance"), 25);
  Seconds(1.3);  // counting down from the prize of 100 since 1.25 s
  const int early = std::stoi(r->prizeLabel->getString());
  EXPECT_GT(early, 80);
  EXPECT_LT(early, 100);
  Seconds(0.8);
  EXPECT_EQ(r->prizeLabel->getString(), "0");
  EXPECT_EQ(r->prizeImage->getFileName(), "gfx/coins.png");
  Seconds(0.2);
  EXPECT_EQ(r->layers[3]->getChildrenCount(), 1u);  // no flying coins
  Seconds(6.5);                                     // 8.8 s: no tap at all...
  EXPECT_EQ(r->stage, ScoresLayer::StageTap);
  Seconds(0.2);  // ...and stage 2 begins by itself at 8.95 s
  EXPECT_EQ(r->stage, ScoresLayer::StageBrowse);
}

TEST_F(ScreenResults, ARebuildShowsWithoutCrediting) {
  MyLevel::SetBalance(BalanceCoins, 250);
  ScoresLayer* r = Finish({{"NET", "FJO"}, {"WINNER", "ABCFJK"}}, 3);
  Seconds(9.0);
  ASSERT_EQ(r->stage, ScoresLayer::StageBrowse);
  const auto prefs = host.prefs;
  const int writes = host.prefWrites;
  // Away to another screen and back: the history rebuilds the results from scratch.
  VexelUtil::NextScene(SceneProfile, "", TransitionNone);
  Frames(1);
  VexelUtil::PrevScene(1);
  Frames(1);
  ScoresLayer* again = Current();
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, r);
  EXPECT_FALSE(again->credited);
  EXPECT_EQ(again->commonBar->coinsShown, 350);
  Seconds(9.0);
  EXPECT_EQ(host.prefWrites, writes);
  EXPECT_EQ(host.prefs, prefs);
  EXPECT_EQ(again->commonBar->coinsShown, 350);
  EXPECT_EQ(again->prizeLabel->getString(), "100");  // the summary still plays
  EXPECT_EQ(again->statBars[0].valueLabel->mainLabel->getString(), "70");
  EXPECT_FALSE(again->commonBar->GetDialog()->IsShowing());  // no level crossed by a rebuild
}

TEST_F(ScreenResults, ALevelCrossedAnnouncesItsOneFeatureThenTheRatePrompt) {
  SetXP(899);  // level 3; a win's 70 XP reach level 4, the board spin
  ScoresLayer* r = Finish({{"NET", "FJO"}}, 0);
  EXPECT_EQ(r->levelAtStart, 3);
  Seconds(4.0);
  DialogLayer* d = r->commonBar->GetDialog();
  ASSERT_TRUE(d->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogUnlockedFeature);
  EXPECT_EQ(Texts(d), (std::vector<std::string>{"New Feature!", "Well done, you reached level 4!",
                                                "Board spin is now open.", "OK"}));
  ASSERT_NE(host.Last("AnalyticsRecordEvent"), nullptr);
  EXPECT_EQ(host.Last("AnalyticsRecordEvent")->args[0], "LevelUp:4");
  // The dialog takes the tap: the screen stays in stage 1 until it is answered.
  d->SetClickedNo(0);
  EXPECT_EQ(DialogCurrent, DialogRateApp);
  EXPECT_TRUE(d->IsShowing());
  EXPECT_EQ(r->stage, ScoresLayer::StageTap);
  d->SetClickedNo(0);  // "No thanks": asked again a day later
  EXPECT_FALSE(d->IsShowing());
  EXPECT_NE(std::get<std::string>(host.prefs.at("RateApp")), "");
  Seconds(5.0);
  EXPECT_EQ(r->stage, ScoresLayer::StageBrowse);
  EXPECT_EQ(host.Count("ShowInterstitial"), 0);  // a feature dialog was shown
}

TEST_F(ScreenResults, SeveralLevelsAtOnceAnnounceOnlyTheFirstFeatureInKeyOrder) {
  SetXP(2499);  // level 5; a win reaches level 6
  ScoresLayer* r = Finish({{"NET", "FJO"}}, 0);
  // No room pays enough XP to cross several levels from here: start the screen as if the player had
  // been at level 1, so that the avatar, the spin and the all-words tab are all newly open.
  r->levelAtStart = 1;
  Seconds(4.0);
  EXPECT_EQ(DialogCurrent, DialogUnlockedFeature);
  EXPECT_EQ(Texts(r->commonBar->GetDialog())[1], "Well done, you reached level 6!");
  EXPECT_EQ(Texts(r->commonBar->GetDialog())[2], "The All Words tab is now open.");
  EXPECT_EQ(host.Count("AnalyticsRecordEvent"), 1);
}

TEST_F(ScreenResults, TheRateCheckRunsOnResume) {
  ScoresLayer* r = Finish({{"NET", "FJO"}}, 0);
  host.prefs["no_launches"] = 19;
  HostCallbacks::CPlusOnResume();
  EXPECT_TRUE(r->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogRateApp);
}

TEST_F(ScreenResults, ScoresTabRowsWithATie) {
  ScoresLayer* r = Finish({{"NET", "FJO"}}, 3);  // 3 - 3: both first
  Seconds(9.0);
  ASSERT_EQ(r->stage, ScoresLayer::StageBrowse);
  EXPECT_EQ(r->selectedTab, ScoresLayer::TabScores);
  std::vector<std::string> t = ListTexts(r);
  // Position, (level badge), score, name, summary, prize, for each row; the second shares first place.
  EXPECT_EQ(std::count(t.begin(), t.end(), "1"), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "="), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "+100"), 2);
  EXPECT_NE(std::find(t.begin(), t.end(), "1 word, best word NET"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "1 word, best word SOT"), t.end());
  // Two winner rows of 560: 100 + 1120 from the list top, minus the list's height.
  const float s = MyScaleFull;
  EXPECT_NEAR(r->scroll.maxOffset, std::max(r->listTop + 100 * s + 1120 * s - (Height - r->listTop), 0.0f), 0.01f);
  EXPECT_EQ(Int("coin_balance"), 300 + 100);
}

TEST_F(ScreenResults, ALonePlayerAndAPlayerWithoutWords) {
  ScoresLayer* r = Finish({}, 0, "0`Me`3`m3");  // the opponent never came
  Seconds(1.5);
  EXPECT_EQ(r->playerCountLabel->mainLabel->getString(), "/1");
  EXPECT_EQ(r->positionLabel->mainLabel->getString(), "1");
  Seconds(8.0);
  ASSERT_EQ(r->stage, ScoresLayer::StageBrowse);
  std::vector<std::string> t = ListTexts(r);
  EXPECT_NE(std::find(t.begin(), t.end(), "0 words"), t.end());
  // The player's words: none. The panel shows nothing, the band stays, scrolling does nothing.
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabMyWords)->rect);
  EXPECT_EQ(r->selectedTab, ScoresLayer::TabMyWords);
  EXPECT_TRUE(r->shownWords.empty());
  EXPECT_FALSE(r->panelContent->isVisible());
  EXPECT_TRUE(r->wordPanel->isVisible());
  EXPECT_EQ(r->scroll.maxOffset, 0);
  Down(270, 800);
  for (int i = 1; i <= 10; i++) Move(270, 800 - 30 * i);
  Up(270, 500);
  Frames(60);
  EXPECT_EQ(r->ListOffset(), 0);
  EXPECT_EQ(r->selectedWord, -1);
}

// The summary's top line, left to right: the word "Score", its value, the word "Position", its value,
// the player count. None may run into the next or off the screen, whatever the position, the score's
// length, or the words' length in another text table.
TEST_F(ScreenResults, TheSummaryLineNeverOverlaps) {
  struct Case {
    const char* name;
    int players;
    std::string scores;  // "id`score~...", the local player (0) first
    int score;           // the local total
    std::string position;
    std::map<std::string, std::string> words;  // text table entries for the case
  } cases[] = {
      {"second of two", 2, "0`5~1`40", 5, "2", {}},
      {"first of two", 2, "0`40~1`5", 40, "1", {}},
      {"alone", 1, "0`0", 0, "1", {}},
      {"a long score", 2, "0`1234567~1`9999999", 1234567, "2", {}},
      {"long words", 2, "0`5~1`40", 5, "2", {{"Score", "Punktestand im Spiel"}, {"Position", "Platzierung im Spiel"}}},
  };
  for (const Case& c : cases) {
    for (const auto& [key, text] : c.words) MyStrings[key] = text;
    std::string players;
    for (int i = 0; i < c.players; i++)
      players += (i ? "~" : "") + std::to_string(i) + "`P" + std::to_string(i) + "`3`m3";
    auto* g = new MyGame("1", "1_1", Letters, std::string(16, '0'), Words, players, 0);
    MyGame::SetCurrent(g);
    g->StartClock();
    g->UpdateScores(c.scores);
    g->score = c.score;
    VexelUtil::NextScene(SceneGame, "", TransitionNone);
    Frames(1);
    ScoresLayer* r = Open();
    ASSERT_NE(r, nullptr) << c.name;
    Seconds(2.0);  // both values have counted to their end
    EXPECT_EQ(r->scoreLabel->mainLabel->getString(), std::to_string(c.score)) << c.name;
    EXPECT_EQ(r->positionLabel->mainLabel->getString(), c.position) << c.name;
    EXPECT_EQ(r->playerCountLabel->mainLabel->getString(), "/" + std::to_string(c.players)) << c.name;
    const eng::Node* line[] = {r->scoreWordLabel->mainLabel, r->scoreLabel->mainLabel, r->positionWordLabel->mainLabel,
                               r->positionLabel->mainLabel, r->playerCountLabel->mainLabel};
    const char* names[] = {"score word", "score", "position word", "position", "count"};
    float right = 0;
    for (int i = 0; i < 5; i++) {
      const eng::Rect box = line[i]->getWorldBoundingBox();
      EXPECT_GE(box.origin.x, right - 0.5f) << c.name << ": the " << names[i] << " runs into what is before it";
      EXPECT_GT(box.size.width, 0) << c.name << " " << names[i];
      right = box.origin.x + box.size.width;
    }
    EXPECT_LE(right, Width + 0.5f) << c.name << ": the count runs off the screen";
    for (const auto& entry : c.words) MyStrings.erase(entry.first);
    VexelUtil::InitStrings();
  }
}

TEST_F(ScreenResults, WordPanelExplainsTheWordOnTheBand) {
  ScoresLayer* r = Finish(AllSix, 3);
  Seconds(9.0);
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabMyWords)->rect);
  ASSERT_EQ(r->shownWords.size(), 6u);
  EXPECT_EQ(ListTexts(r),
            (std::vector<std::string>{"INNER", "12", "WINNER", "9", "SORT", "7", "DIN", "3", "NET", "3", "TEN", "3"}));
  // INNER: 12 with a length bonus of 3 for five letters, traced B C F J K.
  EXPECT_EQ(r->selectedWord, 0);
  EXPECT_EQ(r->wordLabel->getString(), "INNER");
  EXPECT_EQ(r->letterPointsLabel->getString(), "9");
  EXPECT_EQ(r->lengthLabel->getString(), "+3");
  EXPECT_EQ(r->totalLabel->getString(), "12");
  auto tile = [&](char code) { return r->boardSquares[LetterMap.find(code)]->tile->getFileName(); };
  EXPECT_EQ(tile('B'), "gfx/tile_start.png");
  for (char c : std::string("CFJK")) EXPECT_EQ(tile(c), "gfx/tile_selected.png") << c;
  EXPECT_EQ(tile('A'), "gfx/tile.png");
  EXPECT_EQ(r->connectorLayer->getChildrenCount(), 4u);
  // B (row 0, col 1) to C (row 0, col 2) points right; J (row 2, col 1) to K (row 2, col 2) too.
  EXPECT_FLOAT_EQ(r->connectorLayer->getChildren()[0]->getRotation(),
                  MyGame::GetAngleBetweenSquares(*r->boardSquares[1], *r->boardSquares[2], 0));

  // The list offset picks the word on the band, while dragging too: two rows down is SORT.
  r->SetListOffset(2 * r->rowHeight + 0.4f * r->rowHeight);
  Frames(1);
  EXPECT_EQ(r->selectedWord, 2);
  EXPECT_EQ(r->wordLabel->getString(), "SORT");
  EXPECT_EQ(tile('G'), "gfx/tile_start.png");
  EXPECT_EQ(tile('B'), "gfx/tile.png");  // the previous word's path is cleared
  EXPECT_EQ(r->connectorLayer->getChildrenCount(), 3u);
  EXPECT_EQ(r->lengthLabel->getString(), "+0");  // SORT: four letters, no bonus
  r->SetListOffset(0);
  Frames(1);
  // Another tab rebuilds the list only, from the top. The opponent's SOT is not on the board's list,
  // so the words found are the player's six.
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabFoundWords)->rect);
  EXPECT_EQ(r->selectedTab, ScoresLayer::TabFoundWords);
  EXPECT_EQ(r->shownWords.size(), 6u);
  EXPECT_EQ(r->ListOffset(), 0);
}

TEST_F(ScreenResults, TheListScrollsWithinItsEndsAndSettlesOnARow) {
  ScoresLayer* r = Finish(AllSix, 3);
  Seconds(9.0);
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabMyWords)->rect);
  const float row = r->rowHeight;
  EXPECT_FLOAT_EQ(r->scroll.maxOffset, 5 * row);
  // A drag under the threshold moves nothing.
  Down(270, 800);
  Move(270, 795);
  EXPECT_EQ(r->ListOffset(), 0);
  Up(270, 795);
  // A long drag up stops at the last row, however far the finger goes.
  Down(270, 880);
  for (int i = 1; i <= 40; i++) Move(270, 880 - 20 * i);
  EXPECT_FLOAT_EQ(r->ListOffset(), 5 * row);
  Up(270, 100);
  Frames(60);
  EXPECT_FLOAT_EQ(r->ListOffset(), 5 * row);
  EXPECT_EQ(r->selectedWord, 5);
  // ...and down stops at the first.
  Down(270, 100);
  for (int i = 1; i <= 38; i++) Move(270, 100 + 20 * i);
  EXPECT_EQ(r->ListOffset(), 0);
  Up(270, 860);
  Frames(60);
  // A fling glides, then eases onto the nearest row: a word exactly on the band.
  Down(270, 800);
  Move(270, 780);
  Move(270, 770);
  Move(270, 758);
  Move(270, 745);
  Up(270, 745);
  EXPECT_TRUE(r->isScheduled(&ScoresLayer::deaccelerateScrolling));
  Frames(120);
  EXPECT_FALSE(r->isScheduled(&ScoresLayer::deaccelerateScrolling));
  const float offset = r->ListOffset();
  EXPECT_GT(offset, 0);
  const float rows = offset / row;
  EXPECT_NEAR(rows, std::round(rows), 1e-3) << offset;
  EXPECT_EQ(r->selectedWord, int(std::round(rows)));
  // A tap on the list is no tab and no NEXT: nothing happens.
  Tap(270, 700);
  EXPECT_EQ(r->selectedTab, ScoresLayer::TabMyWords);
}

TEST_F(ScreenResults, TheAllWordsTabIsLockedBelowItsLevel) {
  ScoresLayer* r = Finish(AllSix, 3);
  Seconds(9.0);
  ASSERT_LT(XPLevel, 6);
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabMyWords)->rect);
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabAllWords)->rect);
  EXPECT_EQ(r->selectedTab, ScoresLayer::TabMyWords);
  EXPECT_TRUE(r->commonBar->GetDialog()->IsShowing());
  EXPECT_EQ(DialogCurrent, DialogUnlockFeature);
  EXPECT_TRUE(r->tabHighlights[ScoresLayer::TabMyWords]->isVisible());
  EXPECT_FALSE(r->tabHighlights[ScoresLayer::TabAllWords]->isVisible());
  r->commonBar->GetDialog()->SetClickedNo(0);
  // At level 6 it opens, with every word of the board.
  MyLevel::CalcXPLevel(2500);
  TapRect(Item(r, ScoresLayer::KindTab, ScoresLayer::TabAllWords)->rect);
  EXPECT_EQ(r->selectedTab, ScoresLayer::TabAllWords);
  EXPECT_EQ(r->shownWords.size(), 6u);
  EXPECT_TRUE(r->tabHighlights[ScoresLayer::TabAllWords]->isVisible());
  // NEXT leaves the screen, past the game.
  TapRect(Item(r, ScoresLayer::KindNext)->rect);
  Frames(1);
  EXPECT_EQ(RunningText(), "SceneRoom");
}

}  // namespace
