// A window-less OpenGL ES 2.0 context for tests, the headless host and benchmarks: EGL on Mesa's
// surfaceless platform (no DISPLAY needed), with a framebuffer object of the asked size standing in
// for the screen. While open, that framebuffer is bound, so a renderer draws into it as the screen.
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>

namespace eng {

// Keeps the GL driver (and every library loaded so far) in memory until the process ends; call once
// a context exists. Window hosts call it too: their toolkit unloads the driver at exit otherwise.
void KeepGlDriverLoaded();

class HeadlessGl {
 public:
  HeadlessGl() = default;
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  // Creates the context, makes it current on this thread and binds a width x height RGBA screen
  // framebuffer; false (and a log line) when EGL or GL cannot give one.
  [[nodiscard]] bool Open(int width, int height);
  void Close();
  // Replaces the screen framebuffer by one of a new size (contents are lost).
  [[nodiscard]] bool Resize(int width, int height);
  // Binds the screen framebuffer again (after code that bound its own).
  void BindScreen();

  bool IsOpen() const { return context_ != EGL_NO_CONTEXT; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  GLuint ScreenFramebuffer() const { return fbo_; }

 private:
  [[nodiscard]] bool MakeScreen(int width, int height);
  void FreeScreen();

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint fbo_ = 0, colour_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace eng
