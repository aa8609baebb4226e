/*
 * Sends lines to the console and, when one is open, to a debug file shared by all three log calls.
 * A capture list takes precedence over both outputs. Lines are flushed to the file at once, so
 * they are not lost in a buffer if the program dies.
 */
#include "platform/core/Log.hpp"

#include <cstdio>
#include <fstream>
#include <memory>

namespace qr {

namespace {
std::unique_ptr<std::ofstream>& DebugFile() {
  // Created on first use, so logging during static initialization finds it ready.
  static std::unique_ptr<std::ofstream> file;
  return file;
}
}  // namespace

void Log::Line(const std::string& text) {
  if (_capture) {
    _capture->push_back(text);
    return;
  }
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (auto& f = DebugFile()) *f << text << '\n' << std::flush;
}

void Log::Debug(const std::string& text) {
  if (_capture) {
    _capture->push_back(text);
    return;
  }
  if (_verbose) std::fprintf(stderr, "%s\n", text.c_str());
  if (auto& f = DebugFile()) *f << text << '\n' << std::flush;
}

void Log::Warning(const std::string& text) {
  if (_capture) {
    _capture->push_back("warning: " + text);
    return;
  }
  std::fprintf(stderr, "warning: %s\n", text.c_str());
  if (auto& f = DebugFile()) *f << "warning: " << text << '\n' << std::flush;
}

void Log::SetDebugFile(const std::string& path) {
  auto& f = DebugFile();
  if (path.empty()) {
    f.reset();
    return;
  }
  f = std::make_unique<std::ofstream>(path, std::ios::app);
  // A file that cannot be opened is dropped silently; the writers then need to test just the
  // pointer.
  if (!*f) f.reset();
}

}  // namespace qr
