/*
 * Builds the top bar once, then keeps it in step with the global balances and the connection state
 * through notifications, which it receives between onEnter and onExit. A balance notice becomes a
 * timed action; UpdateActions steps it and hands each value to SetCoins or SetXPLevel, or to the
 * owner's callback for other numbers. Connection notices drive the overlay, its time-out and the
 * no-network dialog. Touches find an item through GetScrollItem and act through PerformTool,
 * unless the store or a dialog is open. coinsShown and xpShown hold what is on screen, which can
 * trail Balances while a count runs.
 */
#include "ui/CommonLayer.h"

#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "frame/DeviceMetrics.h"
#include "frame/PlayerIdentity.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "net/Connection.h"

namespace {
constexpr uint8_t DimOpacity = 150;
constexpr float CoinItemGrowDesign = 34;
// onExit unsubscribes by this list, so it has to name the same notifications as onEnter.
const char* const Observed[] = {"coin_balance_changed", "xp_balance_changed", "isConnecting",
                                "isConnected",          "isDisconnected",     "purchase_changed"};
}  // namespace

CommonLayer* CommonLayer::create(float h, MenuCallback callback, bool showPlayer, bool showBar) {
  auto* c = new CommonLayer();
  c->init();
  c->autorelease();
  const float s = MyScaleFull;
  c->h = h;
  c->callback_ = callback;
  // Layout is given from the top of the screen, while nodes are placed from the bottom, so y is
  // flipped here.
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };

  // The dialog takes every touch first, so it is also drawn above everything, the store included.
  c->dialog = DialogLayer::create(callback);
  c->addChild(c->dialog, DialogZ);
  c->baseLayer = eng::Node::create();
  c->addChild(c->baseLayer);
  c->barLayer = eng::Node::create();
  c->barLayer->setVisible(showBar);
  c->baseLayer->addChild(c->barLayer);
  c->coinLayer = eng::Node::create();
  c->coinLayer->setAnchorPoint(eng::Vec2(0, 0));
  c->baseLayer->addChild(c->coinLayer);

  // With the player's panel shown, the XP bar and star move 45 units right and 67 up, which leaves
  // the row at h to the name.
  const float dx = showPlayer ? 45 * s : 0, dy = showPlayer ? -67 * s : 0;
  if (showPlayer) {
    eng::Sprite* bg = Ui::AddSpriteWidth(c->barLayer, "gfx/bg_avatar.png", at(415 * s, h - 50 * s), 850 * s,
                                         eng::Vec2(0.5f, 0.5f), 0);
    Ui::AddText(c->barLayer, MyPlayerName, "", at(260 * s + dx, h + 2 * s), 0.4f * s, eng::Vec2(0.5f, 0.5f),
                eng::Color3B::White, 1);
    MyPlayer me(MyPlayerId, MyPlayerName, XPLevel, MyAvatar);
    MyGame::DrawAvatar(c->barLayer, at(680 * s, h - 50 * s), &me, 160 * s, false, true, 1.0f);
    c->items.push_back(MyScrollItem(KindProfile, Ui::GetRect(bg)));
  }
  Ui::AddSpriteWidth(c->barLayer, "gfx/bar_outer.png", at(240 * s + dx, h + dy), 400 * s, eng::Vec2(0.5f, 0.5f),
                     eng::Color3B::Black, 1);
  // The frame is fetched as the layer's newest child, so nothing may be added to barLayer between
  // the call above and this line.
  eng::Sprite* outer = static_cast<eng::Sprite*>(c->barLayer->getChildren().back());
  c->innerBar = Ui::AddSpriteWidth(c->barLayer, "gfx/bar_inner_green.png", at(240 * s + dx, h + dy), 400 * s,
                                   eng::Vec2(0.5f, 0.5f), 2);
  // The fill takes over the frame's scale in place of the one derived from its own width, so both
  // images are enlarged by the same factor.
  c->innerBar->setScale(outer->getScaleX(), outer->getScaleY());

  // The level has to be computed before the star is chosen, because GetStarPath is given XPLevel.
  MyLevel::CalcXPLevel(Balances[BalanceXP]);
  Ui::AddSpriteWidth(c->barLayer, MyGame::GetStarPath(XPLevel), at(440 * s + dx, h - 10 * s + dy), 120 * s,
                     eng::Vec2(0.5f, 0.5f), 3);
  c->levelLabel = Ui::AddText(c->barLayer, "", "MuseoSans_700_outline", at(440 * s + dx, h - 10 * s + dy),
                              MyScale * 0.35f, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 4);
  // The uniform's location is looked up once here. SetXPLevel below needs the label, the program
  // and the location, so it comes after all three.
  c->barProgram = Ui::AddShader(c->innerBar, "progress");
  c->progressLocation = c->barProgram->getUniformLocation("u_progress");

  c->SetXPLevel(Balances[BalanceXP]);
  c->SetCoins(Balances[BalanceCoins]);

  // At 100 the purchase dimmer covers the bar and the connecting overlay (20) but stays below the
  // store and the dialog.
  c->busyDimmer = Ui::AddRect(c, eng::Rect(0, 0, Width, Height), eng::Color3B::Black, 100);
  c->busyDimmer->setOpacity(DimOpacity);
  c->busyDimmer->setVisible(false);

  c->connecting = eng::Node::create();
  c->addChild(c->connecting, 20);
  Ui::AddRect(c->connecting, eng::Rect(0, 0, Width, Height), eng::Color3B::Black, 0)->setOpacity(DimOpacity);
  c->connectingLabel = Ui::AddText(c->connecting, "Connecting", "", eng::Vec2(Width / 2, 0.1f * Height), 0.6f * s,
                                   eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 20);
  c->connecting->setVisible(false);

  c->store = StoreLayer::create([](eng::Node*) {});
  c->addChild(c->store, StoreZ);
  return c;
}

CommonLayer::~CommonLayer() {
  if (coinPicture) coinPicture->release();
}

void CommonLayer::onEnter() {
  eng::Layer::onEnter();
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
  auto* nc = eng::NotificationCenter::getInstance();
  nc->addObserver(this, &CommonLayer::coinBalanceChanged, "coin_balance_changed");
  nc->addObserver(this, &CommonLayer::xpBalanceChanged, "xp_balance_changed");
  nc->addObserver(this, &CommonLayer::isConnecting, "isConnecting");
  nc->addObserver(this, &CommonLayer::isConnected, "isConnected");
  nc->addObserver(this, &CommonLayer::isDisconnected, "isDisconnected");
  nc->addObserver(this, &CommonLayer::purchaseChanged, "purchase_changed");
}

void CommonLayer::onExit() {
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  for (const char* name : Observed) eng::NotificationCenter::getInstance()->removeObserver(this, name);
  unschedule(&CommonLayer::UpdateActions);
  // The flag has to fall together with the timer; otherwise ScheduleAction would take the timer as
  // running and not start it after the layer enters again.
  actionsScheduled = false;
  eng::Layer::onExit();
}

void CommonLayer::CalcXPLevel(int xp) { MyLevel::CalcXPLevel(xp); }

// Recomputes the level from the total XP, then shows its number and its partial progress. A
// negative location means the shader has no such uniform, and the bar is then left alone. xpShown
// becomes the start of the next count-up.
void CommonLayer::SetXPLevel(int xp) {
  MyLevel::CalcXPLevel(xp);
  if (levelLabel) levelLabel->setString(std::to_string(XPLevel));
  if (barProgram && progressLocation >= 0) barProgram->setUniform1f(progressLocation, XPLevelPartial);
  xpShown = xp;
}

// Replaces the coin picture by a new one for this amount and records the amount as the start of
// the next count-up. The layer sits at the picture's centre, so the right edge stays 40 scaled
// units from the screen edge however wide the number gets.
void CommonLayer::SetCoins(int coins) {
  const float s = MyScaleFull;
  if (coinPicture) {
    coinLayer->removeChild(coinPicture);
    // Leaving the parent drops the parent's reference; this drops the bar's own one, which the
    // destructor gives back for the last picture.
    coinPicture->release();
  }
  coinPicture = Ui::GetCoinFrame(coins, true);
  coinPicture->setScale(s);
  const float pw = coinPicture->getContentSize().width * s, ph = coinPicture->getContentSize().height * s;
  coinLayer->setPosition(Width - pw / 2 - 40 * s, Height - h);
  coinPicture->setPosition(0, 0);
  coinLayer->addChild(coinPicture);
  coinsShown = coins;
  // The touch area is added once, from the first picture, so counting does not append an item at
  // every step. It is measured from the top of the screen, hence h and not Height - h, and grows
  // by 34 scaled units on each side: at scale 1 a 200 by 80 picture gives 268 by 148.
  if (!hasCoinItem) {
    hasCoinItem = true;
    const float g = CoinItemGrowDesign * s;
    items.push_back(MyScrollItem(
        KindCoins, eng::Rect(coinLayer->getPositionX() - pw / 2 - g, h - ph / 2 - g, pw + 2 * g, ph + 2 * g)));
  }
}

void CommonLayer::ShowStore(BalanceType type, bool notEnough) { store->Show(type, notEnough); }

// The back key answers what is on top. A dialog sits above the store and the screen, and a screen
// that went back under it would take the dialog away unanswered; its first button answers it instead,
// as on the game screen. The extra-time offer is answered only by touch.
bool CommonLayer::KeyBackClicked() {
  if (dialog && dialog->IsShowing()) {
    if (DialogCurrent != DialogExtraTime) dialog->SetClickedNo(0);
    // The key counts as used even when the extra-time offer ignores it, so the screen below does
    // not act on it.
    return true;
  }
  if (!store->IsShowing()) return false;
  store->Hide();
  return true;
}

// Starts an animation, first dropping one that runs for the same number, so two never fight over
// one display. The loop runs backwards so that an erase does not shift entries still to be
// visited. All animations share one timer, started here if it is idle.
void CommonLayer::ScheduleAction(int action, float from, float to, float duration) {
  for (size_t i = actions.size(); i-- > 0;)
    if (actions[i].action == action) actions.erase(actions.begin() + long(i));
  actions.emplace_back(action, from, to, duration);
  if (!actionsScheduled) {
    schedule(&CommonLayer::UpdateActions, ActionStep);
    actionsScheduled = true;
  }
}

void CommonLayer::UpdateActions(float) {
  for (size_t i = actions.size(); i-- > 0;) {
    if (i >= actions.size()) continue;  // the owner's callback may have started or dropped animations
    bool finished = actions[i].Update();
    // The callback may call ScheduleAction, which can erase or move entries, so the step works on
    // a copy. stepping points to that copy and is set just for the length of the callback.
    MyAction current = actions[i];
    if (current.action == ActionCoins) {
      SetCoins(int(current.value));
    } else if (current.action == ActionXP) {
      SetXPLevel(int(current.value));
    } else {
      stepping = &current;
      if (callback_) callback_(this);
      stepping = nullptr;
    }
    // After the callback, index i may hold another animation. Comparing action and start time
    // keeps a fresh one alive: if the callback restarts the single running action, the new entry
    // lands at index 0 with a later start and must not be erased for the old one's end.
    if (finished && i < actions.size() && actions[i].action == current.action &&
        actions[i].start.tv_sec == current.start.tv_sec && actions[i].start.tv_usec == current.start.tv_usec)
      actions.erase(actions.begin() + long(i));
  }
  // An idle bar needs no timer; the next ScheduleAction starts it again.
  if (actions.empty()) {
    unschedule(&CommonLayer::UpdateActions);
    actionsScheduled = false;
  }
}

// Counts from the number on display and not from the old balance. If a count from 100 to 200 has
// reached 120 when the balance becomes 250, the new count runs from 120 to 250 without a jump.
void CommonLayer::coinBalanceChanged(eng::Ref*) {
  ScheduleAction(ActionCoins, float(coinsShown), float(Balances[BalanceCoins]), BalanceCountSeconds);
}

void CommonLayer::xpBalanceChanged(eng::Ref*) {
  ScheduleAction(ActionXP, float(xpShown), float(Balances[BalanceXP]), BalanceCountSeconds);
}

// Reads the global flag and not the notification's argument, so the flag has to be set before the
// notice is posted.
void CommonLayer::purchaseChanged(eng::Ref*) { busyDimmer->setVisible(IsPurchaseOn); }

void CommonLayer::isConnecting(eng::Ref*) {
  connecting->setVisible(true);
  if (!isScheduled(&CommonLayer::updateConnecting)) schedule(&CommonLayer::updateConnecting, ConnectingDotSeconds);
  // The time-out counts from the first attempt this bar saw, not from a repeated one.
  if (!isScheduled(&CommonLayer::NoNetworkDelay)) scheduleOnce(&CommonLayer::NoNetworkDelay, NoNetworkSeconds);
}

void CommonLayer::updateConnecting(float) {
  if (!IsConnecting) return;
  // Cycles 2, 3, 4, 1, which shows one, two, three and then no dots. While IsConnecting is false
  // the early return keeps the label as it is, so a text cleared by the time-out stays cleared.
  connectingDots = connectingDots % 4 + 1;
  connectingLabel->setString(VexelUtil::CheckStrings("Connecting") + std::string(size_t(connectingDots - 1), '.'));
}

void CommonLayer::NoNetworkDelay(float) {
  if (HasConnected) return;
  connectingLabel->setString("");
  // Has to be false before the next dot step, which would otherwise write "Connecting" again
  // behind the dialog.
  IsConnecting = false;
  dialog->Show(DialogNoNetwork, "no_network", "no_network_text", "msg_retry");
}

void CommonLayer::isConnected(eng::Ref*) {
  unschedule(&CommonLayer::NoNetworkDelay);
  connecting->setVisible(false);
  unschedule(&CommonLayer::updateConnecting);
  // DialogCurrent keeps its value after a dialog closes, so both tests are needed; another open
  // dialog stays for the player to answer.
  if (dialog->IsShowing() && DialogCurrent == DialogNoNetwork) dialog->Hide();
}

// A connection the host has given up on shows what a connection that never came shows: the no-network
// dialog, whose retry asks again; so does a rejoin the server was too busy for, which may be taken
// later. A refused join is the screen's to answer (retrying it gets the same answer), and so is a
// lobby's join the server was too busy for (the lobby says nobody can be found), so the bar only
// stops saying "Connecting".
void CommonLayer::isDisconnected(eng::Ref* kind) {
  // The time-out is stopped first, or it could still open the no-network dialog for a refusal that
  // the screen answers itself.
  unschedule(&CommonLayer::NoNetworkDelay);
  unschedule(&CommonLayer::updateConnecting);
  connecting->setVisible(false);
  connectingLabel->setString("");
  auto* text = dynamic_cast<eng::RefString*>(kind);
  // Without a reason text, or without a join to repeat, there is nothing to retry and hiding the
  // overlay is enough.
  if (!text || JoinId.empty()) return;
  const bool busyRejoin =
      text->getString() == Connection::GoneBusy && Connection::HasPrefix(JoinId, Connection::SubroomPrefix);
  if (text->getString() != Connection::GoneLost && !busyRejoin) return;
  // Show would stack a second box over the one already open.
  if (dialog->IsShowing() && DialogCurrent == DialogNoNetwork) return;
  dialog->Show(DialogNoNetwork, "no_network", "no_network_text", "msg_retry");
}

// Returns the first match, so the profile panel, added before the coins, wins where they overlap.
// The pointer leads into items and holds until that vector changes.
MyScrollItem* CommonLayer::GetScrollItem(eng::Vec2 point) {
  for (MyScrollItem& i : items) {
    // The player's panel hidden by its screen (the lobby's waiting panel) opens nothing.
    if (i.kind == KindProfile && !barLayer->isVisible()) continue;
    if (Ui::Contains(i.rect, point)) return &i;
  }
  return nullptr;
}

void CommonLayer::PerformTool(MyScrollItem* item) {
  Ui::PlayEffect("click", 1);
  if (item->kind == KindProfile) {
    VexelUtil::NextScene(SceneProfile, "", TransitionNone);
  } else if (item->kind == KindCoins) {
    VexelUtil::AnalyticsRecordEvent("Coins");
    ShowStore(BalanceCoins, false);
  }
}

bool CommonLayer::touchBegan(eng::Touch* touch) {
  // Cleared before any refusal, so an item from an earlier touch cannot linger. The result is true
  // only on an item, which leaves other touches unclaimed by the bar.
  touch_.touched = nullptr;
  // The tutorial's game screen hides its bar: a hidden bar takes nothing. Under an open store or
  // dialog the bar is covered.
  if (!isVisible() || !touchEnabled) return false;
  if (store->IsShowing() || dialog->IsShowing()) return false;
  touch_.Began(touch->getLocation(), [this](eng::Vec2 p) { return GetScrollItem(p); });
  return touch_.touched != nullptr;
}

void CommonLayer::touchMoved(eng::Touch* touch) { touch_.Moved(touch->getDelta()); }

void CommonLayer::touchEnded(eng::Touch* touch) {
  MyScrollItem* hit = touch_.Ended(touch->getLocation(), [this](eng::Vec2 p) { return GetScrollItem(p); });
  // The touch state is reset before the action, which may open the store or change the scene.
  touch_.touched = nullptr;
  if (hit) PerformTool(hit);
}
