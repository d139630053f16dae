// The OpenGL ES 2.0 back end of the renderer: batched textured quads through one streamed vertex
// buffer, premultiplied alpha, every blend factor, scissor, render targets as framebuffer objects,
// programs with the attribute bindings of engine/Renderer.h. Needs a current ES 2.0 context on the
// calling thread (a window's, or HeadlessGl's) from Init() until Shutdown().
#pragma once

#include <GLES2/gl2.h>

#include <map>
#include <vector>

#include "engine/Renderer.h"

namespace eng {

class GlRenderer : public Renderer {
 public:
  // --- limits of this back end
  static constexpr size_t MaxBatchQuads = 2048;  // quads per draw call (16-bit indices)
  static constexpr int MaxTextureSide = 4096;    // larger textures are refused with a log line
  static constexpr size_t MaxTargetDepth = 16;   // nested BeginTarget calls

  GlRenderer() = default;
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // --- life cycle (the GL context must be current)
  [[nodiscard]] bool Init();  // white texture, built-in program, buffers; false (and a log line) on failure
  void Shutdown();            // deletes every GL object this renderer made

  // --- Renderer
  const char* Name() const override { return "gles2"; }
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

  // --- extras for hosts and tests
  // Reads the current target as it would show on an opaque display: colour bytes as stored, alpha
  // forced to 255, rows top-down (what a screenshot holds).
  [[nodiscard]] bool ReadOpaquePixels(int x, int y, int width, int height, std::vector<uint8_t>* rgba);
  // The GL framebuffer of a target (0 for an unknown id), for a host that binds it as its screen.
  GLuint TargetFramebuffer(TargetId id) const {
    auto it = targets_.find(id);
    return it == targets_.end() ? 0 : it->second.fbo;
  }
  // The GL texture of a texture (0 for an unknown id), for tests that read its levels.
  GLuint TextureName(TextureId id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? 0 : it->second.gl;
  }
  // Draw calls issued since the last BeginFrame (one per flushed batch).
  int DrawCallsThisFrame() const { return drawCalls_; }

 private:
  // The stored (premultiplied) pixels of a rectangle of the current target, rows top-down.
  [[nodiscard]] bool ReadStoredRows(int x, int y, int width, int height, std::vector<uint8_t>* rgba);
  struct Texture {
    GLuint gl = 0;
    int width = 0, height = 0;
  };
  struct Target {
    GLuint fbo = 0;
    TextureId colour = 0;
    int width = 0, height = 0;
  };
  struct Program {
    GLuint gl = 0;
    GLint mvp = -1, texture = -1;
    unsigned projectionSerial = 0;
  };
  struct TargetFrame {
    GLint fbo = 0;
    int width = 0, height = 0;
    bool scissor = false;
    int box[4] = {};
  };

  void Flush();
  void ApplyBaseState();
  void ApplyViewport(int width, int height);
  void ApplyScissor();
  GLuint Compile(GLenum kind, const std::string& source, std::string* error);

  bool ready_ = false;
  GLuint vbo_ = 0, ibo_ = 0;
  std::map<TextureId, Texture> textures_;
  std::map<TargetId, Target> targets_;
  std::map<ProgramId, Program> programs_;
  TextureId nextTexture_ = 1;
  TargetId nextTarget_ = 1;
  ProgramId nextProgram_ = 1;

  // Current frame state.
  TargetFrame current_;             // the target being drawn into
  std::vector<TargetFrame> stack_;  // targets interrupted by BeginTarget
  float projection_[16] = {};
  unsigned projectionSerial_ = 1;
  int drawCalls_ = 0;

  // The batch waiting to be drawn.
  std::vector<Quad> batch_;
  TextureId batchTexture_ = 0;
  BlendFunc batchBlend_;
  ProgramId batchProgram_ = 0;
};

}  // namespace eng
