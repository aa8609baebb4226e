/*
 * Sizes one platform's ground, sets up its stone field and starts that field's sequence in play.
 * Generate stores its settings first, because the ground, the wave and the constructor's spacing
 * all read them, and ends by having the whole course spaced again. Most other methods forward to
 * the stone generator and do nothing without one.
 */
#include "construction/Platform.hpp"

#include "construction/LevelConstructor.hpp"
#include "platform/core/Scene.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr {

void Platform::Fields(FieldVisitor& v) {
  v.Field("_stoneGenerator", _stoneGenerator);
  v.Field("PlatformIndex", PlatformIndex);
  v.Field("WaveSize", WaveSize);
  v.Field("WaveHeight", WaveHeight);
  v.Field("WaveDisplacement", WaveDisplacement);
  v.Field("VoxelGroupCountPerOneAxis", VoxelGroupCountPerOneAxis);
  v.Field("VoxelSize", VoxelSize);
  v.Field("StoneSize", StoneSize);
  v.Field("Tractor", Tractor);
  v.Field("Plane", Plane);
}

void Platform::Generate(const glm::vec3& size, float voxelSize, int voxelGroupsPerOneAxis, SceneObject* tractor) {
  Tractor = tractor;
  StoneSize = size;
  VoxelSize = voxelSize;
  VoxelGroupCountPerOneAxis = voxelGroupsPerOneAxis;
  // By search, not Instance: while a level is designed no creation step has run.
  LevelConstructor* constructor = Scene::FindObjectOfType<LevelConstructor>(true);
  // The first platform gets extra ground in front and the last one in use gets it behind; a course
  // of one platform gets both.
  const float front = PlatformIndex == 0 ? TractorsSpace : 0.0f;
  const float end = constructor && PlatformIndex == constructor->PlatformsCount - 1 ? StatueSpace : 0.0f;

  // The plane mesh measures 20 x 20 at scale 1 and lies with its local y along the course.
  if (Plane) {
    // The 0.1 adds 2 units of width: a StoneSize.x of 15 gives scale 0.85, or 17 units.
    Plane->GetNode().SetLocalScale({StoneSize.x / 20.0f + 0.1f, (StoneSize.z + EndMargin + front + end) / 20.0f, 1.0f});
    // This centre makes the ground run from -front to StoneSize.z + EndMargin + end, so the extra
    // front length lies before the platform's origin.
    Plane->GetNode().SetLocalPosition({0.0f, 0.0f, (StoneSize.z + EndMargin - front + end) * 0.5f});
  }
  if (_stoneGenerator) {
    _stoneGenerator->GetNode().SetLocalPosition({0.0f, -1.6f, StoneSize.z * 0.5f + 1.0f});
    _stoneGenerator->Generate(voxelSize, size, voxelGroupsPerOneAxis, tractor);
  }
  RefreshWave(WaveSize, WaveHeight, WaveDisplacement);
  // Comes last because the spacing reads the StoneSize stored above.
  if (constructor) constructor->DestinatePlatformsAndBridges();
}

void Platform::Clear() {
  if (_stoneGenerator) _stoneGenerator->Clear();
}

void Platform::RefreshWave(const glm::vec2& waveSize, float height, float delta) {
  // Kept even without a generator, as the next Generate applies the stored values.
  WaveSize = waveSize;
  WaveHeight = height;
  WaveDisplacement = delta;
  if (_stoneGenerator) _stoneGenerator->RefreshWave(waveSize, height, delta);
}

void Platform::FindGeneratorAtChunks() {
  if (_stoneGenerator) _stoneGenerator->FindGeneratorAtChunks();
}

void Platform::Activate(bool byPlayer) {
  if (_stoneGenerator) _stoneGenerator->StartSequence(_stoneGenerator->ShowingChunks());
  if (byPlayer)
    if (LevelConstructor* constructor = LevelConstructor::Instance())
      constructor->BuildPastBridges(GetNode().Position().z);
}

}  // namespace qr
