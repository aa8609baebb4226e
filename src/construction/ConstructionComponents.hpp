#pragma once

namespace qr {

// Registers the construction's component classes and the ground plane mesh ("GroundPlane").
void RegisterConstructionComponents();

}  // namespace qr
