// The desktop host's input box: its editing by clusters (accents, emoji with modifiers and joiners,
// flags), the cap, cleaning what is typed or pasted, the placeholder for what the font cannot draw;
// and the box itself on the engine's null renderer with the game's font, fed SDL key and text events
// as the window would: Enter answers, Escape and the back key close it without an answer, and while it
// is open every key is the box's (Escape and Backspace never become the game's back key).
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ttf/TtfLabel.h"
#include "hosts/desktop/InputBox.h"
#include "hosts/desktop/InputText.h"

namespace {

const std::string Acute = "\xCC\x81";                         // U+0301, joins the letter before it
const std::string Thumbs = "\xF0\x9F\x91\x8D";                // U+1F44D
const std::string Dark = "\xF0\x9F\x8F\xBF";                  // U+1F3FF, a skin tone
const std::string Zwj = "\xE2\x80\x8D";                       // U+200D
const std::string Heart = "\xE2\x9D\xA4\xEF\xB8\x8F";         // U+2764 U+FE0F
const std::string Flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // two regional letters

TEST(InputText, BackspaceAndTheCaretMoveByWholeClusters) {
  struct Case {
    const char* what;
    std::string text;
    std::string afterBackspace;
  };
  const Case cases[] = {
      {"ascii", "abc", "ab"},
      {"a precomposed accent", "Zo\xC3\xAB", "Zo"},
      {"a letter with a combining accent", "Ze" + Acute, "Z"},
      {"an emoji with a skin tone", "a" + Thumbs + Dark, "a"},
      {"joined emoji", "a" + Heart + Zwj + Thumbs, "a"},
      {"a flag", "a" + Flag, "a"},
      {"two flags", Flag + Flag, Flag},
  };
  for (const Case& c : cases) {
    InputText t;
    t.Reset("");
    t.Insert(c.text);
    EXPECT_EQ(t.Caret(), c.text.size()) << c.what;
    t.Backspace();
    EXPECT_EQ(t.Text(), c.afterBackspace) << c.what;
    // Walking left then right visits the same boundaries, never the inside of a cluster.
    t.Reset(c.text);
    t.End();
    std::vector<size_t> left, right;
    for (size_t guard = 0; t.Caret() > 0 && guard < 64; ++guard) {
      t.Left();
      left.insert(left.begin(), t.Caret());
    }
    for (size_t guard = 0; t.Caret() < c.text.size() && guard < 64; ++guard) {
      right.push_back(t.Caret());
      t.Right();
    }
    EXPECT_EQ(left, right) << c.what;
    EXPECT_EQ(left.size() > 1, c.afterBackspace.size() > 0) << c.what;
  }
}

TEST(InputText, OpensSelectedSoTypingReplacesAndEditsAtTheCaret) {
  InputText t;
  t.Reset("Guest123");
  EXPECT_TRUE(t.IsAllSelected());
  t.Insert("\x01");  // nothing left once cleaned: the selection stays
  EXPECT_EQ(t.Text(), "Guest123");
  EXPECT_TRUE(t.IsAllSelected());
  t.Insert("Ann");
  EXPECT_EQ(t.Text(), "Ann");
  EXPECT_FALSE(t.IsAllSelected());
  t.Home();
  t.Right();
  t.Insert("-");
  EXPECT_EQ(t.Text(), "A-nn");
  t.Delete();
  EXPECT_EQ(t.Text(), "A-n");
  t.SelectAll();
  t.Backspace();
  EXPECT_EQ(t.Text(), "");
  // An accent typed after a letter joins it: the caret stays after the whole cluster.
  t.Insert("e");
  t.Insert(Acute);
  EXPECT_EQ(t.Caret(), t.Text().size());
  t.Backspace();
  EXPECT_EQ(t.Text(), "");
}

TEST(InputText, TypedTextIsCleanedAndCappedAtAClusterBoundary) {
  struct Case {
    std::string typed, kept;
  };
  const Case cases[] = {
      {"two\nlines\tand\r", "two lines and "},
      {std::string("a\x01\x1b\x7f"
                   "b"),
       "ab"},
      {"\xC2\x85x", "x"},  // a C1 control
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                     // a stray byte
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a cut sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(InputText::Clean(c.typed), c.kept) << c.typed;

  InputText t;
  t.Reset(std::string(InputText::MaxBytes - 3, 'x'));
  t.End();
  t.Insert("ab" + Thumbs);  // the emoji would pass the cap: it is left out whole
  EXPECT_EQ(t.Text().size(), InputText::MaxBytes - 1);
  EXPECT_EQ(t.Text().substr(t.Text().size() - 2), "ab");
  t.Insert("c");
  EXPECT_EQ(t.Text().size(), InputText::MaxBytes);
  t.Insert("d");
  EXPECT_EQ(t.Text().size(), InputText::MaxBytes);
}

TEST(InputText, WhatTheFontCannotDrawShowsAsOnePlaceholderPerCluster) {
  const auto latinOnly = [](char32_t cp) { return cp < 0x250 || (cp >= 0x300 && cp < 0x370); };
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"Zo\xC3\xAB", "Zo\xC3\xAB"}, {"Ze" + Acute, "Ze" + Acute}, {"a" + Thumbs + Dark + "b", "a#b"},
      {Heart + Zwj + Thumbs, "#"},  {Flag + Flag, "##"},          {"\xE2\x80\x8D", ""},  // a lone joiner draws nothing
  };
  for (const Case& c : cases) EXPECT_EQ(InputText::Drawable(c.text, latinOnly, "#"), c.shown) << c.text;
  // Selectors are left out even when the rest can be drawn.
  EXPECT_EQ(InputText::Drawable(
                "\xE2\x9D\xA4\xEF\xB8\x8F", [](char32_t) { return true; }, "#"),
            "\xE2\x9D\xA4");
}

SDL_Event Key(SDL_Keycode key, Uint16 mod = 0, Uint32 type = SDL_KEYDOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event Typed(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

class InputBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director* d = eng::Director::getInstance();
    d->reset();
    eng::FileUtils::setAssetRoot(GLYPH_ASSET_DIR);
    eng::Clock::setManual(true);
    d->setWindowSize(540, 960);
    scene_ = eng::Scene::create();
    d->runWithScene(scene_);
    d->drawFrame();
    game_.backs = &gameBacks_;
    d->getKeypadDispatcher()->addReceiver(&game_);
  }
  void TearDown() override {
    box_.Close();
    eng::Director::getInstance()->getKeypadDispatcher()->removeReceiver(&game_);
    eng::Director::getInstance()->reset();
    eng::Clock::setManual(false);
  }
  void Open(const std::string& current) {
    answer_.reset();
    box_.Open("Your Name", "Pick a name\nof 3 letters", current, false, [this](const std::string& t) { answer_ = t; });
    eng::Director::getInstance()->drawFrame();
  }
  // What the host's loop does with a window event: the box first, else Escape and Backspace are back.
  void Window(const SDL_Event& e) {
    if (box_.TakeEvent(e)) return;
    if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE))
      eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
      if (auto* l = dynamic_cast<eng::TtfLabel*>(n); l && !l->getString().empty()) out.push_back(l->getString());
      for (eng::Node* c : n->getChildren()) walk(c);
    };
    walk(scene_);
    return out;
  }
  bool Shows(const std::string& text) {
    for (const std::string& t : Texts())
      if (t == text) return true;
    return false;
  }

  struct GameBack : eng::KeypadReceiver {
    int* backs = nullptr;
    void keyBackClicked() override { ++*backs; }
  } game_;
  desktop::InputBox box_;
  eng::Scene* scene_ = nullptr;
  std::optional<std::string> answer_;
  int gameBacks_ = 0;
};

TEST_F(InputBoxTest, EnterAnswersWithWhatWasTypedAndEveryKeyStaysInTheBox) {
  Open("Guest1");
  EXPECT_TRUE(Shows("Your Name"));
  EXPECT_TRUE(Shows("Guest1"));
  Window(Typed("Zo\xC3\xAB"));  // replaces the selected name
  Window(Typed(" x"));
  Window(Key(SDLK_BACKSPACE));
  Window(Key(SDLK_BACKSPACE));
  Window(Key(SDLK_LEFT));
  Window(Key(SDLK_BACKSPACE));
  Window(Key(SDLK_END));
  SDL_Event composing{};
  composing.type = SDL_TEXTEDITING;
  std::snprintf(composing.edit.text, sizeof composing.edit.text, "%s", "e");
  Window(composing);  // an input method's text shows before it is committed, and is not yet typed
  EXPECT_TRUE(
      Shows("Z\xC3\xAB"
            "e"))
      << ::testing::PrintToString(Texts());
  EXPECT_EQ(box_.Edit().Text(), "Z\xC3\xAB");
  Window(Typed("\xF0\x9F\x8E\xAE"));  // an emoji the game's font has no picture for
  EXPECT_TRUE(Shows("Z\xC3\xAB\xE2\x96\xA1")) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(box_.TakeEvent(Key(SDLK_a, 0, SDL_KEYUP)));
  EXPECT_TRUE(box_.TakeEvent(Key(SDLK_F5)));
  EXPECT_FALSE(answer_.has_value());
  Window(Key(SDLK_RETURN));
  ASSERT_TRUE(answer_.has_value());
  EXPECT_EQ(*answer_, "Z\xC3\xAB\xF0\x9F\x8E\xAE");
  EXPECT_FALSE(box_.IsOpen());
  EXPECT_FALSE(Shows("Your Name"));
  EXPECT_EQ(gameBacks_, 0);
  // Closed, it takes nothing: Backspace is the game's back key again.
  EXPECT_FALSE(box_.TakeEvent(Typed("a")));
  Window(Key(SDLK_BACKSPACE));
  EXPECT_EQ(gameBacks_, 1);
}

TEST_F(InputBoxTest, EscapeTheBackKeyAndCancelCloseItWithoutAnAnswer) {
  struct Case {
    const char* what;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"Escape", [this] { Window(Key(SDLK_ESCAPE)); }},
      {"the back key", [this] { EXPECT_TRUE(box_.TakeBack()); }},
      {"CANCEL", [this] { box_.Cancel(); }},
  };
  for (const Case& c : cases) {
    Open("Guest1");
    Window(Typed("abc"));
    c.close();
    EXPECT_FALSE(box_.IsOpen()) << c.what;
    EXPECT_FALSE(answer_.has_value()) << c.what;
    EXPECT_EQ(gameBacks_, 0) << c.what;
    EXPECT_FALSE(Shows("CANCEL")) << c.what;
  }
  EXPECT_FALSE(box_.TakeBack());
}

TEST_F(InputBoxTest, ALongTextScrollsSoTheCaretStaysInTheField) {
  Open("");
  eng::ClipNode* clip = nullptr;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (auto* c = dynamic_cast<eng::ClipNode*>(n)) clip = c;
    for (eng::Node* child : n->getChildren()) walk(child);
  };
  walk(scene_);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->getChildren().size(), 3u);  // the selection, the text, the caret
  eng::Node* text = clip->getChildren()[1];
  eng::Node* caret = clip->getChildren()[2];
  const eng::Rect room = clip->getClipRect();
  const auto inField = [&] {
    const float x = caret->getPositionX();
    return x >= room.getMinX() - 0.5f && x + caret->getContentSize().width <= room.getMaxX() + 0.5f;
  };
  for (int i = 0; i < 60; i++) {
    Window(Typed("W"));
    ASSERT_TRUE(inField()) << i;
  }
  EXPECT_LT(text->getPositionX(), room.getMinX());  // scrolled: the start is out of view
  for (int i = 0; i < 60; i++) {
    Window(Key(SDLK_LEFT));
    ASSERT_TRUE(inField()) << i;
  }
  EXPECT_NEAR(text->getPositionX(), room.getMinX(), 0.5f);  // back at the start
}

TEST_F(InputBoxTest, TouchesGoToTheBoxAndItsButtonsAnswer) {
  Open("Guest1");
  eng::TouchDispatcher* touches = eng::Director::getInstance()->getTouchDispatcher();
  int gameTouches = 0;
  struct Game : eng::TouchReceiver {
    int* count;
    bool touchBegan(eng::Touch*) override { return ++*count, true; }
  } game;
  game.count = &gameTouches;
  touches->addTargetedReceiver(&game, 0, true);
  touches->handleTouchDown(0, 10, 10);  // outside the box: taken, nothing happens
  touches->handleTouchUp(0, 10, 10);
  EXPECT_TRUE(box_.IsOpen());
  EXPECT_EQ(gameTouches, 0);
  // OK sits in the lower right of the box, CANCEL to its left; find OK by its label.
  eng::Node* ok = nullptr;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (n->getString() == "OK") ok = n;
    for (eng::Node* c : n->getChildren()) walk(c);
  };
  walk(scene_);
  ASSERT_NE(ok, nullptr);
  eng::Vec2 at = ok->getParent()->getNodeToWorldTransform().apply(ok->getPosition());
  const float top = 960 - at.y;  // the dispatcher takes screen pixels, origin top-left
  touches->handleTouchDown(0, at.x, top);
  touches->handleTouchUp(0, at.x, top);
  ASSERT_TRUE(answer_.has_value());
  EXPECT_EQ(*answer_, "Guest1");
  touches->handleTouchDown(0, 10, 10);
  touches->handleTouchUp(0, 10, 10);
  EXPECT_EQ(gameTouches, 1);
  touches->removeReceiver(&game);
}

}  // namespace
