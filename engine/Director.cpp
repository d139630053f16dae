#include "engine/Director.h"

#include <cmath>

#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Preload.h"
#include "engine/Texture.h"
#include "engine/Transition.h"

namespace eng {

Director* Director::getInstance() {
  static auto* director = new Director();  // lives for the process
  return director;
}

Director::Director() : null_(std::make_unique<NullRenderer>()) {
  AutoreleasePool::setMainThread();
  renderer_ = null_.get();
  draw_.setRenderer(renderer_);
}

// Textures and fonts belong to the renderer that made them, so a change of renderer empties the
// caches; nodes should be made after the host has set its renderer.
void Director::setRenderer(Renderer* renderer) {
  if (!renderer) renderer = null_.get();
  if (renderer == renderer_) return;
  draw_.flush();
  BMFont::purgeCache();
  TextureCache::getInstance()->removeAllTextures();
  renderer_ = renderer;
  draw_.setRenderer(renderer);
}

void Director::setWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log("director: window size %dx%d refused", width, height);
    return;
  }
  width_ = width;
  height_ = height;
}

void Director::setAnimationInterval(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    log("director: animation interval %g refused", seconds);
    return;
  }
  animationInterval_ = seconds;
}

void Director::runWithScene(Scene* scene) {
  if (running_ || next_) log("director: runWithScene with a scene already given; replacing it");
  replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
  if (!scene) {
    log("director: replaceScene without a scene, ignored");
    return;
  }
  scene->retain();
  if (next_) next_->release();
  next_ = scene;
}

void Director::pause() { paused_ = true; }

void Director::resume() {
  if (paused_) skipDelta_ = true;  // the time spent paused is not a frame's worth of animation
  paused_ = false;
}

void Director::end() { ended_ = true; }

// A transition takes the scene on display as its outgoing scene and exits it when it ends; its
// own end hands over to the incoming scene, which is already entered.
void Director::setNextScene() {
  Scene* incoming = next_;
  next_ = nullptr;
  Scene* old = running_;
  auto* oldTransition = dynamic_cast<TransitionScene*>(old);
  auto* newTransition = dynamic_cast<TransitionScene*>(incoming);
  bool handover = oldTransition && oldTransition->finished_ && incoming == oldTransition->getInScene();
  if (newTransition && old && !oldTransition) newTransition->setOutScene(old);
  running_ = incoming;
  if (old) {
    if (newTransition && newTransition->getOutScene() == old) {
      // stays running under the transition
    } else {
      if (!handover) old->onExitTransitionDidStart();
      old->onExit();
      old->cleanup();
    }
  }
  if (handover) {
    incoming->onEnterTransitionDidFinish();
  } else {
    incoming->onEnter();
    if (!newTransition) incoming->onEnterTransitionDidFinish();
  }
  if (old) old->release();
}

void Director::drawFrame() {
  double now = Clock::nowSeconds();
  if (skipDelta_) {
    dt_ = 0;
    skipDelta_ = false;
  } else {
    dt_ = float(std::clamp(now - lastTime_, 0.0, MaxFrameDelta));
  }
  lastTime_ = now;

  if (!paused_) {
    scheduler_.update(dt_);
    actions_.update(dt_);
  }
  MainThreadQueue::drain();
  if (next_) setNextScene();

  renderer_->BeginFrame(width_, height_);
  draw_.setScreenSize(width_, height_);
  draw_.clear(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
  if (running_) running_->visit(draw_, AffineTransform::Identity);
  draw_.flush();
  renderer_->EndFrame();
  // Between frames: pictures wanted soon start loading, and decodes that finished meanwhile go into
  // the renderer, so that the next frames draw them without waiting. Not after the run's first frame:
  // the start is measured to it, and what it did not draw can wait one frame.
  Preload::Step();
  if (frames_ > 0) TextureCache::getInstance()->uploadFinished();

  AutoreleasePool::drain();
  frames_++;
}

void Director::purgeCachedData() {
  BMFont::purgeCache();
  TextureCache::getInstance()->removeUnusedTextures();
}

void Director::reset(bool keepCaches) {
  if (running_) {
    Scene* old = running_;
    running_ = nullptr;
    old->onExit();
    old->cleanup();
    old->release();
  }
  if (next_) {
    next_->release();
    next_ = nullptr;
  }
  MainThreadQueue::clear();
  Preload::Clear();
  AutoreleasePool::drain();
  scheduler_.unscheduleAll();
  actions_.removeAllActions();
  touches_.removeAllReceivers();
  touches_.setEnabled(true);
  keypad_.removeAllReceivers();
  NotificationCenter::getInstance()->removeAll();
  setRenderer(nullptr);
  if (!keepCaches) {
    BMFont::purgeCache();
    TextureCache::getInstance()->removeAllTextures();
  }
  AutoreleasePool::drain();
  null_->resetStats();
  paused_ = ended_ = false;
  skipDelta_ = true;
  dt_ = 0;
  frames_ = 0;
}

}  // namespace eng
