/*
 * Gathers quads in one buffer and hands them to the renderer when their texture, blend or program
 * changes, when the buffer would pass its limit, or before renderer state changes. Clipping is a
 * stack of boxes whose top is in force. beginTarget sets the whole stack aside and endTarget
 * brings it back, so these calls come in pairs, as do pushScissor and popScissor.
 */
#include "engine/DrawContext.h"

#include <algorithm>

namespace eng {

void DrawContext::setRenderer(Renderer* renderer) {
  // Pending quads are dropped, not drawn; Director::setRenderer flushes first so that they still
  // reach the old renderer.
  quads_.clear();
  scissorStack_.clear();
  savedScissors_.clear();
  renderer_ = renderer;
}

// The returned pointer holds only until the next call that adds quads or flushes, since the buffer
// may move or be emptied.
Quad* DrawContext::allocQuads(size_t count, TextureId texture, BlendFunc blend, ProgramId program) {
  // With 4000 quads waiting, a request for 100 flushes first, as 4100 exceeds 4096. An empty
  // buffer takes a request of any size whole.
  if (!quads_.empty() &&
      (texture != texture_ || !(blend == blend_) || program != program_ || quads_.size() + count > MaxBatchQuads)) {
    flush();
  }
  texture_ = texture;
  blend_ = blend;
  program_ = program;
  size_t at = quads_.size();
  quads_.resize(at + count);
  return quads_.data() + at;
}

void DrawContext::drawQuads(const Quad* quads, size_t count, TextureId texture, BlendFunc blend, ProgramId program) {
  if (count == 0) return;
  Quad* dst = allocQuads(count, texture, blend, program);
  std::copy(quads, quads + count, dst);
}

void DrawContext::flush() {
  if (quads_.empty()) return;
  if (renderer_) renderer_->DrawQuads(quads_.data(), quads_.size(), texture_, blend_, program_);
  quads_.clear();
}

// The raw form is what a node doing its own clipping calls: it replaces the clipping in force, so a
// clip node nested inside it intersects with its box and restores it when done.
void DrawContext::setScissor(bool enabled, int x, int y, int width, int height) {
  scissorStack_.clear();
  if (enabled) scissorStack_.push_back(Box{true, x, y, std::max(0, width), std::max(0, height)});
  applyScissor(enabled, x, y, width, height);
}

void DrawContext::applyScissor(bool enabled, int x, int y, int width, int height) {
  // Quads already queued were meant for the old box, so they go out before it changes.
  flush();
  if (renderer_) renderer_->SetScissor(enabled, x, y, std::max(0, width), std::max(0, height));
}

void DrawContext::pushScissor(int x, int y, int w, int h) {
  if (!scissorStack_.empty() && scissorStack_.back().on) {
    const Box& o = scissorStack_.back();
    // Intersects by edges: inside a box at 0,0 of 100x100, pushing 80,50 of 40x20 leaves 80,50 of
    // 20x20. Boxes that don't meet give a size of 0, not a negative one.
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    x = x0;
    y = y0;
    w = std::max(0, x1 - x0);
    h = std::max(0, y1 - y0);
  }
  scissorStack_.push_back(Box{true, x, y, std::max(0, w), std::max(0, h)});
  applyScissor(true, x, y, w, h);
}

void DrawContext::popScissor() {
  if (!scissorStack_.empty()) scissorStack_.pop_back();
  if (scissorStack_.empty()) {
    applyScissor(false, 0, 0, 0, 0);
  } else {
    const Box& b = scissorStack_.back();
    applyScissor(b.on, b.x, b.y, b.w, b.h);
  }
}

void DrawContext::setScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

bool DrawContext::isOffScreen(const Rect& box) const {
  // A non-empty savedScissors_ means a target is being drawn, where the window's size doesn't
  // apply.
  if (screenWidth_ <= 0 || screenHeight_ <= 0 || !savedScissors_.empty()) return false;
  return box.getMaxX() <= 0 || box.getMaxY() <= 0 || box.getMinX() >= float(screenWidth_) ||
         box.getMinY() >= float(screenHeight_);
}

void DrawContext::beginTarget(TargetId target) {
  flush();
  // A target starts unclipped: the screen's box means nothing in its pixels.
  savedScissors_.push_back(std::move(scissorStack_));
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  scissorStack_.clear();
  bool wasClipped = !savedScissors_.back().empty();
  if (renderer_) {
    if (wasClipped) renderer_->SetScissor(false, 0, 0, 0, 0);
    renderer_->BeginTarget(target);
  }
}

void DrawContext::endTarget() {
  // The last quads must go out while the target is still the one drawn to.
  flush();
  if (renderer_) renderer_->EndTarget();
  if (!savedScissors_.empty()) {
    scissorStack_ = std::move(savedScissors_.back());
    savedScissors_.pop_back();
  }
  if (renderer_) {
    if (!scissorStack_.empty()) {
      const Box& b = scissorStack_.back();
      renderer_->SetScissor(b.on, b.x, b.y, b.w, b.h);
    }
  }
}

void DrawContext::clear(float r, float g, float b, float a) {
  flush();
  if (renderer_) renderer_->Clear(r, g, b, a);
}

}  // namespace eng
