#include "collectors/CollectorComponents.hpp"

#include "collectors/BridgeMaster.hpp"
#include "collectors/StatueMaster.hpp"
#include "platform/core/ComponentRegistry.hpp"

namespace qr {

void RegisterCollectorComponents() {
  ComponentRegistry::Register<BridgeMaster>();
  ComponentRegistry::Register<StatueMaster>();
}

}  // namespace qr
