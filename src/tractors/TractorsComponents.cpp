/*
 * Enters the tractors' component classes in the component registry in one call and gives the
 * finish trigger its tractor class. Content that names these classes depends on this call having
 * run first.
 */
#include "tractors/TractorsComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "progression/FinishTrigger.hpp"
#include "tractors/Cargo.hpp"
#include "tractors/Tractor.hpp"
#include "tractors/TractorBot.hpp"
#include "tractors/TractorCollider.hpp"
#include "tractors/TractorEnemy.hpp"
#include "tractors/TractorMaterialist.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorNickname.hpp"
#include "tractors/TractorPlayer.hpp"
#include "tractors/TractorRaycaster.hpp"
#include "tractors/TractorTrigger.hpp"

namespace qr {

void RegisterTractorsComponents() {
  ComponentRegistry::Register<Cargo>();
  ComponentRegistry::Register<TractorBot>();
  ComponentRegistry::Register<TractorCollider>();
  ComponentRegistry::Register<TractorEnemy>();
  ComponentRegistry::Register<TractorMaterialist>();
  ComponentRegistry::Register<TractorMover>();
  ComponentRegistry::Register<TractorNickname>();
  ComponentRegistry::Register<TractorPlayer>();
  ComponentRegistry::Register<TractorRaycaster>();
  ComponentRegistry::Register<TractorTrigger>();
  // The trigger gets the base class, from which TractorPlayer derives; Tractor itself is not
  // entered in the registry above.
  FinishTrigger::UseTractorClass<Tractor>();
}

}  // namespace qr
