#pragma once
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/render/Material.hpp"

namespace qr {

// The level's registry of materials by type: chunk sides, chunk tops and cargo cells.
class ChunkMaster : public Component {
  QR_COMPONENT(ChunkMaster)
 public:
  // The registry of the loaded level; set when it is created.
  static ChunkMaster* Instance() { return _instance; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Entry index of the side / stone materials; nullptr outside the list.
  Material* GetStoneSideMaterial(int index) const;
  Material* GetStoneMaterial(int index) const;
  // Entry type of the cargo materials, unclamped (the list needs every type in use).
  Material* GetCargoMaterial(int type) const;

  std::vector<MaterialRef>& CargoMaterials() { return _cargoMats; }
  std::vector<MaterialRef>& StoneSideMaterials() { return _stoneSideMaterials; }
  std::vector<MaterialRef>& StoneMaterials() { return _stoneMaterials; }

 private:
  static Material* Entry(const std::vector<MaterialRef>& list, int index);
  std::vector<MaterialRef> _cargoMats;
  std::vector<MaterialRef> _stoneSideMaterials;
  std::vector<MaterialRef> _stoneMaterials;
  static inline ChunkMaster* _instance = nullptr;
};

}  // namespace qr
