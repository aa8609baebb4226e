/*
 * Moves its element round a closed path by elapsed game time. Update advances the clock, and Place
 * turns it into a share of the lap that PointAt maps to a position.
 */
#include "interface/TutorialHand.hpp"

#include <cmath>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

glm::vec2 TutorialHand::PointAt(const std::vector<glm::vec2>& path, float share) {
  if (path.empty()) return glm::vec2(0.0f);
  const std::size_t n = path.size();
  float length = 0.0f;
  for (std::size_t i = 0; i < n; ++i) length += glm::distance(path[i], path[(i + 1) % n]);
  if (length <= 0.0f) return path.front();
  // Keeps the fraction: 1.25 becomes 0.25, and -0.25 becomes 0.75.
  share -= std::floor(share);
  float left = share * length;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2& a = path[i];
    const glm::vec2& b = path[(i + 1) % n];
    float side = glm::distance(a, b);
    // On a square of side 10, share 0.375 gives 15: the first side takes 10, and the 5 left is
    // halfway along the second.
    if (left <= side && side > 0.0f) return a + (b - a) * (left / side);
    left -= side;
  }
  // Rounding can leave a trace past the last side, where the closed path is back at its first
  // point.
  return path.front();
}

void TutorialHand::Start() {
  _elapsed = 0.0f;
  Place();
}

void TutorialHand::Update() {
  _elapsed += Time::DeltaTime();
  // Kept within one lap so a long wait never costs the float its precision.
  if (_lapTime > 0.0f) _elapsed = std::fmod(_elapsed, _lapTime);
  Place();
}

void TutorialHand::Place() {
  if (_path.empty()) return;
  UiRect* rect = GetComponent<UiRect>();
  if (!rect) return;
  rect->AnchoredPosition = _lapTime > 0.0f ? PointAt(_path, _elapsed / _lapTime) : _path.front();
}

void TutorialHand::Fields(FieldVisitor& v) {
  v.Field("_path", _path);
  v.Field("_lapTime", _lapTime);
}

}  // namespace qr
