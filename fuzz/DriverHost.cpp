// The desktop host's frame machinery for the driver's fuzz target: no window and no GL context. The
// director stays on the null renderer with the manual clock CoreSession set up; frames, touches, the
// back key, pause and resume reach the engine and the core as in the desktop host; a screenshot is
// refused, so no input writes a file.
#include "app/AppDelegate.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Touch.h"
#include "host/HostCallbacks.h"
#include "hosts/desktop/Host.h"

namespace desktop {

Host::~Host() { Close(); }

bool Host::Open(std::string*) { return opened_ = true; }
void Host::Close() { opened_ = false; }
bool Host::OpenWindow(std::string* error) {
  *error = "no window while fuzzing";
  return false;
}
void Host::PumpEvents() {}
void Host::Present() {}
void Host::RunLoop() {}
bool Host::Ended() const { return quit_ || eng::Director::getInstance()->isEnded(); }

void Host::Frame(double seconds) {
  eng::Clock::advance(seconds);
  eng::Director::getInstance()->drawFrame();
}

long Host::RunFrames(long n) {
  long i = 0;
  for (; i < n && !Ended(); ++i) Frame(DriverFrameSeconds);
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
void Host::Back() { eng::Director::getInstance()->getKeypadDispatcher()->dispatchBack(); }

void Host::Pause() {
  if (paused_) return;
  paused_ = true;
  AppDelegate::ApplicationDidEnterBackground();
  HostCallbacks::CPlusOnPause();
}
void Host::Resume() {
  if (!paused_) return;
  paused_ = false;
  AppDelegate::ApplicationWillEnterForeground();
  HostCallbacks::CPlusOnResume();
}

bool Host::Screenshot(const std::string&, std::string* error) {
  *error = "no screenshots while fuzzing";
  return false;
}

}  // namespace desktop
