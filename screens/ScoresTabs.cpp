// Stage 2 of the results screen: the tabs of scores and word lists, the word panel that explains the
// word on the selection band on a small copy of the board, the scrolling list that settles on rows,
// and NEXT.
#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"
#include "rules/BoardRules.h"
#include "rules/RoomCatalog.h"
#include "screens/ScoresLayer.h"

namespace {
// Indexed by tab number, so the order must follow TabScores, TabMyWords, TabFoundWords and
// TabAllWords: the same number picks the caption here and the list in ShowWords.
const char* const TabKeys[ScoresLayer::TabCount] = {"scores", "words_my", "words_found", "words_all"};
// Design units of the stage.
constexpr float TabBarTopDesign = 370, TabHeightDesign = 160, NextHeightDesign = 200;
constexpr float PanelHeightDesign = 400, WordRowDesign = 140;
constexpr float PanelTextWidthDesign = 510, PanelMarginDesign = 30, BoardShare = 0.7f;
constexpr float ScoreRowDesign = 280, WinnerRowDesign = 560;
// Out of 255. The band lies over the list, so it has to stay translucent for the word under it to
// be readable.
constexpr uint8_t BandOpacity = 80;
constexpr float SnapSeconds = 0.2f, SnapRate = 1.5f;

const eng::Color3B NextColor = Ui::Hex(0xffdd4a), NextTextColor = Ui::Hex(0xb6430a);
const eng::Color3B WordColor = Ui::Hex(0xffdb4d), DividerColor = Ui::Hex(0x427d8f);
const eng::Color3B ConnectorColor = Ui::Hex(0xffa108), PrizeOtherColor = Ui::Hex(0xe4b11a);
const eng::Color3B SummaryMine = Ui::Hex(0xeeeeee), SummaryOther = Ui::Hex(0xcccccc);

eng::Color3B ToColor(MyColor c) { return eng::Color3B(c.r, c.g, c.b); }

// Names and words come from the server: shown as they are, never looked up as text keys.
eng::Label* AddRawText(eng::Node* parent, const std::string& text, eng::Vec2 position, float scale, eng::Vec2 anchor,
                       eng::Color3B color) {
  eng::Label* l = eng::Label::create(text, Ui::GetFont(""));
  l->setPosition(position);
  l->setScale(scale);
  l->setAnchorPoint(anchor);
  l->setColor(color);
  parent->addChild(l);
  return l;
}

std::string PlayerSummary(const MyPlayer& p) {
  const std::string n = std::to_string(p.wordCount);
  if (p.wordCount < 1) return "0 words";
  return n + (p.wordCount == 1 ? " word, best word " : " words, best word ") + p.bestWord;
}
}  // namespace

// Enters the browser once: the stage test makes later calls do nothing. The geometry members are
// set before ShowScores runs, since it, ShowWords and BuildWordPanel read listTop, and the word
// views also need bandCentre, rowHeight and panelHeight.
void ScoresLayer::GoDisplayStage2() {
  if (stage == StageBrowse) return;
  if (!hasShownFeatureDialog) VexelUtil::ShowInterstitial();
  unschedule(&ScoresLayer::ContinueAnyway);
  stage = StageBrowse;
  if (container) container->setVisible(false);
  if (!game) return;
  const float s = MyScaleFull, W = Width, H = Height;
  const MyColor shade40 = room ? room->colorShade40 : MyColor{}, shade55 = room ? room->colorShade55 : MyColor{};

  const float next = NextHeightDesign * s;
  nextBar = eng::Node::create();
  addChild(nextBar, 6);
  Ui::AddRect(nextBar, eng::Rect(0, H - next, W, next), NextColor, 0);
  Ui::AddText(nextBar, "NEXT", "", At(W / 2, H - next / 2), 0.6f * s, eng::Vec2(0.5f, 0.5f), NextTextColor, 1);
  items.push_back(MyScrollItem(KindNext, eng::Rect(0, H - next, W, next)));

  const float t = 90 * s + HeightStatus + TabBarTopDesign * s, th = TabHeightDesign * s;
  eng::Node* tabs = eng::Node::create();
  addChild(tabs, 3);
  Ui::AddRect(tabs, eng::Rect(0, t, W, H - t), ToColor(shade40), 0);
  Ui::AddRect(tabs, eng::Rect(0, t, W, th), ToColor(shade40), 0);
  for (int i = 0; i < TabCount; i++) {
    // The 4 here and in the caption's position stands for TabCount: a fifth tab placed with it
    // would start at 4 * W / 4 = W, off the screen.
    const eng::Rect r(float(i) * W / 4, t, W / 4, th);
    tabHighlights[i] = Ui::AddRect(tabs, r, ToColor(shade55), 1);
    Ui::AddText(tabs, VexelUtil::ToUpper(VexelUtil::CheckStrings(TabKeys[i])), "",
                At(float(i) * W / 4 + W / 8, t + th / 2), 0.35f * s, eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 2);
    MyScrollItem tab(KindTab, r);
    tab.index = i;
    items.push_back(tab);
  }
  selectedTab = TabScores;
  selectedWord = -1;
  ShowSelectedTab();

  listTop = t + th;
  panelHeight = PanelHeightDesign * s;
  rowHeight = WordRowDesign * s;
  // The middle of the space below the word panel. At scale 1 with no status bar on a screen 1920
  // high, listTop is 90 + 370 + 160 = 620, the panel ends at 1020 and the band is centred at 1020
  // + 900 / 2 = 1470.
  bandCentre = listTop + panelHeight + (H - listTop - panelHeight) / 2;
  scoresBackground = eng::Node::create();
  addChild(scoresBackground, 3);
  Ui::AddRect(scoresBackground, eng::Rect(0, listTop, W, H - listTop), ToColor(shade55), 0);
  listClip = MyClipNode::create(eng::Rect(0, 0, W, H - listTop));
  addChild(listClip, 4);
  listLayer = eng::Node::create();
  listClip->addChild(listLayer);
  // Above the list and below NEXT: word rows scrolled up vanish behind the panel's background, and
  // low ones behind the NEXT bar.
  wordPanel = eng::Node::create();
  addChild(wordPanel, 5);
  scroll.content = listLayer;

  ShowScores();
  schedule(&ScoresLayer::StepFrame);
}

// The layer's y is the scroll offset itself. The engine's y points up, so a larger offset lifts
// the list, and k * rowHeight brings word k to the band.
float ScoresLayer::ListOffset() const { return listLayer ? listLayer->getPositionY() : 0; }

void ScoresLayer::SetListOffset(float offset) {
  if (listLayer) listLayer->setPositionY(offset);
}

void ScoresLayer::ShowSelectedTab() {
  for (int i = 0; i < TabCount; i++)
    if (tabHighlights[i]) tabHighlights[i]->setVisible(i == selectedTab);
}

void ScoresLayer::ShowScores() {
  scoresBackground->setVisible(true);
  wordPanel->setVisible(false);
  SetListOffset(0);
  listLayer->removeAllChildren();
  shownWords.clear();
  const float s = MyScaleFull, W = Width, H = Height;
  const eng::Color3B white = eng::Color3B::White;
  float y = listTop + 100 * s;
  int previous = -1;
  for (size_t i = 0; i < game->players.size(); i++) {
    MyPlayer* p = game->players[i];
    const bool mine = p->id == MyPlayerId;
    const float rowH = (p->position <= 1 ? WinnerRowDesign : ScoreRowDesign) * s;
    if (mine && room)
      Ui::AddRect(listLayer, eng::Rect(0, y - 39 * s, W, rowH), ToColor(room->color), 0);
    else if (i % 2 == 1 && room)
      Ui::AddRect(listLayer, eng::Rect(0, y - 39 * s, W, rowH), ToColor(room->colorShade40), 0);
    // A tie is seen only against the row just above, so the players have to arrive ordered by
    // position: positions 1, 2, 2, 4 show as 1, 2, =, 4.
    AddRawText(listLayer, p->position == previous ? "=" : std::to_string(p->position), At(80 * s, y + 100 * s),
               0.7f * s, eng::Vec2(0.5f, 0.5f), white);
    MyGame::DrawAvatar(listLayer, At(225 * s, y + 100 * s), p, 170 * s, true, true, 1.0f);
    const eng::Color3B text = mine || !room ? white : ToColor(room->colorTint40);
    eng::Label* score = AddRawText(listLayer, VexelUtil::IntToString(p->score), At(W - 55 * s, y + 40 * s), 0.65f * s,
                                   eng::Vec2(1, 1), text);
    eng::Label* name = AddRawText(listLayer, p->name, At(400 * s, y + 20 * s), 0.65f * s, eng::Vec2(0, 1), text);
    // A long name stops short of the score.
    const float room_ = W - 55 * s - score->getContentSize().width * score->getScale() - 40 * s - 400 * s;
    Ui::FormatNodeMaxWidth(name, 0.65f * s, std::max(room_, 0.0f));
    eng::Label* summary = AddRawText(listLayer, PlayerSummary(*p), At(400 * s, y + 130 * s), 0.42f * s, eng::Vec2(0, 1),
                                     mine ? SummaryMine : SummaryOther);
    Ui::FormatNodeMaxWidth(summary, 0.42f * s, W - 55 * s - 400 * s);
    if (p->position == 1) {
      eng::Label* prize = AddRawText(listLayer, std::string("+").append(VexelUtil::FormatNumber(p->winnings, true)),
                                     eng::Vec2(), 1.1f * s, eng::Vec2(0.5f, 0.5f), mine ? white : PrizeOtherColor);
      eng::Sprite* chest =
          Ui::AddSpriteWidth(listLayer, "gfx/treasure.png", eng::Vec2(), 270 * 1.1f * s, eng::Vec2(0.5f, 0.5f), 1);
      const float tw = prize->getContentSize().width * prize->getScale();
      const float pw = chest->getContentSize().width * chest->getScaleX(), gap = 40 * s;
      // Text and chest were added at the origin because their drawn widths are needed to centre
      // them as one group. With W = 1000, a text of 200, a chest of 300 and a gap of 40, tx is 330
      // and the chest's centre 620, leaving 230 free on each side.
      const float tx = (W - tw - pw - gap) / 2 + tw / 2;
      prize->setPosition(At(tx, y + 350 * s));
      chest->setPosition(At(tx + tw / 2 + gap + pw / 2, y + 350 * s));
    }
    y += rowH;
    previous = p->position;
  }
  // At the largest offset the list's end stands listTop above the bottom edge, which keeps the
  // last row clear of NEXT; a list short enough to end there already gets 0.
  scroll.maxOffset = std::max(y - (H - listTop), 0.0f);
}

// Called by ShowWords on its first use only; a set panelContent marks it as done. Background and
// band hang on wordPanel itself, the rest on panelContent, which ShowWord hides for an empty list.
void ScoresLayer::BuildWordPanel() {
  const float s = MyScaleFull, W = Width, p = panelHeight;
  Ui::AddRect(wordPanel, eng::Rect(0, listTop, W, p), room ? ToColor(room->colorShade55) : eng::Color3B::Black, 0);
  Ui::AddRect(wordPanel, eng::Rect(0, bandCentre - rowHeight / 2, W, rowHeight), eng::Color3B::White, 0)
      ->setOpacity(BandOpacity);
  panelContent = eng::Node::create();
  wordPanel->addChild(panelContent, 1);
  connectorLayer = eng::Node::create();
  panelContent->addChild(connectorLayer, 0);
  eng::Node* board = eng::Node::create();
  panelContent->addChild(board, 1);
  const float B = BoardShare * p, m = PanelMarginDesign * s, tw = PanelTextWidthDesign * s;
  // Board, margins and text column are centred as one block, and x0 is the line between the two
  // inner margins. In design units the block is 280 + 30 + 30 + 510 = 850 wide; on a width of 1080
  // the board starts at 115, x0 is 425 and the text runs from 455 to 965.
  const float x0 = (W - (2 * m + B + tw)) / 2 + B + m;
  boardTileScale =
      MyGame::DrawBoard(board, game, eng::Rect(x0 - B - m, listTop + (p - B) / 2, B, B), boardSquares, false);
  // The connectors sit under the tiles, as on the game screen, showing in the gaps between them.
  connectorLayer->setLocalZOrder(0);
  wordLabel =
      AddRawText(panelContent, "", At(x0 + m - 5 * s, listTop + 0.21f * p), 0.7f * s, eng::Vec2(0, 0.5f), WordColor);
  // Each row carries the address of the member that will hold its value label, so one loop can
  // fill all three; ShowWord later sets their text. y is a fraction of the panel's height.
  struct Row {
    const char* caption;
    float y, scale;
    eng::Label** value;
  } rows[] = {{"Letter Points", 0.4f, 0.35f, &letterPointsLabel},
              {"Word Length", 0.56f, 0.35f, &lengthLabel},
              {"TOTAL", 0.85f, 0.39f, &totalLabel}};
  for (const Row& r : rows) {
    Ui::AddText(panelContent, r.caption, "", At(x0 + m, listTop + r.y * p), r.scale * s, eng::Vec2(0, 0.5f),
                eng::Color3B::White, 2);
    *r.value = AddRawText(panelContent, "", At(x0 + m + tw, listTop + r.y * p), r.scale * s, eng::Vec2(1, 0.5f),
                          eng::Color3B::White);
  }
  Ui::AddRect(panelContent, eng::Rect(x0 + m, listTop + 0.7f * p, tw, BorderSmall), DividerColor, 2);
}

void ScoresLayer::ShowWords() {
  scoresBackground->setVisible(false);
  wordPanel->setVisible(true);
  SetListOffset(0);
  listLayer->removeAllChildren();
  if (!panelContent) BuildWordPanel();
  const std::vector<MyWord*>& list = selectedTab == TabMyWords      ? game->myWords
                                     : selectedTab == TabFoundWords ? game->foundWords
                                                                    : game->allWords;
  shownWords = list;
  const float s = MyScaleFull, W = Width;
  for (size_t k = 0; k < shownWords.size(); k++) {
    const float y = bandCentre + float(k) * rowHeight;
    AddRawText(listLayer, shownWords[k]->word, At(0.15f * W, y), 0.55f * s, eng::Vec2(0, 0.5f), eng::Color3B::White);
    AddRawText(listLayer, std::to_string(shownWords[k]->score), At(0.5f * W, y), 0.55f * s, eng::Vec2(0, 0.5f),
               eng::Color3B::White);
  }
  selectedWord = -1;
  ShowWord(0);
  // The last word must be able to reach the band, so 5 words need 4 steps. The size becomes an int
  // before the subtraction because an empty list would wrap around as size_t; this way it gives -1
  // and then 0.
  scroll.maxOffset = std::max(float(int(shownWords.size()) - 1) * rowHeight, 0.0f);
}

void ScoresLayer::ShowWord(int index) {
  const int n = int(shownWords.size());
  panelContent->setVisible(n > 0);
  if (n == 0) return;
  selectedWord = std::clamp(index, 0, n - 1);
  connectorLayer->removeAllChildren();
  const MyWord* w = shownWords[size_t(selectedWord)];
  wordLabel->setString(w->word);
  // The stored score already includes the length bonus, so it is taken out again for the letter
  // points: a score of 12 with a bonus of 5 reads 7, +5 and 12.
  const int bonus = BoardRules::LengthBonusOf(int(w->word.size()));
  letterPointsLabel->setString(std::to_string(w->score - bonus));
  lengthLabel->setString(std::string("+").append(std::to_string(bonus)));
  totalLabel->setString(std::to_string(w->score));
  if (boardSquares.empty()) return;
  const eng::Color3B normal = ToColor(ColorNormal), path = ToColor(ColorPath);
  // Every square goes back to normal first, or the path of the word shown before would stay lit.
  for (MySquare* sq : boardSquares) {
    sq->SetColor(SquareNormal);
    sq->letter->setColor(normal);
  }
  const int last = int(boardSquares.size()) - 1;
  const MySquare* previous = nullptr;
  for (size_t j = 0; j < w->path.size(); j++) {
    // A character naming no square selects the first one.
    MySquare* sq = boardSquares[size_t(std::clamp(BoardRules::SquareIndex(w->path[j]), 0, last))];
    sq->SetColor(j == 0 ? SquareStart : SquareSelected);
    sq->letter->setColor(path);
    // A connector needs two squares, so a path of 4 draws 3, each at the midpoint of its pair and
    // turned to their direction.
    if (previous) {
      eng::Sprite* c =
          Ui::AddSprite(connectorLayer, "gfx/connector.png",
                        eng::Vec2((previous->center.x + sq->center.x) / 2, (previous->center.y + sq->center.y) / 2),
                        boardTileScale, eng::Vec2(0.5f, 0.5f), ConnectorColor, 0);
      c->setRotation(MyGame::GetAngleBetweenSquares(*previous, *sq, 0));
    }
    previous = sq;
  }
}

// The word nearest the band is the selected one, while dragging too.
void ScoresLayer::StepFrame(float) {
  if (selectedTab < TabMyWords || shownWords.empty() || rowHeight <= 0) return;
  // Half a row is added so that the change comes midway between two words: at a row height of 140,
  // offset 69 gives 0 and offset 70 gives 1. ShowWord clamps an index beyond the list.
  const int index = int((ListOffset() + rowHeight / 2) / rowHeight);
  if (index != selectedWord) ShowWord(index);
}

MyScrollItem* ScoresLayer::GetScrollItem(eng::Vec2 point) {
  for (MyScrollItem& i : items)
    if (Ui::Contains(i.rect, point)) return &i;
  return nullptr;
}

void ScoresLayer::PerformTool(MyScrollItem* item) {
  Ui::PlayEffect("click", 1);
  if (item->kind == KindTab) {
    // A refused unlock returns before anything changes, so the current tab stays selected with its
    // list as it was.
    if (item->index == TabAllWords && !DialogLayer::CheckUnlockFeature(commonBar->GetDialog(), "feature_all_words"))
      return;
    selectedTab = item->index;
    selectedWord = -1;
    ShowSelectedTab();
    // A snap or a slowdown still running would go on moving the list after the new tab has set its
    // offset back to 0.
    listLayer->stopAllActions();
    unschedule(&ScoresLayer::deaccelerateScrolling);
    if (selectedTab == TabScores)
      ShowScores();
    else
      ShowWords();
  } else if (item->kind == KindNext) {
    VexelUtil::PrevScene(1);
  }
}

// Runs on the schedule until Deaccelerate reports the end by returning false, then unschedules
// itself and settles the list.
void ScoresLayer::deaccelerateScrolling(float) {
  if (scroll.Deaccelerate()) return;
  unschedule(&ScoresLayer::deaccelerateScrolling);
  SnapToRow();
}

// A word list at rest always has a word exactly on the band.
void ScoresLayer::SnapToRow() {
  if (selectedTab < TabMyWords || shownWords.empty() || rowHeight <= 0) return;
  // Rounds to the nearest row: at 140 a row, offset 200 goes back to 140 and 215 goes on to 280.
  // The min below keeps the target from passing the list's end.
  const float target = std::floor((ListOffset() + rowHeight / 2) / rowHeight) * rowHeight;
  listLayer->stopAllActions();
  listLayer->runAction(eng::EaseOut::create(
      eng::MoveTo::create(SnapSeconds, eng::Vec2(listLayer->getPositionX(), std::min(target, scroll.maxOffset))),
      SnapRate));
}
