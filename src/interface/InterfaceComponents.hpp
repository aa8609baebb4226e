#pragma once

namespace qr {

// Registers the interface's component classes and the actions its buttons call
// (GameInInterface "Restart" and "PressFinishedButton").
void RegisterInterfaceComponents();

}  // namespace qr
