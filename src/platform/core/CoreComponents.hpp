#pragma once

namespace qr {

// Registers the engine core's own component classes (none are needed by scenes yet beyond
// the test and tool ones); each subsystem has a function like this.
void RegisterCoreComponents();

}  // namespace qr
