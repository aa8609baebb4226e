/*
 * Carries out a tap on an interactable, enabled button: the bound component's named action runs
 * first through UiActions, then Clicked is raised, even when the action could not be called.
 */
#include "platform/ui/Button.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Log.hpp"
#include "platform/ui/UiActions.hpp"

namespace qr {

void Button::Click() {
  if (!Interactable || !IsActiveAndEnabled()) return;
  if (_target && !_action.empty() && !UiActions::Invoke(_target, _action))
    Log::Warning(std::string("button: ") + _target->TypeName() + " has no action \"" + _action + "\"");
  if (Clicked.HasSubscribers()) Clicked.Raise();
}

void Button::Fields(FieldVisitor& v) {
  v.Field("Interactable", Interactable);
  v.Field("_target", _target);
  v.Field("_action", _action);
}

}  // namespace qr
