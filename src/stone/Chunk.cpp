/*
 * Hides and shows a stone block by switching its renderer and collider together, without
 * deactivating its object. Start records the placed position and hides the block; Destr hides it
 * again and queues it on its field; Respawn drops it to a fixed height and starts the sequence
 * that raises it. Show and the regrowth both return to the recorded position, so Start must have
 * run before either.
 */
#include "stone/Chunk.hpp"

#include <algorithm>

#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/render/Renderer.hpp"
#include "stone/ChunkMaster.hpp"
#include "stone/PlatformCourse.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr {

void Chunk::Fields(FieldVisitor& v) {
  v.Field("Generator", Generator);
  v.Field("_growingCurve", _growingCurve);
  v.Field("_type", _type);
}

const Curve& Chunk::DefaultGrowingCurve() {
  static const Curve linear = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  return linear;
}

// Looked up on first use and kept, since the field's Generate calls SetType without waiting for
// Start to fill the pointer.
ChunkMaster* Chunk::Master() {
  if (!_chunkMaster) _chunkMaster = Scene::FindObjectOfType<ChunkMaster>(true);
  return _chunkMaster;
}

Renderer* Chunk::GetRenderer() {
  if (!_renderer) _renderer = GetComponent<Renderer>();
  return _renderer;
}

Collider* Chunk::GetCollider() {
  if (!_collider) _collider = GetComponent<Collider>();
  return _collider;
}

void Chunk::Start() {
  _renderer = GetComponent<Renderer>();
  _chunkMaster = ChunkMaster::Instance();
  _collider = GetComponent<Collider>();
  _startPos = GetNode().Position();
  if (!Generator) FindGenerator();
  if (_renderer) _renderer->SetEnabled(false);
  if (_collider) _collider->SetEnabled(false);
}

void Chunk::SetType(int value) {
  _type = value;
  // Only the material index is clamped: type 7 is drawn with material 3, but Type() still answers
  // 7.
  const int c = std::clamp(value, 0, 3);
  Renderer* r = GetRenderer();
  ChunkMaster* m = Master();
  if (!r || !m) return;
  Material* side = m->GetStoneSideMaterial(c);
  Material* stone = m->GetStoneMaterial(c);
  // Slot order matters: the block mesh has its top face in slot 1, so the side material comes
  // first.
  if (side && stone) r->SetMaterials({side, stone});
}

bool Chunk::Activated() const {
  const Renderer* r = _renderer ? _renderer : GetComponent<Renderer>();
  return r && r->Enabled();
}

void Chunk::Destr() {
  if (Renderer* r = GetRenderer()) r->SetEnabled(false);
  if (Collider* c = GetCollider()) c->SetEnabled(false);
  // A chunk that found no field (no platform before it) just stays taken.
  if (Generator) Generator->AddChunk(this);
}

void Chunk::Show() {
  // Most chunks are shown where they stood since the load; placing them there again would
  // only make the physics look at each of them once more.
  GetNode().SetPositionUnlessSame(_startPos);
  if (Renderer* r = GetRenderer()) r->SetEnabled(true);
  if (Collider* c = GetCollider()) c->SetEnabled(true);
}

void Chunk::PrefetchParts() const {
  const SceneObject* o = Object();
  o->PrefetchFlags();
  __builtin_prefetch(&o->GetNode().LocalPosition());
  if (_renderer) __builtin_prefetch(_renderer);
  if (_collider) __builtin_prefetch(_collider);
}

void Chunk::Respawn() {
  glm::vec3 p = GetNode().Position();
  // Lowered before the sequence starts, because GrowingUp takes its starting height from the node.
  p.y = RespawnHeight;
  GetNode().SetPosition(p);
  if (Renderer* r = GetRenderer()) r->SetEnabled(true);
  if (Collider* c = GetCollider()) c->SetEnabled(true);
  StartSequence(GrowingUp());
}

Sequence Chunk::GrowingUp() {
  const float y0 = GetNode().Position().y;
  const int frames = Random::Range(MinGrowFrames, MaxGrowFrames);
  for (int i = 0; i < frames; ++i) {
    // Stays below 1: with 20 frames the last value is 0.95. The assignment after the loop
    // therefore sets the exact stored position, whatever the curve ends on.
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    glm::vec3 p = GetNode().Position();
    // From -2.4 to a stored height of 0.6, a curve value of 0.5 gives -0.9.
    p.y = y0 + (_startPos.y - y0) * _growingCurve.Evaluate(t);
    GetNode().SetPosition(p);
    co_await WaitFrame();
  }
  GetNode().SetPosition(_startPos);
}

void Chunk::FindGenerator() {
  PlatformCourse* course = PlatformCourse::Current();
  if (!course) return;
  const float z = GetNode().Position().z;
  const SceneObject* passed = nullptr;
  for (SceneObject* platform : course->CoursePlatforms()) {
    // Stopping at the first platform at or beyond the chunk relies on the course running towards
    // +z. An empty entry also ends the search, keeping the last platform passed.
    if (!platform || platform->GetNode().Position().z >= z) break;
    passed = platform;
  }
  if (passed) Generator = course->FieldOf(passed);
}

}  // namespace qr
