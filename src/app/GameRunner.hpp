#pragma once
#include <memory>

#include "app/CommandLine.hpp"

namespace qr {

class DataFolderLock;
class DisplayLoop;
struct GameSettings;

// One run of the game, cut into frames so that either a native loop or the browser's
// animation frame can drive it.
class GameSession {
 public:
  explicit GameSession(const GameOptions& options);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Sets the engine up and loads scene 0; throws on content that cannot be played.
  void Start();
  // Runs one frame; false once the run is over (frame or time limit, window closed).
  bool Step();
  // Ends the run (screenshot still owed, engine shut down); returns the process exit code.
  int Finish();
  // True once started when frames go to a window (a browser's canvas).
  bool Windowed() const;

 private:
  bool Done();
  GameOptions _options;
  std::unique_ptr<DataFolderLock> _dataLock;  // held for the whole run
  std::unique_ptr<DisplayLoop> _loop;
  long long _frames = 0;
  bool _finished = false;
};

// Starts a session and steps it until it ends. Returns the process exit code.
int RunGame(const GameOptions& options);

// Puts the player's settings into effect: sound, vibration, shadows and the pixel-ratio cap.
void ApplySettings(const GameSettings& settings);

// Registers every component class the game's scenes may name.
void RegisterAllComponents();

}  // namespace qr
