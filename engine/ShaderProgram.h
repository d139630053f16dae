// Shader programs from a vertex and a fragment file (read through FileUtils). Attributes are bound
// by name to indices before link(); "a_color" is bound to 1 unless named otherwise. The renderer
// sets the projection ("u_mvp") and the texture unit ("u_texture") whenever it draws with the
// program; the program's own float uniforms are set through setUniform1f. A program that fails to
// read, compile or link logs one line, stays invalid, and nodes using it draw with the built-in one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/Renderer.h"

namespace eng {

class ShaderProgram : public Ref {
 public:
  // Reads both files; never nullptr (an unreadable file gives a program that will not link).
  static ShaderProgram* create(const std::string& vertexFile, const std::string& fragmentFile);
  static ShaderProgram* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);
  ~ShaderProgram() override;

  [[nodiscard]] bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
  void bindAttribute(const std::string& name, int index);
  [[nodiscard]] bool link();
  void updateUniforms();                            // looks up the standard uniforms after linking
  void use();                                       // ends the pending batch so later draws see this program's state
  int getUniformLocation(const std::string& name);  // -1 when absent or not linked
  void setUniform1f(int location, float value);     // ends the pending batch first

  bool isLinked() const { return id_ != 0; }
  ProgramId getProgramId() const { return id_; }
  int getMvpLocation() const { return mvpLocation_; }
  int getTextureLocation() const { return textureLocation_; }
  const std::string& getVertexFile() const { return vertexFile_; }
  const std::string& getFragmentFile() const { return fragmentFile_; }

 private:
  ShaderProgram() = default;
  Renderer* renderer_ = nullptr;
  ProgramId id_ = 0;
  std::string vertexFile_, fragmentFile_, vertexSource_, fragmentSource_;
  bool sourcesOk_ = false;
  std::vector<std::pair<std::string, int>> attributes_;
  int mvpLocation_ = -1, textureLocation_ = -1;
};

}  // namespace eng
