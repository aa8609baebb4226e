/*
 * Enters the progression components in the component registry by type; a new component class that
 * scenes name needs its own line here.
 */
#include "progression/ProgressionComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "progression/FinishTrigger.hpp"
#include "progression/LevelManager.hpp"
#include "progression/LevelMaster.hpp"

namespace qr {

void RegisterProgressionComponents() {
  ComponentRegistry::Register<LevelManager>();
  ComponentRegistry::Register<LevelMaster>();
  ComponentRegistry::Register<FinishTrigger>();
}

}  // namespace qr
