/*
 * Keeps the list of statues in which the index is the tractor type, and gives each statue that
 * type through Init. SetupStatues places them while a level is designed; Start repeats only the
 * typing in play, so poses are drawn again but positions stay.
 */
#include "collectors/StatueMaster.hpp"

#include "collectors/Statue.hpp"
#include "construction/Platform.hpp"

namespace qr {

void StatueMaster::Fields(FieldVisitor& v) { v.Field("_statues", _statues); }

void StatueMaster::Awake() { _instance = this; }

void StatueMaster::OnDestroy() {
  // A registry of a replaced scene must not be reached from the next one.
  if (_instance == this) _instance = nullptr;
}

void StatueMaster::Start() {
  for (std::size_t a = 0; a < _statues.size(); ++a)
    if (_statues[a]) _statues[a]->Init(static_cast<int>(a));
}

Statue* StatueMaster::GetStatue(int type) const {
  if (type < 0 || static_cast<std::size_t>(type) >= _statues.size()) return nullptr;
  return _statues[static_cast<std::size_t>(type)];
}

void StatueMaster::SetupStatues(int tractorsCount, Platform* lastPlatform, float statueSpace) {
  if (!lastPlatform) return;
  const float z = lastPlatform->GetNode().Position().z + lastPlatform->Length();
  // Half the span in steps, which centres the row: 2 tractors give 0.5, so with a space of 5 the
  // statues stand at x = -2.5 and 2.5.
  const float centre = static_cast<float>(tractorsCount - 1) * 0.5f;
  for (std::size_t i = 0; i < _statues.size(); ++i) {
    Statue* statue = _statues[i];
    if (!statue) continue;
    const int a = static_cast<int>(i);
    statue->Object()->SetActive(a < tractorsCount);
    // Unused statues are neither moved nor typed.
    if (a >= tractorsCount) continue;
    const float y = statue->GetNode().Position().y;
    statue->GetNode().SetPosition({(static_cast<float>(a) - centre) * statueSpace, y, z});
    statue->Init(a);
  }
}

}  // namespace qr
