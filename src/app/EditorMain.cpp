/*
 * Runs the level editor's command line: reads the arguments, checks that they fit the command,
 * prepares the engine and hands over to EditorBuilder or EditorView. Faults in the arguments end
 * in Fail with exit code 2 before the engine is touched. An exception from the command itself
 * gives exit code 1. Both ways out after the setup go through Engine::Shutdown.
 */
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/EditorBuilder.hpp"
#include "app/EditorView.hpp"
#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"

#ifndef QR_DEFAULT_CONTENT_DIR
// Used only when the build does not define its own folder; --content overrides either.
#define QR_DEFAULT_CONTENT_DIR "content"
#endif

namespace {

const char* Usage =
    "usage: quarry-editor build RECIPE -o SCENE [--content DIR]\n"
    "       quarry-editor info SCENE [--content DIR]\n"
    "       quarry-editor view SCENE [--headless] [--frames N] [--screenshot FILE] [--no-gizmos]\n"
    "                                [--fullscreen] [--content DIR]\n"
    "\n"
    "  build    runs the level construction on a recipe and writes the level scene, making the\n"
    "           folders of SCENE that are missing; an unplayable recipe writes nothing\n"
    "  info     prints the platforms, positions, chunk counts per type, groups, the rivals'\n"
    "           capacity, the collectors' needs and the size of a level\n"
    "  view     shows a level as stored, every chunk visible, with the authoring drawings\n"
    "           (group bounds, stone fields, brushes); arrows/WASD or dragging move the view,\n"
    "           the mouse wheel zooms, F11 switches full screen\n"
    "  --content DIR      read templates and materials from DIR\n"
    "  --headless         no window: draw off screen (needs --screenshot)\n"
    "  --frames N         stop after N frames (a window stays open until closed otherwise)\n"
    "  --screenshot FILE  write a PNG of the last frame\n"
    "  --no-gizmos        leave the authoring drawings out\n"
    "  --fullscreen       start in full screen\n"
    "  --help             show this text\n";

// Returns the exit code so that main can report and leave in one statement.
int Fail(const std::string& what) {
  std::fprintf(stderr, "quarry-editor: %s\n\n%s", what.c_str(), Usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string command, input, output, content = QR_DEFAULT_CONTENT_DIR;
  qr::EditorViewOptions view;
  // Remembers that an option meant only for view was seen. The command may come after it, so the
  // check has to wait until the loop is done.
  bool viewOptions = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help wins as soon as it is reached, even without a command, but a fault earlier in the
    // arguments is reported first.
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a == "-o" || a == "--content") {
      if (i + 1 >= args.size()) return Fail(a + " needs a value");
      (a == "-o" ? output : content) = args[++i];
    } else if (a == "--screenshot") {
      if (i + 1 >= args.size()) return Fail(a + " needs a value");
      view.Screenshot = args[++i];
      viewOptions = true;
    } else if (a == "--frames") {
      if (i + 1 >= args.size()) return Fail(a + " needs a value");
      const std::string& n = args[++i];
      int frames = -1;
      // A negative count is refused, so view.Frames differs from its default only through a number
      // of 0 or more.
      if (!qr::ParseWholeNumber(n, frames) || frames < 0)
        return Fail("--frames needs a whole number of 0 or more, not \"" + n + "\"");
      view.Frames = frames;
      viewOptions = true;
    } else if (a == "--headless" || a == "--no-gizmos" || a == "--fullscreen") {
      (a == "--headless" ? view.Headless : a == "--fullscreen" ? view.Fullscreen : view.Gizmos) = a != "--no-gizmos";
      // The assignment above serves three flags: its right side is true for --headless and
      // --fullscreen, and false for --no-gizmos, which switches Gizmos off.
      viewOptions = true;
    } else if (!a.empty() && a[0] == '-') {
      // The option tests come before the positional ones, so a file name that begins with '-' has
      // to be written as "./-name".
      return Fail("unknown option \"" + a + "\"");
    } else if (command.empty()) {
      command = a;
    } else if (input.empty()) {
      input = a;
    } else {
      return Fail("unexpected argument \"" + a + "\"");
    }
  }
  // The command is checked first, since the messages for a missing input depend on it.
  if (command != "build" && command != "info" && command != "view")
    return Fail(command.empty() ? "no command" : "unknown command \"" + command + "\"");
  if (input.empty()) return Fail(command == "build" ? "build needs a RECIPE" : command + " needs a SCENE");
  if (viewOptions && command != "view") return Fail("--headless, --frames, --screenshot, --no-gizmos and --fullscreen belong to view");
  if (command == "build" && output.empty()) return Fail("build needs -o SCENE");

  qr::Application::SetContentDir(content);
  // Construct and Info switch play off again themselves, so they do not depend on this call.
  qr::Application::SetPlaying(false);
  qr::RegisterAllComponents();
  int code = 0;
  try {
    if (command == "build") qr::EditorBuilder::Build(input, output, std::cout);
    else if (command == "info") qr::EditorBuilder::Info(input, std::cout);
    else {
      view.Scene = input;
      // Only view supplies its own exit code; build and info leave it at 0 and report failure by
      // throwing.
      code = qr::EditorView::Run(view);
    }
  } catch (const std::exception& e) {
    // The return below skips the normal shutdown, so this path needs its own.
    std::fprintf(stderr, "quarry-editor: %s\n", e.what());
    qr::Engine::Shutdown();
    return 1;
  }
  qr::Engine::Shutdown();
  return code;
}
