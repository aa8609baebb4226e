#pragma once
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/render/Material.hpp"

namespace qr {

class Renderer;

// Paints a tractor's body parts with the material of its type.
class TractorMaterialist : public Component {
  QR_COMPONENT(TractorMaterialist)
 public:
  // One body part and the material slot of it that takes the paint.
  struct RenderingObject {
    qr::Renderer* Renderer = nullptr;
    int MaterialIndex = 0;
    // Puts mat into slot MaterialIndex of the part's own list; the other slots stay.
    void Init(const Material* mat);
    void Fields(FieldVisitor& v);
  };

  // Paints every part with entry type of the materials.
  void Init(int type);

  void Fields(FieldVisitor& v) override;
  std::vector<MaterialRef>& Materials() { return _materials; }
  std::vector<RenderingObject>& RenderingObjects() { return _renderingObjects; }

 private:
  std::vector<MaterialRef> _materials;
  std::vector<RenderingObject> _renderingObjects;
};

}  // namespace qr
