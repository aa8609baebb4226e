#pragma once

namespace qr {

// Registers the progression classes that scenes name: LevelManager, LevelMaster, FinishTrigger.
void RegisterProgressionComponents();

}  // namespace qr
