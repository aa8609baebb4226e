#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qr {

// A decimal whole number that fits an int, the whole text and nothing else; false otherwise.
bool ParseWholeNumber(const std::string& text, int& out);

// Options of quarry-rally. Later subsystems add theirs here, each with a line in Usage().
struct GameOptions {
  bool Headless = false;
  bool Help = false;
  int Frames = -1;         // stop after this many frames (-1: no limit)
  float Seconds = -1.0f;   // stop after this much game time (-1: no limit)
  std::string DataDir;     // persistent data folder override
  std::string ContentDir;  // content folder override
  std::string BuildList;   // build list override
  std::optional<int> Seed;
  std::optional<int> LevelMode;  // launch mode of the level manager (scene's own when absent)
  bool Fullscreen = false;
  std::string Screenshot;        // PNG written of what the player sees, or empty
  float ScreenshotAt = -1.0f;    // game seconds of the screenshot (-1: the last frame)
  bool Verbose = false;
  bool Autoplay = false;         // a bot steers the player's joystick
  std::optional<float> MaxPixelRatio;  // browser canvas pixels per page pixel, at most (settings' when absent)
  bool IdlePlayer = false;       // nobody steers; the finish panel's button is still pressed
  int Width = 540;               // window (or off-screen frame) size in pixels
  int Height = 960;
  float SafeArea[4] = {0, 0, 0, 0};  // left, top, right, bottom insets in pixels
};

struct ParseResult {
  GameOptions Options;
  std::string Error;  // empty when the command line is good
};

// Reads argv (without the program name).
ParseResult ParseGameOptions(const std::vector<std::string>& args);
// The --help text.
std::string GameUsage();

}  // namespace qr
