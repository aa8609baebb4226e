/*
 * Hands the component classes of bridges and statues to ComponentRegistry, one Register call each.
 * RendererHandler has no entry because it is a plain struct that Statue holds by value, not a
 * component.
 */
#include "collectors/CollectorComponents.hpp"

#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/BridgeTrigger.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "collectors/StatueModel.hpp"
#include "platform/core/ComponentRegistry.hpp"

namespace qr {

void RegisterCollectorComponents() {
  ComponentRegistry::Register<Bridge>();
  ComponentRegistry::Register<BridgeMaster>();
  ComponentRegistry::Register<BridgeTrigger>();
  ComponentRegistry::Register<Statue>();
  ComponentRegistry::Register<StatueMaster>();
  ComponentRegistry::Register<StatueModel>();
}

}  // namespace qr
