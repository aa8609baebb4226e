#include "tractors/TractorsComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "progression/FinishTrigger.hpp"
#include "tractors/Cargo.hpp"
#include "tractors/Tractor.hpp"
#include "tractors/TractorCollider.hpp"
#include "tractors/TractorMaterialist.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorNickname.hpp"
#include "tractors/TractorRaycaster.hpp"
#include "tractors/TractorTrigger.hpp"

namespace qr {

void RegisterTractorsComponents() {
  ComponentRegistry::Register<Cargo>();
  ComponentRegistry::Register<TractorCollider>();
  ComponentRegistry::Register<TractorMaterialist>();
  ComponentRegistry::Register<TractorMover>();
  ComponentRegistry::Register<TractorNickname>();
  ComponentRegistry::Register<TractorRaycaster>();
  ComponentRegistry::Register<TractorTrigger>();
  FinishTrigger::UseTractorClass<Tractor>();
}

}  // namespace qr
