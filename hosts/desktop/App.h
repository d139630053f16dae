// The application the desktop host runs, behind the few calls the host makes. The host opens the
// window or headless context, sets up the director (renderer, window size, clock, asset root) and
// then calls StartApp; it forwards going to the background and coming back. CoreApp.cpp runs the
// game's launch sequence; DemoApp.cpp holds the engine's demo, which --demo shows instead.
#pragma once

#include "hosts/desktop/Options.h"

union SDL_Event;

namespace desktop {

// Checks the flags the application owns (--server, --dev-game-seconds); false with a message.
[[nodiscard]] bool CheckAppOptions(const HostOptions& options, std::string* error);
// The director is ready: run the first scene (and set the animation interval).
void StartApp(const HostOptions& options);
// The window was hidden or minimised, or the driver's "pause": engine pause plus the app's own.
void PauseApp();
// The window shows again, or the driver's "resume".
void ResumeApp();
// The host is about to close; the director is still alive.
void StopApp();
// Before every frame is drawn: the host's own overlays follow the running scene.
void FrameApp();
// A window event the host's own overlays take before the game (the input box's keys and typing);
// true when taken.
bool AppTakesEvent(const SDL_Event& event);
// The back key (Escape, Backspace, the driver's "back") while an overlay wants it; true when taken.
bool AppTakesBack();

// --- the engine's demo scene (--demo)
void StartDemoApp(const HostOptions& options);
void PauseDemoApp();
void ResumeDemoApp();
void StopDemoApp();

}  // namespace desktop
