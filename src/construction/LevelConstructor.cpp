/*
 * Builds the course from the Platforms list, of which the first PlatformsCount entries are in use.
 * Generate hands the stone settings to each used platform, and Platform::Generate calls back into
 * DestinatePlatformsAndBridges, so positions, statues and bridges are redone after each one.
 * Waves, chunk links and brushes work on stone that already exists and therefore come later. In
 * play the object mostly answers lookups and passes bridge requests on.
 */
#include "construction/LevelConstructor.hpp"

#include "construction/BridgePlacement.hpp"
#include "construction/BrushMaster.hpp"
#include "construction/Platform.hpp"
#include "construction/StatuePlacement.hpp"
#include "platform/core/SceneObject.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr {

namespace {
const glm::vec3 Forward{0.0f, 0.0f, 1.0f};

// Gives nullptr for an empty entry as well as for an object without a Platform, so the loops below
// can skip both with one test.
Platform* PlatformOf(const SceneObject* o) { return o ? o->GetComponent<Platform>() : nullptr; }
}  // namespace

void LevelConstructor::Fields(FieldVisitor& v) {
  v.Field("PlatformsCount", PlatformsCount);
  v.Field("TractorsCount", TractorsCount);
  v.Field("BridgesSpace", BridgesSpace);
  v.Field("StatueSpace", StatueSpace);
  v.Field("WaveSize", WaveSize);
  v.Field("WaveHeight", WaveHeight);
  v.Field("StoneDisplacement", StoneDisplacement);
  v.Field("VoxelGroupCountPerOneAxis", VoxelGroupCountPerOneAxis);
  v.Field("VoxelSize", VoxelSize);
  v.Field("StoneSize", StoneSize);
  v.Field("Tractor", Tractor);
  v.Field("Platforms", Platforms);
  v.Field("BridgeMasterScript", BridgeMasterScript);
  v.Field("BrushMaster", BrushMaster);
  v.Field("Tractors", Tractors);
  v.Field("StatueMasterScript", StatueMasterScript);
  v.Field("FinishPlatform", FinishPlatform);
}

void LevelConstructor::Awake() {
  _instance = this;
  PlatformCourse::SetCurrent(this);
}

void LevelConstructor::OnDestroy() {
  // The next scene must not reach a constructor that has gone.
  if (_instance == this) _instance = nullptr;
  PlatformCourse::Forget(this);
}

StoneGenerator* LevelConstructor::FieldOf(const SceneObject* platform) const {
  Platform* p = PlatformOf(platform);
  return p ? p->StoneGenerator() : nullptr;
}

void LevelConstructor::Generate() {
  for (std::size_t i = 0; i < Platforms.size(); ++i) {
    SceneObject* object = Platforms[i];
    Platform* platform = PlatformOf(object);
    if (!platform) continue;
    const int index = static_cast<int>(i);
    // Set before Generate, which compares the index with 0 and PlatformsCount - 1 to lengthen the
    // ground at the two ends of the course.
    platform->PlatformIndex = index;
    if (index < PlatformsCount) {
      platform->Generate(StoneSize, VoxelSize, VoxelGroupCountPerOneAxis, Tractor);
      // Read after Generate, which has spaced the course again.
      if (index == PlatformsCount - 1 && FinishPlatform)
        FinishPlatform->GetNode().SetPosition(object->GetNode().Position() + Forward * (platform->StoneSize.z + Platform::EndMargin));
    } else if (platform->StoneGenerator()) {
      platform->StoneGenerator()->Clear();
    }
    // With PlatformsCount 2 and four entries, 0 and 1 are on, 2 and 3 off. GenerateBrushes relies
    // on this state to find the platforms in use.
    object->SetActive(index < PlatformsCount);
  }
  if (BridgeMasterScript) BridgeMasterScript->SetupBridges(PlatformsCount, TractorsCount, BridgesSpace);
  // Platform::Generate shaped the stone with the wave values stored in the platform; this replaces
  // them with the constructor's own.
  RefreshWaves();
  for (std::size_t i = 0; i < Tractors.size(); ++i)
    if (Tractors[i]) Tractors[i]->SetActive(static_cast<int>(i) < TractorsCount);
  FindGeneratorsAtChunks();
}

// Entry 0 stays put and anchors the course. Each later entry is placed from its predecessor's new
// position, so the loop must run in ascending order. An entry that is empty, or follows one
// without a Platform, is skipped.
void LevelConstructor::DestinatePlatformsAndBridges() {
  for (std::size_t i = 1; i < Platforms.size(); ++i) {
    Platform* previous = PlatformOf(Platforms[i - 1]);
    if (!previous || !Platforms[i]) continue;
    // With a StoneSize.z of 15 and the gap of 10, the next platform starts 25 plus EndMargin
    // further on.
    Platforms[i]->GetNode().SetPosition(Platforms[i - 1]->GetNode().Position() +
                                        Forward * (previous->StoneSize.z + Platform::EndMargin + PlatformGap));
    // Here previous is the last platform in use and already has its final position: with
    // PlatformsCount 2 this is i = 2, previous being entry 1.
    if (static_cast<int>(i) == PlatformsCount && StatueMasterScript)
      StatueMasterScript->SetupStatues(TractorsCount, previous, StatueSpace);
  }
  // Every entry in use: no entry follows the last one, but its statues still belong behind it
  // (left where they stood, they would end up on the course and the level could not be won).
  if (StatueMasterScript && PlatformsCount > 0 && static_cast<std::size_t>(PlatformsCount) >= Platforms.size())
    if (Platform* last = Platforms.empty() ? nullptr : PlatformOf(Platforms.back()))
      StatueMasterScript->SetupStatues(TractorsCount, last, StatueSpace);
  if (BridgeMasterScript) BridgeMasterScript->SetupBridges(PlatformsCount, TractorsCount, BridgesSpace);
}

// Covers unused platforms too. BrushMaster calls this to reset the stone before painting, so it
// must not start a brush refresh itself.
void LevelConstructor::RefreshWaves() {
  for (SceneObject* o : Platforms)
    if (Platform* p = PlatformOf(o)) p->RefreshWave(WaveSize, WaveHeight, StoneDisplacement);
}

void LevelConstructor::ClearAllChunks() {
  for (SceneObject* o : Platforms)
    if (Platform* p = PlatformOf(o)) p->Clear();
}

void LevelConstructor::FindGeneratorsAtChunks() {
  for (SceneObject* o : Platforms)
    if (Platform* p = PlatformOf(o)) p->FindGeneratorAtChunks();
}

void LevelConstructor::GenerateBrushes() {
  std::vector<Platform*> used;
  for (SceneObject* o : Platforms)
    if (o && o->ActiveSelf())
      if (Platform* p = PlatformOf(o)) used.push_back(p);
  if (!BrushMaster) return;
  BrushMaster->GenerateBrushes(used, TractorsCount);
  // Generating only places the brushes; this second call makes them paint.
  BrushMaster->RefreshBrushes();
}

void LevelConstructor::RefreshBrushes() {
  if (BrushMaster) BrushMaster->RefreshBrushes();
}

void LevelConstructor::BuildPastBridges(float platformZPos) {
  if (BridgeMasterScript) BridgeMasterScript->BuildPastBridges(platformZPos);
}

}  // namespace qr
