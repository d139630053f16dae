/*
 * Shows the results of the finished game: credits it, builds a hidden summary, then reveals it
 * step by step on timers. Build creates the layers and schedules the AnimateLayer methods, which
 * unhide a layer and mostly start a count-up in the common bar. The bar reports each step back
 * through menuCallback, which writes the number into the right label or stat bar. The stage
 * decides what a touch or the back key does: nothing in the summary, move on at the tap prompt,
 * scroll or leave afterwards. Code that reads the game from a timer first checks Live, because the
 * pointer is borrowed.
 */
#include "screens/ScoresLayer.h"

#include <algorithm>

#include "economy/MyLevel.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"

namespace {
constexpr float ShadowOffsetDesign = 7;
// Out of 255, so the black outer bar is only about a quarter opaque and the background shows
// through.
constexpr uint8_t OuterBarOpacity = 60;
// Seconds of the count-ups the top bar runs for this screen.
constexpr float ScoreCountSeconds = 0.5f, PositionCountSeconds = 0.5f, PrizeCountSeconds = 0.75f;
constexpr float StatCountSeconds = 0.35f;
constexpr float ThrobFactor = 1.2f, ThrobSeconds = 1.3f;
}  // namespace

// --- building

eng::Scene* ScoresLayer::scene() {
  eng::Scene* s = eng::Scene::create();
  s->addChild(create());
  return s;
}

// Build runs last because it adds children and schedules timers, which need an initialised layer.
ScoresLayer* ScoresLayer::create() {
  auto* l = new ScoresLayer();
  l->init();
  l->autorelease();
  l->Build();
  return l;
}

// The squares are plain objects outside the node tree, so this screen owns them and must delete
// them itself.
ScoresLayer::~ScoresLayer() {
  for (MySquare* s : boardSquares) delete s;
}

// Layout here is measured from the top, while node positions count from the bottom: with Height
// 1000, a top-down y of 200 becomes 800.
eng::Vec2 ScoresLayer::At(float x, float topDownY) const { return eng::Vec2(x, Height - topDownY); }

// A game made current while this screen shows frees the one it points to: nothing may touch it then.
bool ScoresLayer::Live() const { return game && game == GameCurrent; }

// The credit is written here, before anything is shown, so that a kill during the summary loses
// nothing; the summary then shows the balances as they were and counts them up at the crediting
// moment. A rebuild (the same game coming back on screen) credits nothing and counts nothing.
void ScoresLayer::Build() {
  // Comes before the early return below, so the back key also works when there is no game.
  setKeypadEnabled(true);
  game = GameCurrent;
  const float s = MyScaleFull;
  commonBar = CommonLayer::create(
      90 * s + HeightStatus, [this](eng::Node* sender) { menuCallback(sender); }, false, true);
  if (!game) {
    // Nothing to show: the screen only lets the player leave.
    eng::log("results screen opened with no game");
    addChild(commonBar, 10);
    // In this stage the back key and any touch leave the screen. No layers are built and no timers
    // are scheduled on this path.
    stage = StageBrowse;
    return;
  }
  credited = game->CreditResults();
  room = game->room;

  // Without a catalogue room the file name is put together from the game's room id; a picture with
  // no texture is left out.
  eng::Sprite* bg = eng::Sprite::create(room ? room->Background() : "rooms/" + game->roomId + "_bg.jpg");
  if (bg->getTexture()) {
    eng::Size bs = bg->getContentSize();
    // The larger ratio makes the picture cover the screen. A 500 x 500 picture on a 1000 x 2000
    // screen gives ratios 2 and 4; 4 is used, and 500 units hang over at each side.
    bg->setScale(std::max(Width / bs.width, Height / bs.height));
    bg->setPosition(Width / 2, Height / 2);
    addChild(bg, -1);
  }

  stage = StageSummary;
  addChild(commonBar, 10);
  if (credited) {
    commonBar->SetCoins(game->coinsBefore);
    commonBar->SetXPLevel(game->xpBefore);
  }
  container = eng::Node::create();
  addChild(container, 1);
  // Layers 0 and 1 (score and position) hang on the screen itself, the others in the container.
  // Each stays hidden until its own step of the timeline.
  for (int i = 0; i < StageLayerCount; i++) {
    layers[i] = eng::Node::create();
    layers[i]->setVisible(false);
    (i < 2 ? static_cast<eng::Node*>(this) : container)->addChild(layers[i], 1);
  }
  // Must precede the scheduling below, since the timed steps write to the labels and bars made
  // here.
  BuildSummary();

  // TapToContinue compares the level with this value to find out whether it rose while the summary
  // ran.
  levelAtStart = XPLevel;
  scheduleOnce(&ScoresLayer::AnimateLayer0, AtScore);
  scheduleOnce(&ScoresLayer::AnimateLayer1, AtPosition);
  scheduleOnce(&ScoresLayer::AnimateLayer2, AtPrize);
  scheduleOnce(&ScoresLayer::AnimateLayer2b, AtPrizeThrob);
  scheduleOnce(&ScoresLayer::AnimateLayer3, AtCredit);
  // A timer method receives only the elapsed time and cannot be told an index, so each stat has a
  // method of its own. They start StatGap apart: the first at AtFirstStat, the third at
  // AtFirstStat + 2 * StatGap.
  void (ScoresLayer::*stats[StatCount])(float) = {&ScoresLayer::AnimateLayer4, &ScoresLayer::AnimateLayer5,
                                                  &ScoresLayer::AnimateLayer6, &ScoresLayer::AnimateLayer7,
                                                  &ScoresLayer::AnimateLayer8, &ScoresLayer::AnimateLayer9};
  for (int k = 0; k < StatCount; k++) scheduleOnce(stats[k], AtFirstStat + StatGap * float(k));
  scheduleOnce(&ScoresLayer::TapToContinue, AtTapToContinue);
  scheduleOnce(&ScoresLayer::ContinueAnyway, AtContinueAnyway);
  VexelUtil::AnalyticsRecordView("Scores:" + game->roomId);
  hasShownFeatureDialog = false;
}

// Lays out the rows from the top down, each measured from the one before. Value labels start
// empty; the count-ups fill them.
void ScoresLayer::BuildSummary() {
  const float s = MyScaleFull, W = Width;
  const eng::Color3B white = eng::Color3B::White, black = eng::Color3B::Black;
  const float shadow = ShadowOffsetDesign * s;
  const float y1 = 90 * s + HeightStatus + 200 * s;
  // The word is anchored at its right end and the value at its left, so a growing number moves
  // away from its word.
  scoreWordLabel = Ui::AddTextShadow(layers[0], "Score", "", At(0.3f * W - 40 * s, y1 + 10 * s), 0.75f * s,
                                     eng::Vec2(1, 0.5f), white, black, shadow, 0);
  scoreLabel =
      Ui::AddTextShadow(layers[0], "", "", At(0.3f * W, y1), 1.45f * s, eng::Vec2(0, 0.5f), white, black, shadow, 0);
  positionWordLabel = Ui::AddTextShadow(layers[1], "Position", "", At(0.8f * W - 40 * s, y1 + 10 * s), 0.75f * s,
                                        eng::Vec2(1, 0.5f), white, black, shadow, 0);
  positionLabel =
      Ui::AddTextShadow(layers[1], "", "", At(0.8f * W, y1), 1.45f * s, eng::Vec2(0, 0.5f), white, black, shadow, 0);
  // The x given here is provisional: ShowPosition moves the count behind the position at every
  // step.
  playerCountLabel =
      Ui::AddTextShadow(layers[1], std::string("/").append(std::to_string(game->players.size())), "",
                        At(0.8f * W + 100 * s, y1 - 42 * s), 0.5f * s, eng::Vec2(0, 0.5f), white, black, shadow, 0);
  // A longer word (another language's) shrinks into its half instead of running off the screen or
  // into the other half.
  const float margin = SummaryMarginDesign * s;
  scoreWordLabel->FitWidth(0.75f * s, 0.3f * W - 40 * s - margin);
  positionWordLabel->FitWidth(0.75f * s, (0.8f - SummarySplit) * W - 40 * s - margin);

  const float y2 = y1 + 180 * s;
  eng::Sprite* box =
      Ui::AddSpriteWidth(layers[2], "gfx/box_short.png", At(0.5f * W, y2), 0.8f * W, eng::Vec2(0.5f, 1), 0);
  // The height as drawn, after scaling to the wanted width; the prize row and the stat rows below
  // are placed from it.
  const float h = box->getContentSize().height * box->getScaleY();
  Ui::AddText(layers[2], "Prize:", "", At(0.1f * W + 80 * s, y2 + 40 * s), 0.62f * s, eng::Vec2(0, 1), white, 1);
  prizeScale = 1.65f * s;
  prizeLabel = Ui::AddText(layers[2], "", "", At(0.5f * W - 0.104f * W, y2 + 0.6f * h), prizeScale,
                           eng::Vec2(0.5f, 0.5f), white, 1);
  prizeImage = Ui::AddSpriteWidth(layers[3], game->position == 1 ? "gfx/treasure.png" : "gfx/coins.png",
                                  At(0.5f * W + 0.2f * W, y2 + 0.6f * h), 0.256f * W, eng::Vec2(0.5f, 0.5f), 0);
  coinStartY = y2 + 0.95f * h;

  // Width of one stat bar: two columns, side margins of 140 and a gutter of 180. With W = 1500 and
  // s = 1, b is 520, the centres lie at 400 and 1100, and the right bar ends at 1360, again 140
  // from the edge.
  const float b = (W - 2 * 140 * s - 180 * s) / 2;
  for (int k = 0; k < StatCount; k++) {
    MyStatUI& bar = statBars[k];
    if (size_t(k) >= game->stats.size()) continue;  // a game credited in an earlier run has no lines
    bar.stat = game->stats[size_t(k)];
    eng::Node* layer = layers[4 + k];
    // Stats fill the grid row by row: k % 2 picks the column and k / 2 the row, so k = 3 is the
    // right bar of the second row.
    const float x = 140 * s + b / 2 + float(k % 2) * (180 * s + b);
    const float y = y2 + h + 230 * s + float(k / 2) * 300 * s;
    Ui::AddTextShadow(layer, bar.stat->name, "", At(x, y), 0.54f * s, eng::Vec2(0.5f, 0.5f), white, black, shadow, 0);
    eng::Sprite* outer =
        Ui::AddSpriteWidth(layer, "gfx/bar_outer.png", At(x, y + 105 * s), b, eng::Vec2(0.5f, 0.5f), black, 0);
    outer->setOpacity(OuterBarOpacity);
    bar.innerBar =
        Ui::AddSpriteWidth(layer, "gfx/bar_inner_orange.png", At(x, y + 105 * s), b, eng::Vec2(0.5f, 0.5f), 1);
    bar.program = Ui::AddShader(bar.innerBar, "progress");
    // A location of -1 makes UpdateStat skip the shader, so the number still counts when the
    // program is unavailable.
    bar.progressLocation = bar.program ? bar.program->getUniformLocation("u_progress") : -1;
    UpdateStat(&bar, 0);
    bar.valueLabel = Ui::AddTextShadow(layer, "", "", At(x + 0.425f * b, y + 105 * s), 0.4f * s, eng::Vec2(1, 0.5f),
                                       white, black, shadow, 2);
    bar.badge =
        Ui::AddSpriteWidth(layer, "gfx/new_record.png", At(x - b / 2, y + 80 * s), 230 * s, eng::Vec2(0.5f, 0.5f), 3);
    bar.badge->setVisible(false);
    // The larger of value and best is the full bar: 30 against a best of 120 ends at a quarter,
    // 150 against 120 fills it. The floor of 1 avoids dividing by zero when both are 0.
    bar.fullScale = std::max({float(bar.stat->value), float(bar.stat->best), 1.0f});
  }

  eng::Label* tap = Ui::AddText(layers[10], "Tap to continue...", "", eng::Vec2(0.5f * W, 120 * s), 0.8f * s,
                                eng::Vec2(0.5f, 0.5f), white, 0);
  // Starts invisible because the loop opens with a pause before the fade-in; one blink takes 1.5
  // seconds.
  tap->setOpacity(0);
  tap->runAction(
      eng::RepeatForever::create(eng::Sequence::create({eng::DelayTime::create(0.4f), eng::FadeIn::create(0.2f),
                                                        eng::DelayTime::create(0.8f), eng::FadeOut::create(0.1f)})));
}

// --- life cycle

void ScoresLayer::onEnter() {
  eng::Layer::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
  eng::NotificationCenter::getInstance()->addObserver(this, &ScoresLayer::OnResume, "onResume");
}

// Undoes what onEnter registered, so neither the dispatcher nor the notification centre keeps
// calling a screen that has left. The frame-driven scrolling stops too.
void ScoresLayer::onExit() {
  unschedule(&ScoresLayer::StepFrame);
  unschedule(&ScoresLayer::deaccelerateScrolling);
  eng::NotificationCenter::getInstance()->removeObserver(this, "onResume");
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  eng::Layer::onExit();
}

// The bar exists even when there was no game, so its dialog can be asked for without a check.
void ScoresLayer::OnResume(eng::Ref*) { DialogLayer::CheckRateApp(commonBar->GetDialog()); }

// --- the timeline

void ScoresLayer::AnimateLayer0(float) {
  if (!Live()) return;
  layers[0]->setVisible(true);
  // The bar only runs the number; each step comes back through menuCallback to ShowScore.
  commonBar->ScheduleAction(ActionScore, 0, float(game->score), ScoreCountSeconds);
}

void ScoresLayer::AnimateLayer1(float) {
  if (!Live()) return;
  layers[1]->setVisible(true);
  // Counts from last place to the place reached: third of eight runs from 8 to 3.
  commonBar->ScheduleAction(ActionPosition, float(game->players.size()), float(game->position), PositionCountSeconds);
}

void ScoresLayer::AnimateLayer2(float) {
  if (!Live()) return;
  layers[2]->setVisible(true);
  if (game->position == 1) {
    commonBar->ScheduleAction(ActionPrize, 0, float(game->winnings), PrizeCountSeconds);
    Ui::PlayEffect("coin_spend", 1);
  } else {
    // Other places start from the room's full prize and run to what was actually won, for example
    // from 500 to 50. With no room the count starts at 0.
    const float prize = room ? float(RoomManager::Prize(*room)) : 0;
    commonBar->ScheduleAction(ActionPrize, prize, float(game->winnings), PrizeCountSeconds);
  }
}

// Needs no Live check because it touches only the label. The scale is read now, since the prize
// count may have shrunk the label to fit.
void ScoresLayer::AnimateLayer2b(float) { Ui::Throb(prizeLabel, prizeLabel->getScale(), ThrobFactor, ThrobSeconds); }

// The balances were written when the screen was built; here the top bar shows them arrive.
void ScoresLayer::AnimateLayer3(float) {
  if (!Live()) return;
  layers[3]->setVisible(true);
  if (credited) {
    commonBar->xpBalanceChanged(nullptr);
    commonBar->coinBalanceChanged(nullptr);
  }
  // Depends on the place alone, so the coins also fly when the screen is rebuilt and nothing is
  // credited.
  if (game->position == 1) FlyCoins();
}

void ScoresLayer::FlyCoins() {
  const float s = MyScaleFull;
  const eng::Vec2 target = commonBar->coinLayer->getPosition();
  // Coins stand 270 units apart from 405 left of the middle: -405, -135, 135, 405.
  for (int i = 1; i <= FlyingCoins; i++) {
    eng::Sprite* coin =
        Ui::AddSprite(layers[3], "gfx/coin.png", At(0.5f * Width - 405 * s + 270 * s * float(i - 1), coinStartY), s,
                      eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 5);
    coin->setOpacity(0);
    // Up 40 units and down 40 again, so the hop itself ends at the height it began.
    eng::Action* bounce =
        eng::Sequence::create({eng::EaseOut::create(eng::MoveBy::create(0.2f, eng::Vec2(0, 40 * s)), 1.5f),
                               EaseBounceOut2::create(eng::MoveBy::create(0.7f, eng::Vec2(0, -40 * s)), 0.7f)});
    // Runs alongside the hop: wait 0.5 s, grow for 0.2 s, then shrink to nothing while moving to
    // the bar. The sprite removes itself after 1.1 s, so no one needs to keep track of it.
    eng::Action* toBar =
        eng::Sequence::create({eng::DelayTime::create(0.5f), eng::ScaleTo::create(0.2f, 2 * s),
                               eng::Spawn::create({eng::ScaleTo::create(0.4f, 0), eng::MoveTo::create(0.3f, target)}),
                               eng::RemoveSelf::create()});
    // The delay grows by 0.12 s per coin so that they leave one after another; the first is gone
    // after 1.22 s, the third after 1.46 s.
    coin->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.12f * float(i)),
         eng::Spawn::create({eng::FadeIn::create(0.4f), static_cast<eng::FiniteTimeAction*>(bounce),
                             static_cast<eng::FiniteTimeAction*>(toBar)})}));
  }
}

// The action numbers of the stats are consecutive, which lets menuCallback get the bar's index
// back by subtracting ActionStat0.
void ScoresLayer::AnimateLayer4(float) { ShowStat(0, ActionStat0 + 0); }
void ScoresLayer::AnimateLayer5(float) { ShowStat(1, ActionStat0 + 1); }
void ScoresLayer::AnimateLayer6(float) { ShowStat(2, ActionStat0 + 2); }
void ScoresLayer::AnimateLayer7(float) { ShowStat(3, ActionStat0 + 3); }
void ScoresLayer::AnimateLayer8(float) { ShowStat(4, ActionStat0 + 4); }
void ScoresLayer::AnimateLayer9(float) { ShowStat(5, ActionStat0 + 5); }

void ScoresLayer::ShowStat(int index, int action) {
  MyStatUI& bar = statBars[index];
  // A slot for which the game has no stat line stays hidden.
  if (!Live() || !bar.stat) return;
  layers[4 + index]->setVisible(true);
  commonBar->ScheduleAction(action, 0, float(bar.stat->value), StatCountSeconds);
  if (bar.stat->isNewRecord) {
    bar.badge->setVisible(true);
    Ui::Throb(bar.badge, bar.badge->getScale(), ThrobFactor, ThrobSeconds);
  }
}

// A new record fills the bar completely; any other value fills its share of the record.
void ScoresLayer::UpdateStat(MyStatUI* bar, float value) {
  if (bar->program && bar->progressLocation >= 0) {
    // A uniform is set on the program in use, so this must come before the next line.
    bar->program->use();
    bar->program->setUniform1f(bar->progressLocation, value / bar->fullScale);
  }
  // The first call, from BuildSummary, comes before the label is made. The number drops its
  // fraction, so 3.9 shows as 3.
  if (bar->valueLabel) bar->valueLabel->SetText(std::to_string(int(value)));
}

void ScoresLayer::TapToContinue(float) {
  // Set before the early returns, so a tap moves on whether or not a feature was unlocked.
  stage = StageTap;
  layers[10]->setVisible(true);
  if (XPLevel <= levelAtStart) return;
  const std::string key = VexelUtil::FeatureNewlyUnlocked(levelAtStart, XPLevel);
  if (key.empty()) return;
  // The lookup throws for an unknown key, so every key that FeatureNewlyUnlocked returns must be
  // in MyFeatures.
  const std::string level = std::to_string(MyFeatures.at(key).level);
  std::string text = VexelUtil::StrReplace(VexelUtil::DirectText("unlocked_feature_text"), "{level}", level);
  text = VexelUtil::StrReplace(text, "{feature}", VexelUtil::DirectText(key));
  commonBar->GetDialog()->Show(DialogUnlockedFeature, "unlocked_feature", text, "msg_ok");
  hasShownFeatureDialog = true;
  VexelUtil::AnalyticsRecordEvent("LevelUp:" + std::to_string(XPLevel));
}

// Moves on for a player who never taps. The stage check keeps the timer from doing it again once
// the browsing stage has been reached.
void ScoresLayer::ContinueAnyway(float) {
  if (stage != StageBrowse) GoDisplayStage2();
}

// --- the summary's values

// The score runs from 0.3 W to the split; the position word starts after it.
void ScoresLayer::ShowScore(int value) {
  const float s = MyScaleFull;
  scoreLabel->SetText(std::to_string(value));
  scoreLabel->FitWidth(1.45f * s, (SummarySplit - 0.3f) * Width - SummaryMarginDesign * s);
}

// The count stands after the value's full width: tucked into it, a wide digit ("2") ran under the
// slash. Value and count shrink together when both would pass the screen's edge.
void ScoresLayer::ShowPosition(int value) {
  const float s = MyScaleFull, gap = CountGapDesign * s;
  positionLabel->SetText(std::to_string(value));
  // An earlier step may have left both labels shrunk. The huge limit restores their full scale, so
  // that the widths measured below are the natural ones.
  positionLabel->FitWidth(1.45f * s, 1e9f);
  playerCountLabel->FitWidth(0.5f * s, 1e9f);
  const float room = 0.2f * Width - SummaryMarginDesign * s;
  const float natural = positionLabel->GetWidth() + gap + playerCountLabel->GetWidth();
  // One factor for value, gap and count keeps their proportions. With 200 units of room and a
  // natural width of 250, f is 0.8 and the whole fits exactly.
  const float f = natural > room ? room / natural : 1;
  positionLabel->FitWidth(1.45f * s * f, 1e9f);
  playerCountLabel->FitWidth(0.5f * s * f, 1e9f);
  playerCountLabel->setPositionX(positionLabel->getPositionX() + positionLabel->GetWidth() + gap * f);
}

// --- the top bar's callback: count-up steps and dialog answers

void ScoresLayer::menuCallback(eng::Node* sender) {
  // The bar is given this callback while it is being created, before commonBar is set.
  if (!commonBar) return;
  // The sender tells the two uses apart: the bar itself means a count-up step, its dialog means an
  // answer.
  if (sender == commonBar) {
    const MyAction* a = commonBar->Stepping();
    if (!a) return;
    const int value = int(a->value);
    switch (a->action) {
      case ActionScore:
        ShowScore(value);
        break;
      case ActionPosition:
        ShowPosition(value);
        break;
      case ActionPrize:
        prizeLabel->setString(VexelUtil::FormatNumber(value, true));
        // Fitted at every step from the original scale, because the text gets longer or shorter as
        // the number changes.
        Ui::FormatNodeMaxWidth(prizeLabel, prizeScale, 400 * MyScaleFull);
        break;
      default:
        // The stat gets the unrounded value, so the bar fills smoothly while its number moves in
        // whole steps.
        if (a->action >= ActionStat0 && a->action < ActionStat0 + StatCount)
          UpdateStat(&statBars[a->action - ActionStat0], a->value);
        break;
    }
    return;
  }
  DialogLayer* dialog = commonBar->GetDialog();
  if (sender != dialog) return;
  if (DialogLayer::HandleGenericDialog(dialog->clickedNo)) return;
  // Closing the unlocked-feature message leads straight on to the rating question.
  if (DialogCurrent == DialogUnlockedFeature)
    dialog->Show(DialogRateApp, "msg_rate", "msg_rate_text", "msg_no_thanks|msg_sure");
}

// --- touches and the back key

bool ScoresLayer::touchBegan(eng::Touch* touch) {
  touchTaken = false;
  if (stage == StageSummary) return false;
  if (stage == StageTap) {
    // This touch is used up by the change of stage; returning false keeps it from also starting a
    // drag or a tap on the list.
    GoDisplayStage2();
    return false;
  }
  // With no game there is no list to scroll, so any touch goes back.
  if (!game) {
    VexelUtil::PrevScene(1);
    return false;
  }
  // A finger on the list stops its glide and its settling, so neither fights the drag.
  unschedule(&ScoresLayer::deaccelerateScrolling);
  if (listLayer) listLayer->stopAllActions();
  scroll.Began(touch->getLocation(), [this](eng::Vec2 p) { return GetScrollItem(p); });
  touchTaken = true;
  return true;
}

void ScoresLayer::touchMoved(eng::Touch* touch) {
  if (touchTaken) scroll.Moved(touch->getDelta());
}

void ScoresLayer::touchEnded(eng::Touch* touch) {
  if (!touchTaken) return;
  touchTaken = false;
  unschedule(&ScoresLayer::CheckTouchBeganDelay);
  bool glide = false;
  MyScrollItem* hit = scroll.Ended(
      touch->getLocation(), [this](eng::Vec2 p) { return GetScrollItem(p); }, &glide);
  // A release that flings the list counts as scrolling, so the item under the finger is not
  // activated.
  if (glide) {
    schedule(&ScoresLayer::deaccelerateScrolling);
    return;
  }
  if (hit) PerformTool(hit);
}

void ScoresLayer::touchCancelled(eng::Touch*) {
  touchTaken = false;
  // A cancelled touch must not activate anything. A list caught in mid-drag is settled on a row,
  // without a glide.
  scroll.tap.touched = nullptr;
  if (scroll.dragging) SnapToRow();
  scroll.dragging = false;
}

void ScoresLayer::keyBackClicked() {
  // The bar has the first say on the back key. If it does not use it, the key leaves only from the
  // browsing stage and does nothing during the summary.
  if (commonBar && commonBar->KeyBackClicked()) return;
  if (stage == StageBrowse) VexelUtil::PrevScene(1);
}
