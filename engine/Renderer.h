// The renderer: the one interface through which the engine draws. Two back ends implement it:
// the OpenGL ES 2.0 renderer (engine/gl/) and the null renderer for tests, which draws nothing but
// keeps every texture's size and counts what it was asked to draw.
//
// Conventions shared by both back ends and every caller:
// - Coordinates are pixels of the current target, origin bottom-left, y up. Nodes transform their
//   vertices on the CPU, so the renderer only applies an orthographic projection of the target size.
// - Texture data is RGBA8 with premultiplied alpha, rows top-down as decoded from a file. Vertex colours
//   are premultiplied too (r*a, g*a, b*a, a). The default blend is (One, OneMinusSrcAlpha).
// - The colour texture of a render target holds its rows bottom-up (y up), as drawn.
// - Programs bind their attributes by name to fixed indices: "a_position" 0 (vec2 or vec4),
//   "a_color" 1 (vec4, normalised bytes), "a_texCoord" 2 (vec2). The renderer sets the uniforms
//   "u_mvp" (mat4, the projection) and "u_texture" (sampler2D, unit 0) when it draws with a program.
//   Program 0 is the built-in textured, vertex-coloured program; texture 0 is a 1x1 white texture.
// - Consecutive DrawQuads calls with the same texture, blend and program are batched; any state change
//   (another texture, blend, program, scissor, target, uniform) flushes the batch first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng {

using TextureId = unsigned;  // 0: the built-in white texture
using ProgramId = unsigned;  // 0: the built-in program
using TargetId = unsigned;   // 0: the screen (the default framebuffer)

enum class BlendFactor {
  Zero,
  One,
  SrcColor,
  OneMinusSrcColor,
  DstColor,
  OneMinusDstColor,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstAlpha,
  OneMinusDstAlpha,
};

struct BlendFunc {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
  bool operator==(const BlendFunc&) const = default;
};

struct Vertex {
  float x = 0, y = 0;                          // target pixels
  float u = 0, v = 0;                          // texture coordinates, (0,0) = first byte of the texture data
  uint8_t r = 255, g = 255, b = 255, a = 255;  // premultiplied
};

// Corners in the order bottom-left, bottom-right, top-right, top-left (two triangles 0-1-2, 0-2-3).
struct Quad {
  Vertex v[4];
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual const char* Name() const = 0;

  // --- frames
  // Starts drawing a frame on the screen target of the given size; sets viewport and projection.
  virtual void BeginFrame(int width, int height) = 0;
  // Flushes everything drawn since BeginFrame.
  virtual void EndFrame() = 0;
  // Clears the current target (whole target, ignoring the scissor box) to a straight-alpha colour in 0..1.
  virtual void Clear(float r, float g, float b, float a) = 0;

  // --- textures (premultiplied RGBA8, rows top-down); 0 on failure
  virtual TextureId CreateTexture(int width, int height, const uint8_t* rgba) = 0;
  virtual void UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) = 0;
  virtual void DeleteTexture(TextureId id) = 0;
  // Size of a texture or a target's colour texture; false for an unknown id.
  virtual bool TextureSize(TextureId id, int* width, int* height) const = 0;

  // --- render targets: an offscreen colour buffer whose texture can be drawn like any other
  virtual TargetId CreateTarget(int width, int height, TextureId* colour) = 0;
  virtual void DeleteTarget(TargetId id) = 0;  // also deletes its colour texture
  // Redirects drawing to the target (viewport and projection of its size); nests like a stack.
  virtual void BeginTarget(TargetId id) = 0;
  virtual void EndTarget() = 0;

  // --- programs; 0 and a message in *error on a compile or link failure
  virtual ProgramId CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                  const std::vector<std::pair<std::string, int>>& attributes, std::string* error) = 0;
  virtual void DeleteProgram(ProgramId id) = 0;
  virtual int UniformLocation(ProgramId id, const std::string& name) = 0;  // -1 when absent
  // The value stays with the program until changed, as in GL.
  virtual void SetUniform1f(ProgramId id, int location, float value) = 0;

  // --- drawing
  virtual void DrawQuads(const Quad* quads, size_t count, TextureId texture, BlendFunc blend, ProgramId program) = 0;
  // Scissor box in pixels of the current target, bottom-left origin.
  virtual void SetScissor(bool enabled, int x, int y, int width, int height) = 0;
  // Reads a rectangle of the current target as straight RGBA8 rows top-down; false when the back end
  // cannot read pixels (the null renderer).
  [[nodiscard]] virtual bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>* rgba) = 0;
};

}  // namespace eng
