/*
 * Turns the command line into options and the run into an exit code: 2 for a bad option, 1 for an
 * exception, otherwise what RunGame returns.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/GameRunner.hpp"
#include "platform/core/Engine.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  qr::ParseResult parsed = qr::ParseGameOptions(args);
  if (!parsed.Error.empty()) {
    std::fprintf(stderr, "quarry-rally: %s\n\n%s", parsed.Error.c_str(), qr::GameUsage().c_str());
    return 2;
  }
  if (parsed.Options.Help) {
    std::fputs(qr::GameUsage().c_str(), stdout);
    return 0;
  }
  try {
    return qr::RunGame(parsed.Options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarry-rally: %s\n", e.what());
    // A throw before the session has its display loop never reaches Finish.
    qr::Engine::Shutdown();
    return 1;
  }
}
