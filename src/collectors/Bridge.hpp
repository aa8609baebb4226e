#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "collectors/ChunksCollector.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

class BridgeTrigger;
class ClipPlayer;
class Node;
class SceneObject;
class Sprite;
class Tractor;

// The collector at the far end of a platform that carries its tractor over the gap: its
// blocks appear with the count, it opens its sensor once complete, sags under the tractors
// driving across, and vanishes block by block behind its own tractor.
class Bridge : public ChunksCollector {
  QR_COMPONENT(Bridge)
 public:
  // Looked up across the scene when a level starts.
  static constexpr bool IndexedInScene = true;
  static constexpr float DefaultSagging = 0.5f;
  static constexpr float DefaultInterblockInterval = 1.0f;
  // Clip every block plays when the bridge vanishes.
  static constexpr const char* BlockVanishClip = "BridgeBlockVanish";
  // Seconds between two blocks vanishing.
  static constexpr float VanishInterval = 0.1f;
  // Distance along the course of the progress strip's centre on a full bridge.
  static constexpr float StripHalfLength = 5.0f;
  // Lift of the strip above the bridge, so it does not fight with the ground.
  static constexpr float StripLift = 0.02f;
  // Margin of the strip around the blocks it covers.
  static constexpr float StripMargin = 1.04f;

  void Fields(FieldVisitor& v) override;

  // Where a crossing of this bridge ends: the end point's world position (the bridge's own
  // position when the content has none).
  glm::vec3 CrossingBridgeEndPointPos() const;
  // Removes the bridge after its crossing: the strip goes, the bridge's clip plays and the
  // blocks vanish from the far end back. Every call starts its own vanishing.
  void DestroyBridge();

  // Blocks shown now: the first BlocksShown() of them.
  int BlocksShown() const;

  // Content set-up (tests, content made in code).
  void SetSagging(float sagging, float saggingWidth) {
    _sagging = sagging;
    _saggingWidth = saggingWidth;
  }
  void SetInterblockInterval(float interval) { _interblockInterval = interval; }
  std::vector<SceneObject*>& Blocks() { return _blocks; }
  void SetSprites(Sprite* blockLine, Sprite* progressStrip) {
    _blockLineSprite = blockLine;
    _bridgeBlocksColorSprite = progressStrip;
  }
  void SetParts(BridgeTrigger* trigger, ClipPlayer* completedFence, Node* hologram, Node* crossingEnd) {
    _trigger = trigger;
    _completedFenceAnim = completedFence;
    _hologram = hologram;
    _crossingBridgeEndPoint = crossingEnd;
  }

 protected:
  void InheritedChunkCollected() override;
  void InheritedRefreshVisuals() override;
  void InheritedComplete() override;
  void InheritedVisualizeComplete() override;
  void InheritedStart() override;
  void InheritedInit() override;

 private:
  // Shows the first blocks for the share `part` of the bridge and grows the strip with them.
  void ActivateBlocks(float part);
  // Sinks the blocks around a tractor's distance along the bridge.
  void OnTractorStaying(Node* tractorNode);
  // The bridge's own tractor leaving the sensor ahead of the bridge removes the bridge.
  void OnTractorExit(Tractor* tractor);
  Sequence VanishBlocks();

  float _sagging = DefaultSagging;
  float _saggingWidth = 0.0f;
  float _interblockInterval = DefaultInterblockInterval;
  std::vector<SceneObject*> _blocks;
  Sprite* _blockLineSprite = nullptr;
  ClipPlayer* _completedFenceAnim = nullptr;
  BridgeTrigger* _trigger = nullptr;
  Node* _crossingBridgeEndPoint = nullptr;
  Node* _hologram = nullptr;
  Sprite* _bridgeBlocksColorSprite = nullptr;
  glm::vec3 _startBridgeBlocksColorSpriteScale{1.0f};
};

}  // namespace qr
