#include "game/Tutorial.h"

#include "frame/VexelUtil.h"
#include "game/MyGame.h"

std::string Tutorial::HintPath(int step) { return step == 3 ? "FJO" : step == 4 ? "ABCFJK" : ""; }

std::string Tutorial::HintWord(int step) { return step == 3 ? "NET" : step == 4 ? "WINNER" : ""; }

// Early steps talk over the empty top of the screen, the middle ones under the panels they explain.
float Tutorial::TextHeight(int step) {
  if (step <= 4) return 0.8f;
  if (step <= 6) return 0.25f;
  return 0.5f;
}

std::string Tutorial::TextKey(int step) { return "tutorial_" + std::to_string(step); }

void MyGame::ShowTutorial() {
  MyGame::SetCurrent(MakeTutorialGame());
  VexelUtil::NextScene(SceneGame, "", TransitionNone);
}
