/*
 * Turns the argument list into GameOptions, or into a message about the first argument that is
 * wrong. ParseGameOptions walks the list once from left to right, and the small parsers above it
 * turn option values into numbers, sizes and insets. Those parsers return false on bad text, and
 * the option's branch then words the error. A caller has to look at Error before using Options,
 * because options read before the fault are already filled in.
 */
#include "app/CommandLine.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qr {

bool ParseWholeNumber(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
  // make a good number fail.
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  // end rests on the first character that is not part of the number: "12a" stops at 'a' and fails,
  // and text without digits stops at its start. The explicit limits matter where long is wider
  // than int: 3000000000 fits a 64-bit long and is refused here. The lower limit is written as a
  // subtraction because 2147483648 need not fit a long. On failure out keeps its value.
  if (*end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

namespace {
bool ToFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // strtof reads "inf" and "nan" as numbers and gives infinity on overflow; isfinite refuses all
  // three, so range tests in the callers never meet a NaN.
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}
// "540x960": two whole numbers of pixels, 1 to 16384 each.
bool ToSize(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  int a = 0, b = 0;
  // The split is at the first 'x', so "540x960x2" leaves "960x2" for the height and fails, as does
  // an empty side in "x960".
  if (!ParseWholeNumber(s.substr(0, x), a) || !ParseWholeNumber(s.substr(x + 1), b)) return false;
  if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
  w = a;
  h = b;
  return true;
}

// "0,80,0,40": four numbers of pixels, none negative.
bool ToInsets(const std::string& s, float (&out)[4]) {
  float v[4];
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const auto comma = s.find(',', from);
    // The first three numbers must have a comma after them and the fourth must not. "0,80,0" fails
    // at i = 2 for want of a comma, and "0,80,0,40,5" fails at i = 3 because one is found.
    if ((i < 3) == (comma == std::string::npos)) return false;
    if (!ToFloat(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from), v[i]) || v[i] < 0)
      return false;
    // After the fourth number comma is npos and this wraps to 0, but the loop ends before from is
    // used again.
    from = comma + 1;
  }
  // Copied only once all four are good, so a bad list leaves the caller's insets as they were.
  for (int i = 0; i < 4; ++i) out[i] = v[i];
  return true;
}
}  // namespace

// Nothing ties this text to the parser: a new option or a changed default in GameOptions, such as
// 540x960, has to be edited here by hand.
std::string GameUsage() {
  return "usage: quarry-rally [options]\n"
         "\n"
         "  --headless          run without a window, at a fixed frame time of 1/60 s\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S seconds of game time\n"
         "  --data-dir DIR      keep the save file and analytics in DIR\n"
         "                      (default: $XDG_DATA_HOME/quarry-rally or ~/.local/share/quarry-rally)\n"
         "  --seed N            seed the shared random generator with N at start\n"
         "  --level-mode N      0: play from the saved progress (default); N > 0: test level N,\n"
         "                      progress in memory only; N < 0: reset the saved progress to 1\n"
         "                      at every level load\n"
         "  --fullscreen        start in full screen (F11 switches)\n"
         "  --size WxH          window size in pixels, or the frame size off screen (default 540x960)\n"
         "  --safe-area L,T,R,B pixels at the left, top, right and bottom edges that the overlay\n"
         "                      keeps clear of, as a notch or rounded corners would need\n"
         "  --screenshot FILE   write a PNG of the frame at the end of the run (with --headless or\n"
         "                      without a display it is drawn off screen)\n"
         "  --screenshot-at S   take the screenshot at S seconds of game time instead\n"
         "  --content DIR       read the game's content from DIR\n"
         "  --build-list FILE   read the scene build list from FILE\n"
         "  --autoplay          a bot plays: it steers the player's joystick and moves on from\n"
         "                      the finish panel\n"
         "  --max-pixel-ratio R in a browser: draw at most R canvas pixels per page pixel\n"
         "                      (default: what the quality setting says; the device's own ratio\n"
         "                      is the upper end)\n"
         "  --idle-player       nobody steers the player's tractor; after a level's end the finish\n"
         "                      panel's button is pressed (long unattended runs)\n"
         "  --verbose           print the debug log on standard error\n"
         "  --help              show this text\n";
}

// An option given twice keeps its last value. --help only sets a flag, so a bad argument after it
// is still reported.
ParseResult ParseGameOptions(const std::vector<std::string>& args) {
  ParseResult r;
  GameOptions& o = r.Options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like: "--content --headless" reads from a folder
    // named "--headless". Advancing i makes the loop skip the value, while a still refers to the
    // option's own name for the error texts.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.Error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.Headless = true;
    else if (a == "--help" || a == "-h") o.Help = true;
    else if (a == "--verbose") o.Verbose = true;
    else if (a == "--autoplay") o.Autoplay = true;
    else if (a == "--idle-player") o.IdlePlayer = true;
    else if (a == "--fullscreen") o.Fullscreen = true;
    else if (a == "--screenshot") {
      if (!value(o.Screenshot)) return r;
    } else if (a == "--screenshot-at") {
      if (!value(v)) return r;
      // Negative times are refused, which leaves the default of -1 free to mean that the option
      // was not given.
      if (!ToFloat(v, o.ScreenshotAt) || o.ScreenshotAt < 0)
        r.Error = "--screenshot-at needs a number of seconds, got \"" + v + "\"";
    } else if (a == "--size") {
      if (!value(v)) return r;
      if (!ToSize(v, o.Width, o.Height)) r.Error = "--size needs WIDTHxHEIGHT in pixels, got \"" + v + "\"";
    } else if (a == "--safe-area") {
      if (!value(v)) return r;
      if (!ToInsets(v, o.SafeArea))
        r.Error = "--safe-area needs four pixel counts LEFT,TOP,RIGHT,BOTTOM, got \"" + v + "\"";
    } else if (a == "--frames") {
      if (!value(v)) return r;
      if (!ParseWholeNumber(v, o.Frames) || o.Frames < 0) r.Error = "--frames needs a whole number of frames, got \"" + v + "\"";
    } else if (a == "--seconds") {
      if (!value(v)) return r;
      if (!ToFloat(v, o.Seconds) || o.Seconds < 0) r.Error = "--seconds needs a number of seconds, got \"" + v + "\"";
    } else if (a == "--seed") {
      if (!value(v)) return r;
      // Parsed into a local first, so that o.Seed stays empty unless a valid number was given; a
      // seed of 0 is thus distinct from no seed.
      int seed = 0;
      if (!ParseWholeNumber(v, seed)) r.Error = "--seed needs a whole number, got \"" + v + "\"";
      else o.Seed = seed;
    } else if (a == "--level-mode") {
      if (!value(v)) return r;
      int mode = 0;
      if (!ParseWholeNumber(v, mode)) r.Error = "--level-mode needs a whole number, got \"" + v + "\"";
      else o.LevelMode = mode;
    } else if (a == "--max-pixel-ratio") {
      if (!value(v)) return r;
      float ratio = 0.0f;
      if (!ToFloat(v, ratio) || ratio < 0.25f || ratio > 8.0f)
        r.Error = "--max-pixel-ratio needs a number from 0.25 to 8, got \"" + v + "\"";
      else o.MaxPixelRatio = ratio;
    } else if (a == "--data-dir") {
      if (!value(o.DataDir)) return r;
    } else if (a == "--content") {
      if (!value(o.ContentDir)) return r;
    } else if (a == "--build-list") {
      if (!value(o.BuildList)) return r;
    } else {
      r.Error = "unknown option \"" + a + "\"";
    }
    // Tested after each option, so the first error is the one reported and a later one cannot
    // overwrite it.
    if (!r.Error.empty()) return r;
  }
  return r;
}

}  // namespace qr
