// The host's steps that need neither the window nor GL: frames in a row, the one finger, the back key,
// pause and resume. The game's host and the driver's fuzz target (fuzz/DriverHost.cpp, no window)
// both compile this file, so what the driver's commands do to the engine and the core is one code.
#include <chrono>
#include <thread>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Touch.h"
#include "hosts/desktop/App.h"
#include "hosts/desktop/Host.h"

namespace desktop {

long Host::RunFrames(long n) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  long i = 0;
  for (; i < n && !Ended(); ++i) {
    Frame(DriverFrameSeconds);
    if (!eng::Clock::isManual()) {
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(DriverFrameSeconds));
      std::this_thread::sleep_until(next);
    }
  }
  return i;
}

void Host::TouchDown(float x, float y) {
  mouseDown_ = true;
  eng::Director::getInstance()->getTouchDispatcher()->handleTouchDown(TouchId, x, y);
}

void Host::TouchMove(float x, float y) {
  eng::Director::getInstance()->getTouchDispatcher()->handleTouchMove(TouchId, x, y);
}

void Host::TouchUp(float x, float y) {
  mouseDown_ = false;
  eng::Director::getInstance()->getTouchDispatcher()->handleTouchUp(TouchId, x, y);
}

void Host::Back() {
  if (!AppTakesBack()) eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
}

void Host::Pause() {
  if (paused_) return;
  paused_ = true;
  PauseApp();
}

void Host::Resume() {
  if (!paused_) return;
  paused_ = false;
  ResumeApp();
}

}  // namespace desktop
