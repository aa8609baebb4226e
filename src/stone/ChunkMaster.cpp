#include "stone/ChunkMaster.hpp"

namespace qr {

void ChunkMaster::Fields(FieldVisitor& v) {
  v.Field("_cargoMats", _cargoMats);
  v.Field("_stoneSideMaterials", _stoneSideMaterials);
  v.Field("_stoneMaterials", _stoneMaterials);
}

void ChunkMaster::Awake() { _instance = this; }

void ChunkMaster::OnDestroy() {
  // A registry of a replaced scene must not be reached from the next one.
  if (_instance == this) _instance = nullptr;
}

Material* ChunkMaster::Entry(const std::vector<MaterialRef>& list, int index) {
  // Out-of-range indices are a fault of the level content; answer nothing rather than read past the list.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)].Get();
}

Material* ChunkMaster::GetStoneSideMaterial(int index) const { return Entry(_stoneSideMaterials, index); }
Material* ChunkMaster::GetStoneMaterial(int index) const { return Entry(_stoneMaterials, index); }
Material* ChunkMaster::GetCargoMaterial(int type) const { return Entry(_cargoMats, type); }

}  // namespace qr
