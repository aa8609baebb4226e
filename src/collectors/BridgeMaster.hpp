#pragma once
#include <vector>

#include "collectors/BridgeGroup.hpp"
#include "construction/BridgePlacement.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

// The level's bridges, one group per platform slot. Lays them out when a level is generated,
// answers the movers' lookups in play, and finishes the bridges the player has left behind.
class BridgeMaster : public BridgePlacement {
  QR_COMPONENT(BridgeMaster)
 public:
  // Shortest and longest wait, in whole seconds, before a left-behind bridge is finished.
  static constexpr int CatchUpMinWait = 3;
  static constexpr int CatchUpMaxWait = 6;

  // The registry of the loaded level; set when it is created.
  static BridgeMaster* Instance() { return _instance; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // The bridge of tractor type `type` behind platform `level`; nullptr outside the groups.
  Bridge* GetBridge(int level, int type) const;

  // Switches, types and places every bridge for the course (authoring). Groups from the last
  // used platform on are switched off and left where they are.
  void SetupBridges(int platformsCount, int tractorsCount, float bridgesSpace) override;
  // Starts BuildingPastBridges; several may run side by side.
  void BuildPastBridges(float platformZPos) override;
  // Finishes, one after another after random waits, every unfinished bridge of the groups
  // whose type-0 bridge stands before platformZPos.
  Sequence BuildingPastBridges(float platformZPos);

  std::vector<BridgeGroup>& BridgeGroups() { return _bridgeGroups; }

 private:
  std::vector<BridgeGroup> _bridgeGroups;
  static inline BridgeMaster* _instance = nullptr;
};

}  // namespace qr
