#pragma once

namespace qr {

// Registers the collectors' component classes (the bridge and statue registries).
void RegisterCollectorComponents();

}  // namespace qr
