/*
 * Puts one shared paint, picked from a content list by tractor type, into a chosen material slot
 * of each listed body part.
 */
#include "tractors/TractorMaterialist.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Renderer.hpp"

namespace qr {

// A part with no renderer or a negative slot is skipped, so one unfilled entry does not stop the
// parts after it from being painted.
void TractorMaterialist::RenderingObject::Init(const Material* mat) {
  if (!Renderer || MaterialIndex < 0) return;
  Renderer->SetMaterial(static_cast<std::size_t>(MaterialIndex), mat);
}

void TractorMaterialist::RenderingObject::Fields(FieldVisitor& v) {
  v.Field("Renderer", Renderer);
  v.Field("MaterialIndex", MaterialIndex);
}

void TractorMaterialist::Init(int type) {
  if (type < 0 || static_cast<std::size_t>(type) >= _materials.size()) {
    // The content lacks a paint for this type: the tractor keeps the colours it has.
    Log::Warning("TractorMaterialist on \"" + Object()->Name() + "\": no material for type " + std::to_string(type));
    return;
  }
  // With four materials, types 0 to 3 reach this line.
  const Material* paint = _materials[static_cast<std::size_t>(type)].Get();
  for (RenderingObject& part : _renderingObjects) part.Init(paint);
}

void TractorMaterialist::Fields(FieldVisitor& v) {
  v.Field("_materials", _materials);
  v.Field("_renderingObjects", _renderingObjects);
}

}  // namespace qr
