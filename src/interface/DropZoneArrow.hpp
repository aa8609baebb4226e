#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class SceneObject;
class Text;

// Points to the player's drop zone from the screen's edge while the zone is out of view:
// a badge slid along the edge toward it, its arrow turned to the side it lies on.
class DropZoneArrow : public Component {
  QR_COMPONENT(DropZoneArrow)
 public:
  // Where the zone is (world); the badge shows whenever that point is off screen.
  void SetTarget(const glm::vec3& world);
  // Nothing to point at (the level finished, no collector): the badge hides.
  void ClearTarget();
  bool Showing() const;

  void Fields(FieldVisitor& v) override;
  void Update() override;

 private:
  SceneObject* _badge = nullptr;  // switched on while pointing
  Text* _glyph = nullptr;         // the arrow, one of « » ^ v
  float _margin = 24.0f;          // canvas units between the badge and the edge
  float _topReserve = 210.0f;     // canvas units under the top of the safe area kept for the top bar
  glm::vec3 _target{0.0f};
  bool _hasTarget = false;
};

}  // namespace qr
