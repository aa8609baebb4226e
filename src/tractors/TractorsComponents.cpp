#include "tractors/TractorsComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "tractors/TractorMaterialist.hpp"
#include "tractors/TractorNickname.hpp"

namespace qr {

void RegisterTractorsComponents() {
  ComponentRegistry::Register<TractorMaterialist>();
  ComponentRegistry::Register<TractorNickname>();
}

}  // namespace qr
