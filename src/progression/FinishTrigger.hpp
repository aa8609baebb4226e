#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

class Tractor;

// The trigger volume at the finish area: announces which tractor drove into it. Reaching it
// does not end the level; the statues do that.
class FinishTrigger : public Component {
  QR_COMPONENT(FinishTrigger)
 public:
  // The finish volume of the current scene, or nullptr.
  static FinishTrigger* Instance() { return _instance; }

  // Raised when a tractor enters the volume.
  Event<Tractor&> LevelFinished;

  // Tells the trigger how to find the tractor class on an object. The tractors subsystem,
  // which builds on this one, calls it with its Tractor when it registers its classes.
  template <class T> static void UseTractorClass() {
    _findTractor = [](SceneObject& object) -> Tractor* { return object.GetComponent<T>(); };
  }

  void Awake() override;
  void OnDestroy() override;
  // A collider tagged "Tractor" sits on a direct child of the tractor's root object.
  void OnTriggerEnter(Collider& other) override;
  const char* TriggerTag() const override { return "Tractor"; }

 private:
  static inline FinishTrigger* _instance = nullptr;
  static inline Tractor* (*_findTractor)(SceneObject&) = nullptr;
};

}  // namespace qr
