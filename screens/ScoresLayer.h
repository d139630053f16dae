// The results screen, shown after every real game. It credits the finished game once (the model's
// CreditResults), then plays the animated summary: score, position, prize, the coins flying to the
// top bar and six statistic bars with new-record badges, while the top bar counts the credited XP
// and coins up (stage 0). It then invites a tap and announces a feature the new level opened
// (stage 1), and finally becomes a browser of the scores and word lists in four tabs (stage 2,
// ScoresTabs.cpp), left by NEXT or the back key.
#pragma once

#include <string>
#include <vector>

#include "game/MySquare.h"
#include "ui/CommonLayer.h"
#include "ui/Ui.h"

class MyGame;
class MyRoom;
class MyStat;
class MyWord;

// One statistic bar of the summary.
class MyStatUI {
 public:
  MyStat* stat = nullptr;  // the game's line it shows
  eng::Sprite* innerBar = nullptr;
  MyLabelShadow* valueLabel = nullptr;
  eng::Sprite* badge = nullptr;  // new record
  eng::ShaderProgram* program = nullptr;
  int progressLocation = -1;  // "u_progress"
  float fullScale = 1;        // max(value, best, 1)
};

class ScoresLayer : public eng::Layer, public eng::TouchReceiver, public eng::KeypadReceiver {
 public:
  static eng::Scene* scene();
  static ScoresLayer* create();
  ~ScoresLayer() override;
  const char* kindName() const override { return "ScoresLayer"; }

  // --- numbers the top bar animates for this screen
  static constexpr int ActionScore = 2, ActionPosition = 6, ActionPrize = 7, ActionStat0 = 8;
  // --- touch item kinds of stage 2
  static constexpr int KindNext = 4, KindTab = 5;
  static constexpr int TabScores = 0, TabMyWords = 1, TabFoundWords = 2, TabAllWords = 3, TabCount = 4;
  static constexpr int StageSummary = 0, StageTap = 1, StageBrowse = 2;
  static constexpr int StageLayerCount = 11, StatCount = 6, FlyingCoins = 4;

  // --- timeline (seconds after the screen is built)
  static constexpr float AtScore = 0.25f, AtPosition = 0.75f, AtPrize = 1.25f, AtPrizeThrob = 1.85f;
  static constexpr float AtCredit = 2.15f, AtFirstStat = 2.45f, StatGap = 0.2f;
  static constexpr float AtTapToContinue = 3.95f, AtContinueAnyway = 8.95f;
  static constexpr int TouchPriority = 1;
  // --- the summary's top line, in design units: the score's half ends at SummarySplit of the width
  static constexpr float SummarySplit = 0.55f, SummaryMarginDesign = 30, CountGapDesign = 6;

  // --- stages 0 and 1
  void AnimateLayer0(float);
  void AnimateLayer1(float);
  void AnimateLayer2(float);
  void AnimateLayer2b(float);
  void AnimateLayer3(float);
  void AnimateLayer4(float);
  void AnimateLayer5(float);
  void AnimateLayer6(float);
  void AnimateLayer7(float);
  void AnimateLayer8(float);
  void AnimateLayer9(float);
  void TapToContinue(float);
  void ContinueAnyway(float);
  void ShowStat(int index, int action);
  void UpdateStat(MyStatUI* bar, float value);
  void menuCallback(eng::Node* sender);
  void OnResume(eng::Ref*);
  void keyBackClicked() override;

  // --- stage 2 (ScoresTabs.cpp)
  void GoDisplayStage2();
  void ShowScores();
  void ShowWords();
  void ShowWord(int index);
  void ShowSelectedTab();
  void StepFrame(float);  // keeps the word on the band selected
  MyScrollItem* GetScrollItem(eng::Vec2 point);
  void PerformTool(MyScrollItem* item);
  void deaccelerateScrolling(float);
  void CheckTouchBeganDelay(float) {}
  float ListOffset() const;
  void SetListOffset(float offset);

  // --- engine
  void onEnter() override;
  void onExit() override;
  bool touchBegan(eng::Touch* touch) override;
  void touchMoved(eng::Touch* touch) override;
  void touchEnded(eng::Touch* touch) override;
  void touchCancelled(eng::Touch* touch) override;

  // --- state
  MyGame* game = nullptr;  // GameCurrent when built
  const MyRoom* room = nullptr;
  bool credited = false;  // this build wrote the game's rewards (false on a rebuild)
  int stage = StageSummary;
  int levelAtStart = 0;
  bool hasShownFeatureDialog = false;
  CommonLayer* commonBar = nullptr;
  eng::Node* container = nullptr;
  eng::Node* layers[StageLayerCount] = {};
  MyLabelShadow *scoreLabel = nullptr, *positionLabel = nullptr, *playerCountLabel = nullptr;
  MyLabelShadow *scoreWordLabel = nullptr, *positionWordLabel = nullptr;
  eng::Label* prizeLabel = nullptr;
  eng::Sprite* prizeImage = nullptr;
  float prizeScale = 1;
  float coinStartY = 0;  // from the top
  MyStatUI statBars[StatCount];
  std::vector<eng::Sprite*> coins;  // the flying coins, while they fly

  // stage 2
  eng::Node* nextBar = nullptr;
  eng::Sprite* tabHighlights[TabCount] = {};
  eng::Node* scoresBackground = nullptr;
  eng::Node* wordPanel = nullptr;
  eng::Node* panelContent = nullptr;
  eng::Node* connectorLayer = nullptr;
  MyClipNode* listClip = nullptr;
  eng::Node* listLayer = nullptr;
  std::vector<MySquare*> boardSquares;  // owned
  float boardTileScale = 1;
  eng::Label *wordLabel = nullptr, *letterPointsLabel = nullptr, *lengthLabel = nullptr, *totalLabel = nullptr;
  int selectedTab = TabScores;
  int selectedWord = -1;
  std::vector<MyWord*> shownWords;  // into the game's lists
  float listTop = 0;                // from the top
  float panelHeight = 0, rowHeight = 0, bandCentre = 0;
  MyScrollList scroll;
  std::vector<MyScrollItem> items;
  bool touchTaken = false;

 private:
  void Build();
  void BuildSummary();
  // The score and position values with the count beside them, shrunk where they would overlap the
  // words, each other or the screen's edge.
  void ShowScore(int value);
  void ShowPosition(int value);
  void FlyCoins();
  void BuildWordPanel();
  void SnapToRow();
  eng::Vec2 At(float x, float topDownY) const;
  bool Live() const;  // the game shown is still the game in progress
};
