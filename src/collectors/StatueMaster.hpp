#pragma once
#include <vector>

#include "collectors/Statue.hpp"
#include "construction/StatuePlacement.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

// The level's statues, entry j serving tractor type j. Stands them behind the last platform
// when a level is generated, and types them again when the level starts.
class StatueMaster : public StatuePlacement {
  QR_COMPONENT(StatueMaster)
 public:
  // The registry of the loaded level; set when it is created.
  static StatueMaster* Instance() { return _instance; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  // Types every statue, used or not, which also lets each kind draw its look anew.
  void Start() override;
  void OnDestroy() override;

  // The statue of tractor type `type`; nullptr outside the list.
  Statue* GetStatue(int type) const;

  // Switches the statues on for the used types, spaces them across the course centred on
  // x = 0 at the end of lastPlatform, keeping their height, and types them (authoring).
  void SetupStatues(int tractorsCount, Platform* lastPlatform, float statueSpace) override;

  std::vector<Statue*>& Statues() { return _statues; }

 private:
  std::vector<Statue*> _statues;
  static inline StatueMaster* _instance = nullptr;
};

}  // namespace qr
