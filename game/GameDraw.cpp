// Drawing of the game model: the board's squares, a player's avatar and level badge. The only file
// of game/ that builds engine nodes.
#include "economy/MyLevel.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "frame/DeviceMetrics.h"
#include "game/MyGame.h"
#include "game/MySquare.h"

namespace {
// Board proportions, in cells.
constexpr float TileFactor = 1.11f;  // tile pictures overlap their cells a little
constexpr float TouchFactor = 0.7f;  // a touch counts in the inner part of a cell only
// These proportions are multiplied by the cell size, with offsets taken from the cell's centre: in
// a cell of 100 the letter is 62 high and the value sits at (31, 28).
constexpr float LetterHeight = 0.62f;
constexpr float LetterOffsetX = -0.01f;
constexpr float ValueHeight = 0.16f;
constexpr float ValueX = 0.31f, ValueY = 0.28f;
constexpr uint8_t ValueOpacity = 160;
constexpr float BonusNameX = -0.39f, BonusNameY = 0.425f;
// Label scale per unit of cell size, not a height: a cell of 100 gives a scale of 0.11.
constexpr float BonusNameScale = 0.0011f;
const eng::Color3B ValueColor(0x33, 0x33, 0x33);

const char* LetterFont = "fonts_bm/MuseoSans_900_Big.fnt";
const char* ValueFont = "fonts_bm/roboto_bold.fnt";
const char* DefaultFont = "fonts_bm/MuseoSans_700.fnt";
const char* BadgeFont = "fonts_bm/MuseoSans_700_outline.fnt";
const char* FallbackAvatar = "avatars/m6.png";
const char* TileOutline = "gfx/tile_outline.png";
const char* TileBonusColour = "gfx/tile_bonus_color.png";
const char* TileBonusOutline = "gfx/tile_bonus_outline.png";

// Avatar ids come from other players through the server and become part of a file path: only plain
// names may, so "../" or an absolute path can never pick a file outside the avatars.
bool IsPlainAvatarId(const std::string& id) {
  // An empty id would give the path "avatars/.png", so it is refused along with ids over 32 bytes.
  if (id.empty() || id.size() > 32) return false;
  // The ranges are spelled out, so the result does not depend on the locale, and bytes outside
  // ASCII are refused. A dot is refused too: "m6" passes, "m6.png" does not.
  for (char ch : id)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'))
      return false;
  return true;
}

eng::Color3B ToColor(MyColor c) { return eng::Color3B(c.r, c.g, c.b); }

// DrawAvatar and PlayerAssets both choose the file here, so the listed picture is the one tried
// first when drawing. No player, or a refused id, gives the fallback.
std::string AvatarPicture(const MyPlayer* player) {
  return player && IsPlainAvatarId(player->avatar) ? "avatars/" + player->avatar + ".png" : FallbackAvatar;
}

// A missing picture or font has no size; it then keeps its natural scale rather than an infinite one.
float ScaleTo(float length, float natural) { return natural > 0 ? length / natural : 1.0f; }

// Scales by width alone and lets the height follow: for a cell of 100 the target is 111, so a
// picture 222 wide gets 0.5. A null tint leaves the picture's own colours.
eng::Sprite* AddPicture(eng::Node* parent, const char* file, float cell, const MyColor* tint) {
  eng::Sprite* sprite = eng::Sprite::create(file);
  sprite->setScale(ScaleTo(cell * TileFactor, sprite->getContentSize().width));
  if (tint) sprite->setColor(ToColor(*tint));
  parent->addChild(sprite);
  return sprite;
}
}  // namespace

MySquare::MySquare(int col_, int row_, eng::Vec2 center_, eng::Rect rect_, eng::Rect touchRect_)
    : col(col_), row(row_), center(center_), rect(rect_), touchRect(touchRect_) {}

// Any value without a picture of its own ends up at the plain tile after the switch.
const char* MySquare::TilePicture(SquareColor color) {
  switch (color) {
    case SquareSelected:
      return "gfx/tile_selected.png";
    case SquareStart:
      return "gfx/tile_start.png";
    case SquareNormal:
      break;
  }
  return "gfx/tile.png";
}

// Only the texture changes. The scale set by DrawBoard stays, so the pictures of all states need
// the same natural width to fill the cell alike.
void MySquare::SetColor(SquareColor color) {
  if (tile) tile->setTexture(TilePicture(color));
}

// Appends one square per cell, row by row, without clearing the list. The squares are made with
// plain new and never freed here, so whoever holds the list answers for them. Returns the tile
// scale, or 0 when nothing could be drawn.
float MyGame::DrawBoard(eng::Node* parent, MyGame* game, const eng::Rect& area, std::vector<MySquare*>& squares,
                        bool showBonus) {
  float s = 0;
  if (!parent || !game || game->cols <= 0 || game->rows <= 0) return s;
  const int cols = game->cols, rows = game->rows;
  // The longer side decides the cell size: an area 500 wide gives 100 for both a 5x5 and a 4x5
  // board. The area's height has no influence on it.
  const float cell = area.size.width / static_cast<float>(std::max(cols, rows));
  const float inner = TouchFactor * cell;
  // Centre of the first row: 4 rows of 100 around a middle of 300 start at 300 - 1.5 * 100 = 150
  // and end at 450.
  float y = area.getMidY() - (static_cast<float>(rows) * 0.5f - 0.5f) * cell;
  for (int r = 0; r < rows; r++) {
    float x = area.getMidX() - (static_cast<float>(cols) * 0.5f - 0.5f) * cell;
    for (int c = 0; c < cols; c++) {
      const size_t index = static_cast<size_t>(r * cols + c);
      // Only the centre is flipped, for placing the node; the two rectangles below keep the area's
      // own y direction. Do not compare one with the other unconverted.
      eng::Vec2 centre(x, Height - y);
      MySquare* sq = new MySquare(c, r, centre, eng::Rect(x - cell / 2, y - cell / 2, cell, cell),
                                  eng::Rect(x - inner / 2, y - inner / 2, inner, inner));
      // Positions past the end of the shape count as inactive. Such squares are still built and
      // appended, only hidden, so in a list that began empty a square's index remains row * cols +
      // col.
      sq->active = index < game->shape.size() && game->shape[index] == '1';
      squares.push_back(sq);

      eng::Layer* node = eng::Layer::create();
      node->setPosition(centre);
      node->setAnchorPoint(eng::Vec2(0, 0));
      node->setVisible(sq->active);
      parent->addChild(node);
      sq->node = node;

      // Codes other than "1".."4", and positions past the string, draw a plain square.
      const MyTile* kind = nullptr;
      if (index < game->tileTypes.size() && BoardRules::IsBonusCode(game->tileTypes[index])) {
        auto it = TileTypes.find(std::string(1, game->tileTypes[index]));
        if (it != TileTypes.end()) kind = &it->second;
      }
      const bool bonus = showBonus && kind;
      if (bonus) AddPicture(node, TileOutline, cell, &kind->color);

      sq->tile = AddPicture(node, MySquare::TilePicture(SquareNormal), cell, nullptr);
      // Every tile has the same picture and cell size, so the last value stands for the whole
      // board.
      s = sq->tile->getScale();

      // A grid with missing rows or columns gives an empty letter. Its label is still created, so
      // the square's letter pointer is set, and its value shows as 0.
      const std::string letter =
          static_cast<size_t>(r) < game->grid.size() && static_cast<size_t>(c) < game->grid[r].size() ? game->grid[r][c]
                                                                                                      : std::string();
      eng::Label* label = eng::Label::create(letter, LetterFont);
      label->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
      label->setPosition(LetterOffsetX * cell, 0);
      label->setColor(ToColor(ColorNormal));
      label->setScale(ScaleTo(cell * LetterHeight, label->getContentSize().height));
      node->addChild(label);
      sq->letter = label;

      if (showBonus) {
        auto value = LetterScores.find(letter);
        eng::Label* v = eng::Label::create(std::to_string(value == LetterScores.end() ? 0 : value->second), ValueFont);
        v->setPosition(ValueX * cell, ValueY * cell);
        v->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        v->setColor(ValueColor);
        v->setScale(ScaleTo(cell * ValueHeight, v->getContentSize().height));
        v->setOpacity(ValueOpacity);
        node->addChild(v);
      }
      if (bonus) {
        AddPicture(node, TileBonusColour, cell, &kind->color);
        AddPicture(node, TileBonusOutline, cell, nullptr);
        eng::Label* name = eng::Label::create(kind->name, DefaultFont);
        name->setPosition(BonusNameX * cell, BonusNameY * cell);
        // Not fitted to the measured text, so long and short names get letters of the same size.
        name->setScale(BonusNameScale * cell);
        name->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        name->setColor(eng::Color3B::White);
        node->addChild(name);
      }
      x += cell;
    }
    y += cell;
  }
  return s;
}

// The parent may be null; the layer is returned either way. For a size of 100 and a levelScale of
// 1, the badge is 65 wide and centred at (-34, 37), or (34, 37) with onRight.
eng::Node* MyGame::DrawAvatar(eng::Node* parent, const eng::Vec2& position, MyPlayer* player, float size,
                              bool showLevel, bool onRight, float levelScale) {
  eng::Layer* layer = eng::Layer::create();
  layer->setPosition(position);
  layer->setAnchorPoint(eng::Vec2(0, 0));
  if (parent) parent->addChild(layer);
  const bool plain = player && IsPlainAvatarId(player->avatar);
  if (player && !plain) eng::log("game avatar id refused for player %d", player->id);
  eng::Sprite* picture = eng::Sprite::create(AvatarPicture(player));
  // Covers a well-formed id that has no picture. It must come before the scale, which is computed
  // from the size of the picture finally shown.
  if (!picture->getTexture()) picture->setTexture(FallbackAvatar);
  picture->setScale(ScaleTo(size, picture->getContentSize().width));
  layer->addChild(picture);
  if (showLevel && player)
    DrawLevel(layer, eng::Vec2(size * (onRight ? 0.34f : -0.34f), size * 0.37f), player, size * 0.65f * levelScale);
  return layer;
}

void MyGame::DrawLevel(eng::Node* node, const eng::Vec2& point, MyPlayer* player, float size) {
  if (!node || !player) return;
  eng::Sprite* star = eng::Sprite::create(GetStarPath(player->level));
  star->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  star->setPosition(point);
  star->setScale(ScaleTo(size, star->getContentSize().width));
  node->addChild(star);
  eng::Label* label = eng::Label::create(std::to_string(player->level), BadgeFont);
  label->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  label->setColor(eng::Color3B::White);
  label->setPosition(point.x + size * 0.01f, point.y - size * 0.01f);
  // Proportional to the badge, not to the text: a badge of 65 gives 0.195 whether the level has
  // one digit or three.
  label->setScale(size * 0.003f);
  node->addChild(label);
}

std::vector<std::string> MyGame::PlayerAssets(const MyPlayer* player) {
  std::vector<std::string> files = {AvatarPicture(player), BadgeFont};
  if (player) files.push_back(GetStarPath(player->level));
  return files;
}

// Mirrors what DrawBoard creates, bonus parts included; a picture or font added there belongs here
// as well.
std::vector<std::string> MyGame::BoardAssets() {
  return {MySquare::TilePicture(SquareNormal),
          TileOutline,
          TileBonusColour,
          TileBonusOutline,
          LetterFont,
          ValueFont,
          DefaultFont};
}

// Star and colour are both read from the level's band, so they change at the same levels.
std::string MyGame::GetStarPath(int level) { return MyLevel::BandOf(level).starPath; }

MyColor MyGame::GetLevelColor(int level) { return ColorFromHex(MyLevel::BandOf(level).color); }
