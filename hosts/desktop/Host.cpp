/*
 * Sets up a GL context, with or without a window, and drives the engine one frame at a time. Open
 * must succeed before Frame, which lets the app and then the director run into an offscreen
 * target; with a window, it next handles the waiting events and copies that target to the display.
 * RunLoop repeats Frame in real time until Ended, while Screenshot reads the same target back.
 * Close undoes Open.
 */
#include "hosts/desktop/Host.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/net/HttpClient.h"
#include "hosts/desktop/App.h"
#include "hosts/desktop/Png.h"

namespace desktop {

Host::~Host() { Close(); }

void Host::ShowStartError(const HostOptions& options, const std::string& text) {
  std::fprintf(stderr, "glyph-raiders: %s\n", text.c_str());
  // A message box blocks until somebody dismisses it, so headless and driven runs get only the
  // line on standard error.
  if (options.headless || options.driver) return;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Glyph Raiders", text.c_str(), nullptr) != 0)
    eng::log("host could not show a message box: %s", SDL_GetError());
}

// On failure, what was already created stays in the members until Close, which the destructor also
// runs.
bool Host::Open(std::string* error) {
  if (options_.headless) {
    if (!headless_.Open(options_.width, options_.height)) {
      *error = "no headless ES 2.0 context (EGL surfaceless)";
      return false;
    }
  } else if (!OpenWindow(error)) {
    return false;
  }
  if (!renderer_.Init()) {
    *error = "the GL renderer does not start";
    return false;
  }
  // The engine always draws into an offscreen screen: a window shows it, a screenshot reads it.
  screen_ = renderer_.CreateTarget(options_.width, options_.height, &screenColour_);
  if (!screen_) {
    *error = "no screen framebuffer";
    return false;
  }
  eng::Clock::setManual(options_.manualClock);
  eng::FileUtils::setAssetRoot(options_.assets);
  eng::Director* director = eng::Director::getInstance();
  director->setRenderer(&renderer_);
  director->setWindowSize(options_.width, options_.height);
  director->setAnimationInterval(1.0 / 60);
  // Set last: Close takes down the app, director and renderer only after a complete Open.
  opened_ = true;
  return true;
}

bool Host::OpenWindow(std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("no window (") + SDL_GetError() + "); --headless runs without a display";
    return false;
  }
  // SDL applies these attributes when the window and context are created, so they have to come
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window_ = SDL_CreateWindow("Glyph Raiders", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window_) {
    *error = std::string("no window (") + SDL_GetError() + ")";
    return false;
  }
  glContext_ = SDL_GL_CreateContext(window_);
  if (!glContext_) {
    *error = std::string("no ES 2.0 context (") + SDL_GetError() + ")";
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_));
  eng::KeepGlDriverLoaded();
  SDL_GL_SetSwapInterval(0);  // the loop paces itself at the director's interval
  return true;
}

void Host::Close() {
  if (opened_) {
    // The app stops first, while the engine it uses is still up; the renderer goes last, but
    // before the context that owns its GL objects is deleted below.
    StopApp();
    eng::Director::getInstance()->reset();
    eng::HttpClient::Shutdown();
    eng::SoundPlayer::Shutdown();
    renderer_.Shutdown();
    opened_ = false;
  }
  headless_.Close();
  if (glContext_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
  if (window_) SDL_DestroyWindow(window_);
  if (glContext_ || window_) SDL_Quit();
  glContext_ = nullptr;
  window_ = nullptr;
}

bool Host::Ended() const { return quit_ || eng::Director::getInstance()->isEnded(); }

void Host::Frame(double seconds) {
  // Time moves before the app and the director run, so both see this frame's time. With a real
  // clock, `seconds` has no effect here.
  if (eng::Clock::isManual()) eng::Clock::advance(seconds);
  FrameApp();
  // Needed every frame, because Present leaves the window's framebuffer 0 bound.
  glBindFramebuffer(GL_FRAMEBUFFER, renderer_.TargetFramebuffer(screen_));
  eng::Director::getInstance()->drawFrame();
  if (window_) {
    // Events are read after drawing, so a touch or key shows its effect in the next frame at the
    // earliest.
    PumpEvents();
    Present();
  }
}

void Host::Present() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  renderer_.BeginFrame(options_.width, options_.height);
  renderer_.Clear(0, 0, 0, 1);
  eng::Quad q;
  const float w = float(options_.width), h = float(options_.height);
  // The screen texture is stored y-up: its first row is the bottom of the picture.
  q.v[0] = eng::Vertex{0, 0, 0, 0};
  q.v[1] = eng::Vertex{w, 0, 1, 0};
  q.v[2] = eng::Vertex{w, h, 1, 1};
  q.v[3] = eng::Vertex{0, h, 0, 1};
  // One and Zero overwrite the target, so alpha left in the screen texture cannot darken the
  // window.
  renderer_.DrawQuads(&q, 1, screenColour_, eng::BlendFunc{eng::BlendFactor::One, eng::BlendFactor::Zero}, 0);
  renderer_.EndFrame();
  SDL_GL_SwapWindow(window_);
}

void Host::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The app has first refusal: an event it takes reaches neither the window and key handling nor
    // the touches below.
    if (AppTakesEvent(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        // Several of these events can arrive for one change; Pause and Resume ignore a call that
        // changes nothing.
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) Pause();
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) Resume();
        break;
      case SDL_KEYDOWN:
        // Repeats are skipped, so holding the key down is a single back press.
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE)) Back();
        break;
      default:
        break;
    }
    // In driver mode the commands are the only input.
    if (options_.driver) continue;
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
      TouchDown(float(e.button.x), float(e.button.y));
    } else if (e.type == SDL_MOUSEMOTION && mouseDown_) {
      // Motion counts only between TouchDown and TouchUp, which set and clear mouseDown_; hovering
      // is no touch.
      TouchMove(float(e.motion.x), float(e.motion.y));
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
      TouchUp(float(e.button.x), float(e.button.y));
    }
  }
}

void Host::RunLoop() {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (!Ended()) {
    double interval = eng::Director::getInstance()->getAnimationInterval();
    // Written as a negation so that NaN also falls back to 1/60, like zero, negative values and a
    // second or more.
    if (!(interval > 0 && interval < 1)) interval = 1.0 / 60;
    Frame(interval);
    // The deadline advances from the previous one, not from now, so small oversleeps do not add
    // up. At 1/60, a 5 ms frame sleeps about 11.7 ms; a 40 ms frame is past its 16.7 ms deadline,
    // so the next starts at once and is timed from now.
    next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(interval));
    auto now = clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;  // behind: do not try to catch up with a burst of frames
    }
  }
}

void Host::FinishFrames() { glFinish(); }

bool Host::Screenshot(const std::string& path, std::string* error) {
  // Reads the offscreen target rather than the window, so it works headless too, at the size given
  // in the options.
  glBindFramebuffer(GL_FRAMEBUFFER, renderer_.TargetFramebuffer(screen_));
  std::vector<uint8_t> rgba;
  if (!renderer_.ReadOpaquePixels(0, 0, options_.width, options_.height, &rgba)) {
    *error = "the frame cannot be read";
    return false;
  }
  return WritePng(path, options_.width, options_.height, rgba, error);
}

}  // namespace desktop
