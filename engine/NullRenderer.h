// The null back end: draws nothing but knows the size of every texture and target it made, checks
// that ids are valid, emulates the GL back end's batching rule and counts what it was asked to do,
// so tests can check drawing and batching without a GPU. Optionally records every draw call.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Renderer.h"

namespace eng {

class NullRenderer : public Renderer {
 public:
  struct Stats {
    int frames = 0;
    int drawCalls = 0;  // DrawQuads calls
    int quads = 0;      // quads in them
    int batches = 0;    // batches the GL back end would flush (state changes + frame ends)
    int clears = 0;
    int targetSwitches = 0;  // BeginTarget calls
    int scissorChanges = 0;
    int uniformSets = 0;
  };
  struct DrawRecord {
    std::vector<Quad> quads;
    TextureId texture = 0;
    BlendFunc blend;
    ProgramId program = 0;
    TargetId target = 0;  // where it was drawn
    bool scissor = false;
    int scissorBox[4] = {0, 0, 0, 0};
  };

  // --- test hooks
  const Stats& stats() const { return stats_; }
  void resetStats() { stats_ = Stats(); }
  void setRecording(bool on) { recording_ = on; }  // keep every draw call since the last BeginFrame
  const std::vector<DrawRecord>& draws() const { return draws_; }
  float uniformValue(ProgramId program, int location) const;  // NaN when never set
  size_t liveTextures() const { return textures_.size(); }
  size_t liveTargets() const { return targets_.size(); }
  size_t livePrograms() const { return programs_.size(); }

  // --- Renderer
  const char* Name() const override { return "null"; }
  void BeginFrame(int width, int height) override;
  void EndFrame() override;
  void Clear(float r, float g, float b, float a) override;
  TextureId CreateTexture(int width, int height, const uint8_t* rgba) override;
  void UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) override;
  void DeleteTexture(TextureId id) override;
  bool TextureSize(TextureId id, int* width, int* height) const override;
  TargetId CreateTarget(int width, int height, TextureId* colour) override;
  void DeleteTarget(TargetId id) override;
  void BeginTarget(TargetId id) override;
  void EndTarget() override;
  ProgramId CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                          const std::vector<std::pair<std::string, int>>& attributes, std::string* error) override;
  void DeleteProgram(ProgramId id) override;
  int UniformLocation(ProgramId id, const std::string& name) override;
  void SetUniform1f(ProgramId id, int location, float value) override;
  void DrawQuads(const Quad* quads, size_t count, TextureId texture, BlendFunc blend, ProgramId program) override;
  void SetScissor(bool enabled, int x, int y, int width, int height) override;
  [[nodiscard]] bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>* rgba) override;

  static constexpr int MaxTextureSide = 8192;

 private:
  struct Program {
    std::vector<std::string> uniforms;  // index = location
    std::map<int, float> values;
  };
  void breakBatch();

  Stats stats_;
  bool recording_ = false;
  std::vector<DrawRecord> draws_;
  std::map<TextureId, std::pair<int, int>> textures_;
  std::map<TargetId, TextureId> targets_;
  std::map<ProgramId, Program> programs_;
  std::vector<TargetId> targetStack_;
  unsigned nextId_ = 1;
  bool batchOpen_ = false;
  TextureId batchTexture_ = 0;
  BlendFunc batchBlend_;
  ProgramId batchProgram_ = 0;
  bool scissorOn_ = false;
  int scissorBox_[4] = {0, 0, 0, 0};
};

}  // namespace eng
