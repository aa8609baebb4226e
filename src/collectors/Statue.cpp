/*
 * Turns the delivery count of ChunksCollector into the look of one statue pose and ends the level
 * on completion. The base class drives it through the Inherited hooks: Init draws a pose,
 * deliveries fill that pose's StatueModel, and completion reports to LevelMaster. _poseVariant
 * links these steps, so it has to be drawn before the models are set up.
 */
#include "collectors/Statue.hpp"

#include "collectors/StatueModel.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Renderer.hpp"
#include "progression/LevelMaster.hpp"

namespace qr {

void Statue::Fields(FieldVisitor& v) {
  ChunksCollector::Fields(v);
  v.Field("_materials", _materials);
  v.Field("_rendererHandlers", _rendererHandlers);
  v.Field("_smartModels", _smartModels);
  v.Field("_hologramRenderers", _hologramRenderers);
  v.Field("_finishCamPivot", _finishCamPivot);
  v.Field("_poseVariant", _poseVariant);
}

StatueModel* Statue::Model() const {
  if (_poseVariant < 0 || static_cast<std::size_t>(_poseVariant) >= _smartModels.size()) return nullptr;
  return _smartModels[static_cast<std::size_t>(_poseVariant)];
}

// The count is clamped to the requirement, so the share stays within 1: 2500 of 10000 gives 0.25.
// The casts keep the division from truncating to 0.
void Statue::InheritedChunkCollected() {
  if (StatueModel* model = Model())
    model->SetFullness(static_cast<float>(_collectedChunks) / static_cast<float>(_requiredChunks));
}

void Statue::InheritedRefreshVisuals() {
  InitModel();
  SetMaterials();
}

void Statue::InheritedComplete() {
  if (StatueModel* model = Model()) model->SetFullness(1.0f);
  // Type 0 is the player's, so only its statue passes true, a win.
  if (LevelMaster* master = LevelMaster::Instance()) master->FinishLevel(_type == 0);
}

void Statue::InheritedVisualizeComplete() {}

void Statue::InheritedStart() {}

void Statue::InheritedInit() {
  _poseVariant = Random::Range(0, static_cast<int>(_smartModels.size()));
  // Shows the pose just drawn. The base refreshes again after this hook, which merely repeats the
  // same set-up.
  InheritedRefreshVisuals();
}

void Statue::InitModel() {
  for (std::size_t i = 0; i < _smartModels.size(); ++i)
    if (_smartModels[i]) _smartModels[i]->Init(static_cast<int>(i) == _poseVariant);
}

void Statue::SetMaterials() {
  const bool hasMaterial = _type >= 0 && static_cast<std::size_t>(_type) < _materials.size();
  if (hasMaterial)
    for (const RendererHandler& handler : _rendererHandlers)
      handler.SetMat(_materials[static_cast<std::size_t>(_type)].Get());
  if (!Application::IsPlaying()) return;
  const glm::vec4* c = TypeColour();
  // A type without a colour leaves the outline as it is.
  if (!c) return;
  for (Renderer* r : _hologramRenderers)
    if (r) r->MaterialInstance(0).Colour = glm::vec4(glm::vec3(*c), HologramAlpha);
}

}  // namespace qr
