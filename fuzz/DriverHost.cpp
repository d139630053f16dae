// The desktop host's frame machinery for the driver's fuzz target: no window and no GL context. The
// director stays on the null renderer with the manual clock CoreSession set up; frames, touches, the
// back key, pause and resume are the desktop host's own (hosts/desktop/HostInput.cpp), with the core
// as the application and no input box; a screenshot is refused, so no input writes a file.
#include "app/AppDelegate.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "host/HostCallbacks.h"
#include "hosts/desktop/App.h"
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

bool Host::Screenshot(const std::string&, std::string* error) {
  *error = "no screenshots while fuzzing";
  return false;
}

// The application's side: the core without the desktop's input box.
bool AppTakesBack() { return false; }
void PauseApp() {
  AppDelegate::ApplicationDidEnterBackground();
  HostCallbacks::CPlusOnPause();
}
void ResumeApp() {
  AppDelegate::ApplicationWillEnterForeground();
  HostCallbacks::CPlusOnResume();
}

}  // namespace desktop
