// The lobby's waiting panel: the entered room's panel grown to the screen, the two player boxes with
// "VS" between them, and the tip bar that shows facts about the coming game and general tips. The
// lobby (RoomLayer) owns this state and runs it; the layout and the tip choice are here so that they
// can be read and tested apart from the screen.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace eng {
class Node;
class Sprite;
class Label;
}  // namespace eng
class MyGame;
class MyPlayer;

// One player box.
class MyPlayerBox {
 public:
  eng::Rect rect;  // the box picture's rectangle, top-down screen coordinates
  eng::Sprite* placeholder = nullptr;
  bool filled = false;
};

// Where the parts of the waiting panel go on a screen (top-down y; u = design unit).
struct MyPanelLayout {
  float T = 0;       // the prizes' row from the top
  float s = 0;       // the prizes' scale
  float F = 0;       // the entry-fee line from the top
  float margin = 0;  // left and right of the box row
  float gap = 0;     // between the boxes
  float box = 0;     // box width
  float rowY = 0;    // centre of the box row from the top
  // The layout for a screen, u and the prizes picture's height as shown in the panel.
  static MyPanelLayout For(float width, float height, float u, float prizesHeight);
  float BoxCentreX(int i) const { return margin + box / 2 + float(i) * (box + gap); }
};

// The general tips: each of the nine once, in random order, before any repeats.
class MyTipPool {
 public:
  static constexpr int Count = 9;
  int Take();  // a tip number 1..Count, drawn with lrand48
  std::vector<int> pool;
};

struct WaitingPanel {
  static constexpr float ExpandSeconds = 0.75f, ElasticPeriod = 1.5f, CentreSeconds = 0.2f, BoxesDelay = 0.2f;
  static constexpr float TipFadeSeconds = 0.15f;
  static constexpr unsigned char TipBackOpacity = 80, TipLabelOpacity = 220;
  static constexpr float TallRatio = 1.4f;  // Height / Width from which a screen counts as tall

  // The tip text for the counter: the game's facts at 1 and 3 (a game that is not the tutorial's),
  // else a general tip from the pool.
  static std::string TipText(int counter, const MyGame* game, MyTipPool& pool);
  // The pictures and fonts the panel shows as it opens, with the local player in the first box.
  static std::vector<std::string> Assets(const MyPlayer* local);
  // The fee line: "Waiting for Player..." follows it only while a box is still empty.
  static std::string FeeText(int entryFee, bool waiting);

  eng::Node* boxesLayer = nullptr;
  std::vector<MyPlayerBox> boxes;
  std::set<int> shown;  // ids of the players drawn in a box
  eng::Sprite* vs = nullptr;
  eng::Node* tipsLayer = nullptr;
  eng::Sprite* tipBack = nullptr;
  eng::Label* tipLabel = nullptr;
  int tipCounter = 1;
  MyTipPool tips;
  MyPanelLayout layout;
};
