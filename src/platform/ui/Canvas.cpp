#include "platform/ui/Canvas.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr {

float Canvas::ScaleFactor() { return static_cast<float>(Screen::Width()) / ReferenceWidth; }

glm::vec2 Canvas::ScreenCanvasSize() {
  return {ReferenceWidth, static_cast<float>(Screen::Height()) / ScaleFactor()};
}

void Canvas::OnEnable() {
  if (_registry < 0) _registry = UiSystem::RegisterCanvas(this);
}

void Canvas::OnDisable() {
  if (_registry >= 0) {
    UiSystem::UnregisterCanvas(this, _registry);
    _registry = -1;
  }
}

void Canvas::Fields(FieldVisitor& v) {
  v.Field("WorldSpace", WorldSpace);
  v.Field("SortOrder", SortOrder);
}

}  // namespace qr
