/*
 * Keeps the books of a renderer in maps and counters, with no pixels behind them. Create calls
 * hand out ids from one shared counter, and later calls look those ids up in the texture, target
 * and program maps. Draws open a batch or join the open one, and state changes close it through
 * breakBatch, so a frame's last batch is counted only once EndFrame runs. While recording is on,
 * each non-empty draw is also stored with the target and scissor then in force.
 */
#include "engine/NullRenderer.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/Log.h"

namespace eng {

// A batch ends where the GL back end would flush: a change of texture, blend or program, a scissor
// or target change, a clear, a uniform, or the end of the frame.
void NullRenderer::breakBatch() {
  // A batch is counted when it closes, so two breaks in a row, such as Clear and then EndFrame,
  // count it once, and a break with nothing drawn counts nothing.
  if (batchOpen_) stats_.batches++;
  batchOpen_ = false;
}

void NullRenderer::BeginFrame(int, int) {
  stats_.frames++;
  // Records are dropped here and not in EndFrame, so a finished frame's draws stay readable until
  // the next one begins.
  draws_.clear();
  targetStack_.clear();
  batchOpen_ = false;
}

void NullRenderer::EndFrame() { breakBatch(); }

void NullRenderer::Clear(float, float, float, float) {
  breakBatch();
  stats_.clears++;
}

TextureId NullRenderer::CreateTexture(int width, int height, const uint8_t* rgba) {
  if (width <= 0 || height <= 0 || width > MaxTextureSide || height > MaxTextureSide || !rgba) {
    log("null renderer: texture %dx%d refused", width, height);
    return 0;
  }
  // The counter starts at 1 and is shared by textures, targets and programs, which leaves 0 free
  // to mean failure here and no texture in DrawQuads.
  TextureId id = nextId_++;
  textures_[id] = {width, height};
  return id;
}

void NullRenderer::UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
  auto it = textures_.find(id);
  if (it == textures_.end() || !rgba || width <= 0 || height <= 0) {
    log("null renderer: update of unknown texture %u refused", id);
    return;
  }
  it->second = {width, height};
}

void NullRenderer::DeleteTexture(TextureId id) {
  // A target owns its colour texture, so only DeleteTarget may drop it; erasing it here would
  // leave the target pointing at a missing entry.
  for (auto& [target, colour] : targets_) {
    if (colour == id) {
      log("null renderer: texture %u belongs to target %u, not deleted", id, target);
      return;
    }
  }
  textures_.erase(id);
}

bool NullRenderer::TextureSize(TextureId id, int* width, int* height) const {
  // Id 0 has no map entry, yet it is a valid choice for drawing and reports a size of 1x1.
  if (id == 0) {
    *width = *height = 1;
    return true;
  }
  auto it = textures_.find(id);
  if (it == textures_.end()) return false;
  *width = it->second.first;
  *height = it->second.second;
  return true;
}

TargetId NullRenderer::CreateTarget(int width, int height, TextureId* colour) {
  if (width <= 0 || height <= 0 || width > MaxTextureSide || height > MaxTextureSide) {
    log("null renderer: target %dx%d refused", width, height);
    if (colour) *colour = 0;
    return 0;
  }
  // The texture takes its id before the target: on a fresh renderer the texture is 1 and the
  // target 2.
  TextureId tex = nextId_++;
  textures_[tex] = {width, height};
  TargetId id = nextId_++;
  targets_[id] = tex;
  if (colour) *colour = tex;
  return id;
}

void NullRenderer::DeleteTarget(TargetId id) {
  auto it = targets_.find(id);
  if (it == targets_.end()) return;
  textures_.erase(it->second);
  targets_.erase(it);
}

void NullRenderer::BeginTarget(TargetId id) {
  breakBatch();
  if (!targets_.count(id)) {
    log("null renderer: unknown target %u", id);
    // An unknown target is still pushed, as 0, so that the matching EndTarget pops this entry and
    // not the enclosing target's.
    id = 0;
  }
  stats_.targetSwitches++;
  targetStack_.push_back(id);
}

void NullRenderer::EndTarget() {
  breakBatch();
  if (!targetStack_.empty()) targetStack_.pop_back();
}

ProgramId NullRenderer::CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                      const std::vector<std::pair<std::string, int>>&, std::string* error) {
  if (vertexSource.find("main") == std::string::npos || fragmentSource.find("main") == std::string::npos) {
    if (error) *error = "no main() in the shader sources";
    return 0;
  }
  // Uniform locations as a GL driver hands them out: one per declared uniform name.
  Program p;
  for (const std::string* src : {&vertexSource, &fragmentSource}) {
    std::istringstream in(*src);
    std::string word;
    while (in >> word) {
      if (word != "uniform") continue;
      std::string type, name;
      in >> type >> name;
      if (type == "lowp" || type == "mediump" || type == "highp") {
        type = name;
        in >> name;
      }
      while (!name.empty() && (name.back() == ';' || name.back() == ']')) name.pop_back();
      // With the trailing marks already stripped, "weights[4];" arrives as "weights[4" and is cut
      // to "weights", so an array takes one location under its bare name.
      if (auto b = name.find('['); b != std::string::npos) name.resize(b);
      // A uniform declared in both sources keeps the location of its first appearance.
      bool known = false;
      for (auto& u : p.uniforms) known = known || u == name;
      if (!name.empty() && !known) p.uniforms.push_back(name);
    }
  }
  ProgramId id = nextId_++;
  programs_[id] = std::move(p);
  return id;
}

void NullRenderer::DeleteProgram(ProgramId id) { programs_.erase(id); }

int NullRenderer::UniformLocation(ProgramId id, const std::string& name) {
  auto it = programs_.find(id);
  if (it == programs_.end()) return -1;
  for (size_t i = 0; i < it->second.uniforms.size(); i++)
    if (it->second.uniforms[i] == name) return int(i);
  return -1;
}

void NullRenderer::SetUniform1f(ProgramId id, int location, float value) {
  auto it = programs_.find(id);
  // Rejected calls return before breakBatch, so they neither split a batch nor count as a uniform
  // set.
  if (it == programs_.end() || location < 0 || size_t(location) >= it->second.uniforms.size()) return;
  breakBatch();
  stats_.uniformSets++;
  it->second.values[location] = value;
}

float NullRenderer::uniformValue(ProgramId program, int location) const {
  auto it = programs_.find(program);
  // NaN compares unequal even to itself, so callers must test the result with std::isnan.
  if (it == programs_.end()) return std::numeric_limits<float>::quiet_NaN();
  auto v = it->second.values.find(location);
  return v == it->second.values.end() ? std::numeric_limits<float>::quiet_NaN() : v->second;
}

void NullRenderer::DrawQuads(const Quad* quads, size_t count, TextureId texture, BlendFunc blend, ProgramId program) {
  if (count == 0) return;
  if (texture != 0 && !textures_.count(texture)) {
    log("null renderer: draw with unknown texture %u", texture);
  }
  // Three draws with textures 5, 5 and 7, all else equal, count 3 draw calls but 2 batches: the
  // third draw closes the first batch and EndFrame closes the second.
  if (!batchOpen_ || texture != batchTexture_ || !(blend == batchBlend_) || program != batchProgram_) {
    breakBatch();
    batchOpen_ = true;
    batchTexture_ = texture;
    batchBlend_ = blend;
    batchProgram_ = program;
  }
  stats_.drawCalls++;
  stats_.quads += int(count);
  if (recording_) {
    DrawRecord r;
    // The quads are copied, so a record does not depend on the caller's array after the call.
    r.quads.assign(quads, quads + count);
    r.texture = texture;
    r.blend = blend;
    r.program = program;
    r.target = targetStack_.empty() ? 0 : targetStack_.back();
    r.scissor = scissorOn_;
    for (int i = 0; i < 4; i++) r.scissorBox[i] = scissorBox_[i];
    draws_.push_back(std::move(r));
  }
}

void NullRenderer::SetScissor(bool enabled, int x, int y, int width, int height) {
  breakBatch();
  stats_.scissorChanges++;
  scissorOn_ = enabled;
  scissorBox_[0] = x;
  scissorBox_[1] = y;
  scissorBox_[2] = width;
  scissorBox_[3] = height;
}

bool NullRenderer::ReadPixels(int, int, int, int, std::vector<uint8_t>* rgba) {
  // Emptied even though the read fails, so no pixels from an earlier read can be mistaken for a
  // result.
  if (rgba) rgba->clear();
  return false;
}

}  // namespace eng
