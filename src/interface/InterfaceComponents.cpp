/*
 * Makes the interface's component classes known to the component registry and ties action names to
 * methods of GameInInterface and PausePanel. The two lists are separate: a class in the first gets
 * no actions by that alone, and an action needs its own line in the second.
 */
#include "interface/InterfaceComponents.hpp"

#include "interface/BlackScreen.hpp"
#include "interface/DropZoneArrow.hpp"
#include "interface/FullMessage.hpp"
#include "interface/GameInInterface.hpp"
#include "interface/PausePanel.hpp"
#include "interface/PreGameInterface.hpp"
#include "interface/ReadOnlyNotice.hpp"
#include "interface/RestartButton.hpp"
#include "interface/TutorialHand.hpp"
#include "interface/TutorialScreen.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/ui/UiActions.hpp"

namespace qr {

void RegisterInterfaceComponents() {
  ComponentRegistry::Register<BlackScreen>();
  ComponentRegistry::Register<FullMessage>();
  ComponentRegistry::Register<ReadOnlyNotice>();
  ComponentRegistry::Register<RestartButton>();
  ComponentRegistry::Register<GameInInterface>();
  ComponentRegistry::Register<TutorialHand>();
  ComponentRegistry::Register<TutorialScreen>();
  ComponentRegistry::Register<PreGameInterface>();
  ComponentRegistry::Register<PausePanel>();
  ComponentRegistry::Register<DropZoneArrow>();
  // The names are plain strings that the compiler can't match against their users, so a method can
  // be renamed freely, but a changed name has to be changed wherever it is used.
  UiActions::Register<GameInInterface>("Restart", &GameInInterface::Restart);
  UiActions::Register<GameInInterface>("PressFinishedButton", &GameInInterface::PressFinishedButton);
  UiActions::Register<PausePanel>("PauseGame", &PausePanel::PauseGame);
  UiActions::Register<PausePanel>("ResumeGame", &PausePanel::ResumeGame);
  // Ends in GameInInterface::Restart, so both restart actions obey the same guard.
  UiActions::Register<PausePanel>("RestartLevel", &PausePanel::RestartLevel);
  UiActions::Register<PausePanel>("OpenSettings", &PausePanel::OpenSettings);
  UiActions::Register<PausePanel>("CloseSettings", &PausePanel::CloseSettings);
  UiActions::Register<PausePanel>("ToggleSound", &PausePanel::ToggleSound);
  UiActions::Register<PausePanel>("ToggleVibration", &PausePanel::ToggleVibration);
  UiActions::Register<PausePanel>("ToggleQuality", &PausePanel::ToggleQuality);
}

}  // namespace qr
