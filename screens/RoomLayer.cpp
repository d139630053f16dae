/*
 * Runs the lobby, from the room carousel to the start of a matched game. create builds the
 * controls, tips and logo; StartDelay then calls ShowRooms, and updateRooms builds room panels as
 * they come near the screen. Tapping an affordable room leads through PerformTool to EnterRoom,
 * which connects, and from there SocketMsgResult drives the match by message prefix: greeting,
 * joined room, opponent, start. The flags busy and started, with roomEntered, decide which
 * messages still count. The entry fee is taken at the start message, not at the tap.
 */
#include "screens/RoomLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "economy/MyLevel.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Preload.h"
#include "engine/Texture.h"
#include "frame/DeviceMetrics.h"
#include "frame/PlayerIdentity.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "game/MySquare.h"
#include "net/Connection.h"
#include "net/LobbyMessages.h"
#include "rules/BoardRules.h"
#include "rules/RoomCatalog.h"
#include "screens/GameLayer.h"

// Kept outside the layer because the lobby is created anew on return; the XP count-up runs for the
// first one.
bool HasAnimatedXP = false;
// When true, the rooms come at once, without the logo or its delay.
bool DevHideLogo = false;

namespace {
// onExit unregisters by this list, so it must name the same notifications that onEnter registers.
const char* const Observed[] = {"socket_msg", "onResume", "hint_balance_changed"};
const eng::Color3B HintsTint(0x01, 0x89, 0xCA);
constexpr unsigned char SeparatorOpacity = 60;
constexpr int TagSlide = 201;  // the rooms layer's entrance, snap and centring moves

}  // namespace

// --- building

eng::Scene* RoomLayer::scene() {
  eng::Scene* s = eng::Scene::create();
  s->addChild(create());
  return s;
}

RoomLayer::~RoomLayer() = default;

RoomLayer* RoomLayer::create() {
  auto* r = new RoomLayer();
  r->init();
  r->autorelease();
  const float u = MyScaleFull;
  r->setKeypadEnabled(true);

  r->backdrop = eng::Sprite::create("gfx/backdrop.jpg");
  eng::Size bs = r->backdrop->getContentSize();
  // The larger ratio covers the whole screen and lets the rest hang over: a 1000 x 1000 picture on
  // 1080 x 1920 is scaled by 1.92, not 1.08, which would leave gaps above and below.
  if (bs.width > 0 && bs.height > 0) r->backdrop->setScale(std::max(Width / bs.width, Height / bs.height));
  r->backdrop->setPosition(Width / 2, Height / 2);
  r->addChild(r->backdrop, -1);

  r->controlsLayer = eng::Node::create();
  r->addChild(r->controlsLayer, 5);
  r->roomsLayer = eng::Node::create();
  r->addChild(r->roomsLayer, 2);
  r->controlRow = 120 * u + HeightStatus;
  // Layout here is measured from the top, while engine positions start at the bottom.
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };

  eng::Sprite* free = Ui::AddSpriteWidth(r->controlsLayer, "gfx/btn_free_coins.png", at(255 * u, r->controlRow),
                                         520 * u, eng::Vec2(0.5f, 0.5f), 0);
  r->controlItems.push_back(MyScrollItem(KindFreeCoins, Ui::GetRect(free)));
  r->freeCoinsLayer = eng::Node::create();
  r->controlsLayer->addChild(r->freeCoinsLayer, 1);
  r->freeCoinsLabel =
      Ui::AddText(r->freeCoinsLayer, "Free Coins", "MuseoSans_700_shadow", at(215 * u, r->controlRow + 6 * u), 0.4f * u,
                  eng::Vec2(0.5f, 0), eng::Color3B::White, 0);
  r->countdownLabel = Ui::AddText(r->freeCoinsLayer, "", "MuseoSans_700_shadow", at(215 * u, r->controlRow + 6 * u),
                                  0.25f * u, eng::Vec2(0.5f, 1), eng::Color3B::White, 0);

  r->commonBar = CommonLayer::create(
      Height - 100 * u, [r](eng::Node* sender) { r->menuCallback(sender); }, true, true);
  r->addChild(r->commonBar, 10);
  if (!DevHideLogo) {
    // The controls wait above the screen and the bar below it while the logo shows; ShowRooms
    // slides both back to 0.
    r->controlsLayer->setPositionY(300 * u);
    r->commonBar->baseLayer->setPositionY(-300 * u);
  }
  r->UpdateFreeCoins();

  const float settingsX = Width - 125 * u;
  eng::Sprite* settings = Ui::AddSpriteWidth(r->controlsLayer, "gfx/btn_settings.png", at(settingsX, r->controlRow),
                                             180 * u, eng::Vec2(0.5f, 0.5f), 0);
  r->controlItems.push_back(MyScrollItem(KindSettings, Ui::GetRect(settings)));

  // The hints button is centred in the gap between its neighbours' edges. With Width 1242 and u 1
  // the gap runs from 515 to 1027, so its centre is 771.
  const float freeRight = 255 * u + Ui::GetRect(free).size.width / 2;
  const float settingsLeft = settingsX - Ui::GetRect(settings).size.width / 2;
  const float hintsX = (freeRight + settingsLeft) / 2;
  eng::Sprite* hints = Ui::AddSpriteWidth(r->controlsLayer, "gfx/button_wide.png", at(hintsX, r->controlRow), 500 * u,
                                          eng::Vec2(0.5f, 0.5f), HintsTint, 0);
  r->hintsLabel = Ui::AddText(r->controlsLayer, "GET HINTS! (20)", "", at(hintsX, r->controlRow), 0.43f * u,
                              eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 1);
  r->controlItems.push_back(MyScrollItem(KindHints, Ui::GetRect(hints)));
  // Replaces the placeholder number and records it as the start of a later count.
  r->SetHints(Balances[BalanceHints]);
  r->schedule(&RoomLayer::updateFreeCoins, FreeCoinsTickSeconds);

  // The tips bar.
  WaitingPanel& p = r->panel;
  p.tipsLayer = eng::Node::create();
  r->addChild(p.tipsLayer, 6);
  p.tipBack = Ui::AddSprite(p.tipsLayer, "gfx/bg_tip.png", eng::Vec2(Width / 2, 270 * u), 1, eng::Vec2(0.5f, 0.5f),
                            eng::Color3B::White, 0);
  eng::Size ts = p.tipBack->getContentSize();
  // The bar is stretched separately in width and height, so its proportions follow the screen and
  // not the picture.
  if (ts.width > 0 && ts.height > 0) p.tipBack->setScale(0.8f * Width / ts.width, 95 * u / ts.height);
  // The wrap width is divided by the label's scale because lines are broken before scaling: 1072 /
  // 0.44 is about 2436, which shrinks back to 1072 on screen.
  p.tipLabel = eng::Label::create(VexelUtil::CheckStrings("placeholder"), Ui::GetFont(""),
                                  (Width - 170 * u) / (0.44f * u), eng::TextAlignment::Center);
  p.tipLabel->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  p.tipLabel->setPosition(Width / 2, 270 * u);
  p.tipLabel->setScale(0.44f * u);
  p.tipLabel->setColor(eng::Color3B::White);
  p.tipLabel->setOpacity(WaitingPanel::TipLabelOpacity);
  p.tipsLayer->addChild(p.tipLabel, 1);
  p.tipCounter = 1;
  r->GetNextTip();
  r->schedule(&RoomLayer::GetNextTipDelay, TipSeconds);

  // Comes after the tips bar is built, since starting at once runs ShowRooms, which hides the tips
  // layer.
  if (DevHideLogo) {
    r->StartDelay(0);
  } else {
    r->logo = Ui::AddSpriteWidth(r, "gfx/logo.png", eng::Vec2(Width / 2, Height / 2), 0.85f * Width,
                                 eng::Vec2(0.5f, 0.5f), 8);
    r->scheduleOnce(&RoomLayer::StartDelay, HasPlayedOnceSession ? LogoSecondsAfterGame : LogoSeconds);
  }

  if (!HasAnimatedXP) {
    const int xp = Balances[BalanceXP];
    // Counts up over the last XPCountUpFrom points; a smaller balance starts from 0 instead of a
    // negative number.
    r->commonBar->ScheduleAction(ActionXP, float(std::max(0, xp - XPCountUpFrom)), float(xp), XPCountUpSeconds);
    HasAnimatedXP = true;
  }
  VexelUtil::AnalyticsRecordView("Lobby");
  // The stored flag limits this notification to the first lobby, also across launches.
  if (!VexelUtil::GetPrefBool("FirstNotification", false)) {
    VexelUtil::ScheduleNotification(FirstNotificationSeconds);
    VexelUtil::SetPrefBool("FirstNotification", true);
  }
  return r;
}

void RoomLayer::StartDelay(float) {
  if (logo) logo->setVisible(false);
  ShowRooms();
}

// Picks the room the carousel opens on: the last one reached before a fee exceeds the balance.
// With fees 50, 100 and 500 and 200 coins that is index 1. The search stops at the first room that
// is too dear, so it relies on the catalogue being ordered by fee. A new player starts at 0, and
// index 0 is also the answer when even the first room costs too much.
size_t RoomLayer::StartRoomIndex() {
  if (MyRoomsAll.empty() || !VexelUtil::GetPrefBool("HasPlayedOnce", false)) return 0;
  size_t index = 0;
  for (size_t i = 1; i < MyRoomsAll.size(); i++) {
    if (Balances[BalanceCoins] < MyRoomsAll[i]->entryFee) break;
    index = i;
  }
  return index;
}

void RoomLayer::ShowRooms() {
  // A second call would add the rooms again, and an empty catalogue would leave no last room to
  // measure the scroll limit from.
  if (!rooms.empty() || MyRoomsAll.empty()) return;
  schedule(&RoomLayer::updateRooms, RoomsUpdateSeconds);
  Ui::PlayEffect("swish", 1);
  panel.tipsLayer->setVisible(false);

  // The panel is sized by width first; when that makes it too high for the screen, the height is
  // fixed instead and the width follows from it, so the proportions stay the same.
  panelW = 0.9f * Width;
  panelH = PanelAspect * panelW;
  if (panelH / Height > MaxPanelHeightShare) {
    panelH = SquatPanelHeightShare * Height;
    panelW = panelH / PanelAspect;
  }
  // Neighbours overlap slightly: with Width 1000 and panels of 900 the centres are 890 apart.
  const float step = panelW - 0.01f * Width;
  panelTop = (Height - panelH) / 2;
  // Room for the whole catalogue is taken up front, so the entries do not move while they are
  // added; roomEntered later points into this vector.
  rooms.reserve(MyRoomsAll.size());
  for (size_t i = 0; i < MyRoomsAll.size(); i++) {
    const float x = Width / 2 + float(i) * step;
    rooms.emplace_back(MyRoomsAll[i], x, eng::Rect(x - panelW / 2, panelTop, panelW, panelH));
    MyRoomUI& ui = rooms.back();
    ui.layer = eng::Node::create();
    roomsLayer->addChild(ui.layer, 0);
    MyScrollItem item(KindRoom, ui.rect);
    item.index = int(i);
    item.name = MyRoomsAll[i]->id;
    roomItems.push_back(item);
  }
  // The layer moves between -scrollLimit and 0, which puts the last or the first room in the
  // centre. Three rooms 890 apart give 1780.
  scrollLimit = std::max(0.0f, rooms.back().x - Width / 2);

  const float target = -(rooms[StartRoomIndex()].x - Width / 2);
  // Starts one screen width to the left of the target, so the rooms slide in from that side.
  roomsLayer->setPositionX(target - Width);
  eng::Action* slide = eng::EaseOut::create(eng::MoveTo::create(0.25f, eng::Vec2(target, 0)), 1.5f);
  slide->setTag(TagSlide);
  roomsLayer->runAction(slide);
  // The controls wait until the rooms' slide of 0.25 seconds is over, and the bar follows them.
  controlsLayer->runAction(eng::Sequence::create(
      {eng::DelayTime::create(0.3f), eng::EaseOut::create(eng::MoveTo::create(0.1f, eng::Vec2(0, 0)), 1.5f)}));
  commonBar->baseLayer->runAction(eng::Sequence::create(
      {eng::DelayTime::create(0.37f), eng::EaseOut::create(eng::MoveTo::create(0.07f, eng::Vec2(0, 0)), 1.5f)}));
  // Run once by hand, so that the first panels exist before the slide begins and not after the
  // first scheduled tick.
  updateRooms(0);
  // The waiting panel's pictures load while the player looks at the rooms, so that the frame after
  // the tap on a room neither decodes nor waits for them.
  const MyPlayer local(-1, MyPlayerName, XPLevel, MyAvatar);
  eng::Preload::Add(WaitingPanel::Assets(&local));
}

// Panels are built only near the screen, so the lobby opens without decoding ten room pictures.
void RoomLayer::updateRooms(float) {
  if (busy) return;
  // The window reaches half a screen beyond both edges, so a panel is ready before it scrolls into
  // view. With Width 1000 and the layer at -890 the screen shows 890 to 1890 and the window covers
  // 390 to 2390.
  const float left = -roomsLayer->getPositionX() - Width / 2;
  const eng::Rect window(left, 0, Width * 2, Height);
  for (MyRoomUI& ui : rooms) {
    const bool near = ui.rect.origin.x < window.origin.x + window.size.width &&
                      ui.rect.origin.x + ui.rect.size.width > window.origin.x;
    // A panel is built once and afterwards merely hidden or shown, so scrolling back to it costs
    // no second build.
    if (near && !ui.built) BuildRoom(ui);
    ui.layer->setVisible(near);
  }
}

void RoomLayer::BuildRoom(MyRoomUI& ui) {
  const float u = MyScaleFull, w = panelW, h = panelH, y0 = panelTop;
  MyRoom* room = ui.room;
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };
  ui.built = true;
  ui.picture = Ui::AddSpriteWidth(ui.layer, room->RoomPicture(), at(ui.x, y0 + h / 2), w, eng::Vec2(0.5f, 0.5f), 0);
  ui.title = eng::Sprite::create(room->TitlePicture());
  ui.title->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  ui.title->setPosition(at(ui.x, y0 + 0.16f * h));
  // Titles are scaled by height so that they line up across rooms, whatever their widths.
  if (ui.title->getContentSize().height > 0) ui.title->setScale(0.115f * h / ui.title->getContentSize().height);
  ui.layer->addChild(ui.title, 2);

  ui.prizeLayer = eng::Node::create();
  ui.prizeLayer->setPosition(at(ui.x, y0 + 0.24f * h));
  ui.layer->addChild(ui.prizeLayer, 2);
  eng::Sprite* prizes =
      Ui::AddSpriteWidth(ui.prizeLayer, "gfx/prizes.png", eng::Vec2(0, 0), 0.794f * w, eng::Vec2(0.5f, 1), 0);
  const float prizesH = prizes->getContentSize().height * prizes->getScaleY();
  // The text hangs at three quarters of the prize picture's scaled height, below the layer's
  // origin, because the picture is anchored at its top.
  Ui::AddTextShadow(ui.prizeLayer, "Prize: " + VexelUtil::FormatNumber(RoomManager::Prize(*room), true),
                    "MuseoSans_900", eng::Vec2(0, -0.75f * prizesH), 1.2f * u, eng::Vec2(0.5f, 0.5f),
                    eng::Color3B::White, eng::Color3B::Black, 10.5f * u, 1);

  ui.detailLayer = eng::Node::create();
  ui.layer->addChild(ui.detailLayer, 1);
  static const char* const BonusLines[] = {"No bonus tiles", "Bonus letter tiles", "Bonus word tiles",
                                           "Bonus letter + word"};
  const float first = y0 + h - 390 * u;
  const std::string lines[] = {
      "Entry fee: " + VexelUtil::FormatNumber(room->entryFee, true),
      BonusLines[std::clamp(room->bonusTiles, 0, 3)],
      room->hintsAllowed == 1 ? "Hints allowed" : "No hints allowed",
  };
  for (int i = 0; i < 3; i++) {
    eng::Label* l =
        Ui::AddText(i == 0 ? ui.layer : ui.detailLayer, lines[i], "MuseoSans_700_shadow",
                    at(ui.x, first + float(i) * 120 * u), 0.48f * u, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 2);
    if (i == 0) ui.feeLabel = l;
    // Two separators for three lines: the lines are 120 units apart and a bar sits 60 below its
    // line, halfway to the next.
    if (i < 2) {
      eng::Sprite* bar = Ui::AddRect(
          ui.detailLayer,
          eng::Rect(ui.x - 0.19f * w, first + float(i) * 120 * u + 60 * u - BorderMedium / 2, 0.38f * w, BorderMedium),
          eng::Color3B::White, 1);
      bar->setOpacity(SeparatorOpacity);
    }
  }

  // The preview board: random letters on the room's shape, drawn as the game draws its board.
  const float side = 0.16f * h;
  const eng::Rect area(ui.rect.origin.x + 0.07f * w, y0 + h - 0.07f * w - side, side, side);
  std::string letters;
  // One letter per square: the game is given a string as long as the board has cells, and a string
  // of zeros of the same length.
  for (int i = 0; i < room->cols * room->rows; i++) letters += LetterMap[size_t(lrand48() % 26)];
  const int savedPlayerId = MyPlayerId;  // the throw-away game must not change whose game is current
  MyGame preview(room->id, "1_1", letters, std::string(letters.size(), '0'), "", "", savedPlayerId);
  MyPlayerId = savedPlayerId;
  std::vector<MySquare*> squares;
  eng::Node* board = eng::Node::create();
  ui.detailLayer->addChild(board, 2);
  MyGame::DrawBoard(board, &preview, area, squares, false);
  // The squares filled in by DrawBoard belong to this method; what was drawn stays with the board
  // node.
  for (MySquare* sq : squares) delete sq;
}

// --- carousel touch

MyRoomUI* RoomLayer::GetClosestRoom() {
  MyRoomUI* best = nullptr;
  // The screen's centre expressed in the rooms layer's coordinates, where the rooms' x values
  // live.
  const float centre = Width / 2 - roomsLayer->getPositionX();
  for (MyRoomUI& ui : rooms)
    if (!best || std::fabs(ui.x - centre) < std::fabs(best->x - centre)) best = &ui;
  return best;
}

// One step of the glide after a fling. The speed shrinks by FlingFriction per call; once it is at
// or below the stop value, the nearest room is eased to the centre and the schedule ends. Clearing
// dragging there also keeps the last line from moving the layer against the snap.
void RoomLayer::deaccelerateScrollingH(float) {
  const float stop = SnapSpeedDesign * MyScaleFull;
  velocity = velocity * FlingFriction;
  if (std::fabs(velocity.x) <= stop && std::fabs(velocity.y) <= stop) {
    if (MyRoomUI* ui = GetClosestRoom()) {
      roomsLayer->stopAllActions();
      eng::Action* snap = eng::EaseOut::create(eng::MoveTo::create(0.2f, eng::Vec2(-(ui->x - Width / 2), 0)), 1.5f);
      snap->setTag(TagSlide);
      roomsLayer->runAction(snap);
      dragging = false;
    }
    unschedule(&RoomLayer::deaccelerateScrollingH);
  }
  if (dragging) roomsLayer->setPositionX(std::clamp(roomsLayer->getPositionX() + velocity.x, -scrollLimit, 0.0f));
}

MyScrollItem* RoomLayer::GetScrollItem(eng::Vec2 point) {
  // Item rectangles are top-down, so the touch is flipped once here.
  const eng::Vec2 p(point.x, Height - point.y);
  // Hidden while a room is entered, the controls take no taps then.
  if (controlsLayer->isVisible())
    for (MyScrollItem& i : controlItems)
      if (i.rect.containsPoint(p)) return &i;
  // Rooms move with their layer and controls do not, so the scroll offset is removed for the rooms
  // alone.
  const eng::Vec2 q(p.x - roomsLayer->getPositionX(), p.y);
  for (MyScrollItem& i : roomItems)
    if (i.rect.containsPoint(q)) return &i;
  return nullptr;
}

bool RoomLayer::touchBegan(eng::Touch* touch) {
  moved = movedX = 0;
  deltas.clear();
  // A glide still scheduled finds zero speed on its next call and snaps to the nearest room; with
  // dragging off it no longer carries the layer along.
  velocity = eng::Vec2();
  startX = roomsLayer->getPositionX();
  dragging = false;
  touched = GetScrollItem(touch->getLocation());
  return true;
}

void RoomLayer::touchMoved(eng::Touch* touch) {
  const eng::Vec2 d = touch->getDelta();
  const float u = MyScaleFull;
  const float before = moved;
  // This sums the path in both directions, so a finger that wanders and comes back still stops
  // being a tap, while movedX keeps the signed distance that the carousel follows.
  moved += std::fabs(d.x) + std::fabs(d.y);
  movedX += d.x;
  if (before < TapSlopDesign * u && moved >= TapSlopDesign * u) touched = nullptr;
  if (dragging) {
    deltas.push_back(d.x);
    // The position is worked out from the start of the touch and not from the last clamped value,
    // so a finger that has gone 50 past the end must come back those 50 before the carousel moves.
    roomsLayer->setPositionX(std::clamp(startX + movedX, -scrollLimit, 0.0f));
  } else if (!busy && std::fabs(movedX) >= DragStartDesign * u) {
    dragging = true;
    // A drag takes the carousel from the entrance slide, a snap or a glide still running.
    roomsLayer->stopActionByTag(TagSlide);
    unschedule(&RoomLayer::deaccelerateScrollingH);
  }
}

void RoomLayer::touchEnded(eng::Touch* touch) {
  if (dragging) {
    if (deltas.empty()) return;
    // The speed is the mean of the latest moves, which evens out a single jerky one: a drag with
    // just the deltas 10, 20 and 30 starts at 20 per step if FlingSamples is at least 3.
    const size_t n = std::min(FlingSamples, deltas.size());
    float sum = 0;
    for (size_t i = deltas.size() - n; i < deltas.size(); i++) sum += deltas[i];
    velocity = eng::Vec2(sum / float(n), 0);
    schedule(&RoomLayer::deaccelerateScrollingH);
    return;
  }
  MyScrollItem* item = touched;
  touched = nullptr;
  // The release must find the same item as the press; sliding off a button before lifting cancels
  // the tap.
  if (item && GetScrollItem(touch->getLocation()) == item) PerformTool(item);
}

// A touch taken away performs nothing; a drag in progress still settles on a room.
void RoomLayer::touchCancelled(eng::Touch*) {
  touched = nullptr;
  if (dragging) {
    // With no speed the first glide step is already slow enough, so it goes straight to the snap.
    velocity = eng::Vec2();
    schedule(&RoomLayer::deaccelerateScrollingH);
  }
}

// --- tools

void RoomLayer::PerformTool(MyScrollItem* item) {
  Ui::PlayEffect("click", 1);
  switch (item->kind) {
    case KindFreeCoins:
      CheckFreeCoins();
      break;
    case KindHints:
      VexelUtil::AnalyticsRecordEvent("Hint_Lobby");
      commonBar->ShowStore(BalanceHints, true);
      break;
    case KindSettings:
      VexelUtil::NextScene(SceneSettings, "", TransitionNone);
      break;
    case KindRoom: {
      // A second tap while a room is being entered must not start another connection.
      if (busy || item->index < 0 || size_t(item->index) >= rooms.size()) break;
      MyRoomUI* ui = &rooms[size_t(item->index)];
      // Set before the balance is tested, so the room is remembered even when the store opens
      // instead.
      roomEntered = ui;
      if (Balances[BalanceCoins] >= ui->room->entryFee || DevInfiniteCoins) {
        EnterRoom(ui);
      } else {
        VexelUtil::AnalyticsRecordEvent("Coins_Lacking");
        commonBar->ShowStore(BalanceCoins, true);
      }
      break;
    }
    default:
      break;
  }
}

// The old connection is closed before JoinId changes, and the new one is opened after it, so the
// connection starts with this room's id in place. The player object is a member because AddPlayer
// receives a bare pointer to it.
void RoomLayer::EnterRoom(MyRoomUI* ui) {
  roomEntered = ui;
  VexelUtil::SocketDisconnect(true);
  JoinId = std::string(Connection::RoomPrefix) + ui->room->id;
  VexelUtil::SocketConnect();
  ShowRoomExpand();
  localPlayer = std::make_unique<MyPlayer>(-1, MyPlayerName, XPLevel, MyAvatar);
  AddPlayer(localPlayer.get());
}

void RoomLayer::SetHints(int n) {
  hintsLabel->setString("GET HINTS! (" + std::to_string(n) + ")");
  hintsShown = n;
}

void RoomLayer::hintBalanceChanged(eng::Ref*) {
  // Counts from the number on the button to the new balance over half a second; the steps come
  // back through menuCallback, which writes them with SetHints.
  commonBar->ScheduleAction(ActionHints, float(hintsShown), float(Balances[BalanceHints]), 0.5f);
}

void RoomLayer::menuCallback(eng::Node* sender) {
  if (sender == commonBar->GetDialog()) {
    const int clicked = commonBar->GetDialog()->clickedNo;
    // Dialogs common to several screens are answered first; what follows deals with the lobby's
    // own.
    if (DialogLayer::HandleGenericDialog(clicked)) return;
    switch (DialogCurrent) {
      case DialogNewVersion:
        VexelUtil::GoToStoreLink("");
        // Clearing the history first makes the new lobby the start, so going back cannot lead to
        // this one.
        Scenes.clear();
        VexelUtil::NextScene(SceneRoom, "", TransitionNone);
        break;
      case DialogFreeCoinsCollect:
        if (clicked == 0) CollectFreeCoins();
        break;
      case DialogPlayersNotFound:
        Scenes.clear();
        VexelUtil::NextScene(SceneRoom, "", TransitionNone);
        break;
      default:
        break;
    }
    return;
  }
  if (sender == commonBar) {
    // Stepping can be null, and the bar counts other values too, so the action is checked before
    // the button's text is touched.
    const MyAction* a = commonBar->Stepping();
    if (a && a->action == ActionHints) SetHints(int(a->value));
  }
}

void RoomLayer::keyBackClicked() {
  if (commonBar->KeyBackClicked()) return;
  // While a room is being entered the back key does not leave the lobby.
  if (!busy) VexelUtil::PrevScene(1);
}

void RoomLayer::OnResume(eng::Ref*) { DialogLayer::CheckRateApp(commonBar->GetDialog()); }

// --- hourly free coins

int RoomLayer::GetFreeCoinsTimeRemaining() {
  // The due time is stored as text in seconds since 2013. A missing value reads as 0, long past,
  // so the first bonus is ready at once; with 5000 stored and the clock at 4400, 600 seconds
  // remain.
  const int next = MyGame::ReadDecimal(VexelUtil::GetPrefString("NextFreeCoins", "0"));
  return std::max(0, next - VexelUtil::SecondsSince2013());
}

std::string RoomLayer::GetFreeCoinsText(bool waiting) {
  std::string text = VexelUtil::DirectText(waiting ? "free_coins_wait" : "free_coins_collect");
  text = VexelUtil::StrReplace(text, "{time}", VexelUtil::GetTimeMinsSecs2(float(GetFreeCoinsTimeRemaining())));
  return VexelUtil::StrReplace(text, "{coins}", std::to_string(CoinsHourlyBonus));
}

void RoomLayer::UpdateFreeCoins() {
  const float u = MyScaleFull;
  const int remaining = GetFreeCoinsTimeRemaining();
  if (remaining == 0) {
    countdownLabel->setString(VexelUtil::CheckStrings("Collect Now!"));
    countdownLabel->setScale(0.25f * u);
    return;
  }
  countdownLabel->setString(VexelUtil::GetTimeMinsSecs2(float(remaining)));
  countdownLabel->setScale(0.32f * u);
  DialogLayer* d = commonBar->GetDialog();
  // The countdown also runs inside an open waiting dialog. DialogCurrent is compared so that
  // another dialog's text is not overwritten.
  if (d->IsShowing() && DialogCurrent == DialogFreeCoinsWait && d->textLabel)
    d->textLabel->setString(GetFreeCoinsText(true));
}

void RoomLayer::updateFreeCoins(float) { UpdateFreeCoins(); }

void RoomLayer::CheckFreeCoins() {
  DialogLayer* d = commonBar->GetDialog();
  if (GetFreeCoinsTimeRemaining() == 0)
    d->Show(DialogFreeCoinsCollect, "hourly_bonus", GetFreeCoinsText(false), "msg_collect");
  else
    d->Show(DialogFreeCoinsWait, "hourly_bonus", GetFreeCoinsText(true), "msg_close");
}

void RoomLayer::CollectFreeCoins() {
  VexelUtil::AnalyticsRecordEvent("CollectCoins");
  Ui::PlayEffect("coin_spend", 1);
  MyLevel::IncrBalance(BalanceCoins, CoinsHourlyBonus);
  VexelUtil::ScheduleNotification(FreeCoinsIntervalSeconds);
  // The next due time counts from the moment of collecting, so coins not fetched for several
  // intervals do not add up.
  VexelUtil::SetPrefString("NextFreeCoins", std::to_string(VexelUtil::SecondsSince2013() + FreeCoinsIntervalSeconds));
  // Reads the stored time back, so it has to follow the line that writes it.
  UpdateFreeCoins();
}

// --- matchmaking messages

void RoomLayer::SocketMsgResult(eng::Ref* payload) {
  auto* text = dynamic_cast<eng::RefString*>(payload);
  // A payload that is not a string is ignored.
  if (!text) return;
  const std::string& m = text->getString();
  if (Connection::HasPrefix(m, Connection::Greeting)) {
    // A newer server makes this client unusable for play: the dialog asks for an update, and
    // IsOldVersion makes the messages after the greeting be dropped.
    if (LobbyMessages::IsServerNewer(m, VersionLocal, IsIOS)) {
      IsOldVersion = true;
      commonBar->GetDialog()->Show(DialogNewVersion, "new_version", "new_version_text", "msg_get_latest");
    } else if (busy && !started) {
      // Only a room being entered waits for opponents; a greeting in the plain lobby arms nothing.
      scheduleOnce(&RoomLayer::TimeOutPlayers, NoOpponentSeconds);
    }
    return;
  }
  if (IsOldVersion) return;
  // The server refused the join, or had no room for it: the host does not try again, so no opponent
  // can come, and the player hears so now instead of after the wait.
  if (const std::string gone = Connection::GoneKind(m);
      gone == Connection::GoneRefused || gone == Connection::GoneBusy) {
    // The pending timer marks a join still waiting. Since it is removed below, a second refusal
    // finds it gone and does not open the dialog again.
    if (!busy || started || !isScheduled(&RoomLayer::TimeOutPlayers)) return;
    eng::log("lobby join ended by the server (%s)", m.c_str());
    unschedule(&RoomLayer::TimeOutPlayers);
    TimeOutPlayers(0);
    return;
  }
  if (Connection::HasPrefix(m, LobbyMessages::JoinedRoom)) {
    // A late answer, for a room not being entered or a game already started, is dropped here.
    if (!roomEntered || !busy || started) return;
    MyGame* game = LobbyMessages::GameFromJoinedRoom(roomEntered->room->id, m);
    // A message that yields no game leaves the wait running, and the timer still ends it.
    if (!game) return;
    MyGame::SetCurrent(game);
    matched = game;
    // The game screen's pictures load during the wait for the opponent and the start delay.
    eng::Preload::Add(GameLayer::Assets(game));
    UpdatePlayersJoined();
    RestartTips();
    return;
  }
  if (Connection::HasPrefix(m, LobbyMessages::OJoin)) {
    // The rest of the message after the prefix describes the opponent; the panel is redrawn when
    // the game accepts it.
    if (GameCurrent && GameCurrent->HandleOJoin(m.substr(std::strlen(LobbyMessages::OJoin)))) UpdatePlayersJoined();
    return;
  }
  if (Connection::HasPrefix(m, LobbyMessages::OStart)) {
    // Stopped before the checks, so that a start message ends the wait even when it is then
    // ignored.
    unschedule(&RoomLayer::TimeOutPlayers);
    // A repeated start must not take the fee twice.
    if (!GameCurrent || !busy || !roomEntered || started) return;
    // The start message carries the same kind of opponent data as OJoin. If it is not accepted,
    // the method leaves before the fee is taken.
    if (!GameCurrent->HandleOJoin(m.substr(std::strlen(LobbyMessages::OStart)))) return;
    // Set before the fee is charged; the test above relies on it when the message is repeated.
    started = true;
    eng::Preload::Add(GameLayer::Assets(GameCurrent));  // with the opponent's avatar now
    UpdatePlayersJoined();
    if (panel.vs) {
      panel.vs->setVisible(true);
      Ui::Throb(panel.vs, panel.vs->getScale(), 1.3f, 1);
    }
    Ui::PlayEffect("coin_spend", 1);
    scheduleOnce(&RoomLayer::StartGameDelay, StartGameSeconds);
    // The fee is booked as a negative increase: a room costing 100 changes the balance by -100.
    MyLevel::IncrBalance(BalanceCoins, -roomEntered->room->entryFee);
    // From here JoinId names the subroom of this one game and no longer the room that EnterRoom
    // asked for.
    JoinId = std::string(Connection::SubroomPrefix) + GameCurrent->gameId;
    commonBar->coinLayer->runAction(eng::Sequence::create({eng::EaseOut::create(eng::ScaleTo::create(0.5f, 1.3f), 1.5f),
                                                           eng::EaseOut::create(eng::ScaleTo::create(0.2f, 1), 1.5f)}));
  }
}

void RoomLayer::TimeOutPlayers(float) {
  // Disconnected before the dialog opens, so no opponent is matched while the player reads it.
  // Closing the dialog starts a fresh lobby through menuCallback.
  VexelUtil::SocketDisconnect(true);
  commonBar->GetDialog()->Show(DialogPlayersNotFound, "players_not_found", "players_not_found_text", "msg_ok");
}

void RoomLayer::StartGameDelay(float) { VexelUtil::NextScene(SceneGame, "", TransitionNone); }

// --- engine

void RoomLayer::onEnter() {
  eng::Layer::onEnter();
  // Touches and notifications are taken while the lobby is on screen and given up again in onExit.
  eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, TouchPriority, true);
  auto* nc = eng::NotificationCenter::getInstance();
  nc->addObserver(this, &RoomLayer::SocketMsgResult, "socket_msg");
  nc->addObserver(this, &RoomLayer::OnResume, "onResume");
  nc->addObserver(this, &RoomLayer::hintBalanceChanged, "hint_balance_changed");
}

void RoomLayer::onExit() {
  // The two repeating timers end here, so neither the countdown nor the tips are updated after the
  // lobby is left.
  unschedule(&RoomLayer::updateFreeCoins);
  unschedule(&RoomLayer::GetNextTipDelay);
  eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
  for (const char* name : Observed) eng::NotificationCenter::getInstance()->removeObserver(this, name);
  eng::Layer::onExit();
  // Comes after the base class has finished leaving, to drop textures that nothing uses any more.
  eng::TextureCache::getInstance()->removeUnusedTextures();
}
