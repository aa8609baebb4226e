#pragma once

namespace qr {

// The moments of play the player hears.
enum class Cue {
  StoneBroken,     // the player's tractor breaks a chunk, of any colour
  ChunkJoined,     // a chunk of the player's colour joins the cargo
  CargoFull,       // the cargo has just filled up
  ChunksFlying,    // the load leaves for the player's collector
  BridgeBlock,     // a block of the player's bridge appears
  BridgeCompleted, // the player's bridge is complete
  Fall,            // the player's tractor falls off
  StatuePiece,     // a piece of the player's statue is put in place
  Win,
  Loss,
  ButtonTap,
};

inline constexpr int CueCount = static_cast<int>(Cue::ButtonTap) + 1;

}  // namespace qr
