#include "screens/GameLayer.h"

#include <cmath>

#include "economy/MyLevel.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "net/Connection.h"
#include "rules/BoardRules.h"
#include "rules/RoomCatalog.h"

bool HasPlayedOnceSession = false;

namespace {
// Action tags, so that one effect on a node does not cut another short (a square's pulse must not
// stop its drop-in, a shake must not stop the word bar's pop).
constexpr int TagScale = 101, TagShake = 102, TagPop = 103, TagTint = 104;
constexpr int TagPlus = 110;  // + side: the rising "+N" of each side

const eng::Color3B ArrowColor(0xFF, 0xA1, 0x08);
const eng::Color3B ArrowNextColor(0xFF, 0xDF, 0x08);
const eng::Color3B ConnectorColor(0xFF, 0xA1, 0x08);
const eng::Color3B ClockWarnColor(0xE0, 0x3A, 0x24);
const eng::Color3B NameColor(0x22, 0x22, 0x22);
const eng::Color3B PrizeColor(0xDD, 0xDE, 0x00);
const eng::Color3B PraiseColor(0xFF, 0xD2, 0x3F);
const eng::Color3B PraiseShadowColor(0x12, 0x24, 0x3A);
constexpr float PraiseShadowOffset = 4;  // in the praise font's own units
const eng::Color3B PauseTitleColor(0xFF, 0xDD, 0x4A);
const eng::Color3B PauseEntryColor(0x00, 0x6C, 0x90);
const eng::Color3B PauseLineColor(0xD8, 0xD8, 0xD8);
constexpr uint8_t HintDimOpacity = 220, TutorialShadeOpacity = 200, PauseShadeOpacity = 150;
const char* const Observed[] = {"socket_msg", "hint_balance_changed", "purchased_extra_time", "failed_purchase",
                                "onResume"};

// The pictures the screen shows from its first frame (Assets loads them ahead).
const char* const ScoreCirclePicture = "gfx/circle_red.png";
const char* const PlayerPanelPicture = "gfx/bg_player.png";
const char* const PrizePicture = "gfx/prize.png";
const char* const ClockPicture = "gfx/clock.png";
const char* const ToolPicture = "gfx/button.png";
const char* const PausePicture = "gfx/btn_pause.png";
const char* const SpinPicture = "gfx/btn_spin.png";
const char* const HintToolPicture = "gfx/button_wide.png";
const char* const TutorialPicture = "gfx/bg_tutorial.png";
const char* const SkipPicture = "gfx/skip.png";
const char* const WordLeftPicture = "gfx/bg_word_l.png";
const char* const WordRightPicture = "gfx/bg_word_r.png";
const char* const WordMiddlePicture = "gfx/bg_word_c.png";

eng::Color3B ToColor(MyColor c) { return eng::Color3B(c.r, c.g, c.b); }
float RandomFraction() { return float(lrand48()) / 2147483648.0f; }
float RandomAngle(float a) { return (RandomFraction() * 2 - 1) * a; }

}  // namespace

// --- building

std::string GameLayer::BackgroundPicture(const std::string& roomId) { return "rooms/" + roomId + "_bg.jpg"; }

std::vector<std::string> GameLayer::Assets(MyGame* game) {
  std::vector<std::string> files;
  if (!game) return files;
  files = {BackgroundPicture(game->roomId),
           PlayerPanelPicture,
           PrizePicture,
           ClockPicture,
           ToolPicture,
           PausePicture,
           SpinPicture,
           HintToolPicture,
           ScoreCirclePicture,
           WordLeftPicture,
           WordRightPicture,
           WordMiddlePicture,
           Ui::GetFont(""),
           Ui::GetFont("Obelix")};
  if (game->isTutorial) files.insert(files.end(), {TutorialPicture, SkipPicture});
  for (int i = 0; i < 2; i++)
    for (std::string& f : MyGame::PlayerAssets(game->GetPlayerI(i))) files.push_back(std::move(f));
  for (std::string& f : MyGame::BoardAssets()) files.push_back(std::move(f));
  return files;
}

eng::Scene* GameLayer::scene() {
  eng::Scene* s = eng::Scene::create();
  s->addChild(create());
  return s;
}

GameLayer* GameLayer::create() {
  auto* g = new GameLayer();
  g->init();
  g->autorelease();
  if (!g->Build()) eng::log("game screen opened with no game");
  return g;
}

GameLayer::~GameLayer() {
  for (MySquare* s : squares) delete s;
}

eng::Vec2 GameLayer::At(float x, float topDownY) const { return eng::Vec2(x, Height - topDownY); }

// The screen keeps a pointer to the game it shows; a game made current meanwhile frees that one, so
// nothing here may touch it any more.
bool GameLayer::Live() const { return game && game == GameCurrent; }

bool GameLayer::Build() {
  game = GameCurrent;
  setKeypadEnabled(true);
  if (!game) return false;
  const float u = MyScale;
  hintShowing = pauseShown = false;
  tutorialStep = 0;
  overlay = nullptr;
  game->StartClock();

  auto it = MyRooms.find(game->roomId);
  room = it != MyRooms.end() ? it->second : game->room;
  eng::Sprite* bg = eng::Sprite::create(BackgroundPicture(game->roomId));
  if (bg->getTexture()) {
    eng::Size bs = bg->getContentSize();
    bg->setScale(std::max(Width / bs.width, Height / bs.height));
    bg->setPosition(Width / 2, Height / 2);
    addChild(bg, -1);
  }
  connectorLayer = eng::Node::create();
  addChild(connectorLayer, 1);
  boardLayer = eng::Node::create();
  addChild(boardLayer, 2);
  arrowLayer = eng::Node::create();
  addChild(arrowLayer, 13);

  panelTop = 40 * u + HeightStatus;
  wordY = 640 * u + HeightStatus;
  toolY = Height - 150 * u;
  wordBarHeight = 250 * u;
  boardTop = wordY + 60 * u;

  wordLayer = eng::Node::create();
  wordLayer->setPosition(At(Width / 2, wordY));
  addChild(wordLayer, 11);
  wordLabel =
      Ui::AddText(wordLayer, "", "", eng::Vec2(5 * u, 0), 1.2f * u, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 1);
  scoreCircle = Ui::AddSpriteWidth(wordLayer, ScoreCirclePicture, eng::Vec2(0, 0.4f * wordBarHeight), 120 * u,
                                   eng::Vec2(0.5f, 0.5f), 1);
  scoreCircle->setVisible(false);
  wordScoreLabel = Ui::AddText(wordLayer, "", "", scoreCircle->getPosition(), 0.62f * u, eng::Vec2(0.5f, 0.5f),
                               eng::Color3B::White, 1);
  praiseLabel = Ui::AddText(this, "", "Obelix", At(Width / 2, wordY + 50 * u), 1 * u, eng::Vec2(0.5f, 0.5f),
                            eng::Color3B::White, 20);
  // The praise rises across the word bar's white letters: gold over a dark shadow reads on both.
  praiseLabel->setColor(PraiseColor);
  praiseLabel->setCascadeOpacityEnabled(true);
  praiseShadow = eng::Label::create("", Ui::GetFont("Obelix"));
  praiseShadow->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  praiseShadow->setColor(PraiseShadowColor);
  praiseLabel->addChild(praiseShadow, -1);

  BuildPanels();
  BuildTools();

  commonBar = CommonLayer::create(
      toolY, [this](eng::Node* sender) { menuCallback(sender); }, false, false);
  addChild(commonBar, 15);
  boardBottom = toolY - Ui::GetRect(hintButton->getChildren()[0]).size.height / 2;

  if (game->isTutorial) {
    toolRow->setVisible(false);
    commonBar->setVisible(false);
    BuildTutorial();
  }
  SetUpBgWord();
  currentWord = currentPath = "";
  ShowCurrentWord();
  lastShownSecond = -1;

  DrawBoard();
  SetHints(Balances[BalanceHints]);
  warnedTen = warnedFive = false;
  pauseLayer = nullptr;
  EnterPhase(Phase::Playing);

  Ui::PlayEffect("start", 1);
  VexelUtil::AnalyticsRecordView(game->isTutorial ? "Tutorial" : "Game:" + game->roomId);
  HasPlayedOnceSession = true;
  return true;
}

// A game without its opponent's record still shows the opponent's panel, with the default picture,
// no name and a score of 0, so the layout and the score counting stay the same.
void GameLayer::BuildPanels() {
  const float u = MyScale;
  const float pw = PanelWidthShare * Width, m = 0.027f * Width;
  for (int i = 0; i < 2; i++) {
    MyPlayer* p = game->GetPlayerI(i);
    const float x = i == 0 ? m : Width - m - pw;
    eng::Sprite* panel = eng::Sprite::create(PlayerPanelPicture);
    eng::Size ps = panel->getContentSize();
    if (ps.width > 0) panel->setScale(pw / ps.width, 450 * u / ps.height);
    panel->setPosition(At(x + pw / 2, panelTop + 225 * u));
    addChild(panel, 3);
    MyGame::DrawAvatar(this, At(x + (i == 0 ? 0.25f : 0.75f) * pw, panelTop + 165 * u), p, 0.42f * pw, true, i == 1,
                       0.75f)
        ->setLocalZOrder(4);
    scoreLabels[i] =
        Ui::AddTextShadow(this, "0", "", At(x + (i == 0 ? 0.7f : 0.3f) * pw, panelTop + 175 * u), ScoreScale * u,
                          eng::Vec2(0.5f, 0.5f), eng::Color3B::White, eng::Color3B::Black, 7 * u, 4);
    shownScores[i] = 0;
    eng::Label* name = eng::Label::create(p ? p->name : std::string(), Ui::GetFont(""));
    name->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    name->setPosition(At(x + pw / 2, panelTop + 380 * u));
    name->setScale(0.56f * u);
    name->setColor(NameColor);
    name->setOpacity(200);
    Ui::FormatNodeMaxWidth(name, 0.56f * u, 0.9f * pw);
    addChild(name, 4);
  }
  const int fee = room ? room->entryFee : 0;
  Ui::AddSpriteWidth(this, PrizePicture, At(Width / 2, panelTop), 320 * u, eng::Vec2(0.5f, 1), 3);
  Ui::AddText(this, VexelUtil::FormatNumber(2 * fee, true), "", At(Width / 2, panelTop + 270 * u), 0.5f * u,
              eng::Vec2(0.5f, 0.5f), PrizeColor, 4);
  clockNode = eng::Node::create();
  clockNode->setPosition(At(Width / 2, panelTop + 400 * u));
  addChild(clockNode, 4);
  clockIcon = Ui::AddSpriteWidth(clockNode, ClockPicture, eng::Vec2(-149 * u, 0), 80 * u, eng::Vec2(0, 0.5f), 0);
  clockLabel = Ui::AddText(clockNode, VexelUtil::GetTimeMinsSecs(std::floor(game->GetTimeRemaining())), "",
                           eng::Vec2(-35 * u, 0), 0.78f * u, eng::Vec2(0, 0.5f), eng::Color3B::White, 1);
}

void GameLayer::BuildTools() {
  const float u = MyScale, b = 170 * u;
  const eng::Color3B tint = room ? ToColor(room->color2) : eng::Color3B::White;
  toolRow = eng::Node::create();
  addChild(toolRow, 5);
  float x = 110 * u + b / 2;
  eng::Vec2 p = At(x, toolY);
  eng::Sprite* pause = Ui::AddSpriteWidth(toolRow, ToolPicture, p, b, eng::Vec2(0.5f, 0.5f), tint, 0);
  Ui::AddSpriteWidth(toolRow, PausePicture, p, b, eng::Vec2(0.5f, 0.5f), 1);
  toolItems.push_back(MyScrollItem(KindPause, Ui::GetRect(pause)));
  x += b / 2 + 80 * u + b / 2;
  p = At(x, toolY);
  spinButton = Ui::AddSpriteWidth(toolRow, ToolPicture, p, b, eng::Vec2(0.5f, 0.5f), tint, 0);
  eng::Sprite* spinIcon = Ui::AddSpriteWidth(toolRow, SpinPicture, p, b, eng::Vec2(0.5f, 0.5f), 1);
  toolItems.push_back(MyScrollItem(KindSpin, Ui::GetRect(spinButton)));
  // Boards whose row and column counts differ cannot turn by quarters: their spin tool is greyed.
  if (!CanRotate()) {
    spinButton->setOpacity(90);
    spinIcon->setOpacity(90);
  }
  x += b / 2 + 80 * u + 1.5f * b;
  hintButton = eng::Node::create();
  hintButton->setPosition(At(x, toolY));
  toolRow->addChild(hintButton);
  eng::Sprite* wide =
      Ui::AddSpriteWidth(hintButton, HintToolPicture, eng::Vec2(), 3 * b, eng::Vec2(0.5f, 0.5f), tint, 0);
  hintLabel = Ui::AddText(hintButton, "", "", eng::Vec2(), 0.5f * u, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 1);
  eng::Size ws(wide->getContentSize().width * wide->getScaleX(), wide->getContentSize().height * wide->getScaleY());
  toolItems.push_back(MyScrollItem(KindHint, eng::Rect(x - ws.width / 2, toolY - ws.height / 2, ws.width, ws.height)));
}

void GameLayer::BuildTutorial() {
  const float u = MyScale;
  tutorialLayer = eng::Node::create();
  tutorialLayer->setVisible(false);
  addChild(tutorialLayer, 12);
  tutorialShade = Ui::AddRect(tutorialLayer, eng::Rect(0, 0, Width, Height), eng::Color3B::Black, 0);
  tutorialShade->setOpacity(TutorialShadeOpacity);
  tutorialBg = Ui::AddSpriteWidth(tutorialLayer, TutorialPicture, eng::Vec2(Width / 2, 0.8f * Height), Width,
                                  eng::Vec2(0.5f, 0.5f), 1);
  tutorialText = Ui::AddText(tutorialLayer, "placeholder", "", eng::Vec2(Width / 2, 0.8f * Height), Width - 400 * u,
                             0.75f * u, eng::Vec2(0.5f, 0.5f), eng::TextAlignment::Center, eng::Color3B::White, 2);
  skipButton =
      Ui::AddSpriteWidth(this, SkipPicture, eng::Vec2(Width - 200 * u, 100 * u), 300 * u, eng::Vec2(0.5f, 0.5f), 100);
  skipButton->setOpacity(100);
  skipRect = Ui::GetRect(skipButton);
}

// --- life cycle

void GameLayer::onEnter() {
  eng::Layer::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
  auto* nc = eng::NotificationCenter::getInstance();
  nc->addObserver(this, &GameLayer::SocketMsgResult, "socket_msg");
  nc->addObserver(this, &GameLayer::hintBalanceChanged, "hint_balance_changed");
  nc->addObserver(this, &GameLayer::PurchasedExtraTime, "purchased_extra_time");
  nc->addObserver(this, &GameLayer::FailedPurchase, "failed_purchase");
  nc->addObserver(this, &GameLayer::OnResume, "onResume");
}

void GameLayer::onExit() {
  unschedule(&GameLayer::countdownTime);
  // A purchase still unanswered when the screen goes has no game left to extend.
  if (phase == Phase::Buying && !lost) MyLevel::ReleaseExtraTime();
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  for (const char* name : Observed) eng::NotificationCenter::getInstance()->removeObserver(this, name);
  eng::Layer::onExit();
}

// --- board

void GameLayer::DrawBoard() {
  const float s = std::min(0.95f * Width, 0.9f * (boardBottom - boardTop));
  boardRect = eng::Rect(Width / 2 - s / 2, boardTop + (boardBottom - boardTop) / 2 - s / 2, s, s);
  tileScale = MyGame::DrawBoard(boardLayer, game, boardRect, squares, true);
  homeSquares.clear();
  for (MySquare* sq : squares) homeSquares.push_back(MySquare(sq->col, sq->row, sq->center, sq->rect, sq->touchRect));
  AnimStart();
}

void GameLayer::AnimStart() {
  const int rows = game->rows, cols = game->cols;
  float landing = DropInSeconds;
  for (MySquare* sq : squares) {
    const float h = sq->rect.size.height;
    const float a = float(rows - sq->row) * 30 + 80;
    sq->node->setPosition(sq->center.x, sq->center.y + 5 * h + float(rows - sq->row) * h * 0.8f);
    sq->node->setRotation(RandomAngle(a));
    const float delay = float(cols - sq->col - 1) * 0.05f + float(rows - sq->row) * 0.02f + 0.05f * RandomFraction();
    sq->node->runAction(eng::Sequence::create(
        {eng::DelayTime::create(delay),
         eng::Spawn::create({EaseBounceOut2::create(eng::MoveTo::create(DropInSeconds, sq->center), 0.3f),
                             EaseBounceOut2::create(eng::RotateTo::create(DropInSeconds, 0), 0.3f)})}));
    landing = std::max(landing, delay + DropInSeconds);
  }
  boardLanded = false;
  scheduleOnce(&GameLayer::AnimStartDelay, DropInSeconds);
  scheduleOnce(&GameLayer::BoardLanded, landing);
}

// A turn asked for while the squares still fall would be undone by the fall, which ends at the old
// places: the turns wait for the last square to land.
void GameLayer::BoardLanded(float) {
  boardLanded = true;
  for (; pendingTurns > 0; pendingTurns--) RotateBoard();
}

void GameLayer::AnimStartDelay(float) {
  if (!Live()) return;
  lastActivity = VexelUtil::GetTimeOfDay();
  schedule(&GameLayer::countdownTime, ClockTick);
  if (game->isTutorial) {
    tutorialStep = 1;
    ShowTutorial();
  }
}

MySquare* GameLayer::GetSquareByIndex(int slot) {
  if (slot < 0 || size_t(slot) >= homeSquares.size()) return nullptr;
  for (MySquare* sq : squares)
    if (sq->center == homeSquares[size_t(slot)].center) return sq;
  return nullptr;
}

bool GameLayer::CanRotate() const { return game && game->rows == game->cols && game->rows > 0; }

void GameLayer::RotateBoard() {
  if (!CanRotate()) return;
  if (!boardLanded) {
    pendingTurns = (pendingTurns + 1) % 4;
    return;
  }
  const int n = game->cols;
  std::vector<MySquare*> bySlot;
  for (int j = 0; j < int(homeSquares.size()); j++) bySlot.push_back(GetSquareByIndex(j));
  for (int j = 0; j < int(bySlot.size()); j++) {
    MySquare* sq = bySlot[size_t(j)];
    if (!sq) continue;
    const int r = j / n, c = j - n * r;
    const MySquare& to = homeSquares[size_t(n * c + (n - r - 1))];
    sq->center = to.center;
    sq->rect = to.rect;
    sq->touchRect = to.touchRect;
    sq->node->stopActionByTag(TagShake);
    eng::Action* move = eng::EaseOut::create(eng::MoveTo::create(0.25f, to.center), 2);
    move->setTag(TagShake);
    sq->node->runAction(move);
  }
  rotation = (rotation + 90) % 360;
  // The arrows of a hint on screen follow its squares to their new places.
  if (hintShowing) {
    DrawHintArrows();
    ShowHintLetter();
  }
}

// --- scores and hints on screen

void GameLayer::SetScore(int side, int value) {
  if (side < 0 || side > 1 || !scoreLabels[side]) return;
  ShowScoreText(side, value);
  shownScores[side] = value;
}

// A score fits between the avatar and the panel's edge: a long number shrinks instead of running
// over either. The label's own scale is left to the throb.
void GameLayer::ShowScoreText(int side, int value) {
  MyLabelShadow* label = scoreLabels[side];
  label->SetText(std::to_string(value));
  const float base = ScoreScale * MyScale, room = ScoreWidthShare * PanelWidthShare * Width;
  const float natural = label->mainLabel->getContentSize().width * base;
  const float scale = natural > room ? base * room / natural : base;
  label->mainLabel->setScale(scale);
  label->shadowLabel->setScale(scale);
}

// The "+N" stands beside the score the label is counting to, so the count does not run into it,
// and a newer one on the same side takes the place of the one still rising.
void GameLayer::AnimateScore(int side, int points) {
  MyLabelShadow* label = scoreLabels[side];
  if (!label) return;
  const float u = MyScale;
  Ui::Throb(label, 1, 1.15f, 1);
  MyPlayer* player = game->GetPlayerI(side);
  const int shown = shownScores[side];
  if (player) ShowScoreText(side, player->score);
  const float half = 0.5f * label->GetWidth();
  ShowScoreText(side, shown);
  removeChildByTag(TagPlus + side);
  eng::Label* plus = Ui::AddText(
      this, std::string("+").append(std::to_string(points)), "Obelix",
      eng::Vec2(label->getPositionX() + (side == 0 ? half : -half), label->getPositionY() + 70 * MyScaleFull), 0.6f * u,
      side == 0 ? eng::Vec2(0, 0.5f) : eng::Vec2(1, 0.5f), eng::Color3B::White, 20);
  plus->setTag(TagPlus + side);
  plus->runAction(eng::Sequence::create(
      {eng::DelayTime::create(0.6f),
       eng::Spawn::create(
           {eng::EaseOut::create(eng::MoveBy::create(0.4f, eng::Vec2(0, 50 * u)), 1.5f), eng::FadeOut::create(0.4f)}),
       eng::RemoveSelf::create()}));
}

void GameLayer::ShowPraise(const std::string& text) {
  praiseLabel->setString(text);
  praiseShadow->setString(text);
  const eng::Size size = praiseLabel->getContentSize();
  praiseShadow->setPosition(size.width / 2 + PraiseShadowOffset, size.height / 2 - PraiseShadowOffset);
}

void GameLayer::SetHints(int n) {
  hintLabel->setString("HINT! (" + std::to_string(n) + ")");
  hintsShown = n;
}

void GameLayer::hintBalanceChanged(eng::Ref*) {
  commonBar->ScheduleAction(ActionHints, float(hintsShown), float(Balances[BalanceHints]), 0.5f);
}

// --- tools and the pause menu

MyScrollItem* GameLayer::GetScrollItem(eng::Vec2 point) {
  if (pauseShown) {
    for (MyScrollItem& i : pauseItems)
      if (Ui::Contains(i.rect, point)) return &i;
    return pauseItems.empty() ? nullptr : &pauseItems.front();
  }
  if (!toolRow || !toolRow->isVisible()) return nullptr;
  for (MyScrollItem& i : toolItems)
    if (Ui::Contains(i.rect, point)) return &i;
  return nullptr;
}

void GameLayer::PerformTool(MyScrollItem* item) {
  Ui::PlayEffect("click", 1);
  switch (item->kind) {
    case KindPause:
      ShowPause(true);
      break;
    case KindSpin:
      // A board whose row and column counts differ cannot turn by quarters: its greyed button says why.
      if (!CanRotate())
        VexelUtil::ShowToast(VexelUtil::DirectText("spin_not_square"));
      else if (DialogLayer::CheckUnlockFeature(commonBar->GetDialog(), "feature_spin"))
        RotateBoard();
      break;
    case KindHint:
      VexelUtil::AnalyticsRecordEvent("Hint");
      if ((room && room->hintsAllowed == 1) || DevUnlockFeatures)
        GetHint();
      else
        commonBar->GetDialog()->Show(DialogHintsNotAllowed, "hints_not_allowed", "hints_not_allowed_text", "msg_ok");
      break;
    case KindPauseEntry:
      if (item->name == "quit") {
        VexelUtil::SocketDisconnect(true);
        VexelUtil::PrevScene(1);
      } else {
        ShowPause(false);
      }
      break;
    default:
      break;
  }
}

void GameLayer::ShowPause(bool show) {
  pauseShown = show;
  // The pause menu covers the coin display: a tap there resumes instead of opening the store.
  if (commonBar) commonBar->touchEnabled = TakesInput() && !show;
  if (!pauseLayer && show) {
    const float F = MyScaleFull;
    pauseLayer = eng::Node::create();
    addChild(pauseLayer, 15);
    pauseShade = Ui::AddRect(pauseLayer, eng::Rect(0, 0, Width, Height), eng::Color3B::Black, 0);
    eng::Sprite* frame = Ui::AddSpriteWidth(pauseLayer, "gfx/pause_frame.png", eng::Vec2(Width / 2, Height / 2),
                                            0.92f * Width, eng::Vec2(0.5f, 0.5f), Ui::Hex(0x0D6172), 1);
    const float top = Ui::GetRect(frame).origin.y;
    const float titleY = top + 135 * F;
    Ui::AddText(pauseLayer, "GAME PAUSED", "", At(Width / 2, titleY), 0.9f * F, eng::Vec2(0.5f, 0.5f), PauseTitleColor,
                2);
    const float ew = 0.92f * Width, eh = 240 * F;
    float y = titleY + 270 * F;
    for (const char* key : {"resume", "quit"}) {
      eng::Rect r(Width / 2 - ew / 2, y - eh / 2, ew, eh);
      Ui::AddRect(pauseLayer, r, eng::Color3B::White, 2);
      Ui::AddText(pauseLayer, VexelUtil::ToUpper(VexelUtil::CheckStrings(key)), "", At(Width / 2, y), 0.7f * F,
                  eng::Vec2(0.5f, 0.5f), PauseEntryColor, 3);
      Ui::AddRect(pauseLayer,
                  eng::Rect(Width / 2 - (ew - 100 * F) / 2, y + eh / 2 - BorderSmall, ew - 100 * F, BorderSmall),
                  PauseLineColor, 3);
      MyScrollItem item(KindPauseEntry, r);
      item.name = key;
      pauseItems.push_back(item);
      y += 240 * F;
    }
  }
  if (!pauseLayer) return;
  pauseLayer->setVisible(show);
  if (show) {
    pauseShade->setOpacity(0);
    pauseShade->runAction(eng::FadeTo::create(0.15f, PauseShadeOpacity));
  }
}

// The back key answers what is on top: a dialog first (the offer only by its buttons), then the
// store, then the pause menu.
void GameLayer::keyBackClicked() {
  if (!commonBar || !Live()) {
    VexelUtil::PrevScene(1);
    return;
  }
  DialogLayer* dialog = commonBar->GetDialog();
  if (dialog->IsShowing()) {
    if (DialogCurrent != DialogExtraTime) dialog->SetClickedNo(0);
    return;
  }
  if (commonBar->KeyBackClicked()) return;
  // Once time is up (the offer, the purchase, the end running) touches are ignored, so a pause menu
  // opened then could not be answered.
  if (!TakesInput() && !game->isTutorial) return;
  if (pauseShown)
    ShowPause(false);
  else if (!game->isTutorial)
    ShowPause(true);
  else if (Scenes.size() >= 2)
    VexelUtil::PrevScene(1);
}

// A counted-up value as an int: a score near the top of the range may round past it as a float.
static int CountedValue(float v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

void GameLayer::menuCallback(eng::Node* sender) {
  if (sender == commonBar) {
    const MyAction* a = commonBar->Stepping();
    if (!a) return;
    if (a->action == ActionMyScore) SetScore(0, CountedValue(a->value));
    if (a->action == ActionOpponentScore) SetScore(1, CountedValue(a->value));
    if (a->action == ActionHints) SetHints(CountedValue(a->value));
    return;
  }
  DialogLayer* dialog = commonBar->GetDialog();
  if (sender != dialog) return;
  if (lost) {
    if (DialogCurrent != DialogGameLost) return;
    Scenes.clear();
    VexelUtil::NextScene(SceneRoom, "", TransitionNone);
    return;
  }
  const bool offerAnswer = !DialogLayer::HandleGenericDialog(dialog->clickedNo) && DialogCurrent == DialogExtraTime;
  if (!offerAnswer || phase != Phase::Offered || !Live()) {
    KeepOfferUp();
    return;
  }
  if (dialog->clickedNo == 0) {
    VexelUtil::AnalyticsRecordEvent(freeExtraTime ? "ExtraTime_Free_No" : "ExtraTime_No");
    Step(EndEvent::Declined);
  } else if (dialog->clickedNo == 1) {
    VexelUtil::AnalyticsRecordEvent(freeExtraTime ? "ExtraTime_Free_Yes" : "ExtraTime_Yes");
    Step(EndEvent::Accepted);
  } else {
    KeepOfferUp();
  }
}

// --- tracing

MySquare* GameLayer::GetSquare(eng::Vec2 point, bool dragging) {
  for (MySquare* sq : squares)
    if (sq->active && Ui::Contains(dragging ? sq->touchRect : sq->rect, point)) return sq;
  return nullptr;
}

bool GameLayer::AreSquaresAdjacent(const MySquare* a, const MySquare* b) {
  return std::abs(a->col - b->col) <= 1 && std::abs(a->row - b->row) <= 1;
}

MySquare* GameLayer::HintSquare(size_t i) {
  if (i >= hintPath.size()) return nullptr;
  size_t index = LetterMap.find(hintPath[i]);
  return index < squares.size() ? squares[index] : nullptr;
}

bool GameLayer::touchBegan(eng::Touch* touch) {
  const eng::Vec2 p = touch->getLocation();
  pressedItem = nullptr;
  if (inputBlocked || !Live()) return false;
  if (game->isTutorial) {
    if (Ui::Contains(skipRect, p)) {
      EndTutorial();
      return false;
    }
    if (tutorialStep != 3 && tutorialStep != 4 && tutorialStep >= 1) {
      tutorialStep++;
      ShowTutorial();
      return false;
    }
    if (tutorialStep == 0) return false;  // the board is still dropping in
  }
  // One finger traces at a time: a second one on the screen does nothing while a trace runs.
  if (!pathSquares.empty()) return false;
  if (!hintShowing || freeHint || pauseShown) pressedItem = GetScrollItem(p);
  if (pressedItem) return true;
  MySquare* s = GetSquare(p, false);
  if (hintShowing && s) {
    if (s == HintSquare(0)) {
      hintIndex += 1;
      ShowHintLetter();
    } else if (!freeHint) {
      s = nullptr;
    }
  }
  if (!s) return true;
  currentWord = currentPath = "";
  ScaleSquare(s, 1.2f);
  AddToPath(s);
  scoreCircle->setVisible(false);
  wordScoreLabel->setString("");
  ShowPraise("");
  return true;
}

void GameLayer::touchMoved(eng::Touch* touch) {
  if (inputBlocked || pathSquares.empty() || !Live()) return;
  MySquare* s = GetSquare(touch->getLocation(), true);
  if (!s) return;
  for (MySquare* q : pathSquares)
    if (q->col == s->col && q->row == s->row) return;
  MySquare* last = pathSquares.back();
  // A hint advances only with a square that is really added to the path.
  if (hintShowing && hintIndex < hintPath.size()) {
    if (s == HintSquare(hintIndex)) {
      if (!AreSquaresAdjacent(last, s)) return;
      hintIndex += 1;
      ShowHintLetter();
    } else if (!freeHint) {
      return;
    }
  }
  if (!AreSquaresAdjacent(last, s)) return;
  eng::Sprite* c = Ui::AddSprite(connectorLayer, "gfx/connector.png",
                                 eng::Vec2((last->center.x + s->center.x) / 2, (last->center.y + s->center.y) / 2),
                                 tileScale, eng::Vec2(0.5f, 0.5f), ConnectorColor, 0);
  c->setRotation(MyGame::GetAngleBetweenSquares(*last, *s, float(rotation)));
  AddToPath(s);
  ScaleSquare(last, 1.05f);
  ScaleSquare(s, 1.2f);
}

void GameLayer::touchEnded(eng::Touch* touch) {
  playSucceeded = false;
  if (inputBlocked || !Live()) return;
  if (pressedItem) {
    MyScrollItem* item = pressedItem;
    pressedItem = nullptr;
    if (GetScrollItem(touch->getLocation()) == item) PerformTool(item);
    return;
  }
  if (pathSquares.empty()) return;
  Play(currentWord, currentPath);
  ClearConnectors();
  // The hint goes once its word is what was traced; a longer word, or one lifted early, starts it
  // over, so a paid hint is never lost to one letter too many.
  if (hintShowing) {
    if (hintIndex == hintPath.size() && currentWord == hintWord) {
      HideHint();
    } else {
      hintIndex = 0;
      ShowHintLetter();
    }
  }
  if (game->isTutorial && playSucceeded) {
    tutorialStep++;
    ShowTutorial();
  }
}

// A touch taken away before its release (a lost release, the host's cancel) submits nothing; the
// hint shown starts over from its first letter.
void GameLayer::touchCancelled(eng::Touch*) {
  pressedItem = nullptr;
  if (pathSquares.empty() || !Live()) return;
  DropTrace();
  if (hintShowing) {
    hintIndex = 0;
    for (MySquare* sq : squares) SetSquareColor(sq, SquareNormal);
    ShowHintLetter();
  }
}

void GameLayer::AddToPath(MySquare* square) {
  pathSquares.push_back(square);
  SetSquareColor(square, SquareSelected);
  if (square->letter) {
    square->letter->stopAllActions();
    square->letter->setColor(ToColor(ColorPath));
  }
  if (size_t(square->row) < game->grid.size() && size_t(square->col) < game->grid[size_t(square->row)].size())
    currentWord += game->grid[size_t(square->row)][size_t(square->col)];
  size_t index = size_t(square->row * game->cols + square->col);
  if (index < LetterMap.size()) currentPath += LetterMap[index];
  ShowCurrentWord();
  Ui::PlayEffect("connect", 0.8f + 0.2f * float(pathSquares.size()));
}

void GameLayer::ScaleSquare(MySquare* square, float scale) {
  square->node->stopActionByTag(TagScale);
  eng::Action* a = eng::EaseOut::create(eng::ScaleTo::create(0.1f, scale), 1.1f);
  a->setTag(TagScale);
  square->node->runAction(a);
}

void GameLayer::SetSquareColor(MySquare* square, SquareColor color) { square->SetColor(color); }

void GameLayer::ShowCurrentWord() {
  wordLabel->setString(hintShowing ? hintWord : currentWord);
  SetUpBgWord();
}

void GameLayer::SetUpBgWord() {
  const float u = MyScale;
  const float w = wordLabel->getContentSize().width * wordLabel->getScale() + 160 * u;
  if (!bgWordL) {
    bgWordL = Ui::AddSpriteHeight(wordLayer, WordLeftPicture, eng::Vec2(), wordBarHeight, eng::Vec2(0, 0.5f), 0);
    bgWordR = Ui::AddSpriteHeight(wordLayer, WordRightPicture, eng::Vec2(), wordBarHeight, eng::Vec2(1, 0.5f), 0);
    bgWordC = eng::Sprite::create(WordMiddlePicture);
    bgWordC->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    if (bgWordC->getContentSize().height > 0) bgWordC->setScaleY(wordBarHeight / bgWordC->getContentSize().height);
    wordLayer->addChild(bgWordC, 0);
  }
  bgWordL->setPosition(-w / 2, 0);
  bgWordR->setPosition(w / 2, 0);
  bgWordC->setPosition(0, 0);
  const float cap = bgWordL->getContentSize().width * bgWordL->getScale();
  const float cw = bgWordC->getContentSize().width;
  if (cw > 0) bgWordC->setScaleX(std::max(w - 2 * cap, 1.0f) / cw);
  wordLayer->setVisible(!wordLabel->getString().empty() && !game->isTutorial);
}

void GameLayer::ShakeWord() {
  const float F = MyScaleFull, y = Height - wordY, cx = Width / 2;
  wordLayer->stopActionByTag(TagShake);
  auto step = [&](float d, float x) { return eng::EaseOut::create(eng::MoveTo::create(d, eng::Vec2(x, y)), 1.5f); };
  eng::Action* shake = eng::Sequence::create({step(0.05f, cx + 40 * F), step(0.1f, cx - 30 * F),
                                              step(0.1f, cx + 20 * F), step(0.1f, cx - 10 * F), step(0.05f, cx)});
  shake->setTag(TagShake);
  wordLayer->runAction(shake);
}

void GameLayer::Play(const std::string& word, const std::string& path) {
  const float u = MyScale;
  const int r = game->Play(word, path);
  MyColor flash = ColorGood;
  if (r == PlayNotWord) {
    flash = ColorBad;
    ShakeWord();
    Ui::PlayEffect("wrong", 1);
  } else if (r == PlayAgain) {
    flash = ColorUsed;
    Ui::PlayEffect("wrong", 1);
  } else {
    const float half = 0.5f * (wordLabel->getContentSize().width * wordLabel->getScale() + 60 * u);
    scoreCircle->setPositionX(half + 20 * u);
    scoreCircle->setVisible(true);
    wordScoreLabel->setPositionX(half + 23 * u);
    wordScoreLabel->setString(std::to_string(game->lastScore));
    if (!game->praise.empty()) {
      praiseLabel->stopAllActions();
      praiseLabel->setOpacity(255);
      ShowPraise(game->praise);
      praiseLabel->setPosition(At(Width / 2, wordY + 50 * u));
      praiseLabel->runAction(
          eng::Sequence::create({eng::EaseOut::create(eng::MoveTo::create(0.4f, At(Width / 2, wordY - 70 * u)), 1.5f),
                                 eng::EaseOut::create(eng::MoveTo::create(0.4f, At(Width / 2, wordY + 50 * u)), 1.5f),
                                 eng::DelayTime::create(0.1f), eng::FadeOut::create(0.15f)}));
    }
    lastActivity = VexelUtil::GetTimeOfDay();
    Ui::PlayEffect(game->lastScore > 9 ? "success2" : "success1", 1);
    playSucceeded = true;
    AnimateScore(0, game->lastScore);
    commonBar->ScheduleAction(ActionMyScore, float(shownScores[0]), float(game->score), 0.2f);
  }
  for (MySquare* sq : squares) SetSquareColor(sq, SquareNormal);
  for (MySquare* sq : pathSquares) {
    ScaleSquare(sq, 1.0f);
    if (!sq->letter) continue;
    sq->letter->stopAllActions();
    eng::Action* tint = eng::Sequence::create({eng::TintTo::create(0.15f, ToColor(flash)), eng::DelayTime::create(0.2f),
                                               eng::TintTo::create(0.15f, ToColor(ColorNormal))});
    tint->setTag(TagTint);
    sq->letter->runAction(tint);
  }
  pathSquares.clear();
}

void GameLayer::ClearConnectors() { connectorLayer->removeAllChildren(); }

void GameLayer::DropTrace() {
  for (MySquare* sq : pathSquares) {
    SetSquareColor(sq, SquareNormal);
    ScaleSquare(sq, 1.0f);
    if (sq->letter) {
      sq->letter->stopAllActions();
      sq->letter->setColor(ToColor(ColorNormal));
    }
  }
  pathSquares.clear();
  ClearConnectors();
}

void GameLayer::ClearArrows() { arrowLayer->removeAllChildren(); }

// --- hints

void GameLayer::GetHint() {
  if (Balances[BalanceHints] > 0 || DevInfiniteHints) {
    GetHint2(false);
  } else {
    VexelUtil::AnalyticsRecordEvent("Hints_Lacking");
    commonBar->ShowStore(BalanceHints, false);
  }
}

void GameLayer::GetHint2(bool free) {
  std::string path = free ? game->GetHintFree() : game->GetHint();
  // An exhausted pool leaves the hint on screen, if any, as it was.
  if (path.empty()) return;
  freeHint = free;
  hintPath = path;
  hintWord = game->WordMapToWord(path);
  if (!free) {
    MyLevel::IncrBalance(BalanceHints, -1);
    Ui::PlayEffect("success1", 1);
  }
  ShowHint();
}

// A full-screen black picture at some opacity with the holes cut clear: each hole's picture, drawn
// with a blend that keeps only what it does not cover, clears the dimmer in its own shape.
eng::RenderTexture* GameLayer::DimWithHoles(const std::vector<MyHole>& holes, uint8_t opacity) {
  eng::RenderTexture* rt = eng::RenderTexture::create(int(Width), int(Height));
  rt->beginWithClear(0, 0, 0, 0);
  eng::Sprite* dim = eng::Sprite::create("gfx/pixel.png");
  eng::Size px = dim->getContentSize();
  if (px.width > 0 && px.height > 0) {
    dim->setScale(Width / px.width, Height / px.height);
    dim->setPosition(Width / 2, Height / 2);
    dim->setColor(eng::Color3B::Black);
    dim->setOpacity(opacity);
    dim->visit();
    for (const MyHole& h : holes) {
      eng::Sprite* hole = eng::Sprite::create(h.picture);
      eng::Size hs = hole->getContentSize();
      if (hs.width <= 0 || hs.height <= 0) continue;
      hole->setScale(h.size.width / hs.width, h.size.height / hs.height);
      hole->setPosition(h.centre);
      hole->setBlendFunc({eng::BlendFactor::Zero, eng::BlendFactor::OneMinusSrcAlpha});
      hole->visit();
    }
  }
  rt->end();
  rt->setPosition(Width / 2, Height / 2);
  return rt;
}

void GameLayer::ShowHint() {
  const float u = MyScale;
  hintIndex = 0;
  if (overlay) {
    overlay->removeFromParent();
    overlay = nullptr;
  }
  for (MySquare* sq : squares) SetSquareColor(sq, SquareNormal);
  for (MySquare* sq : pathSquares) SetSquareColor(sq, SquareSelected);
  if (!freeHint) {
    // The holes take the tiles' own rounded shape (and a bonus square's ring), not their cells'.
    std::vector<MyHole> holes;
    for (size_t i = 0; i < hintPath.size(); i++) {
      MySquare* sq = HintSquare(i);
      if (!sq) continue;
      for (eng::Node* part : sq->node->getChildren())
        if (auto* picture = dynamic_cast<eng::Sprite*>(part)) {
          const eng::Size size = picture->getContentSize();
          if (picture->getFileName().empty() || size.width <= 0) continue;
          holes.push_back({picture->getFileName(), sq->center + picture->getPosition(),
                           eng::Size(size.width * picture->getScaleX(), size.height * picture->getScaleY())});
        }
    }
    overlay = DimWithHoles(holes, HintDimOpacity);
    addChild(overlay, 10);
  }
  DrawHintArrows();
  if (freeHint) AnimateHint();
  hintShowing = true;
  scoreCircle->setVisible(false);
  wordScoreLabel->setString("");
  wordLayer->stopActionByTag(TagPop);
  eng::Action* pop = eng::Sequence::create({eng::EaseOut::create(eng::ScaleTo::create(0.1f, 1.2f), 1.5f),
                                            eng::EaseOut::create(eng::ScaleTo::create(0.05f, 1.0f), 1.5f)});
  pop->setTag(TagPop);
  wordLayer->runAction(pop);
  (void)u;
  ShowHintLetter();
  lastActivity = VexelUtil::GetTimeOfDay();
}

void GameLayer::DrawHintArrows() {
  ClearArrows();
  for (size_t i = 0; i + 1 < hintPath.size(); i++) {
    MySquare *a = HintSquare(i), *b = HintSquare(i + 1);
    if (!a || !b) continue;
    eng::Sprite* arrow = Ui::AddSprite(arrowLayer, "gfx/connector_arrow.png",
                                       eng::Vec2((a->center.x + b->center.x) / 2, (a->center.y + b->center.y) / 2),
                                       tileScale, eng::Vec2(0.5f, 0.5f), ArrowColor, 0);
    arrow->setRotation(MyGame::GetAngleBetweenSquares(*a, *b, float(rotation)));
  }
}

void GameLayer::ShowHintLetter() {
  if (hintIndex < hintPath.size())
    if (MySquare* sq = HintSquare(hintIndex)) SetSquareColor(sq, SquareStart);
  ShowCurrentWord();
  const auto& arrows = arrowLayer->getChildren();
  for (size_t i = 0; i < arrows.size(); i++) arrows[i]->setColor(hintIndex == i + 1 ? ArrowNextColor : ArrowColor);
}

void GameLayer::HideHint() {
  if (overlay) {
    overlay->removeFromParent();
    overlay = nullptr;
  }
  for (MySquare* sq : squares) SetSquareColor(sq, SquareNormal);
  ClearArrows();
  hintPath = hintWord = "";
  hintShowing = false;
  ShowCurrentWord();
}

void GameLayer::AnimateHint() {
  for (size_t i = 0; i < hintPath.size(); i++) {
    MySquare* sq = HintSquare(i);
    if (!sq) continue;
    sq->node->stopActionByTag(TagScale);
    eng::Action* pulse = eng::Sequence::create(
        {eng::DelayTime::create(float(i) * 0.1f), eng::EaseOut::create(eng::ScaleTo::create(0.1f, 1.2f), 1.1f),
         eng::DelayTime::create(0.2f), eng::EaseOut::create(eng::ScaleTo::create(0.1f, 1.0f), 1.1f)});
    pulse->setTag(TagScale);
    sq->node->runAction(pulse);
  }
}

void GameLayer::AnimateHintButton() {
  hintButton->stopAllActions();
  hintButton->runAction(
      eng::Spawn::create({eng::Sequence::create({eng::ScaleTo::create(0.4f, 1.2f), eng::DelayTime::create(0.7f),
                                                 eng::ScaleTo::create(0.3f, 1.0f)}),
                          eng::Sequence::create({EaseBounceOut2::create(eng::RotateTo::create(0.2f, 12), 0.1f),
                                                 eng::EaseBounceOut::create(eng::RotateTo::create(1.1f, -12)),
                                                 EaseBounceOut2::create(eng::RotateTo::create(0.2f, 0), 0.1f)})}));
}

// --- clock, extra time, end

void GameLayer::countdownTime(float) {
  if (!Live()) {
    unschedule(&GameLayer::countdownTime);
    return;
  }
  ShowCountdown();
  if (game->isTutorial || !TakesInput()) return;
  if (VexelUtil::GetElapsedTime(lastActivity) >= IdleHelpMs) {
    lastActivity = VexelUtil::GetTimeOfDay();
    if (hintShowing)
      AnimateHint();
    else if (game->score >= IdleWobbleScore)
      AnimateHintButton();
    else
      GetHint2(true);
  }
}

void GameLayer::ShowCountdown() {
  const float t = std::floor(game->GetTimeRemaining());
  if (t == lastShownSecond) return;
  if (t <= 0) {
    Step(EndEvent::TimeUp);
    KeepOfferUp();
  } else if (t <= WarnFiveSeconds) {
    if (!warnedFive) {
      Ui::PlayEffect("timer", 1);
      warnedFive = true;
    }
  } else if (t <= WarnTenSeconds) {
    clockNode->stopAllActions();
    Ui::Throb(clockNode, 1, 1.15f, 1);
    if (!warnedTen) {
      clockIcon->setColor(ClockWarnColor);
      clockLabel->setColor(ClockWarnColor);
      warnedTen = true;
    }
  }
  if (t >= 0 && !IsOver()) clockLabel->setString(VexelUtil::GetTimeMinsSecs(t));
  lastShownSecond = t;
}

bool GameLayer::Leading() const {
  const int position = game->myPlayer ? game->myPlayer->position : game->position;
  return position == 1;
}

// The whole end of the game in one table. A leader is not offered extra time, and scores that make
// the player first while the offer is open end the game at the next second; but once the player is
// paying, only the purchase's answer decides, so a purchase made is never lost to a late change of
// scores. Answers and purchase results that arrive in any other phase are stale and change nothing.
GameLayer::Phase GameLayer::NextPhase(Phase from, EndEvent event, bool leading, bool freeOffer) {
  switch (event) {
    case EndEvent::TimeUp:
      if (from == Phase::Playing) return leading ? Phase::Over : Phase::Offered;
      if (from == Phase::Offered && leading) return Phase::Over;
      if (from == Phase::Extra) return Phase::Over;
      return from;
    case EndEvent::Declined:
      return from == Phase::Offered ? Phase::Over : from;
    case EndEvent::Accepted:
      if (from != Phase::Offered) return from;
      return freeOffer ? Phase::Extra : Phase::Buying;
    case EndEvent::Purchased:
      return from == Phase::Buying ? Phase::Extra : from;
    case EndEvent::PurchaseFailed:
      return from == Phase::Buying ? Phase::Over : from;
  }
  return from;
}

void GameLayer::Step(EndEvent event) {
  if (!Live() || lost) return;
  const Phase next = NextPhase(phase, event, Leading(), freeExtraTime);
  if (next != phase) EnterPhase(next);
}

void GameLayer::EnterPhase(Phase next) {
  phase = next;
  inputBlocked = !TakesInput();
  if (next != Phase::Playing) extraTimeOffered = true;
  // The top bar's store stays shut while the screen takes no input: a purchase started there would
  // take the place of the extra time's answer, and nothing may cover the offer.
  if (commonBar) commonBar->touchEnabled = TakesInput() && !pauseShown;
  switch (next) {
    case Phase::Playing:
      break;
    case Phase::Offered:
      Ui::PlayEffect("wrong", 1);
      // A finger still on the board when time runs out leaves no half path for after the extra time.
      DropTrace();
      if (hintShowing) HideHint();
      // The pause menu and the store would cover the offer, which is answered by touch.
      if (pauseShown) ShowPause(false);
      if (commonBar) commonBar->GetStore()->Hide();
      freeExtraTime = MyLevel::IsExtraTimeFree();
      VexelUtil::AnalyticsRecordEvent(freeExtraTime ? "ExtraTime_Free" : "ExtraTime_Offer");
      ShowExtraTimeOffer();
      break;
    case Phase::Buying:
      MyLevel::BuyExtraTime();
      break;
    case Phase::Extra:
      if (freeExtraTime) MyLevel::TakeFreeExtraTime();
      GotExtraTime();
      break;
    case Phase::Over:
      if (game->isTutorial) break;  // the tutorial leaves without the end animation
      AnimEnd();
      break;
  }
}

// Another dialog shown over the offer (the no-network one after a return to the foreground) takes
// the offer's buttons with it, and the connection coming back closes the whole dialog layer: the
// offer comes back, or the game could never end.
void GameLayer::KeepOfferUp() {
  if (phase != Phase::Offered || !commonBar || lost) return;
  if (!commonBar->GetDialog()->IsShowing()) ShowExtraTimeOffer();
}

void GameLayer::ShowExtraTimeOffer() {
  if (freeExtraTime)
    commonBar->GetDialog()->Show(DialogExtraTime, "extra_time",
                                 MyLevel::IsExtraTimeOwed() ? "extra_time_owed_text" : "extra_time_free_text",
                                 "msg_no_thanks|msg_get_time");
  else
    commonBar->GetDialog()->Show(DialogExtraTime, "extra_time", "extra_time_text", "msg_no_thanks|msg_buy_time");
}

// Only the purchase this screen launched moves it: the table ignores answers outside Buying.
void GameLayer::PurchasedExtraTime(eng::Ref*) { Step(EndEvent::Purchased); }

void GameLayer::FailedPurchase(eng::Ref*) {
  if (SKU_LAST != SKU_EXTRA_TIME) return;
  Step(EndEvent::PurchaseFailed);
}

void GameLayer::GotExtraTime() {
  Ui::PlayEffect("win", 1);
  MyLevel::IncrBalance(BalanceHints, ExtraTimeHintsCredit);
  game->GiveExtraTime();
  GetHint2(true);
  warnedTen = false;
  clockIcon->setColor(eng::Color3B::White);
  clockLabel->setColor(eng::Color3B::White);
}

void GameLayer::AnimEnd() {
  if (timesUp) return;
  const float F = MyScaleFull;
  for (MySquare* sq : squares) {
    SetSquareColor(sq, SquareNormal);
    if (sq->letter) {
      sq->letter->stopAllActions();
      sq->letter->setColor(ToColor(ColorNormal));
    }
  }
  pathSquares.clear();
  ClearConnectors();
  ClearArrows();
  if (hintShowing) HideHint();
  if (pauseShown) ShowPause(false);
  // An offer still open when scores end the game can no longer be taken: it goes, and so does a
  // store opened during the extra time.
  if (commonBar->GetDialog()->IsShowing() && DialogCurrent == DialogExtraTime) commonBar->GetDialog()->Hide();
  commonBar->GetStore()->Hide();
  const float boardCentreY = boardRect.origin.y + boardRect.size.height / 2;
  timesUp = Ui::AddSpriteWidth(this, "gfx/times_up.png",
                               At(boardRect.origin.x + boardRect.size.width / 2, boardCentreY - 700 * F), 0.8f * Width,
                               eng::Vec2(0.5f, 0.5f), 16);
  timesUp->setOpacity(0);
  timesUp->runAction(eng::Spawn::create(
      {EaseBounceOut2::create(eng::MoveTo::create(1, At(Width / 2, boardCentreY)), 0.4f), eng::FadeIn::create(0.3f)}));
  unschedule(&GameLayer::countdownTime);
  const int rows = game->rows;
  for (int j = 0; j < int(homeSquares.size()); j++) {
    MySquare* sq = GetSquareByIndex(j);
    if (!sq) continue;
    const float h = sq->rect.size.height, a = float(rows - sq->row) * 30 + 80;
    sq->node->stopAllActions();
    sq->node->setPosition(sq->center);
    sq->node->setRotation(0);
    const float delay = 1 + float(rows - sq->row) * 0.02f + 0.05f * RandomFraction();
    const float below = 1.2f * Height + float(rows - sq->row) * h * 0.9f;
    sq->node->runAction(eng::Sequence::create(
        {eng::DelayTime::create(delay),
         eng::Spawn::create({eng::EaseBounceOut::create(eng::MoveTo::create(1.9f, At(sq->center.x, below))),
                             eng::EaseBounceOut::create(eng::RotateTo::create(1.9f, RandomAngle(a)))})}));
  }
  scheduleOnce(&GameLayer::AnimEndDelay, EndHandOverSeconds);
}

void GameLayer::AnimEndDelay(float) {
  VexelUtil::SocketDisconnect(true);
  VexelUtil::NextScene(SceneScores, "", TransitionNone);
}

// --- server messages

void GameLayer::SocketMsgResult(eng::Ref* payload) {
  auto* text = dynamic_cast<eng::RefString*>(payload);
  if (!text || !Live()) return;
  const std::string& m = text->getString();
  if (lost) return;
  if (Connection::HasPrefix(m, Connection::Greeting)) {
    // The connection layer has just sent the rejoin of this game; the server answers one it takes
    // with the game's scores at once. The wait runs from the first greeting left unanswered: a server
    // that closes each rejoin makes the host reopen again and again, and must not restart it.
    if (!IsOver() && !DevPlayOffline && JoinId == Connection::SubroomPrefix + game->gameId &&
        !isScheduled(&GameLayer::RejoinTimeOut))
      scheduleOnce(&GameLayer::RejoinTimeOut, RejoinAnswerSeconds);
  } else if (Connection::GoneKind(m) == Connection::GoneRefused) {
    GameLost("the server refused the rejoin");
  } else if (Connection::HasPrefix(m, "o_play:")) {
    // Once this player's own time is over, and during the extra time, the others' plays are not shown.
    if (phase != Phase::Playing) return;
    std::string rest = m.substr(7);
    std::vector<std::string> fields = VexelUtil::split(rest, '`');
    if (fields.size() < 2 || !game->opponent) return;
    if (game->opponent->id != MyGame::ReadDecimal(fields[1])) return;
    // A record of another game, or too short, changes nothing; a play worth 0 still moves the total.
    const int before = game->opponent->wordCount;
    const int s = game->HandleOPlay(rest);
    if (game->opponent->wordCount == before) return;
    if (s > 0) AnimateScore(1, s);
    commonBar->ScheduleAction(ActionOpponentScore, float(shownScores[1]), float(game->opponent->score), 0.1f);
  } else if (Connection::HasPrefix(m, "scores:")) {
    // Only totals of this game's players answer the rejoin.
    for (const std::string& record : VexelUtil::split(m.substr(7), '~'))
      if (record.find('`') != std::string::npos && game->FindPlayer(MyGame::ReadDecimal(record)))
        unschedule(&GameLayer::RejoinTimeOut);
    game->UpdateScores(m.substr(7));
    for (int i = 0; i < 2; i++) {
      MyPlayer* p = game->GetPlayerI(i);
      if (scoreLabels[i] && p) ShowScoreText(i, p->score);
    }
  }
}

void GameLayer::OnResume(eng::Ref*) {}

// --- a game the server no longer has

void GameLayer::RejoinTimeOut(float) { GameLost("no answer to the rejoin"); }

// A server restarted mid-game forgets its games: the clock would run on against an opponent who is
// gone, and the end would pay out for a game nobody finished. The player is told instead and goes
// back to the lobby; the entry fee stays spent, as for a game left by the pause menu. A game whose
// end has begun (Over) is finished here already and goes on to its results.
void GameLayer::GameLost(const char* why) {
  if (!Live() || IsOver() || lost) return;
  eng::log("game %s lost: %s", game->gameId.c_str(), why);
  lost = true;
  inputBlocked = true;
  // The extra time being paid for can no longer be given to this game; the economy keeps it owed.
  if (phase == Phase::Buying) MyLevel::ReleaseExtraTime();
  unschedule(&GameLayer::countdownTime);
  unschedule(&GameLayer::RejoinTimeOut);
  DropTrace();
  if (hintShowing) HideHint();
  if (pauseShown) ShowPause(false);
  VexelUtil::SocketDisconnect(true);
  if (!commonBar) return;
  commonBar->touchEnabled = false;
  commonBar->GetStore()->Hide();
  commonBar->GetDialog()->Show(DialogGameLost, "game_lost", "game_lost_text", "msg_ok");
}
