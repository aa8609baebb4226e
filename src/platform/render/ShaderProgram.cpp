/*
 * Builds a GL program in one pass: prefix each source, compile both stages, link, and keep the
 * program's id only when all of it succeeded. An id of 0 means there is no program.
 */
#include "platform/render/ShaderProgram.hpp"

#include <vector>

#include "platform/render/Gl.hpp"

namespace qr {

ShaderProgram::~ShaderProgram() { Release(); }

void ShaderProgram::Release() {
  // With a program held, this needs its context current, also when called from the destructor.
  if (_program) glDeleteProgram(_program);
  _program = 0;
}

std::string ShaderProgram::Prefix(bool es, bool fragment) {
  if (!es) return "#version 330 core\n";
  // GLSL wants the version line first, so sources must not bring their own.
  std::string p = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  if (fragment) p += "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
  return p;
}

namespace {
unsigned Compile(GLenum type, const std::string& source, std::string* error) {
  GLuint s = glCreateShader(type);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed char, so an empty log still reads as a terminated string.
    std::vector<char> log(static_cast<std::size_t>(len > 0 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

bool ShaderProgram::Build(const std::string& vertex, const std::string& fragment, bool es, std::string* error) {
  // The old program goes first: a failed build leaves none, not the previous one.
  Release();
  GLuint vs = Compile(GL_VERTEX_SHADER, Prefix(es, false) + vertex, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, Prefix(es, true) + fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // While attached, shaders are only flagged for deletion; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("link: ") + log;
    glDeleteProgram(p);
    return false;
  }
  _program = p;
  return true;
}

void ShaderProgram::Use() const { glUseProgram(_program); }

// Gives -1 for a name the linked program does not use.
int ShaderProgram::Uniform(const char* name) const { return glGetUniformLocation(_program, name); }

}  // namespace qr
