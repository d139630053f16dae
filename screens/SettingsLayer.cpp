/*
 * Draws five cards in a scrolling list and runs the action behind the chosen one. Build fills
 * entries, then turns each into a card and a touch item whose index is the entry's position;
 * PerformItem switches on that index. The two are tied only by the Entry enum, so reordering the
 * entries means reordering the enum with them.
 */
#include "screens/SettingsLayer.h"

#include <algorithm>

#include "frame/DeviceMetrics.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"

namespace {
const unsigned ScreenColor = 0x00455e, DescriptionColor = 0x8b8b8b;
}  // namespace

MySetting::MySetting(const std::string& title_, const std::string& description_)
    : title(title_), description(description_) {}

eng::Scene* SettingsLayer::scene() { return SceneOf<SettingsLayer>(); }

SettingsLayer* SettingsLayer::create() { return CreateOf<SettingsLayer>(); }

void SettingsLayer::Build() {
  const float s = MyScaleFull;
  Ui::AddRect(this, eng::Rect(0, 0, Width, Height), Ui::Hex(ScreenColor), -1);
  BuildList(HeaderHeight * s, 1);
  BuildHeader(this, "Settings", 2);
  entries = {
      {"Profile Settings", "Change user name and Avatar"},
      {"View Stats", "See stats about your game history"},
      {"Show Tutorial", "Learn how to play Glyph Raiders!"},
      {"Give Feedback", "Leave a comment and help support Glyph Raiders!"},
      {"Facebook Fan Page", "Join Glyph Raiders on Facebook!"},
  };
  for (size_t k = 0; k < entries.size(); k++) {
    const float top = (ListTop + CardPitch * float(k)) * s, h = CardHeight * s;
    eng::Sprite* card = Ui::AddSprite(listLayer, "gfx/bg_setting.png", At(Width / 2, top + h / 2), 1,
                                      eng::Vec2(0.5f, 0.5f), eng::Color3B::White, 0);
    eng::Size cs = card->getContentSize();
    // Width and height are scaled apart so that the picture fills exactly the rectangle that takes
    // the touch; a picture without a size is left alone, since it would mean dividing by zero.
    if (cs.width > 0 && cs.height > 0) card->setScale((Width - 2 * CardMarginX * s) / cs.width, h / cs.height);
    Ui::AddText(listLayer, entries[k].title, "", At(TextX * s, top + TitleAt * h), TitleTextScale * s,
                eng::Vec2(0, 0.5f), eng::Color3B::Black, 1);
    Ui::AddText(listLayer, entries[k].description, "", At(TextX * s, top + DescriptionAt * h), DescriptionScale * s,
                eng::Vec2(0, 0.5f), Ui::Hex(DescriptionColor), 1);
    MyScrollItem item(KindEntry, eng::Rect(CardMarginX * s, top, Width - 2 * CardMarginX * s, h));
    item.index = int(k);
    listItems.push_back(item);
  }
  const float n = float(entries.size());
  // With 5 cards the content counts as ListTop + 280 * 5 - 270 = ListTop + 1130 units, less the
  // height below ListTop; a negative result becomes 0.
  scroll.maxOffset = std::max((ListTop + CardPitch * n - CardHeight) * s - (Height - ListTop * s), 0.0f);
  BuildBar();
}

void SettingsLayer::PerformItem(MyScrollItem* item) {
  if (item->kind != KindEntry) return;
  switch (item->index) {
    case EntryProfile:
      VexelUtil::NextScene(SceneProfile, "", TransitionNone);
      break;
    case EntryStats:
      // Only this entry can be refused: a false answer leaves the player on the settings.
      if (DialogLayer::CheckUnlockFeature(commonBar->GetDialog(), "feature_stats"))
        VexelUtil::NextScene(SceneStats, "", TransitionNone);
      break;
    case EntryTutorial:
      MyGame::ShowTutorial();
      break;
    case EntryFeedback:
      VexelUtil::GoToStoreLink("");
      break;
    case EntryFanPage:
      VexelUtil::OpenURL(FanPageURL);
      break;
    default:
      break;
  }
}
