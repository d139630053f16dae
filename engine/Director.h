// The director: the one object that runs the engine. It holds the renderer (the null back end
// until the host sets another), the window size, the animation interval the host's loop runs at,
// the running scene, and the services ticked each frame. drawFrame() is one iteration of the main
// loop: clock delta, scheduler and actions (unless paused), the hand-over queue, a scene change
// asked for since the last frame, drawing, then the preload queue's share and the upload of pictures
// decoded meanwhile (Preload, TextureCache::uploadFinished), and the autorelease pool.
#pragma once

#include <memory>

#include "engine/ActionManager.h"
#include "engine/DrawContext.h"
#include "engine/Geometry.h"
#include "engine/NullRenderer.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/Touch.h"

namespace eng {

enum class Projection { TwoD };  // orthographic, window pixels, origin bottom-left

class Director {
 public:
  static Director* getInstance();

  // --- set-up
  void setRenderer(Renderer* renderer);  // not owned; nullptr: back to the null renderer
  Renderer* getRenderer() const { return renderer_; }
  NullRenderer* getNullRenderer() const { return null_.get(); }
  void setWindowSize(int width, int height);
  Size getWinSize() const { return Size(float(width_), float(height_)); }
  int getWindowWidth() const { return width_; }
  int getWindowHeight() const { return height_; }
  void setProjection(Projection p) { projection_ = p; }
  Projection getProjection() const { return projection_; }
  void setAnimationInterval(double seconds);  // the host's frame period
  double getAnimationInterval() const { return animationInterval_; }
  void setClearColor(const Color4F& c) { clearColor_ = c; }

  // --- scenes (the change happens at the next frame, never inside a caller's callback)
  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);  // a TransitionScene animates the change
  Scene* getRunningScene() const { return running_; }
  Scene* getNextScene() const { return next_; }

  // --- running
  void pause();  // stops the scheduler and actions; drawing goes on
  void resume();
  bool isPaused() const { return paused_; }
  void end();  // the application should stop; the host's loop reads isEnded()
  bool isEnded() const { return ended_; }
  void drawFrame();
  float getDeltaTime() const { return dt_; }
  unsigned long getTotalFrames() const { return frames_; }
  void setNextDeltaTimeZero() { skipDelta_ = true; }
  void purgeCachedData();  // unused textures and fonts

  // --- services
  Scheduler* getScheduler() { return &scheduler_; }
  ActionManager* getActionManager() { return &actions_; }
  TouchDispatcher* getTouchDispatcher() { return &touches_; }
  KeypadDispatcher* getKeypadDispatcher() { return &keypad_; }
  DrawContext* getDrawContext() { return &draw_; }

  // --- coordinates
  Vec2 convertToGL(Vec2 screen) const { return Vec2(screen.x, float(height_) - screen.y); }
  Vec2 convertToUI(Vec2 gl) const { return Vec2(gl.x, float(height_) - gl.y); }

  // Back to the state after start: scenes exited and released, callbacks, actions, receivers,
  // observers, queued hand-overs and caches dropped, not paused or ended, the null renderer.
  // keepCaches: the pictures and fonts loaded stay (a fuzz run starts the same screens every input).
  void reset(bool keepCaches = false);

  static constexpr double MaxFrameDelta = 1.0;  // longer gaps (a stall, a debugger) count as this

 private:
  Director();
  void setNextScene();

  std::unique_ptr<NullRenderer> null_;
  Renderer* renderer_ = nullptr;
  DrawContext draw_;
  Scheduler scheduler_;
  ActionManager actions_;
  TouchDispatcher touches_;
  KeypadDispatcher keypad_;
  Scene* running_ = nullptr;  // retained
  Scene* next_ = nullptr;     // retained
  int width_ = 540, height_ = 960;
  Projection projection_ = Projection::TwoD;
  double animationInterval_ = 1.0 / 60;
  Color4F clearColor_{0, 0, 0, 1};
  bool paused_ = false, ended_ = false, skipDelta_ = true;
  double lastTime_ = 0;
  float dt_ = 0;
  unsigned long frames_ = 0;
};

}  // namespace eng
