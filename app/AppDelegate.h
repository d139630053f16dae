// The application object the engine calls: scene table, launch, background, foreground. It holds no state; the
// launch sequence sets the frame rate, runs VexelUtil::Init and opens the first scene (the tutorial
// game on a first launch, else the lobby).
#pragma once

class AppDelegate {
 public:
  // After the director has its renderer and window size: the launch sequence. Returns true.
  static bool ApplicationDidFinishLaunching();
  // Pauses the director: drawing and every scheduled callback stop.
  static void ApplicationDidEnterBackground();
  // Resumes the director.
  static void ApplicationWillEnterForeground();
  // Puts the application's screens into the frame's scene table (app/SceneTable.cpp). A host calls
  // it once, before the launch sequence; until then every scene type opens its placeholder.
  static void RegisterScenes();

  // The frame rate the launch sequence sets.
  static constexpr double FramesPerSecond = 60.0;
};
