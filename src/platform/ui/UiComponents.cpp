/*
 * Registers the five overlay component classes with ComponentRegistry in one call; a further
 * overlay class needs its own line here to be registered along with them.
 */
#include "platform/ui/UiComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

void RegisterUiComponents() {
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<UiRect>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Button>();
}

}  // namespace qr
