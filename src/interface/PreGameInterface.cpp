/*
 * Switches on the tutorial screen's object when the component starts, and does nothing if no
 * screen is set.
 */
#include "interface/PreGameInterface.hpp"

#include "interface/TutorialScreen.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

void PreGameInterface::Start() {
  if (_tutorialScreen) _tutorialScreen->Object()->SetActive(true);
}

void PreGameInterface::Fields(FieldVisitor& v) { v.Field("_tutorialScreen", _tutorialScreen); }

}  // namespace qr
