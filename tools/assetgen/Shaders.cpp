// Shader sources (GLSL ES 1.00): shaders/vertex.vsh, shared by every program the game builds, and the
// fragment programs the game names (shaders/<name>.fsh).
//
// The names follow the renderer's conventions: attributes a_position (0), a_color (1), a_texCoord (2),
// uniforms u_mvp and u_texture set by the renderer, varyings v_texCoord and v_color. Vertex colours and
// textures are premultiplied, so "transparent" is all four channels zero.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/assetgen/AssetGen.h"

namespace assetgen {
namespace {

const char* const kVertex =
    R"(// Shared vertex stage: positions arrive in target pixels and u_mvp is the target's projection.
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

// A left-to-right fill: the picture shows where its texture x is below u_progress (0 to 1) and is
// transparent beyond. step() keeps the stage branch-free; at u_progress 0 nothing shows and at 1 all of it.
const char* const kProgress =
    R"(// Progress fill: the texture times the vertex colour left of u_progress, transparent right of it.
#ifdef GL_ES
precision mediump float;
#endif

varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;
uniform float u_progress;

void main() {
  float shown = 1.0 - step(u_progress, v_texCoord.x);
  gl_FragColor = texture2D(u_texture, v_texCoord) * v_color * shown;
}
)";

bool WriteText(const std::string& path, const char* text) {
  if (!MakeParentDirs(path)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen shaders: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool GenShaders(const std::string& outDir) {
  return WriteText(outDir + "shaders/vertex.vsh", kVertex) && WriteText(outDir + "shaders/progress.fsh", kProgress);
}

}  // namespace
}  // namespace assetgen

ASSETGEN_REGISTER(shaders, assetgen::GenShaders, 20);
