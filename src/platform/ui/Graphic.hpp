#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/render/Tintable.hpp"

namespace qr {

class UiRect;

// Base of drawn overlay elements: a colour, and whether touches stop at it.
class Graphic : public Component, public Tintable {
 public:
  const glm::vec4& Colour() const { return _colour; }
  void SetColour(const glm::vec4& colour) { _colour = colour; }
  float Alpha() const { return _colour.a; }
  void SetAlpha(float a) { _colour.a = a; }
  bool RaycastTarget = true;

  // The placement of this element (the UiRect on the same object; added when missing).
  UiRect& Rect();

  glm::vec4 GetTint() const override { return _colour; }
  void SetTint(const glm::vec4& colour) override { _colour = colour; }

  void Fields(FieldVisitor& v) override;

 protected:
  glm::vec4 _colour{1.0f};
};

}  // namespace qr
