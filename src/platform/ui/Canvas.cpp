/*
 * Converts between display pixels and canvas units from the current Screen size, and keeps each
 * canvas registered with UiSystem while it is enabled. The safe insets are static, so one set
 * serves all screen canvases.
 */
#include "platform/ui/Canvas.hpp"

#include <algorithm>

#include "platform/core/FieldVisitor.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr {

float Canvas::ScaleFactor() {
  // A 1080 x 2400 display gives 1, a 1280 x 720 one 720 / 1080, about 0.67.
  return static_cast<float>(std::min(Screen::Width(), Screen::Height())) / ReferenceWidth;
}

glm::vec2 Canvas::ScreenCanvasSize() {
  const float s = ScaleFactor();
  return {static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s};
}

void Canvas::SetSafeArea(float left, float top, float right, float bottom) {
  _safeInsets = glm::max(glm::vec4(left, top, right, bottom), glm::vec4(0.0f));
}

void Canvas::SafeRect(glm::vec2& min, glm::vec2& max) {
  const glm::vec2 size = ScreenCanvasSize();
  const float s = ScaleFactor();
  // Canvas y runs upwards, so the bottom inset (w) raises min.y and the top inset (y) lowers
  // max.y.
  min = glm::vec2(_safeInsets.x, _safeInsets.w) / s;
  max = size - glm::vec2(_safeInsets.z, _safeInsets.y) / s;
  // Insets larger than the display leave at least a line to lay out on.
  max = glm::max(max, min);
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
  v.Field("MaxDistance", MaxDistance);
}

}  // namespace qr
