// The tutorial's script: the scripted game (MyGame::MakeTutorialGame, opened by MyGame::ShowTutorial),
// its numbered steps, the two words the player traces along shown hints, and where each step's text
// stands. The game screen plays it.
#pragma once

#include <string>

class Tutorial {
 public:
  static constexpr int Steps = 8;
  // Steps that wait for a traced word; every other step goes on at a touch.
  static bool WaitsForWord(int step) { return step == 3 || step == 4; }
  // Steps shown without the dark shade (the board or the panels must be seen).
  static bool ShowsBoard(int step) { return step == 3 || step == 4 || step == 6; }
  static bool ShowsSpotlight(int step) { return step == 6; }
  // The word traced at a step, as a path and its letters; empty at other steps.
  static std::string HintPath(int step);
  static std::string HintWord(int step);
  // Height of the step's text, as a fraction of the screen height from the bottom.
  static float TextHeight(int step);
  static std::string TextKey(int step);  // "tutorial_<step>"
};
