// The game screen: the two players' panels with live scores, the prize, the clock, the word being
// traced with its bar, the board, and the tool row (pause, spin, hint). Tracing and judging words,
// paid and free hints, the clock with its warnings, the extra-time offer, the end of the game and
// the tutorial's steps all happen here, on GameCurrent.
#pragma once

#include <sys/time.h>

#include <string>
#include <vector>

#include "game/MySquare.h"
#include "ui/CommonLayer.h"
#include "ui/Ui.h"

class MyRoom;
class MyGame;

// One cut in a dimmer: a picture whose shape is cleared, centred in engine coordinates, at a size.
struct MyHole {
  std::string picture;
  eng::Vec2 centre;
  eng::Size size;
};

// Set once a game screen has been opened in this run.
extern bool HasPlayedOnceSession;

class GameLayer : public eng::Layer, public eng::TouchReceiver, public eng::KeypadReceiver {
 public:
  static eng::Scene* scene();
  static GameLayer* create();
  // The pictures and fonts the screen of a game draws from its first frame, for loading them ahead.
  static std::vector<std::string> Assets(MyGame* game);
  static std::string BackgroundPicture(const std::string& roomId);
  ~GameLayer() override;
  const char* kindName() const override { return "GameLayer"; }

  // --- tool item kinds
  static constexpr int KindPause = 1, KindHint = 6, KindSpin = 7, KindPauseEntry = 16;

  // --- limits and timings
  static constexpr int TouchPriority = 1;
  static constexpr float ClockTick = 0.1f;    // seconds between clock checks
  static constexpr int IdleHelpMs = 12000;    // idle time before the help
  static constexpr int IdleWobbleScore = 30;  // from this score the idle help only wobbles the button
  static constexpr int WarnTenSeconds = 10, WarnFiveSeconds = 5;
  static constexpr int ExtraTimeHintsCredit = 2;
  static constexpr float DropInSeconds = 0.8f, EndHandOverSeconds = 1.8f;
  static constexpr int TutorialSteps = 8;
  static constexpr float PanelWidthShare = 0.35f;  // a player panel's width, of the screen's
  static constexpr float ScoreWidthShare = 0.44f;  // the widest score, of the panel's (avatar to edge)
  static constexpr float ScoreScale = 1.43f;       // the score label's design scale
  static constexpr float RejoinAnswerSeconds = 6;  // a rejoin the server leaves unanswered this long is lost

  // --- scores and hints on screen
  void SetScore(int side, int value);
  void ShowScoreText(int side, int value);  // the label alone, fitted; shownScores unchanged
  void AnimateScore(int side, int points);
  void SetHints(int n);
  void ShowPraise(const std::string& text);  // the praise and its shadow
  // --- tools
  MyScrollItem* GetScrollItem(eng::Vec2 point);
  void PerformTool(MyScrollItem* item);
  void ShowPause(bool show);
  void RotateBoard();
  bool CanRotate() const;  // square boards only
  MySquare* GetSquareByIndex(int slot);
  void menuCallback(eng::Node* sender);
  void keyBackClicked() override;
  // --- board
  void DrawBoard();
  void AnimStart();
  void AnimStartDelay(float);
  void BoardLanded(float);  // the last square of the drop-in is in place
  // --- tracing and judging
  MySquare* GetSquare(eng::Vec2 point, bool dragging);
  static bool AreSquaresAdjacent(const MySquare* a, const MySquare* b);
  void AddToPath(MySquare* square);
  void ScaleSquare(MySquare* square, float scale);
  void SetSquareColor(MySquare* square, SquareColor color);
  void ShowCurrentWord();
  void SetUpBgWord();
  void Play(const std::string& word, const std::string& path);
  // --- hints
  void GetHint();
  void GetHint2(bool free);
  void ShowHint();
  void ShowHintLetter();
  void DrawHintArrows();  // one arrow between each two consecutive hint squares, where they stand now
  void HideHint();
  void AnimateHint();
  void AnimateHintButton();
  MySquare* HintSquare(size_t i);  // the square named by hintPath[i]
  // --- the end of the game: one phase, changed only by Step and EnterPhase
  // Playing: the first time runs. Offered: time is up and the extra-time offer waits for an answer.
  // Buying: the paid extra time's purchase waits for the host's answer. Extra: the extra 30 s run.
  // Over: the end animation runs and the results screen follows.
  enum class Phase { Playing, Offered, Buying, Extra, Over };
  // What moves the phase: a whole second at or below 0, the offer's two answers, the purchase's
  // two answers. Every other event (scores, plays, the store, the back key, pause and resume)
  // leaves the phase alone and only reads it.
  enum class EndEvent { TimeUp, Declined, Accepted, Purchased, PurchaseFailed };
  static Phase NextPhase(Phase from, EndEvent event, bool leading, bool freeOffer);  // the transition table
  void Step(EndEvent event);                                                         // applies the table to this screen
  void EnterPhase(Phase next);  // sets the phase, the flags that follow it, and runs its entry
  bool TakesInput() const { return phase == Phase::Playing || phase == Phase::Extra; }
  bool IsOver() const { return phase == Phase::Over; }
  bool Leading() const;  // the local player is first (ties included)
  void KeepOfferUp();    // while offered, the offer is the dialog on screen
  // --- clock, extra time, end
  void countdownTime(float);
  void ShowCountdown();
  void ShowExtraTimeOffer();  // the offer's dialog, free or paid
  void GotExtraTime();
  void AnimEnd();
  void AnimEndDelay(float);
  // --- tutorial
  void ShowTutorial();
  void EndTutorial();
  // --- a game the server no longer has (it refused the rejoin, or left it unanswered)
  void RejoinTimeOut(float);
  void GameLost(const char* why);  // stops the clock and input; its dialog leads to a fresh lobby
  bool IsLost() const { return lost; }
  // --- observers
  void SocketMsgResult(eng::Ref* message);
  void hintBalanceChanged(eng::Ref*);
  void PurchasedExtraTime(eng::Ref*);
  void FailedPurchase(eng::Ref*);
  void OnResume(eng::Ref*);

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
  float panelTop = 0, wordY = 0, boardTop = 0, toolY = 0, boardBottom = 0, wordBarHeight = 0;
  eng::Rect boardRect;
  std::vector<MySquare*> squares;     // owned
  std::vector<MySquare> homeSquares;  // the fixed slots
  std::vector<MySquare*> pathSquares;
  std::string currentWord, currentPath;
  float tileScale = 1;
  int rotation = 0;
  bool boardLanded = false;  // the drop-in is over
  int pendingTurns = 0;      // quarter turns asked for during the drop-in
  std::vector<MyScrollItem> toolItems, pauseItems;
  MyScrollItem* pressedItem = nullptr;
  MyLabelShadow* scoreLabels[2] = {nullptr, nullptr};
  int shownScores[2] = {0, 0};
  int hintsShown = 0;
  bool inputBlocked = false, pauseShown = false, playSucceeded = false;
  CommonLayer* commonBar = nullptr;
  // hints
  bool hintShowing = false, freeHint = false;
  std::string hintPath, hintWord;
  size_t hintIndex = 0;
  eng::RenderTexture* overlay = nullptr;
  // clock and end
  timeval lastActivity{};
  float lastShownSecond = -1;
  Phase phase = Phase::Playing;
  bool warnedTen = false, warnedFive = false, extraTimeOffered = false, freeExtraTime = false;
  bool lost = false;  // GameLost ran: nothing but its dialog's answer is taken any more
  // tutorial
  int tutorialStep = 0;
  eng::Node* tutorialLayer = nullptr;
  eng::Node* tutorialShade = nullptr;
  eng::Sprite* tutorialBg = nullptr;
  eng::Label* tutorialText = nullptr;
  eng::Sprite* skipButton = nullptr;
  eng::Rect skipRect;
  eng::RenderTexture* spotlight = nullptr;
  // nodes
  eng::Node *connectorLayer = nullptr, *boardLayer = nullptr, *wordLayer = nullptr, *arrowLayer = nullptr;
  eng::Node *toolRow = nullptr, *hintButton = nullptr, *clockNode = nullptr, *pauseLayer = nullptr;
  eng::Sprite *pauseShade = nullptr, *spinButton = nullptr;
  eng::Label *wordLabel = nullptr, *wordScoreLabel = nullptr, *praiseLabel = nullptr, *praiseShadow = nullptr;
  eng::Label *clockLabel = nullptr, *hintLabel = nullptr;
  eng::Sprite *scoreCircle = nullptr, *clockIcon = nullptr, *timesUp = nullptr;
  eng::Sprite *bgWordL = nullptr, *bgWordR = nullptr, *bgWordC = nullptr;

 private:
  bool Build();
  static eng::RenderTexture* DimWithHoles(const std::vector<MyHole>& holes, uint8_t opacity);
  void BuildPanels();
  void BuildTools();
  void BuildTutorial();
  void ClearConnectors();
  void DropTrace();  // abandons a trace in progress, submitting nothing
  void ClearArrows();
  void ShakeWord();
  eng::Vec2 At(float x, float topDownY) const;
  bool Live() const;  // the game shown is still the game in progress
};
