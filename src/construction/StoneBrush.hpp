#pragma once
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class Chunk;

// A patch of stone painted with one chunk type while a level is designed. Its footprint is
// its own position, uniform scale (the side of the square, the diameter of the circle) and
// yaw. In play it does nothing.
class StoneBrush : public Component {
  QR_COMPONENT(StoneBrush)
 public:
  enum class FormFactor { square = 0, circle = 1 };

  int Type = 1;
  FormFactor FormType = FormFactor::square;

  void Fields(FieldVisitor& v) override;
  void OnDrawGizmos() override;

  // Undoes this brush's last painting, then paints the chunks under it (authoring only).
  void Paint();
  // Paint, looking only at these chunks (the scene's chunks, gathered once for many brushes).
  void Paint(const std::vector<Chunk*>& chunks);
  // Puts the chunks this brush painted back to the types and heights they had.
  void Restore();
  // Drops the record of the last painting (after every chunk was reset by other means).
  void Forget();
  // Whether a world point lies inside the footprint.
  bool Covers(const glm::vec3& worldPoint) const;

  float Delta() const { return _delta; }
  void SetDelta(float delta) { _delta = delta; }
  unsigned ChunksLayerMask() const { return _chunksLayerMask; }
  const std::vector<Chunk*>& PaintedVoxels() const { return _paintedVoxels; }
  // Height of the authoring outline: just over the top of the stone it painted.
  float OutlineHeight() const;
  // How far over that stone the outline is drawn.
  static constexpr float OutlineLift = 0.02f;

 private:
  float _delta = 0.05f;
  unsigned _chunksLayerMask = ~0u;
  std::vector<Chunk*> _paintedVoxels;
  std::vector<int> _savedTypes;
  std::vector<float> _savedYpositions;
};

}  // namespace qr
