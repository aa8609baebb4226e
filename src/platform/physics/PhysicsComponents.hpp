#pragma once

namespace qr {

// Registers the physics component classes (bodies and colliders) for scene files and copies.
void RegisterPhysicsComponents();

}  // namespace qr
