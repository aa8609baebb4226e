#pragma once
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "platform/core/Component.hpp"

namespace qr {

class UiRect;

// The finger of the tutorial's hint: goes round a closed path of points at an even speed,
// one lap in LapTime game seconds. The points are anchored positions of its element, in
// canvas units, so the path is drawn in the same units beside it.
class TutorialHand : public Component {
  QR_COMPONENT(TutorialHand)
 public:
  const std::vector<glm::vec2>& Path() const { return _path; }
  void SetPath(std::vector<glm::vec2> path) { _path = std::move(path); }
  float LapTime() const { return _lapTime; }
  void SetLapTime(float seconds) { _lapTime = seconds; }

  // The point at a share of the lap (taken modulo 1), measured along the path and back to
  // its first point; the first point for a path of one point or a zero length.
  static glm::vec2 PointAt(const std::vector<glm::vec2>& path, float share);

  void Fields(FieldVisitor& v) override;
  // Puts the finger on the first point, so it is in place before its first frame.
  void Start() override;
  void Update() override;

 private:
  void Place();

  std::vector<glm::vec2> _path;
  float _lapTime = 2.0f;
  float _elapsed = 0.0f;
};

}  // namespace qr
