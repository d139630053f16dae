// The draw context: the engine's side of drawing. Nodes hand it CPU-transformed quads; it merges
// consecutive quads of the same texture, blend function and program into one renderer call and
// flushes before any state change (scissor, target, clear, uniform). One context, owned by the
// director, serves the frame and render textures drawn outside it.
#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Renderer.h"

namespace eng {

class DrawContext {
 public:
  void setRenderer(Renderer* renderer);
  Renderer* renderer() const { return renderer_; }

  // --- quads
  void drawQuads(const Quad* quads, size_t count, TextureId texture, BlendFunc blend, ProgramId program);
  Quad* allocQuads(size_t count, TextureId texture, BlendFunc blend, ProgramId program);  // fill in place
  void flush();

  // --- state (each flushes first)
  // Replaces the clipping in force (window or target pixels, origin bottom-left); false: none.
  void setScissor(bool enabled, int x, int y, int width, int height);
  // Nested clipping: the new box is the intersection with the one in force.
  void pushScissor(int x, int y, int width, int height);
  void popScissor();
  void beginTarget(TargetId target);
  void endTarget();
  void clear(float r, float g, float b, float a);

  // --- the screen (the director sets its size each frame)
  void setScreenSize(int width, int height);
  // True when a box of window pixels, drawn to the screen (not to a target), misses it entirely.
  bool isOffScreen(const Rect& box) const;

  static constexpr size_t MaxBatchQuads = 4096;  // a longer run is sent in several calls

 private:
  struct Box {
    bool on;
    int x, y, w, h;
  };
  void applyScissor(bool enabled, int x, int y, int width, int height);
  Renderer* renderer_ = nullptr;
  int screenWidth_ = 0, screenHeight_ = 0;  // 0: unknown, nothing counts as off the screen
  std::vector<Quad> quads_;
  TextureId texture_ = 0;
  BlendFunc blend_;
  ProgramId program_ = 0;
  std::vector<Box> scissorStack_;
  std::vector<std::vector<Box>> savedScissors_;  // per target: the screen's box is not the target's
};

}  // namespace eng
