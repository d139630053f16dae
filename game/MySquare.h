#pragma once
// One board position as drawn: its cell, the rectangles touches are tested against, and the nodes
// that show it. Built by MyGame::DrawBoard; the list of squares is in index order, holes included.

#include "engine/Geometry.h"

namespace eng {
class Node;
class Sprite;
class Label;
}  // namespace eng

// Tile pictures of a square.
enum SquareColor {
  SquareNormal = 0,    // "gfx/tile.png"
  SquareSelected = 1,  // "gfx/tile_selected.png": on the traced path
  SquareStart = 2,     // "gfx/tile_start.png": the next square of a hint, a shown word's first square
};

struct MySquare {
  MySquare(int col, int row, eng::Vec2 center, eng::Rect rect, eng::Rect touchRect);
  int col;
  int row;
  eng::Vec2 center;           // engine coordinates (origin bottom-left)
  eng::Rect rect;             // the whole cell, top-down (origin top-left, y down)
  eng::Rect touchRect;        // the inner 70 %, same centre
  eng::Node* node = nullptr;  // owned by the board's parent node
  eng::Sprite* tile = nullptr;
  eng::Label* letter = nullptr;
  bool active = false;  // a hole is never shown nor touched

  // Swaps the tile's picture.
  void SetColor(SquareColor color);
  static const char* TilePicture(SquareColor color);
};
