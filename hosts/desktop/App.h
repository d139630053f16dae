// The application the desktop host runs, behind the few calls the host makes. The host opens the
// window or headless context, sets up the director (renderer, window size, clock, asset root) and
// then calls StartApp; it forwards going to the background and coming back. The game's launch
// sequence replaces the demo by providing these functions in place of DemoApp.cpp.
#pragma once

#include "hosts/desktop/Options.h"

namespace desktop {

// The director is ready: run the first scene (and set the animation interval).
void StartApp(const HostOptions& options);
// The window was hidden or minimised, or the driver's "pause": engine pause plus the app's own.
void PauseApp();
// The window shows again, or the driver's "resume".
void ResumeApp();
// The host is about to close; the director is still alive.
void StopApp();

}  // namespace desktop
