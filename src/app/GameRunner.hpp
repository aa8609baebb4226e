#pragma once
#include "app/CommandLine.hpp"

namespace qr {

struct GameSettings;

// Sets the engine up from the options, loads scene 0 and runs the frame loop until the
// frame or time limit (or the window closes). Returns the process exit code.
int RunGame(const GameOptions& options);

// Puts the player's settings into effect: sound, vibration, shadows and the pixel-ratio cap.
void ApplySettings(const GameSettings& settings);

// Registers every component class the game's scenes may name.
void RegisterAllComponents();

}  // namespace qr
