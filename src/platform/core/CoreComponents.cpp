/*
 * Enters Marker in the component registry, so its stored name resolves.
 */
#include "platform/core/CoreComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Marker.hpp"

namespace qr {

void RegisterCoreComponents() { ComponentRegistry::Register<Marker>(); }

}  // namespace qr
