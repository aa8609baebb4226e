#pragma once
#include <string>

namespace qr {

// A linked GL program from sources written once for "#version 330 core" and "#version 300 es"
// (the prefix line, and default precisions on ES, are added here).
class ShaderProgram {
 public:
  ShaderProgram() = default;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ~ShaderProgram();

  // Compiles and links; false (reason in error) on failure. Needs a current context.
  bool Build(const std::string& vertex, const std::string& fragment, bool es, std::string* error = nullptr);
  void Use() const;
  int Uniform(const char* name) const;
  unsigned Id() const { return _program; }
  // Forgets the program without deleting it (the context that owned it is gone).
  void Abandon() { _program = 0; }
  void Release();

  // The prefix put before every source.
  static std::string Prefix(bool es, bool fragment);

 private:
  unsigned _program = 0;
};

}  // namespace qr
