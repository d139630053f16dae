// The waiting panel and the tips, run by the lobby: RoomLayer's members that turn the entered room's
// panel into the waiting panel, fill the player boxes and change the tip.
#include "screens/WaitingPanel.h"

#include <algorithm>
#include <map>

#include "engine/ActionEase.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/RoomCatalog.h"
#include "screens/RoomLayer.h"

namespace {
const char* const FramePicture = "gfx/box.png";
const char* const BoxPicture = "gfx/player_box.png";
const char* const EmptyBoxPicture = "gfx/player_unknown.png";
const char* const VsPicture = "gfx/vs.png";
}  // namespace

// Positions count from the top and build on each other: T places the prizes, F the fee line under
// the scaled prizes and rowY the boxes under the fee, so a taller prizes picture pushes everything
// below it down. A width of 1000 on a tall screen gives a margin of 60, a gap of 10 and a box of
// (1000 - 120 - 10) / 2 = 435.
MyPanelLayout MyPanelLayout::For(float width, float height, float u, float prizesHeight) {
  MyPanelLayout l;
  const bool tall = height / width >= WaitingPanel::TallRatio;
  l.T = 0.15f * height;
  l.s = tall ? 0.75f : 0.6f;
  l.F = prizesHeight * l.s + l.T + 80 * u;
  l.margin = (tall ? 0.06f : 0.12f) * width;
  l.gap = 0.01f * width;
  l.box = (width - 2 * l.margin - l.gap) / 2;
  l.rowY = l.F + (tall ? 550 : 460) * u;
  return l;
}

// Tips are drawn without being put back, so none repeats until all Count of them were given; then
// the pool refills with 1 to Count. The last tip of one round can still come first in the next.
int MyTipPool::Take() {
  if (pool.empty())
    for (int i = 1; i <= Count; i++) pool.push_back(i);
  const size_t at = size_t(lrand48()) % pool.size();
  const int tip = pool[at];
  pool.erase(pool.begin() + long(at));
  return tip;
}

// Counters 1 and 3 state a fact about the game if there is one and it is not the tutorial; every
// other case takes a tip from the pool. A fact leaves the pool untouched.
std::string WaitingPanel::TipText(int counter, const MyGame* game, MyTipPool& pool) {
  const bool facts = game && !game->isTutorial;
  if (counter == 1 && facts) return "This game has " + std::to_string(game->wordMap.size()) + " possible words";
  if (counter == 3 && facts) return "The longest word in this game has " + std::to_string(game->maxLength) + " letters";
  return VexelUtil::DirectText("tip_" + std::to_string(pool.Take()));
}

std::vector<std::string> WaitingPanel::Assets(const MyPlayer* local) {
  std::vector<std::string> files = {FramePicture, BoxPicture, EmptyBoxPicture, VsPicture, Ui::GetFont("")};
  for (std::string& f : MyGame::PlayerAssets(local)) files.push_back(std::move(f));
  return files;
}

std::string WaitingPanel::FeeText(int entryFee, bool waiting) {
  std::string text = "Entry fee: " + VexelUtil::FormatNumber(entryFee, true);
  return waiting ? text + ".  Waiting for Player..." : text;
}

// --- RoomLayer: the waiting panel

void RoomLayer::ShowRoomExpand() {
  MyRoomUI* p = roomEntered;
  if (!p) return;
  const float u = MyScaleFull;
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };
  busy = true;
  // Other movement of roomsLayer ends first, because it would compete with the centring move below
  // for the same position.
  roomsLayer->stopAllActions();
  unschedule(&RoomLayer::deaccelerateScrollingH);
  dragging = false;
  controlsLayer->setVisible(false);
  if (p->detailLayer) p->detailLayer->setVisible(false);
  commonBar->barLayer->setVisible(false);
  p->layer->setLocalZOrder(zCounter++);
  p->layer->setVisible(true);
  // Shifts the whole row of rooms so that this one is centred: a room at x 1500 on a width of 1000
  // moves the row to -1000. The room's parts therefore keep p->x as their target below.
  roomsLayer->runAction(
      eng::EaseOut::create(eng::MoveTo::create(WaitingPanel::CentreSeconds, eng::Vec2(-(p->x - Width / 2), 0)), 1.5f));

  if (p->feeLabel) p->feeLabel->setString(WaitingPanel::FeeText(p->room->entryFee, true));

  // The prizes picture's height as the panel shows it.
  float prizesH = 0;
  // Only the picture's own scale counts here; the scale the prizes layer is about to take is
  // applied by MyPanelLayout::For.
  if (p->prizeLayer && !p->prizeLayer->getChildren().empty()) {
    eng::Node* pic = p->prizeLayer->getChildren().front();
    prizesH = pic->getContentSize().height * pic->getScaleY();
  }
  panel.layout = MyPanelLayout::For(Width, Height, u, prizesH);
  const MyPanelLayout& l = panel.layout;

  // The target of each part; the keys name what moves, for reading the geometry in one place.
  std::map<std::string, float> target;
  if (p->picture && p->picture->getContentSize().width > 0) {
    eng::Size ps = p->picture->getContentSize();
    // The larger ratio makes the picture cover the screen both ways, with 8% to spare: 500 x 1000
    // on a screen of 1000 x 1500 gives max(2, 1.5) * 1.08 = 2.16.
    target["spbg_s"] = std::max(Width / ps.width, Height / ps.height) * 1.08f;
  }
  target["spt_x"] = p->x;
  target["spt_y"] = 0.6f * l.T;
  if (p->title && p->title->getContentSize().width > 0)
    target["spt_s"] = 0.5f * Width / p->title->getContentSize().width;
  target["splp_x"] = p->x;
  target["splp_y"] = l.T;
  target["splp_sx"] = target["splp_sy"] = l.s;
  target["spf_x"] = p->x;
  target["spf_y"] = l.F;

  auto elastic = [](eng::ActionInterval* a) { return eng::EaseElasticOut::create(a, WaitingPanel::ElasticPeriod); };
  const float t = WaitingPanel::ExpandSeconds;
  // The key is looked for first because reading a missing one with [] would create it as 0 and
  // shrink the picture to nothing.
  if (p->picture && target.count("spbg_s")) p->picture->runAction(elastic(eng::ScaleTo::create(t, target["spbg_s"])));
  if (p->title) {
    p->title->runAction(elastic(eng::MoveTo::create(t, at(target["spt_x"], target["spt_y"]))));
    if (target.count("spt_s")) p->title->runAction(elastic(eng::ScaleTo::create(t, target["spt_s"])));
  }
  if (p->prizeLayer) {
    p->prizeLayer->runAction(elastic(eng::MoveTo::create(t, at(target["splp_x"], target["splp_y"]))));
    p->prizeLayer->runAction(elastic(eng::ScaleTo::create(t, target["splp_sx"], target["splp_sy"])));
  }
  if (p->feeLabel) p->feeLabel->runAction(elastic(eng::MoveTo::create(t, at(target["spf_x"], target["spf_y"]))));

  // The boxes fly in from the right.
  panel.boxesLayer = eng::Node::create();
  // Parked one screen width to the right, so the children can be placed at their final coordinates
  // and the move to 0 brings them in. The layer hangs on the lobby itself and is not carried along
  // by roomsLayer.
  panel.boxesLayer->setPosition(Width, 0);
  addChild(panel.boxesLayer, 7);
  panel.boxesLayer->runAction(eng::Sequence::create(
      {eng::DelayTime::create(WaitingPanel::BoxesDelay), elastic(eng::MoveTo::create(t, eng::Vec2(0, 0)))}));

  eng::Sprite* frame = Ui::AddSprite(panel.boxesLayer, FramePicture, at(Width / 2, l.rowY), 1, eng::Vec2(0.5f, 0.5f),
                                     eng::Color3B::White, 0);
  panel.boxes.clear();
  float boxH = 0;
  for (int i = 0; i < 2; i++) {
    const eng::Vec2 c = at(l.BoxCentreX(i), l.rowY);
    eng::Sprite* box = Ui::AddSpriteWidth(panel.boxesLayer, BoxPicture, c, l.box, eng::Vec2(0.5f, 0.5f), 0);
    boxH = box->getContentSize().height * box->getScaleY();
    MyPlayerBox b;
    b.placeholder = Ui::AddSpriteWidth(panel.boxesLayer, EmptyBoxPicture, c, l.box, eng::Vec2(0.5f, 0.5f), 0);
    b.rect = Ui::GetRect(box);
    panel.boxes.push_back(b);
  }
  eng::Size fs = frame->getContentSize();
  // Sized only now because the height of the boxes as drawn is not known before the loop.
  if (fs.width > 0 && fs.height > 0)
    frame->setScale((Width - 2 * l.margin) * 1.03f / fs.width, 1.05f * boxH / fs.height);
  panel.vs = Ui::AddSpriteWidth(panel.boxesLayer, VsPicture, at(Width / 2, l.rowY - 0.1f * l.box), 0.37f * l.box,
                                eng::Vec2(0.5f, 0.5f), 1);
  panel.vs->setVisible(false);
}

// Takes the first box not yet filled; a player who finds none is not drawn.
void RoomLayer::AddPlayer(MyPlayer* player) {
  if (!player) return;
  auto free = std::find_if(panel.boxes.begin(), panel.boxes.end(), [](const MyPlayerBox& b) { return !b.filled; });
  if (free == panel.boxes.end()) return;
  const float u = MyScaleFull;
  const size_t index = size_t(free - panel.boxes.begin());
  const float b = free->rect.size.width;
  const float cx = free->rect.getMidX(), cy = free->rect.getMidY();
  auto at = [](float x, float topDownY) { return eng::Vec2(x, Height - topDownY); };

  eng::Node* avatar = MyGame::DrawAvatar(panel.boxesLayer, at(cx, cy - 0.1f * b), player, 0.73f * b, false, false, 1);
  avatar->runAction(eng::Sequence::create({eng::EaseOut::create(eng::ScaleTo::create(0.15f, 1.2f), 1.5f),
                                           eng::EaseOut::create(eng::ScaleTo::create(0.1f, 1), 1.5f)}));
  MyGame::DrawLevel(panel.boxesLayer, at(cx + (index == 0 ? -0.3f : 0.3f) * b, cy - 0.35f * b), player, 0.25f * b);
  if (free->placeholder) free->placeholder->setVisible(false);
  const MyColor c = MyGame::GetLevelColor(player->level);
  eng::Label* name = Ui::AddText(panel.boxesLayer, player->name, "", at(cx, cy + 0.47f * b), 0.56f * u,
                                 eng::Vec2(0.5f, 0.5f), eng::Color3B(c.r, c.g, c.b), 0);
  // A long name keeps inside its box.
  Ui::FormatNodeMaxWidth(name, 0.56f * u, 0.9f * b);
  // Set before the test below, which would otherwise still find this box free and keep the waiting
  // text.
  free->filled = true;
  // Both boxes filled: nobody is waited for any more, and the line says only what the room costs.
  const bool waiting =
      std::any_of(panel.boxes.begin(), panel.boxes.end(), [](const MyPlayerBox& x) { return !x.filled; });
  if (!waiting && roomEntered && roomEntered->feeLabel)
    roomEntered->feeLabel->setString(WaitingPanel::FeeText(roomEntered->room->entryFee, false));
}

// Can be called again whenever players may have joined: panel.shown remembers who was handled, so
// nobody gets a second box. The id goes in before AddPlayer, so a player who finds no box is not
// tried again.
void RoomLayer::UpdatePlayersJoined() {
  if (!GameCurrent) return;
  for (MyPlayer* p : GameCurrent->players) {
    if (p->id == MyPlayerId || panel.shown.count(p->id)) continue;
    panel.shown.insert(p->id);
    AddPlayer(p);
  }
}

// --- RoomLayer: tips

void RoomLayer::GetNextTip() {
  const float u = MyScaleFull;
  // Facts are told only of the game matched in this lobby, not of the one played before it.
  const MyGame* game = matched && matched == GameCurrent ? matched : nullptr;
  const std::string text = WaitingPanel::TipText(panel.tipCounter, game, panel.tips);
  panel.tipBack->setOpacity(0);
  panel.tipBack->stopAllActions();
  panel.tipBack->runAction(eng::FadeTo::create(WaitingPanel::TipFadeSeconds, WaitingPanel::TipBackOpacity));
  panel.tipLabel->setOpacity(0);
  panel.tipLabel->stopAllActions();
  panel.tipLabel->runAction(eng::FadeIn::create(WaitingPanel::TipFadeSeconds));
  // The text must be in place before the sizes are read, or the backing would fit the previous
  // tip.
  panel.tipLabel->setString(text);
  eng::Size ls = panel.tipLabel->getContentSize(), bs = panel.tipBack->getContentSize();
  // The backing is stretched to the text plus 90 units in width and 40 in height: a text of 600 x
  // 50 at u = 1 needs 690 x 90, so a backing of 345 x 90 is scaled by 2 and 1.
  if (bs.width > 0 && bs.height > 0)
    panel.tipBack->setScale((ls.width * panel.tipLabel->getScaleX() + 90 * u) / bs.width,
                            (ls.height * panel.tipLabel->getScaleY() + 40 * u) / bs.height);
  panel.tipCounter++;
}

void RoomLayer::GetNextTipDelay(float) { GetNextTip(); }

void RoomLayer::RestartTips() {
  // Dropping the old timer first starts a full interval anew, and the first tip is shown directly
  // instead of waiting for it. Counter 1 makes the facts due again, while the pool keeps its
  // state, so tips already told do not come back early.
  unschedule(&RoomLayer::GetNextTipDelay);
  schedule(&RoomLayer::GetNextTipDelay, TipSeconds);
  panel.tipCounter = 1;
  GetNextTip();
  panel.tipsLayer->setVisible(true);
}
