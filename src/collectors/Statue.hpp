#pragma once
#include <vector>

#include "collectors/ChunksCollector.hpp"
#include "collectors/RendererHandler.hpp"
#include "platform/render/Material.hpp"

namespace qr {

class Node;
class Renderer;
class StatueModel;

// The collector behind the last platform: deliveries rebuild one of its poses piece by piece,
// lowest first, in its type's material, and the first statue completed ends the level, won
// when it is the player's.
class Statue : public ChunksCollector {
  QR_COMPONENT(Statue)
 public:
  // Looked up across the scene when a level starts.
  static constexpr bool IndexedInScene = true;
  // Alpha of the outline tinted with the type colour.
  static constexpr float HologramAlpha = 0.3f;

  void Fields(FieldVisitor& v) override;

  // Where the camera views the finished level from.
  Node* FinishCamPivot() const { return _finishCamPivot; }
  // Index of the pose in use, drawn at every Init.
  int PoseVariant() const { return _poseVariant; }
  // The pose in use, or nullptr when the content has none.
  StatueModel* Model() const;

  // Content set-up (tests, content made in code).
  std::vector<MaterialRef>& Materials() { return _materials; }
  std::vector<RendererHandler>& RendererHandlers() { return _rendererHandlers; }
  std::vector<StatueModel*>& SmartModels() { return _smartModels; }
  std::vector<Renderer*>& HologramRenderers() { return _hologramRenderers; }
  void SetFinishCamPivot(Node* pivot) { _finishCamPivot = pivot; }

 protected:
  void InheritedChunkCollected() override;
  void InheritedRefreshVisuals() override;
  void InheritedComplete() override;
  void InheritedVisualizeComplete() override;
  void InheritedStart() override;
  void InheritedInit() override;

 private:
  // Shows the pose in use, empty, and switches the other poses off.
  void InitModel();
  // Gives the type's material to the handled renderers and, in play, its colour to the outline.
  void SetMaterials();

  std::vector<MaterialRef> _materials;
  std::vector<RendererHandler> _rendererHandlers;
  std::vector<StatueModel*> _smartModels;
  std::vector<Renderer*> _hologramRenderers;
  Node* _finishCamPivot = nullptr;
  int _poseVariant = 0;
};

}  // namespace qr
