#pragma once
#include <string>
#include <vector>

namespace qr {

// The program's log: plain lines on standard output, and a debug log for everything else.
class Log {
 public:
  // One line on standard output, exactly as given.
  static void Line(const std::string& text);
  // A line for the debug log (standard error when verbose, and the debug file when set).
  static void Debug(const std::string& text);
  // A problem the program recovers from: standard error, prefixed "warning: ".
  static void Warning(const std::string& text);

  static void SetVerbose(bool verbose) { _verbose = verbose; }
  // Also append debug lines to this file ("" to stop).
  static void SetDebugFile(const std::string& path);
  // Tests: collect every line (Line, Debug, Warning) here instead of printing; nullptr ends it.
  static void Capture(std::vector<std::string>* lines) { _capture = lines; }

 private:
  static inline bool _verbose = false;
  static inline std::vector<std::string>* _capture = nullptr;
};

}  // namespace qr
