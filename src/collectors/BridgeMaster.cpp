#include "collectors/BridgeMaster.hpp"

#include "collectors/Bridge.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"

namespace qr {

namespace {
const glm::vec3 Forward{0.0f, 0.0f, 1.0f};
const glm::vec3 Right{1.0f, 0.0f, 0.0f};

// Platform `index` of the course, or nullptr when the constructor has no such entry.
Platform* CoursePlatform(const LevelConstructor* constructor, std::size_t index) {
  if (!constructor || index >= constructor->Platforms.size() || !constructor->Platforms[index]) return nullptr;
  return constructor->Platforms[index]->GetComponent<Platform>();
}
}  // namespace

void BridgeMaster::Fields(FieldVisitor& v) { v.Field("_bridgeGroups", _bridgeGroups); }

void BridgeMaster::Awake() { _instance = this; }

void BridgeMaster::OnDestroy() {
  // A registry of a replaced scene must not be reached from the next one.
  if (_instance == this) _instance = nullptr;
}

Bridge* BridgeMaster::GetBridge(int level, int type) const {
  if (level < 0 || static_cast<std::size_t>(level) >= _bridgeGroups.size()) return nullptr;
  return _bridgeGroups[static_cast<std::size_t>(level)].Get(type);
}

void BridgeMaster::SetupBridges(int platformsCount, int tractorsCount, float bridgesSpace) {
  // By search, not Instance: while a level is designed no creation step has run.
  const LevelConstructor* constructor = Scene::FindObjectOfType<LevelConstructor>(true);
  const float h = static_cast<float>(1 - tractorsCount) * 0.5f;
  for (std::size_t i = 0; i < _bridgeGroups.size(); ++i) {
    const int group = static_cast<int>(i);
    const Platform* platform = CoursePlatform(constructor, i);
    for (int j = 0; j < BridgeGroup::TypesCount; ++j) {
      Bridge* b = _bridgeGroups[i].Get(j);
      if (!b) continue;
      // The last platform's group and the spare ones: nothing to cross there.
      if (group >= platformsCount - 1) {
        b->Object()->SetActive(false);
        continue;
      }
      b->Object()->SetActive(j < tractorsCount);
      b->Init(j);
      if (!platform) continue;
      b->GetNode().SetPosition(platform->GetNode().Position() + Forward * platform->Length() +
                               Right * ((h + static_cast<float>(j)) * bridgesSpace));
    }
  }
}

void BridgeMaster::BuildPastBridges(float platformZPos) { StartSequence(BuildingPastBridges(platformZPos)); }

Sequence BridgeMaster::BuildingPastBridges(float platformZPos) {
  // Looked up anew after every wait: GetBridge also copes with groups gone meanwhile.
  for (int i = 0; static_cast<std::size_t>(i) < _bridgeGroups.size(); ++i) {
    const Bridge* first = GetBridge(i, 0);
    if (!first || !(first->GetNode().Position().z < platformZPos)) continue;
    for (int j = 0; j < BridgeGroup::TypesCount; ++j) {
      const Bridge* waiting = GetBridge(i, j);
      if (!waiting || waiting->Completed()) continue;
      co_await WaitSeconds(static_cast<float>(Random::Range(CatchUpMinWait, CatchUpMaxWait + 1)));
      // Its own tractor may have finished it during the wait; a second completion would play
      // its effects and tell its tractor again.
      Bridge* b = GetBridge(i, j);
      if (b && !b->Completed()) b->Complete();
    }
  }
}

}  // namespace qr
