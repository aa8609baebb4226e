#pragma once

namespace qr {

// Registers the tractors' component classes.
void RegisterTractorsComponents();

}  // namespace qr
