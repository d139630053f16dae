// Scene transitions: a transition is a scene that shows the outgoing and incoming scenes for its
// duration and then hands over to the incoming one. The incoming scene enters when the transition
// starts; the outgoing one exits when it ends. Touches are not dispatched during a transition.
#pragma once

#include "engine/Scene.h"

namespace eng {

class RenderTexture;

class TransitionScene : public Scene {
 public:
  ~TransitionScene() override;
  const char* kindName() const override { return "Transition"; }
  Scene* getInScene() const { return in_; }
  Scene* getOutScene() const { return out_; }
  float getDuration() const { return duration_; }
  float getProgress() const;  // 0..1

  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  void visit(DrawContext& ctx, const AffineTransform& parentTransform) override;

 protected:
  friend class Director;
  bool initWithDuration(float duration, Scene* in);
  void setOutScene(Scene* out);  // the scene on display when the transition starts
  virtual void drawScenes(DrawContext& ctx, const AffineTransform& parent) = 0;
  void tick(float dt);
  void finish();

  Scene* in_ = nullptr;   // retained
  Scene* out_ = nullptr;  // retained
  float duration_ = 0, elapsed_ = 0;
  bool finished_ = false;
};

// The incoming scene shows through the outgoing one as it fades away.
class TransitionCrossFade : public TransitionScene {
 public:
  static TransitionCrossFade* create(float duration, Scene* scene);
  ~TransitionCrossFade() override;

 protected:
  void drawScenes(DrawContext& ctx, const AffineTransform& parent) override;

 private:
  RenderTexture* outPicture_ = nullptr;  // retained
};

// The outgoing scene fades to a colour (black by default) in the first half, the incoming one
// fades in from it in the second.
class TransitionFade : public TransitionScene {
 public:
  static TransitionFade* create(float duration, Scene* scene, Color3B color = Color3B::Black);

 protected:
  void drawScenes(DrawContext& ctx, const AffineTransform& parent) override;

 private:
  Color3B color_;
};

}  // namespace eng
