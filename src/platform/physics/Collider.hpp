#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class RigidBody;
class PhysicsWorld;
struct ColliderState;

// A collision volume on a scene object, placed by the object's node plus Center (local units,
// scaled with the node). A collider with a RigidBody on its own object or a parent belongs to
// that body and moves with it; one with no body above it is static. Tag and layer are those of
// the object (the layer as it was when the collider joined the world). Switching the component
// or its object off takes the collider out of the world at the next physics step or query: its
// overlaps end without exit callbacks, and switching it on again starts them afresh.
class Collider : public Component {
 public:
  enum class ShapeKind { Box, Sphere, Capsule };

  ~Collider() override;

  virtual ShapeKind Kind() const = 0;

  const glm::vec3& Center() const { return _center; }
  void SetCenter(const glm::vec3& center);
  // A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and blocks nothing; a solid collider
  // blocks bodies and reports contacts (OnCollisionEnter/Stay/Exit). Takes effect at the next
  // step; a contact under way when the flag changes ends without an exit.
  bool IsTrigger() const { return _isTrigger; }
  void SetTrigger(bool trigger);
  int Layer() const;
  // The body this collider belongs to, or nullptr for a static or switched-off collider.
  RigidBody* AttachedRigidBody() const;
  // True while the collider takes part in the physics world (enabled on an active object).
  bool IsRegistered() const;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Subclasses call this when their size changes.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  glm::vec3 _center{0.0f};
  bool _isTrigger = false;

  ColliderState* _state = nullptr;  // the world's record, kept from the first registration on
};

}  // namespace qr
