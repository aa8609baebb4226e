#include "interface/InterfaceComponents.hpp"

#include "interface/BlackScreen.hpp"
#include "interface/FullMessage.hpp"
#include "interface/GameInInterface.hpp"
#include "interface/RestartButton.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/ui/UiActions.hpp"

namespace qr {

void RegisterInterfaceComponents() {
  ComponentRegistry::Register<BlackScreen>();
  ComponentRegistry::Register<FullMessage>();
  ComponentRegistry::Register<RestartButton>();
  ComponentRegistry::Register<GameInInterface>();
  UiActions::Register<GameInInterface>("Restart", &GameInInterface::Restart);
  UiActions::Register<GameInInterface>("PressFinishedButton", &GameInInterface::PressFinishedButton);
}

}  // namespace qr
