/*
 * Hands the joystick type to the component registry in one call.
 */
#include "platform/input/InputComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "platform/input/Joystick.hpp"

namespace qr {

void RegisterInputComponents() { ComponentRegistry::Register<Joystick>(); }

}  // namespace qr
