// profile_shots: renders the named screenshots of the player's own screens headless (EGL + the GL
// renderer) at one window size: the profile with the male and the female grid, a grid scrolled down,
// the locked-avatar dialog, a refused name, the host's input box open (as typed into), the statistics of a new and of a
// seasoned player (top and scrolled to the end), the settings and its locked statistics. The core runs in-process on a
// recording fake host with a manual clock. Each shot first checks that the screen on display is the
// one it names, and the program fails when it is not.
//   profile_shots WIDTH HEIGHT OUT_DIR ASSET_DIR
#include <string>

#include "app/AppDelegate.h"
#include "economy/MyLevel.h"
#include "engine/Engine.h"
#include "frame/PlayerIdentity.h"
#include "frame/SceneFactory.h"
#include "frame/VexelUtil.h"
#include "host/HostCallbacks.h"
#include "hosts/desktop/InputBox.h"
#include "screens/ProfileLayer.h"
#include "screens/SettingsLayer.h"
#include "screens/StatsLayer.h"
#include "tests/core/FakeHost.h"
#include "tests/e2e-game/ShotKit.h"

namespace {
ShotKit Kit;
int W = 0, H = 0;
FakeHost* Host = nullptr;

void Frames(int n) { ShotKit::Frames(n); }

template <class T>
T* Screen() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  return s && !s->getChildren().empty() ? dynamic_cast<T*>(s->getChildren()[0]) : nullptr;
}

// `dialog`: whether a dialog must be showing, and of which type (-1: none).
template <class T>
void Shot(const std::string& name, int dialog = -1) {
  T* screen = Screen<T>();
  const bool showing = screen && screen->commonBar->GetDialog()->IsShowing();
  if (!screen || showing != (dialog >= 0) || (showing && DialogCurrent != dialog)) {
    Kit.Fail(name, "the screen on display is not the one meant");
    return;
  }
  Kit.Shot(name);
}

void Tap(float x, float y) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  t->handleTouchDown(0, x, y);
  t->handleTouchUp(0, x, y);
}
void TapRect(const eng::Rect& r) { Tap(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2); }

// A finger drawn up the screen by `pixels` and lifted, then the glide.
void DragUp(float pixels) {
  eng::TouchDispatcher* t = eng::Director::getInstance()->getTouchDispatcher();
  const float x = W / 2.0f, y0 = H * 0.9f;
  t->handleTouchDown(0, x, y0);
  for (int i = 1; i <= 20; i++) {
    t->handleTouchMove(0, x, y0 - pixels * float(i) / 20);
    Frames(1);
  }
  t->handleTouchUp(0, x, y0 - pixels);
  Frames(120);
}

MyScrollItem* Item(std::vector<MyScrollItem>& items, int kind, int index = 0) {
  for (MyScrollItem& i : items)
    if (i.kind == kind && i.index == index) return &i;
  return nullptr;
}

void SetLevel(int level) {
  MyLevel::SetBalance(BalanceXP, XPLevels[size_t(level - 1)]);
  Balances[BalanceXP] = XPLevels[size_t(level - 1)];
  XPLevel = level;
}

void Open(SceneType type) {
  Scenes.clear();
  VexelUtil::NextScene(type, "", TransitionNone);
  Frames(20);
}

void Profile() {
  MyPlayerName = "guest48213";
  MyAvatar = "m16";
  SetLevel(1);
  Open(SceneProfile);
  Shot<ProfileLayer>("profile_male");
  ProfileLayer* p = Screen<ProfileLayer>();
  if (!p) return;
  Tap(p->listItems[7].rect.origin.x + 10, p->listItems[7].rect.origin.y + 10);
  Frames(12);
  Shot<ProfileLayer>("profile_avatar_locked", DialogUnlockFeature);
  p->commonBar->GetDialog()->SetClickedNo(0);
  HostCallbacks::DialogOK("!?");
  Frames(12);
  Shot<ProfileLayer>("profile_name_refused", DialogInvalidPlayer);
  p->commonBar->GetDialog()->SetClickedNo(0);

  SetLevel(2);
  Open(SceneProfile);
  p = Screen<ProfileLayer>();
  if (!p) return;
  HostCallbacks::DialogOK("Raider Queen");
  TapRect(Item(p->fixedItems, ProfileLayer::KindTab, 1)->rect);
  Frames(2);
  Tap(p->listItems[7].rect.origin.x + 10, p->listItems[7].rect.origin.y + 10);  // f8
  Frames(20);
  Shot<ProfileLayer>("profile_female_chosen");
  DragUp(H * 0.6f);
  Shot<ProfileLayer>("profile_female_scrolled");
  TapRect(Item(p->fixedItems, ProfileLayer::KindTab, 0)->rect);
  DragUp(H * 3.0f);
  Shot<ProfileLayer>("profile_male_end");
}

// The desktop host's input box over the profile, as glyph-raiders draws it when the name is tapped:
// opened on the current name (selected), then with accents and an emoji typed (the emoji shows as
// the placeholder box, the game's font having no picture for it).
void InputBox() {
  MyPlayerName = "raiderqueen";
  SetLevel(2);
  Open(SceneProfile);
  ProfileLayer* p = Screen<ProfileLayer>();
  MyScrollItem* name = p ? Item(p->fixedItems, ProfileLayer::KindName) : nullptr;
  if (!name) {
    Kit.Fail("profile_input_box", "the profile has no name to tap");
    return;
  }
  Host->Take();
  TapRect(name->rect);
  Frames(2);
  const RecordingBridge::Call* asked = Host->Last("ShowInputBox");
  if (!asked || asked->args.size() != 3) {
    Kit.Fail("profile_input_box", "the name did not ask for the input box");
    return;
  }
  desktop::HostInputBox.Open(asked->args[0], asked->args[1], asked->args[2], false,
                             [](const std::string& typed) { HostCallbacks::DialogOK(typed); });
  Frames(2);
  if (!desktop::HostInputBox.IsOpen()) Kit.Fail("profile_input_box", "the input box is not open");
  Kit.Shot("profile_input_box");
  desktop::HostInputBox.Type("Zo\u00eb \U0001F3AE Rae");
  Frames(1);
  Kit.Shot("profile_input_typed");
  desktop::HostInputBox.Confirm();
  Frames(12);
  Shot<ProfileLayer>("profile_input_renamed");  // what the game keeps of it: "zorae"
}

void Stats() {
  Host->prefs.clear();
  Open(SceneStats);
  Shot<StatsLayer>("stats_new_player");
  const std::pair<const char*, int> ints[] = {
      {"stat_no_games", 41},         {"stat_no_top_1", 17},          {"stat_max_game_score", 312},
      {"stat_sum_game_score", 6275}, {"stat_word_count", 596},       {"stat_max_word_count", 24},
      {"stat_sum_length", 2747},     {"stat_max_word_score", 96},    {"stat_max_length", 11},
      {"stat_max_accuracy", 92},     {"stat_no_word_attempts", 811}, {"stat_sum_winnings", 9350},
      {"stat_max_winning", 1000},    {"stat_max_xp_earned", 140},    {"stat_sum_xp_earned", 2310},
      {"stat_min_position", 1},      {"stat_sum_position", 65},
  };
  for (const auto& [key, value] : ints) Host->prefs[key] = value;
  Host->prefs["stat_max_word_score_word"] = std::string("JUKEBOX");
  Host->prefs["stat_max_length_word"] = std::string("TRANSLATION");
  Open(SceneStats);
  Shot<StatsLayer>("stats_seasoned");
  DragUp(H * 2.0f);
  Shot<StatsLayer>("stats_seasoned_end");
}

void Settings() {
  SetLevel(3);
  Open(SceneSettings);
  Shot<SettingsLayer>("settings");
  SettingsLayer* st = Screen<SettingsLayer>();
  if (!st) return;
  TapRect(Item(st->listItems, SettingsLayer::KindEntry, SettingsLayer::EntryStats)->rect);
  Frames(12);
  Shot<SettingsLayer>("settings_stats_locked", DialogUnlockFeature);
}
}  // namespace

int main(int argc, char** argv) {
  if (!Kit.Open("profile_shots", argc, argv)) return 1;
  W = Kit.width;
  H = Kit.height;
  {
    FakeHost host;
    Host = &host;
    AppDelegate::RegisterScenes();
    VexelUtil::Init();
    Profile();
    InputBox();
    desktop::HostInputBox.Close();
    Stats();
    Settings();
    Scenes.clear();
    eng::Director::getInstance()->reset();
    Host = nullptr;
  }
  return Kit.Close();
}
