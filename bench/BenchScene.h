// A scene shaped like the game screen, for frame benchmarks on any renderer: a background, 36 board
// squares of 4 to 7 children each (outline, tile, letter, value, bonus pictures and name), 60 more
// labels (panels, scores, clock, word, praise, captions) and 40 running actions (pulsing squares, a ticking clock,
// drifting praise). Pictures and the font are made in memory and in a temporary folder, so no asset build is needed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace benchscene {

// Registers a w×h picture under `key` in the texture cache.
inline void AddPicture(const std::string& key, int w, int h, uint32_t rgba) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = uint8_t(rgba >> 24);
    px[i + 1] = uint8_t(rgba >> 16);
    px[i + 2] = uint8_t(rgba >> 8);
    px[i + 3] = uint8_t(rgba);
  }
  eng::TextureCache::getInstance()->addTexture(key, eng::Texture::createWithData(w, h, px.data()));
}

// Writes a monospaced bitmap font covering printable ASCII (glyphs 24×32 on a 512×256 page) and
// returns its path; the page picture is registered in the texture cache under its path.
inline std::string MakeFont(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::string path = folder + "/bench.fnt";
  std::ofstream f(path);
  f << "info face=\"Bench\" size=32\ncommon lineHeight=36 base=30 scaleW=512 scaleH=256 pages=1\n";
  f << "page id=0 file=\"bench.png\"\n";
  for (int c = 32; c < 127; c++) {
    int i = c - 32;
    f << "char id=" << c << " x=" << (i % 21) * 24 << " y=" << (i / 21) * 32 << " width=" << (c == 32 ? 0 : 22)
      << " height=" << (c == 32 ? 0 : 30) << " xoffset=1 yoffset=2 xadvance=24 page=0\n";
  }
  f << "kerning first=65 second=86 amount=-3\n";
  AddPicture(folder + "/bench.png", 512, 256, 0xffffffff);
  return path;
}

// Builds the scene for a window of width × height.
inline eng::Scene* BuildGameScreen(const std::string& font, int width, int height) {
  using namespace eng;
  AddPicture("bench/bg.jpg", 256, 512, 0x204060ff);
  AddPicture("bench/tile.png", 128, 128, 0xf0f0e0ff);
  AddPicture("bench/outline.png", 128, 128, 0xffffff80);
  AddPicture("bench/bonus.png", 128, 128, 0xff804080);
  AddPicture("bench/button.png", 96, 96, 0x3080c0ff);
  Scene* scene = Scene::create();
  Layer* screen = Layer::create();
  scene->addChild(screen);
  Sprite* bg = Sprite::create("bench/bg.jpg");
  bg->setPosition(float(width) / 2, float(height) / 2);
  bg->setScale(float(height) / 512);
  screen->addChild(bg, -1);

  // The board: 6 × 6 squares.
  Layer* board = Layer::create();
  screen->addChild(board, 5);
  float cell = float(width) * 0.95f / 6;
  int actions = 0;
  for (int r = 0; r < 6; r++) {
    for (int c = 0; c < 6; c++) {
      int i = r * 6 + c;
      Layer* square = Layer::create();
      square->setAnchorPoint(Vec2(0, 0));
      square->setPosition(float(width) * 0.025f + cell * (float(c) + 0.5f),
                          float(height) * 0.3f + cell * (float(r) + 0.5f));
      board->addChild(square);
      bool bonus = i % 5 == 0;
      if (bonus) {
        Sprite* outline = Sprite::create("bench/outline.png");
        outline->setScale(cell * 1.11f / 128);
        square->addChild(outline);
      }
      Sprite* tile = Sprite::create("bench/tile.png");
      tile->setScale(cell * 1.11f / 128);
      square->addChild(tile);
      Label* letter = Label::create(std::string(1, char('A' + i % 26)), font);
      letter->setScale(cell * 0.62f / 36);
      letter->setColor(Color3B(40, 40, 40));
      square->addChild(letter);
      Label* value = Label::create(std::to_string(1 + i % 9), font);
      value->setPosition(cell * 0.31f, cell * 0.28f);
      value->setScale(cell * 0.16f / 36);
      value->setOpacity(160);
      square->addChild(value);
      if (bonus) {
        Sprite* patch = Sprite::create("bench/bonus.png");
        patch->setScale(cell * 1.11f / 128);
        square->addChild(patch);
        Label* name = Label::create("DL", font);
        name->setPosition(-0.39f * cell, 0.425f * cell);
        name->setScale(0.0011f * cell);
        square->addChild(name);
      }
      if (actions < 30) {  // pulsing squares, as a hint or a traced path does
        square->runAction(RepeatForever::create(
            Sequence::create({EaseOut::create(ScaleTo::create(0.1f, 1.2f), 1.1f), DelayTime::create(0.2f),
                              EaseOut::create(ScaleTo::create(0.1f, 1.0f), 1.1f)})));
        actions++;
      }
    }
  }

  // Labels elsewhere on the screen: panels, scores, clock, word, praise, tool captions, bar.
  const char* words[] = {"PLAYER", "12345", "0:42", "HINT! (3)", "GREAT!", "COINS 1,250", "LEVEL 7", "PRIZE 200"};
  for (int i = 0; i < 60; i++) {
    Label* l = Label::create(words[i % 8], font);
    l->setPosition(float((i * 37) % width), float(height) - 40 - float((i * 53) % (height / 3)));
    l->setScale(0.5f + 0.1f * float(i % 5));
    screen->addChild(l, 10);
    if (actions < 40) {
      l->runAction(RepeatForever::create(
          Sequence::create({MoveBy::create(0.4f, Vec2(0, 10)), FadeTo::create(0.2f, 120),
                            MoveBy::create(0.4f, Vec2(0, -10)), FadeTo::create(0.2f, 255), CallFunc::create([] {})})));
      actions++;
    }
  }
  // Tool buttons.
  for (int i = 0; i < 3; i++) {
    Sprite* b = Sprite::create("bench/button.png");
    b->setPosition(float(width) * (0.25f + 0.25f * float(i)), float(height) * 0.1f);
    b->setColor(Color3B(200, 120, 40));
    screen->addChild(b, 12);
  }
  return scene;
}

}  // namespace benchscene
