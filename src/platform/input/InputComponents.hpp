#pragma once

namespace qr {

// Registers the input components (the joystick control).
void RegisterInputComponents();

}  // namespace qr
