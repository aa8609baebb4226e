#pragma once

namespace qr {

// Registers the collectors' component classes (bridges, statues, their parts and registries).
void RegisterCollectorComponents();

}  // namespace qr
