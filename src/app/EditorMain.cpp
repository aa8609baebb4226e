#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/EditorBuilder.hpp"
#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"

#ifndef QR_DEFAULT_CONTENT_DIR
#define QR_DEFAULT_CONTENT_DIR "content"
#endif

namespace {

const char* Usage =
    "usage: quarry-editor build RECIPE -o SCENE [--content DIR]\n"
    "       quarry-editor info SCENE [--content DIR]\n"
    "\n"
    "  build    runs the level construction on a recipe and writes the level scene\n"
    "  info     prints the platforms, positions, chunk counts per type, groups and size of a level\n"
    "  --content DIR   read templates and materials from DIR\n"
    "  --help          show this text\n";

int Fail(const std::string& what) {
  std::fprintf(stderr, "quarry-editor: %s\n\n%s", what.c_str(), Usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string command, input, output, content = QR_DEFAULT_CONTENT_DIR;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a == "-o" || a == "--content") {
      if (i + 1 >= args.size()) return Fail(a + " needs a value");
      (a == "-o" ? output : content) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Fail("unknown option \"" + a + "\"");
    } else if (command.empty()) {
      command = a;
    } else if (input.empty()) {
      input = a;
    } else {
      return Fail("unexpected argument \"" + a + "\"");
    }
  }
  if (command != "build" && command != "info") return Fail(command.empty() ? "no command" : "unknown command \"" + command + "\"");
  if (input.empty()) return Fail(command == "build" ? "build needs a RECIPE" : "info needs a SCENE");
  if (command == "build" && output.empty()) return Fail("build needs -o SCENE");

  qr::Application::SetContentDir(content);
  qr::Application::SetPlaying(false);
  qr::RegisterAllComponents();
  try {
    if (command == "build") qr::EditorBuilder::Build(input, output, std::cout);
    else qr::EditorBuilder::Info(input, std::cout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarry-editor: %s\n", e.what());
    qr::Engine::Shutdown();
    return 1;
  }
  qr::Engine::Shutdown();
  return 0;
}
