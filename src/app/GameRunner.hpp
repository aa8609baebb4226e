#pragma once
#include "app/CommandLine.hpp"

namespace qr {

// Sets the engine up from the options, loads scene 0 and runs the frame loop until the
// frame or time limit (or the window closes). Returns the process exit code.
int RunGame(const GameOptions& options);

// Registers every component class the game's scenes may name.
void RegisterAllComponents();

}  // namespace qr
