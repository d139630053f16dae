/*
 * Draws textured quads in batches through OpenGL ES 2.0. DrawQuads collects quads in batch_ while
 * texture, blend and program stay the same, and Flush turns them into one draw call. Operations
 * that change something the waiting quads depend on, such as the target, the scissor box or a
 * uniform, therefore call Flush first. Id 0 names the white texture and the built-in program made
 * by Init, and unknown ids fall back to it when drawing. Nested render targets save the enclosing
 * frame on stack_ and restore it when they end. Init must succeed first, and the GL context must
 * be current throughout.
 */
#include "engine/gl/GlRenderer.h"

#include <cstring>

#include "engine/Log.h"

namespace eng {
namespace {

// The built-in program: textured, vertex-coloured, premultiplied throughout. GLSL ES 1.00 only.
const char* kVertexSource = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_mvp * a_position;
  v_color = a_color;
  v_texCoord = a_texCoord;
}
)";

// Both factors are premultiplied, so the product is too and needs no further alpha step. With the
// white texture the vertex colour comes out unchanged, which is how plain coloured quads are
// drawn.
const char* kFragmentSource = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

GLenum GlFactor(BlendFactor f) {
  // There is no default case, so a compiler can warn when an enumerator is missing. The return
  // after the switch covers a value outside the enumeration.
  switch (f) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcColor:
      return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::DstColor:
      return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
      return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

// Orthographic projection of a target of the given size: pixels, origin bottom-left.
void Ortho(float* m, int width, int height) {
  std::memset(m, 0, 16 * sizeof(float));
  // Column-major, as GL expects. At a width of 800, x = 0 maps to -1, 400 to 0 and 800 to 1. A
  // size of zero or less uses a scale of 1 to avoid dividing by zero.
  m[0] = width > 0 ? 2.0f / width : 1.0f;
  m[5] = height > 0 ? 2.0f / height : 1.0f;
  m[10] = -1.0f;
  m[12] = -1.0f;
  m[13] = -1.0f;
  m[15] = 1.0f;
}

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= GlRenderer::MaxTextureSide && height <= GlRenderer::MaxTextureSide;
}

// Acts on the texture bound at the moment, so the caller binds first. UploadLevels may later
// switch the minifying filter to a mipmapped one.
void SetTextureParameters() {
  // Clamp and no mipmaps: the only sampling ES 2.0 allows for textures of any size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64. Zero
// would pass that test, hence the first condition.
bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Halves a level with a 2x2 average: each pair of a row is averaged first, then the two row results,
// each step rounding half up. That is what Mesa's blit-based glGenerateMipmap gives, to the bit, so the
// pictures look as they did when the driver made the levels. A side already 1 texel long stays 1.
void HalveLevel(const uint8_t* src, int width, int height, std::vector<uint8_t>* out) {
  const int w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
  // Offsets to the right and lower neighbour. On a side 1 texel long the offset is 0, so the texel
  // is averaged with itself and nothing outside the picture is read.
  const size_t right = width > 1 ? 4 : 0, below = height > 1 ? size_t(width) * 4 : 0;
  out->resize(size_t(w) * size_t(h) * 4);
  uint8_t* d = out->data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* top = src + size_t(2 * y) * size_t(width) * 4;
    for (int x = 0; x < w; ++x, top += 2 * right) {
      const uint8_t* bottom = top + below;
      for (size_t k = 0; k < 4; ++k) {
        // For 10 and 11 above 12 and 12, the rows give 11 and 12 and the result is 12. Averaging
        // all four at once would give 11, so the two steps must stay separate.
        const unsigned upper = (top[k] + top[right + k] + 1u) >> 1;
        const unsigned lower = (bottom[k] + bottom[right + k] + 1u) >> 1;
        *d++ = uint8_t((upper + lower + 1u) >> 1);
      }
    }
  }
}

// Pictures of power-of-two sides (font pages, avatars) get mipmaps: labels and faces drawn at a
// fraction of their size would otherwise shimmer. Premultiplied texels average correctly. ES 2.0
// allows mipmaps only for such sizes; the others keep plain linear sampling. The levels are made here
// rather than by glGenerateMipmap: a software driver compiles its blit shaders for that on first use,
// which was the largest single cost of starting the game.
void UploadLevels(int width, int height, const uint8_t* rgba) {
  // A null rgba allocates the storage without filling it; there is then nothing to halve, so the
  // texture stays unmipmapped.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  if (!PowerOfTwo(width) || !PowerOfTwo(height) || !rgba) {
    // Must be set again here: an updated texture may have had mipmaps at its previous size, and
    // sampling it with a mipmap filter but without a full chain would give black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return;
  }
  // Two buffers take turns, so a level is never written over the one it is made from: level 1 goes
  // to levels[1], level 2 reads that and goes to levels[0].
  std::vector<uint8_t> levels[2];
  const uint8_t* above = rgba;
  // The chain has to reach 1x1 or GL treats the texture as incomplete. An 8x2 picture gives 4x1,
  // 2x1 and 1x1.
  for (int level = 1; width > 1 || height > 1; ++level) {
    std::vector<uint8_t>& next = levels[level & 1];
    HalveLevel(above, width, height, &next);
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
    above = next.data();
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

}  // namespace

// Deletes GL objects if Init succeeded, so the context must still be current when the renderer is
// destroyed.
GlRenderer::~GlRenderer() { Shutdown(); }

// Calling it again after success does nothing. Each failure path removes what was created so far
// and leaves ready_ false, so a later call starts from the beginning.
bool GlRenderer::Init() {
  if (ready_) return true;
  const uint8_t white[4] = {255, 255, 255, 255};
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  SetTextureParameters();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  textures_[0] = Texture{tex, 1, 1};

  std::string error;
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource, &error);
  // The fragment shader is compiled only if the vertex shader succeeded, so error holds the
  // message of the first failure.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentSource, &error) : 0;
  if (!vs || !fs) {
    log("gl built-in program failed: %s", error.c_str());
    if (vs) glDeleteShader(vs);
    glDeleteTextures(1, &tex);
    textures_.clear();
    return false;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // Bindings take effect only when the program is linked, so they come first. These fixed indices
  // are what Flush relies on to set up its vertex arrays for any program.
  glBindAttribLocation(prog, 0, "a_position");
  glBindAttribLocation(prog, 1, "a_color");
  glBindAttribLocation(prog, 2, "a_texCoord");
  glLinkProgram(prog);
  // Shaders attached to a program are only marked for deletion here; GL frees them along with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &linked);
  if (!linked) {
    log("gl built-in program does not link");
    glDeleteProgram(prog);
    glDeleteTextures(1, &tex);
    textures_.clear();
    return false;
  }
  programs_[0] = Program{prog, glGetUniformLocation(prog, "u_mvp"), glGetUniformLocation(prog, "u_texture"), 0};

  // One index buffer for the largest batch: every quad is the triangles 0-1-2 and 0-2-3.
  std::vector<GLushort> indices(MaxBatchQuads * 6);
  for (size_t q = 0; q < MaxBatchQuads; ++q) {
    // Quad 1 has base 4 and gives 4, 5, 6 and 4, 6, 7. Indices are 16 bits wide, so MaxBatchQuads
    // must not exceed 16384, where the last vertex is 65535.
    GLushort base = static_cast<GLushort>(q * 4);
    GLushort* i = &indices[q * 6];
    i[0] = base;
    i[1] = base + 1;
    i[2] = base + 2;
    i[3] = base;
    i[4] = base + 2;
    i[5] = base + 3;
  }
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLushort), indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, MaxBatchQuads * sizeof(Quad), nullptr, GL_STREAM_DRAW);
  batch_.reserve(MaxBatchQuads);
  ready_ = true;
  return true;
}

// Targets lose only their framebuffers in the first loop; their colour textures are also entries
// of textures_ and are deleted once, with the rest. Ids handed out earlier are invalid afterwards.
void GlRenderer::Shutdown() {
  if (!ready_) return;
  for (auto& [id, t] : targets_) glDeleteFramebuffers(1, &t.fbo);
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.gl);
  for (auto& [id, p] : programs_) glDeleteProgram(p.gl);
  targets_.clear();
  textures_.clear();
  programs_.clear();
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  vbo_ = ibo_ = 0;
  batch_.clear();
  stack_.clear();
  ready_ = false;
}

// --- frames

void GlRenderer::BeginFrame(int width, int height) {
  if (!ready_) return;
  // Quads still waiting from before the frame are dropped, not drawn.
  batch_.clear();
  if (!stack_.empty()) {
    // A target left open outside a frame: back to what was bound before it, which is the screen.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(stack_.front().fbo));
    stack_.clear();
  }
  drawCalls_ = 0;
  // The screen is whatever framebuffer the host has bound: a window's, or an FBO of a headless context.
  current_ = TargetFrame{};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current_.fbo);
  current_.width = width;
  current_.height = height;
  ApplyBaseState();
  glDisable(GL_SCISSOR_TEST);
  ApplyViewport(width, height);
}

void GlRenderer::EndFrame() {
  if (!ready_) return;
  // Flushes into whichever target is open now; the loop below then closes the open ones from the
  // innermost outwards.
  Flush();
  // Targets left open by a caller are closed so the next frame starts on the screen.
  while (!stack_.empty()) EndTarget();
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::Clear(float r, float g, float b, float a) {
  if (!ready_) return;
  // Earlier quads must be drawn before the clear, or they would appear on top of it.
  Flush();
  // Targets hold premultiplied colour, so the straight colour is premultiplied on the way in.
  glDisable(GL_SCISSOR_TEST);
  // Half-transparent red (1, 0, 0, 0.5) is stored as (0.5, 0, 0, 0.5).
  glClearColor(r * a, g * a, b * a, a);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear obeys the scissor box, so the test was switched off to clear the whole target and the
  // current box is put back here.
  ApplyScissor();
}

void GlRenderer::ApplyBaseState() {
  // Render targets may be drawn before the first frame or after a host drew with its own state.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
}

void GlRenderer::ApplyViewport(int width, int height) {
  glViewport(0, 0, width, height);
  Ortho(projection_, width, height);
  // Programs keep their own copy of the matrix. Raising the serial makes Flush send the new one to
  // each program when it is next used.
  ++projectionSerial_;
}

void GlRenderer::ApplyScissor() {
  if (current_.scissor) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(current_.box[0], current_.box[1], current_.box[2], current_.box[3]);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

// --- textures

TextureId GlRenderer::CreateTexture(int width, int height, const uint8_t* rgba) {
  if (!ready_) return 0;
  if (!ValidSize(width, height)) {
    log("gl texture of %dx%d refused", width, height);
    return 0;
  }
  Flush();
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  SetTextureParameters();
  UploadLevels(width, height, rgba);
  // Ids count up and are not reused after a deletion, so a stale id is not found and cannot reach
  // a newer texture.
  TextureId id = nextTexture_++;
  textures_[id] = Texture{tex, width, height};
  return id;
}

void GlRenderer::UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
  auto it = textures_.find(id);
  if (id == 0 || it == textures_.end()) return;
  if (!ValidSize(width, height)) {
    log("gl texture update of %dx%d refused", width, height);
    return;
  }
  // Quads already queued with this texture must be drawn with the old picture before it is
  // replaced.
  Flush();
  glBindTexture(GL_TEXTURE_2D, it->second.gl);
  UploadLevels(width, height, rgba);
  it->second.width = width;
  it->second.height = height;
}

void GlRenderer::DeleteTexture(TextureId id) {
  auto it = textures_.find(id);
  if (id == 0 || it == textures_.end()) return;
  for (auto& [tid, t] : targets_) {
    if (t.colour == id) return;  // a target's texture goes with its target
  }
  // Only a batch that uses this texture has to be drawn first; any other can keep growing.
  // Afterwards batch_ is empty or refers to a different texture.
  if (batchTexture_ == id) Flush();
  glDeleteTextures(1, &it->second.gl);
  textures_.erase(it);
}

bool GlRenderer::TextureSize(TextureId id, int* width, int* height) const {
  auto it = textures_.find(id);
  if (it == textures_.end()) return false;
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  return true;
}

// --- render targets

TargetId GlRenderer::CreateTarget(int width, int height, TextureId* colour) {
  // Cleared at the start so that every refusal below leaves 0 in it.
  if (colour) *colour = 0;
  if (!ready_) return 0;
  if (!ValidSize(width, height)) {
    log("gl render target of %dx%d refused", width, height);
    return 0;
  }
  Flush();
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  SetTextureParameters();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    // A new target starts transparent, not with whatever the driver left in the memory.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ApplyScissor();
  }
  // The previous framebuffer is bound again before the status is examined, so success and failure
  // both leave the caller's target in place.
  glBindFramebuffer(GL_FRAMEBUFFER, previous);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log("gl render target of %dx%d incomplete (0x%x)", width, height, status);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return 0;
  }
  TextureId texId = nextTexture_++;
  // The colour buffer is registered like any other texture, so DrawQuads can draw it by id. It
  // belongs to the target, which is why DeleteTexture leaves it alone.
  textures_[texId] = Texture{tex, width, height};
  TargetId id = nextTarget_++;
  targets_[id] = Target{fbo, texId, width, height};
  if (colour) *colour = texId;
  return id;
}

void GlRenderer::DeleteTarget(TargetId id) {
  auto it = targets_.find(id);
  if (it == targets_.end()) return;
  // A target counts as in use when it is being drawn into now or is waiting on the stack under a
  // nested one. Deleting it then would leave EndTarget binding a framebuffer that is gone.
  for (const TargetFrame& f : stack_) {
    if (f.fbo == static_cast<GLint>(it->second.fbo)) {
      log("gl render target %u deleted while drawing into it refused", id);
      return;
    }
  }
  if (current_.fbo == static_cast<GLint>(it->second.fbo)) {
    log("gl render target %u deleted while drawing into it refused", id);
    return;
  }
  // Waiting quads may sample this target's texture, so they are drawn while it still exists.
  Flush();
  TextureId colour = it->second.colour;
  glDeleteFramebuffers(1, &it->second.fbo);
  targets_.erase(it);
  auto tex = textures_.find(colour);
  if (tex != textures_.end()) {
    glDeleteTextures(1, &tex->second.gl);
    textures_.erase(tex);
  }
}

void GlRenderer::BeginTarget(TargetId id) {
  auto it = targets_.find(id);
  if (!ready_ || it == targets_.end()) {
    log("gl unknown render target %u", id);
    return;
  }
  if (stack_.size() >= MaxTargetDepth) {
    log("gl render targets nested deeper than %zu refused", MaxTargetDepth);
    return;
  }
  Flush();
  // Remember exactly what was bound, so a host's own framebuffer comes back afterwards.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current_.fbo);
  // The saved frame carries its size and scissor box along with the framebuffer, so EndTarget can
  // restore all of them. The nested target starts with a fresh frame of its own.
  stack_.push_back(current_);
  current_ = TargetFrame{};
  current_.fbo = static_cast<GLint>(it->second.fbo);
  current_.width = it->second.width;
  current_.height = it->second.height;
  glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
  ApplyBaseState();
  glDisable(GL_SCISSOR_TEST);
  ApplyViewport(current_.width, current_.height);
}

void GlRenderer::EndTarget() {
  if (stack_.empty()) return;
  // Must come before the frame is popped, so that the remaining quads land in the target being
  // closed and use its projection.
  Flush();
  current_ = stack_.back();
  stack_.pop_back();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(current_.fbo));
  ApplyViewport(current_.width, current_.height);
  ApplyScissor();
}

// --- programs

GLuint GlRenderer::Compile(GLenum kind, const std::string& source, std::string* error) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled and one byte longer than GL is told, so the text is terminated even when no log
    // is written.
    char info[1024] = {};
    glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
    if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + info;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

ProgramId GlRenderer::CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                    const std::vector<std::pair<std::string, int>>& attributes, std::string* error) {
  std::string local;
  // With a null error the messages go to a local string, so the code below can write through the
  // pointer without checking it.
  if (!error) error = &local;
  error->clear();
  if (!ready_) {
    *error = "renderer not ready";
    return 0;
  }
  Flush();
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // The standard names always sit at their fixed indices; callers may add or restate bindings.
  glBindAttribLocation(prog, 0, "a_position");
  glBindAttribLocation(prog, 1, "a_color");
  glBindAttribLocation(prog, 2, "a_texCoord");
  for (const auto& [name, index] : attributes) {
    // ES 2.0 guarantees at least 8 attributes, hence 0 to 7; other indices are ignored. Flush
    // supplies data for indices 0 to 2 only.
    if (index >= 0 && index < 8) glBindAttribLocation(prog, static_cast<GLuint>(index), name.c_str());
  }
  glLinkProgram(prog);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &linked);
  if (!linked) {
    char info[1024] = {};
    glGetProgramInfoLog(prog, sizeof(info) - 1, nullptr, info);
    *error = std::string("link: ") + info;
    glDeleteProgram(prog);
    return 0;
  }
  ProgramId id = nextProgram_++;
  programs_[id] = Program{prog, glGetUniformLocation(prog, "u_mvp"), glGetUniformLocation(prog, "u_texture"), 0};
  return id;
}

void GlRenderer::DeleteProgram(ProgramId id) {
  auto it = programs_.find(id);
  if (id == 0 || it == programs_.end()) return;
  if (batchProgram_ == id) Flush();
  glDeleteProgram(it->second.gl);
  programs_.erase(it);
}

int GlRenderer::UniformLocation(ProgramId id, const std::string& name) {
  auto it = programs_.find(id);
  if (it == programs_.end()) return -1;
  return glGetUniformLocation(it->second.gl, name.c_str());
}

void GlRenderer::SetUniform1f(ProgramId id, int location, float value) {
  auto it = programs_.find(id);
  if (it == programs_.end() || location < 0) return;
  // Queued quads must be drawn with the old value. The new one stays in the program until it is
  // set again.
  Flush();
  glUseProgram(it->second.gl);
  glUniform1f(location, value);
}

// --- drawing

void GlRenderer::DrawQuads(const Quad* quads, size_t count, TextureId texture, BlendFunc blend, ProgramId program) {
  if (!ready_ || count == 0 || !quads) return;
  if (!textures_.count(texture)) texture = 0;
  if (!programs_.count(program)) program = 0;
  // Quads are drawn in the order they were submitted, so a change of texture, blend or program
  // ends the batch instead of sorting quads into groups.
  if (!batch_.empty() && (texture != batchTexture_ || !(blend == batchBlend_) || program != batchProgram_)) {
    Flush();
  }
  batchTexture_ = texture;
  batchBlend_ = blend;
  batchProgram_ = program;
  while (count > 0) {
    // Never 0, because a full batch is flushed at once. If the limit were 1000 with 990 queued, 25
    // more quads would be split: 10 complete the batch and 15 start the next.
    size_t room = MaxBatchQuads - batch_.size();
    size_t n = count < room ? count : room;
    batch_.insert(batch_.end(), quads, quads + n);
    quads += n;
    count -= n;
    if (batch_.size() == MaxBatchQuads) Flush();
  }
}

void GlRenderer::Flush() {
  if (batch_.empty()) return;
  Program& prog = programs_[batchProgram_];
  glUseProgram(prog.gl);
  // Uniforms stay with their program, so matrix and sampler are sent only when the projection has
  // changed since this program last drew. A location of -1 means the shader does not use that
  // uniform.
  if (prog.projectionSerial != projectionSerial_) {
    if (prog.mvp >= 0) glUniformMatrix4fv(prog.mvp, 1, GL_FALSE, projection_);
    if (prog.texture >= 0) glUniform1i(prog.texture, 0);
    prog.projectionSerial = projectionSerial_;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures_[batchTexture_].gl);
  glBlendFunc(GlFactor(batchBlend_.src), GlFactor(batchBlend_.dst));

  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Orphaning the buffer each batch lets the driver hand out fresh memory instead of waiting.
  glBufferData(GL_ARRAY_BUFFER, MaxBatchQuads * sizeof(Quad), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, batch_.size() * sizeof(Quad), batch_.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // The pointers are byte offsets into the bound vertex buffer. Position supplies only x and y,
  // and GL fills in z = 0 and w = 1.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, x)));
  // Normalised, so a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, r)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, u)));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_.size() * 6), GL_UNSIGNED_SHORT, nullptr);
  ++drawCalls_;
  batch_.clear();
}

void GlRenderer::SetScissor(bool enabled, int x, int y, int width, int height) {
  if (!ready_) return;
  // Repeating the current setting returns early, which avoids splitting a batch for nothing. While
  // the scissor is off, the box values do not matter.
  bool same = enabled == current_.scissor && (!enabled || (current_.box[0] == x && current_.box[1] == y &&
                                                           current_.box[2] == width && current_.box[3] == height));
  if (same) return;
  Flush();
  current_.scissor = enabled;
  current_.box[0] = x;
  current_.box[1] = y;
  // GL rejects a negative size and would keep the previous box; 0 clips everything instead.
  current_.box[2] = width < 0 ? 0 : width;
  current_.box[3] = height < 0 ? 0 : height;
  ApplyScissor();
}

bool GlRenderer::ReadStoredRows(int x, int y, int width, int height, std::vector<uint8_t>* rgba) {
  if (!ready_ || !rgba || width <= 0 || height <= 0) return false;
  Flush();
  size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> raw(row * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Clears errors left by earlier calls, so the check after glReadPixels reports that call alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba->resize(raw.size());
  // GL reads bottom-up; callers get rows top-down.
  for (int r = 0; r < height; ++r) {
    // With 3 rows, output row 0 comes from raw row 2, row 1 from row 1 and row 2 from row 0.
    std::memcpy(rgba->data() + row * r, raw.data() + row * (height - 1 - r), row);
  }
  return true;
}

// Sets alpha to 255 but leaves colour as stored. Being premultiplied, it looks like the picture
// laid over black.
bool GlRenderer::ReadOpaquePixels(int x, int y, int width, int height, std::vector<uint8_t>* rgba) {
  if (!ReadStoredRows(x, y, width, height, rgba)) return false;
  for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  return true;
}

bool GlRenderer::ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>* rgba) {
  if (!ReadStoredRows(x, y, width, height, rgba)) return false;
  for (size_t i = 0; i < rgba->size(); i += 4) {
    // Stored colour is premultiplied; the caller gets straight colour.
    uint8_t* px = rgba->data() + i;
    unsigned a = px[3];
    for (int k = 0; k < 3; ++k) {
      // Divides by alpha with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0
      // gives black instead of a division by zero, and a colour at or above its alpha is capped at
      // 255 so that the byte cannot overflow.
      px[k] = a == 0 ? 0 : static_cast<uint8_t>(px[k] >= a ? 255 : (px[k] * 255u + a / 2) / a);
    }
  }
  return true;
}

}  // namespace eng
