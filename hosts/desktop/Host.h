// The desktop host's frame machinery: an SDL2 window with an ES 2.0 context, or a headless EGL
// context; the screen framebuffer the engine draws into (shown in the window each frame, read for
// screenshots); the real-time loop with mouse, keys and window events; and the steps driver mode
// runs (frames, touches, back, pause and resume, screenshots).
#pragma once

#include <string>
#include <vector>

#include "engine/gl/GlRenderer.h"
#include "engine/gl/HeadlessGl.h"
#include "hosts/desktop/Options.h"

struct SDL_Window;

namespace desktop {

class Host {
 public:
  static constexpr double DriverFrameSeconds = 1.0 / 60;  // one driver frame
  static constexpr int TouchId = 0;                       // the mouse and the driver are one finger

  explicit Host(const HostOptions& options) : options_(options) {}
  ~Host();

  // Says why the program cannot start: on standard error, and in a message box when it would have a
  // window (not headless, not driven).
  static void ShowStartError(const HostOptions& options, const std::string& text);

  // --- life cycle
  [[nodiscard]] bool Open(std::string* error);  // window or headless context, renderer, director, clock
  void Close();
  const HostOptions& Options() const { return options_; }
  int Width() const { return options_.width; }
  int Height() const { return options_.height; }

  // --- the interactive loop: real time at the director's interval until the app ends or the window closes
  void RunLoop();

  // --- steps (driver mode and the loop)
  // One frame: the manual clock moves by `seconds`; the director draws into the screen framebuffer;
  // a window shows it.
  void Frame(double seconds);
  // n frames at 60 per second: no sleeping with a manual clock, paced in real time otherwise. Stops
  // early when the app ends; returns the frames run.
  long RunFrames(long n);
  // Waits until the GL has finished every frame drawn so far (a headless frame is otherwise only queued).
  void FinishFrames();
  void TouchDown(float x, float y);  // screen pixels, origin top-left
  void TouchMove(float x, float y);
  void TouchUp(float x, float y);
  void Back();
  void Pause();  // idempotent
  void Resume();
  bool IsPaused() const { return paused_; }
  // Writes the last drawn frame as PNG (alpha 255); false with a message.
  [[nodiscard]] bool Screenshot(const std::string& path, std::string* error);
  bool Ended() const;  // the app asked to end, or the window was closed
  void RequestQuit() { quit_ = true; }

 private:
  [[nodiscard]] bool OpenWindow(std::string* error);
  void PumpEvents();
  void Present();

  HostOptions options_;
  eng::HeadlessGl headless_;
  SDL_Window* window_ = nullptr;
  void* glContext_ = nullptr;  // SDL_GLContext
  eng::GlRenderer renderer_;
  eng::TargetId screen_ = 0;  // the framebuffer the engine draws into
  eng::TextureId screenColour_ = 0;
  bool opened_ = false, paused_ = false, quit_ = false, mouseDown_ = false;
};

}  // namespace desktop
