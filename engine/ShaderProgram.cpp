/*
 * Holds shader sources and attribute bindings until link turns them into a renderer program.
 * Bindings must be made before link, and updateUniforms looks up locations only after it. id_
 * stays 0 until linking succeeds, and the uniform methods check it before touching renderer_.
 * Uniform changes flush the draw context first, because queued quads share the program's state.
 */
#include "engine/ShaderProgram.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace eng {

ShaderProgram* ShaderProgram::create(const std::string& vertexFile, const std::string& fragmentFile) {
  auto* p = new ShaderProgram();
  // A source that cannot be read is logged and kept in the program: link() refuses it.
  static_cast<void>(p->initWithFilenames(vertexFile, fragmentFile));
  p->autorelease();
  return p;
}

ShaderProgram* ShaderProgram::createWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
  auto* p = new ShaderProgram();
  p->vertexSource_ = vertexSource;
  p->fragmentSource_ = fragmentSource;
  p->sourcesOk_ = true;
  p->autorelease();
  return p;
}

ShaderProgram::~ShaderProgram() {
  // Program ids belong to the renderer that made them; another one could use the same number for a
  // different program.
  if (id_ && renderer_ == Director::getInstance()->getRenderer()) renderer_->DeleteProgram(id_);
}

bool ShaderProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
  vertexFile_ = vertexFile;
  fragmentFile_ = fragmentFile;
  sourcesOk_ = true;
  if (!FileUtils::readText(vertexFile, &vertexSource_)) {
    log("shader: %s: cannot read the file", FileUtils::fullPathForFilename(vertexFile).c_str());
    sourcesOk_ = false;
  }
  // Tried even when the vertex file failed, so one run logs both missing files.
  if (!FileUtils::readText(fragmentFile, &fragmentSource_)) {
    log("shader: %s: cannot read the file", FileUtils::fullPathForFilename(fragmentFile).c_str());
    sourcesOk_ = false;
  }
  return sourcesOk_;
}

// Binding a name again replaces its index. After a successful link a change has no effect, since
// link returns early.
void ShaderProgram::bindAttribute(const std::string& name, int index) {
  for (auto& a : attributes_) {
    if (a.first == name) {
      a.second = index;
      return;
    }
  }
  attributes_.emplace_back(name, index);
}

bool ShaderProgram::link() {
  if (id_) return true;
  if (!sourcesOk_) {
    log("shader: %s + %s: not linked, a source is missing", vertexFile_.c_str(), fragmentFile_.c_str());
    return false;
  }
  // Works on a copy, so the default below never enters attributes_ and a retry starts from the
  // caller's own list.
  auto attributes = attributes_;
  bool hasColor = false;
  for (auto& a : attributes) hasColor = hasColor || a.first == "a_color";
  // With a_position 0 and a_texCoord 2 bound, the list gains a_color 1; a caller's own a_color
  // index is left alone.
  if (!hasColor) attributes.emplace_back("a_color", 1);
  Renderer* r = Director::getInstance()->getRenderer();
  std::string error;
  ProgramId id = r->CreateProgram(vertexSource_, fragmentSource_, attributes, &error);
  if (!id) {
    log("shader: %s + %s: %s", vertexFile_.c_str(), fragmentFile_.c_str(), error.c_str());
    return false;
  }
  renderer_ = r;
  id_ = id;
  return true;
}

void ShaderProgram::updateUniforms() {
  if (!id_) return;
  mvpLocation_ = renderer_->UniformLocation(id_, "u_mvp");
  textureLocation_ = renderer_->UniformLocation(id_, "u_texture");
}

// Selects nothing: the program id travels with each DrawQuads call.
void ShaderProgram::use() { Director::getInstance()->getDrawContext()->flush(); }

int ShaderProgram::getUniformLocation(const std::string& name) {
  return id_ ? renderer_->UniformLocation(id_, name) : -1;
}

void ShaderProgram::setUniform1f(int location, float value) {
  // A location of -1 is ignored, so the result of getUniformLocation can be passed on unchecked.
  if (!id_ || location < 0) return;
  Director::getInstance()->getDrawContext()->flush();  // quads already queued keep the old value
  renderer_->SetUniform1f(id_, location, value);
}

}  // namespace eng
