/*
 * Shows the player's avatar and name and lets both be changed. Build lays out the header, the two
 * tabs and the list once; after that ShowAvatars refills the list for the selected tab. Taps
 * arrive in PerformItem through ListScreen, but a new name takes a detour: the input box is opened
 * there and its answer comes back later as the "dialog_ok" notification, handled by dialogOK. The
 * header is updated after the new name or avatar has been accepted, so a refused change leaves it
 * as it was.
 */
#include "screens/ProfileLayer.h"

#include <algorithm>

#include "economy/MyLevel.h"
#include "engine/Action.h"
#include "engine/ActionEase.h"
#include "engine/NotificationCenter.h"
#include "frame/DeviceMetrics.h"
#include "frame/PlayerIdentity.h"
#include "frame/VexelUtil.h"
#include "game/MyGame.h"

namespace {
const unsigned HeaderColor = 0x00a2de, TabBarColor = 0x006b8f, GridColor = 0x00475e, NameColor = 0x444444;
// These three tables are read with the same tab index, so their order must agree.
const char* const TabKeys[2] = {"avatar_male", "avatar_female"};
const char* const TabPrefixes[2] = {"m", "f"};
const int TabCounts[2] = {AvatarCountMale, AvatarCountFemale};
constexpr float NameFillsBox = 0.9f;  // a long name shrinks to this share of the box
}  // namespace

eng::Scene* ProfileLayer::scene() { return SceneOf<ProfileLayer>(); }

ProfileLayer* ProfileLayer::create() { return CreateOf<ProfileLayer>(); }

void ProfileLayer::Build() {
  const float s = MyScaleFull;
  // The tabs' upper edge in top-down pixels: on a screen 1920 high with scale 1 it is 1920 - 1000
  // = 920.
  const float t = Height - GridHeight * s;
  content = eng::Node::create();
  addChild(content, 1);
  Ui::AddRect(content, eng::Rect(0, 0, Width, t), Ui::Hex(HeaderColor), 0);
  BuildHeader(content, "Profile", 1);
  Ui::AddText(content, "profile_instructions", "", At(Width / 2, InstructionsY * s), 0.5f * s, eng::Vec2(0.5f, 0),
              eng::Color3B::White, 2);

  // Centres avatar, gap and name box as one group. With Width 1080 and scale 1 the group is 910
  // wide, leaving 85 on both sides, so the avatar's centre is at 85 + 85 = 170 and the box's
  // centre at 645.
  const float avatarX = (Width - (AvatarSize + AvatarGap + NameBoxWidth) * s) / 2 + AvatarSize * s / 2;
  MyPlayer me(MyPlayerId, MyPlayerName, XPLevel, MyAvatar);
  eng::Node* avatar = MyGame::DrawAvatar(content, At(avatarX, RowY * s), &me, AvatarSize * s, false, true, 1.0f);
  avatar->setLocalZOrder(2);
  // Stays null when the drawn avatar has no sprite as its first child; PerformItem tests for that
  // before changing the picture.
  headerAvatar = avatar->getChildren().empty() ? nullptr : dynamic_cast<eng::Sprite*>(avatar->getChildren()[0]);
  const float boxX = avatarX + (AvatarSize / 2 + AvatarGap + NameBoxWidth / 2) * s;
  eng::Sprite* box =
      Ui::AddSpriteWidth(content, "gfx/textbox.png", At(boxX, RowY * s), NameBoxWidth * s, eng::Vec2(0.5f, 0.5f), 2);
  nameLabel = Ui::AddText(content, "", "", At(boxX, RowY * s), 0.55f * s, eng::Vec2(0.5f, 0.5f), Ui::Hex(NameColor), 3);
  ShowName();
  fixedItems.push_back(MyScrollItem(KindName, Ui::GetRect(box)));

  eng::Sprite* button = Ui::AddSpriteWidth(content, "gfx/button2.png", At(Width / 2, StatsButtonY * s),
                                           StatsButtonWidth * s, eng::Vec2(0.5f, 0.5f), 2);
  Ui::AddText(content, "MY STATS", "", At(Width / 2, StatsButtonY * s), 0.5f * s, eng::Vec2(0.5f, 0.5f),
              eng::Color3B::White, 3);
  fixedItems.push_back(MyScrollItem(KindStats, Ui::GetRect(button)));

  Ui::AddRect(content, eng::Rect(0, t, Width, TabHeight * s), Ui::Hex(TabBarColor), 0);
  Ui::AddRect(content, eng::Rect(0, t + TabHeight * s, Width, Height - t - TabHeight * s), Ui::Hex(GridColor), 0);
  for (int i = 0; i < 2; i++) {
    const eng::Rect tab(float(i) * Width / 2, t, Width / 2, TabHeight * s);
    tabHighlights[i] = Ui::AddRect(content, tab, Ui::Hex(GridColor), 1);
    Ui::AddText(content, VexelUtil::ToUpper(VexelUtil::CheckStrings(TabKeys[i])), "",
                At(float(i) * Width / 2 + Width / 4, t + TabHeight * s / 2), 0.35f * s, eng::Vec2(0.5f, 0.5f),
                eng::Color3B::White, 2);
    MyScrollItem item(KindTab, tab);
    // PerformItem reads the tab to select from this index.
    item.index = i;
    fixedItems.push_back(item);
  }
  selectedTab = 0;
  ShowSelectedTab();

  // ShowAvatars needs both listTop and the list layer, so these two lines come before it.
  listTop = t + TabHeight * s;
  BuildList(listTop, 2);
  ShowAvatars();
  // Set after ShowAvatars, which puts the list back at 0 and would undo the starting offset of the
  // slide.
  listLayer->setPositionY(-SlideInDistance * s);
  listLayer->runAction(eng::EaseOut::create(eng::MoveTo::create(SlideInSeconds, eng::Vec2(0, 0)), SlideInRate));

  BuildBar();
  VexelUtil::AnalyticsRecordView("Profile");
}

// A name longer than the box shrinks to fit it.
void ProfileLayer::ShowName() {
  nameLabel->setString(MyPlayerName);
  // The limit is 0.9 of the box, 630 of its 700 design units, which leaves a margin at the sides.
  Ui::FormatNodeMaxWidth(nameLabel, 0.55f * MyScaleFull, NameFillsBox * NameBoxWidth * MyScaleFull);
}

void ProfileLayer::ShowSelectedTab() {
  for (int i = 0; i < 2; i++) tabHighlights[i]->setVisible(i == selectedTab);
}

void ProfileLayer::ShowAvatars() {
  const float s = MyScaleFull;
  listLayer->setPositionY(0);
  listLayer->removeAllChildren();
  // The items must go together with their pictures, or taps would still find the previous tab's
  // avatars.
  listItems.clear();
  // One square cell per column: a width of 1080 gives 180, and a picture of 0.8 * 180 = 144 inside
  // it.
  const float c = Width / GridColumns;
  const std::string prefix = TabPrefixes[selectedTab];
  const int count = TabCounts[selectedTab];
  float x = c / 2, y = listTop + c / 2 + GridTopMargin * s;
  for (int k = 1; k <= count; k++) {
    const std::string id = prefix + VexelUtil::IntToString(k);
    Ui::AddSpriteWidth(listLayer, "avatars/" + id + ".png", At(x, y), PictureFraction * c, eng::Vec2(0.5f, 0.5f), 0);
    MyScrollItem item(KindAvatar, eng::Rect(x - c / 2, y - c / 2, c, c));
    // The id serves twice on a tap: it is what SetMyAvatar receives and the file name of the
    // header's new picture.
    item.name = id;
    listItems.push_back(item);
    x += c;
    // k counts from 1, so the row changes after pictures 6, 12 and so on.
    if (k % GridColumns == 0) {
      x = c / 2;
      y += c;
    }
  }
  // Scrolling ends when the centre of the last full row reaches the list's top. Twelve pictures in
  // cells of 180 with scale 1 leave y at listTop + 500, so the limit is 500 - 180 = 320. A grid
  // without a full row would come out negative and is held at 0.
  scroll.maxOffset = std::max(y - c - listTop, 0.0f);
}

void ProfileLayer::PerformItem(MyScrollItem* item) {
  switch (item->kind) {
    case KindName:
      VexelUtil::ShowInputBox(InputPlayerName, "input_player_name", "input_player_name_text", MyPlayerName);
      break;
    case KindAvatar:
      if (!DialogLayer::CheckUnlockFeature(commonBar->GetDialog(), "feature_avatar")) break;
      // The header changes when SetMyAvatar accepts the choice, so it does not show an avatar that
      // was refused.
      if (VexelUtil::SetMyAvatar(item->name) && headerAvatar) {
        headerAvatar->setTexture("avatars/" + item->name + ".png");
        // Measured after the new texture is set, because pictures of different sizes need
        // different scales to fill the same avatar width.
        const float w = headerAvatar->getContentSize().width;
        if (w > 0) headerAvatar->setScale(AvatarSize * MyScaleFull / w);
      }
      break;
    case KindTab:
      selectedTab = item->index;
      ShowSelectedTab();
      // The entrance slide and a running glide both move the list; left alone they would shift the
      // new grid away from its top.
      listLayer->stopAllActions();
      unschedule(&ListScreen::deaccelerateScrolling);
      ShowAvatars();
      break;
    case KindStats:
      if (DialogLayer::CheckUnlockFeature(commonBar->GetDialog(), "feature_stats"))
        VexelUtil::NextScene(SceneStats, "", TransitionNone);
      break;
    default:
      break;
  }
}

// Only an answer to the name box counts; the host's text goes through the same rule as any rename.
void ProfileLayer::dialogOK(eng::Ref*) {
  // Other dialogs may post the same notification, so InputCurrent decides whether the answer
  // belongs to this screen.
  if (InputCurrent != InputPlayerName) return;
  if (!VexelUtil::SetMyPlayerName(StrKeyboardText)) {
    commonBar->GetDialog()->Show(DialogInvalidPlayer, "invalid_player", "invalid_player_text", "msg_ok");
    return;
  }
  ShowName();
}

void ProfileLayer::onEnter() {
  ListScreen::onEnter();
  // Registered on enter and removed on exit, so the notification does not reach the screen while
  // it is away.
  eng::NotificationCenter::getInstance()->addObserver(this, &ProfileLayer::dialogOK, "dialog_ok");
}

void ProfileLayer::onExit() {
  eng::NotificationCenter::getInstance()->removeObserver(this, "dialog_ok");
  ListScreen::onExit();
}
