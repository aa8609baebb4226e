#include "interface/DropZoneArrow.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

void DropZoneArrow::SetTarget(const glm::vec3& world) {
  _target = world;
  _hasTarget = true;
}

void DropZoneArrow::ClearTarget() { _hasTarget = false; }

bool DropZoneArrow::Showing() const { return _badge && _badge->ActiveSelf(); }

void DropZoneArrow::Update() {
  // The badge is only drawn (it takes no touches) and is placed from this frame's camera and
  // target alone: a run that draws nothing leaves it be, and the first frame drawn places it.
  if (!_badge || RenderSystem::Unseen()) return;
  Camera* camera = Camera::Main();
  auto* badgeRect = _badge->GetComponent<UiRect>();
  if (!_hasTarget || !camera || !badgeRect) {
    if (_badge->ActiveSelf()) _badge->SetActive(false);
    return;
  }
  const float s = Canvas::ScaleFactor();
  glm::vec2 lo, hi;
  Canvas::SafeRect(lo, hi);
  lo *= s;
  hi *= s;
  const glm::vec3 p = camera->WorldToScreenPoint(_target);
  const bool inView = p.z > 0.0f && p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
  if (inView) {
    if (_badge->ActiveSelf()) _badge->SetActive(false);
    return;
  }
  if (!_badge->ActiveSelf()) _badge->SetActive(true);
  // The badge's centre keeps this far inside the edges, and under the top bar.
  const glm::vec2 half = badgeRect->LaidOutSize() * 0.5f * s;
  const glm::vec2 min = lo + half + glm::vec2(_margin * s);
  const glm::vec2 max = glm::max(min, hi - half - glm::vec2(_margin * s, (_margin + _topReserve) * s));
  const glm::vec2 centre = (min + max) * 0.5f;
  glm::vec2 dir = glm::vec2(p) - centre;
  if (p.z <= 0.0f) dir = -dir;  // behind the camera the projection mirrors
  if (glm::length(dir) < 1e-3f) dir = {0.0f, -1.0f};
  // Along the line from the middle toward the zone, to where it meets the inner frame.
  const glm::vec2 reach = (max - min) * 0.5f;
  const float tx = std::abs(dir.x) > 1e-6f ? reach.x / std::abs(dir.x) : 1e30f;
  const float ty = std::abs(dir.y) > 1e-6f ? reach.y / std::abs(dir.y) : 1e30f;
  const float t = std::min(tx, ty);
  badgeRect->SetScreenPosition(centre + dir * t);
  if (_glyph) {
    const bool side = tx <= ty;
    _glyph->SetText(side ? (dir.x < 0.0f ? "\xC2\xAB" : "\xC2\xBB") : (dir.y > 0.0f ? "^" : "v"));
  }
}

void DropZoneArrow::Fields(FieldVisitor& v) {
  v.Field("_badge", _badge);
  v.Field("_glyph", _glyph);
  v.Field("_margin", _margin);
  v.Field("_topReserve", _topReserve);
}

}  // namespace qr
