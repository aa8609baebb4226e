#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Curve.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

class ChunkMaster;
class Collider;
class Renderer;
class StoneGenerator;

// One stone block of a field. Starts the level hidden and without collision; shown when its
// platform is revealed, taken by tractors, and grown back from below by its field.
class Chunk : public Behaviour {
  QR_COMPONENT(Chunk)
 public:
  // Copies of recorded trees copy it whole (see ComponentRegistry::Register): a level has
  // tens of thousands.
  static constexpr bool CopiedWhole = true;
  // World height a chunk grows back from.
  static constexpr float RespawnHeight = -2.4f;
  // Frames of regrowth: a whole number drawn from [MinGrowFrames, MaxGrowFrames).
  static constexpr int MinGrowFrames = 20;
  static constexpr int MaxGrowFrames = 40;

  // The field that owns the chunk.
  StoneGenerator* Generator = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;

  int Type() const { return _type; }
  // Sets the type and the two materials of that type (clamped to 0..3); authoring.
  void SetType(int value);
  // True while the chunk is drawn.
  bool Activated() const;

  // Taken by a tractor: hidden, without collision, queued on its field.
  void Destr();
  // Back at its stored place, drawn and colliding.
  void Show();
  // Asks for the memory Show and Respawn read, a few chunks ahead: a field shows thousands in
  // a row, and each one's parts lie apart.
  void PrefetchParts() const;
  // Drawn and colliding from below, then grows up to its stored height.
  void Respawn();
  // Takes the field of the last platform that starts before the chunk along the course.
  void FindGenerator();

  Sequence GrowingUp();

  const glm::vec3& StartPosition() const { return _startPos; }
  Curve& GrowingCurve() { return _growingCurve; }

 private:
  // One curve that every new chunk shares until its own is loaded.
  static const Curve& DefaultGrowingCurve();
  ChunkMaster* Master();
  Renderer* GetRenderer();
  Collider* GetCollider();

  Curve _growingCurve = DefaultGrowingCurve();
  int _type = 0;
  Collider* _collider = nullptr;
  glm::vec3 _startPos{0.0f};
  Renderer* _renderer = nullptr;
  ChunkMaster* _chunkMaster = nullptr;
};

}  // namespace qr
