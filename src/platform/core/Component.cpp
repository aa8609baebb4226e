/*
 * Ties a component's life and its on/off switch to the scene machinery: the destructor takes it
 * off the scene's lists, and SetEnabled turns a real change of the switch into an activation or
 * deactivation. Node and tag lookups go straight through the owning object, so they need one
 * attached.
 */
#include "platform/core/Component.hpp"

#include "platform/core/Application.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneIndex.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

int detail::NextComponentClass() {
  static int next = 0;
  return next++;
}

Component::~Component() {
  if (_token) _token->Alive = false;
  // A component deleted without destruction (a detached tree) must not stay listed.
  Scene::UnregisterUpdate(this);
  if (_indexSlot >= 0) SceneIndex::Remove(this);
}

Node& Component::GetNode() const { return _object->GetNode(); }
const std::string& Component::Tag() const { return _object->Tag(); }
bool Component::CompareTag(std::string_view tag) const { return _object->CompareTag(tag); }

bool Component::IsActiveAndEnabled() const {
  return !_destroyed && _enabled && _object && _object->ActiveInHierarchy();
}

void Component::SetUpdateIdle(bool idle) { Scene::SetUpdateAwake(this, !idle); }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // Done before the return below, so a component switched on while its object is inactive does not
  // stay idle.
  if (enabled) Scene::SetUpdateAwake(this, true);
  if (!_object || !_object->InScene() || !_object->ActiveInHierarchy() || _destroyed || !Application::IsPlaying())
    return;
  if (enabled) Scene::OnComponentActivated(this);
  else Scene::OnComponentDeactivated(this, false);
}

std::weak_ptr<LifeToken> Component::GetLifeToken() {
  if (!_token) {
    _token = std::make_shared<LifeToken>();
    // A token first asked for after destruction starts out dead.
    _token->Alive = !_destroyed;
  }
  return _token;
}

}  // namespace qr
