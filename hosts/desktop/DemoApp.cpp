// The engine's demo, shown by `glyph-raiders --demo` in place of the game: a board of
// letter tiles that drop in with eases, a title, a word line that shows what was traced across the
// tiles, and a clipped ticker. The back key ends it, as the last screen of a phone app does.
#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/ttf/TtfLabel.h"
#include "hosts/desktop/App.h"

namespace desktop {
namespace {

const char* kLetters = "GLYPHRAIDERSWORD";
constexpr int kColumns = 4, kRows = 4;
const eng::Color3B kPictureColour{255, 255, 255};  // a tile picture as drawn
const eng::Color3B kFlatColour{236, 226, 200};     // a flat tile without the picture
const eng::Color3B kSelectedColour{255, 214, 64};

const char* kTilePicture = "gfx/tile.png";
const char* kTileSound = "sfx/click.ogg";
const char* kBitmapFont = "fonts_bm/MuseoSans_900.fnt";
const char* kTrueTypeFonts[] = {"fonts/MuseoSans_700.ttf", "/usr/share/fonts/truetype/lato/Lato-Bold.ttf"};

// A label from the generated bitmap font, or else a TrueType one; `height` is the wanted text height.
eng::Node* MakeLabel(const std::string& text, float height) {
  if (eng::FileUtils::isFileExist(kBitmapFont)) {
    eng::Label* label = eng::Label::create(text, kBitmapFont);
    if (label->hasFont()) {
      eng::BMFont* font = eng::BMFont::get(kBitmapFont);
      if (font && font->lineHeight > 0) label->setScale(height / float(font->lineHeight));
      return label;
    }
  }
  for (const char* file : kTrueTypeFonts) {
    if (eng::FileUtils::isFileExist(file)) return eng::TtfLabel::create(text, file, height);
  }
  return eng::TtfLabel::create(text, kTrueTypeFonts[0], height);  // logs the missing font, stays empty
}

void SetLabelText(eng::Node* node, const std::string& text) {
  if (auto* bm = dynamic_cast<eng::Label*>(node)) bm->setString(text);
  if (auto* ttf = dynamic_cast<eng::TtfLabel*>(node)) ttf->setString(text);
}

class DemoLayer : public eng::Layer, public eng::TouchReceiver, public eng::KeypadReceiver {
 public:
  static DemoLayer* create() {
    auto* layer = new DemoLayer();
    layer->init();
    layer->autorelease();
    return layer;
  }

  bool init() override {
    eng::Layer::init();
    eng::Size win = eng::Director::getInstance()->getWinSize();
    addChild(eng::LayerColor::create(eng::Color4B(24, 30, 58, 255)), -1);

    eng::Node* title = MakeLabel("GLYPH RAIDERS", win.width * 0.09f);
    title->setPosition(win.width / 2, win.height * 0.88f);
    addChild(title, 1);

    // The board drops in tile by tile, each with a bounce.
    const float side = std::floor(win.width * 0.8f / kColumns);
    const float left = (win.width - side * kColumns) / 2;
    const float bottom = win.height * 0.32f;
    const bool pictures = eng::FileUtils::isFileExist(kTilePicture);
    tileColour_ = pictures ? kPictureColour : kFlatColour;
    for (int i = 0; i < kColumns * kRows; ++i) {
      int col = i % kColumns, row = i / kColumns;
      eng::Node* tile = nullptr;
      if (pictures) {
        eng::Sprite* sprite = eng::Sprite::create(kTilePicture);
        eng::Size size = sprite->getContentSize();
        if (size.width > 0) sprite->setScale((side - 6) / size.width, (side - 6) / size.height);
        tile = sprite;
      } else {
        tile = eng::LayerColor::create(eng::Color4B(kFlatColour, 255), side - 6, side - 6);
        tile->setIgnoreAnchorPointForPosition(false);
        tile->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
      }
      tile->setColor(tileColour_);
      eng::Vec2 home(left + side * (col + 0.5f), bottom + side * (kRows - 1 - row + 0.5f));
      tile->setPosition(home.x, home.y + win.height);
      tile->setTag(i);
      eng::Node* letter = MakeLabel(std::string(1, kLetters[i]), side * 0.5f);
      eng::Size ts = tile->getContentSize();
      letter->setPosition(ts.width / 2, ts.height / 2);
      if (pictures && tile->getScaleX() > 0) letter->setScale(letter->getScaleX() / tile->getScaleX());
      letter->setColor(eng::Color3B(40, 40, 60));
      tile->addChild(letter);
      tile->runAction(eng::Sequence::create(
          {eng::DelayTime::create(0.04f * i), eng::EaseBounceOut::create(eng::MoveTo::create(0.6f, home))}));
      addChild(tile, 2);
      tiles_.push_back(tile);
    }

    word_ = MakeLabel("TRACE A WORD", win.width * 0.07f);
    word_->setPosition(win.width / 2, win.height * 0.22f);
    addChild(word_, 1);

    // A ticker cut to a strip by a clip node.
    const float stripHeight = win.height * 0.06f;
    eng::ClipNode* clip = eng::ClipNode::create(eng::Rect(0, 0, win.width * 0.8f, stripHeight));
    clip->setPosition(win.width * 0.1f, win.height * 0.08f);
    clip->addChild(eng::LayerColor::create(eng::Color4B(60, 70, 120, 255), win.width * 0.8f, stripHeight), -1);
    eng::Node* ticker = MakeLabel("LETTERS FALL - WORDS SCORE - RAID THE BOARD", stripHeight * 0.6f);
    ticker->setAnchorPoint(eng::Vec2(0, 0.5f));
    eng::Vec2 start(win.width * 0.8f, stripHeight / 2);
    ticker->setPosition(start.x, start.y);
    float travel = win.width * 0.8f + ticker->getBoundingBox().size.width;
    ticker->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveBy::create(travel / (win.width * 0.3f), eng::Vec2(-travel, 0)), eng::Place::create(start)})));
    clip->addChild(ticker);
    addChild(clip, 1);
    return true;
  }

  void onEnter() override {
    eng::Layer::onEnter();
    eng::Director::getInstance()->getTouchDispatcher()->addTargetedReceiver(this, 1, true);
    eng::Director::getInstance()->getKeypadDispatcher()->addReceiver(this);
  }

  void onExit() override {
    eng::Director::getInstance()->getTouchDispatcher()->removeReceiver(this);
    eng::Director::getInstance()->getKeypadDispatcher()->removeReceiver(this);
    eng::Layer::onExit();
  }

  bool touchBegan(eng::Touch* touch) override {
    for (eng::Node* tile : tiles_) tile->setColor(tileColour_);
    traced_.clear();
    Visit(touch->getLocation());
    return true;
  }
  void touchMoved(eng::Touch* touch) override { Visit(touch->getLocation()); }
  void touchEnded(eng::Touch* touch) override {
    Visit(touch->getLocation());
    std::string word;
    for (int i : traced_) word += kLetters[i];
    if (!word.empty()) SetLabelText(word_, word);
  }
  void touchCancelled(eng::Touch*) override { traced_.clear(); }

  void keyBackClicked() override { eng::Director::getInstance()->end(); }

 private:
  // Adds the tile under a point once; tiles are picked by their world rectangle.
  void Visit(eng::Vec2 p) {
    for (eng::Node* tile : tiles_) {
      if (!tile->getWorldBoundingBox().containsPoint(p)) continue;
      int i = tile->getTag();
      for (int t : traced_) {
        if (t == i) return;
      }
      traced_.push_back(i);
      tile->setColor(kSelectedColour);
      // Each further letter a little higher, panned to the tile's side of the board.
      float width = eng::Director::getInstance()->getWinSize().width;
      eng::SoundPlayer::Play(kTileSound, 1.0f + 0.06f * float(traced_.size() - 1), p.x / width * 2 - 1, 0.8f);
      return;
    }
  }

  std::vector<eng::Node*> tiles_;  // children of this layer
  eng::Color3B tileColour_;
  std::vector<int> traced_;
  eng::Node* word_ = nullptr;
};

}  // namespace

void StartDemoApp(const HostOptions&) {
  eng::Director* director = eng::Director::getInstance();
  director->setAnimationInterval(1.0 / 60);
  eng::Scene* scene = eng::Scene::create();
  scene->addChild(DemoLayer::create());
  director->runWithScene(scene);
}

void PauseDemoApp() { eng::Director::getInstance()->pause(); }
void ResumeDemoApp() { eng::Director::getInstance()->resume(); }
void StopDemoApp() {}

}  // namespace desktop
