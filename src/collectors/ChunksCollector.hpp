#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class ClipPlayer;
class Image;
class Node;
class ParticleEffect;
class Sprite;
class Text;

// Base of the places that take chunks from one tractor (bridges and statues): counts the
// deliveries against a requirement, completes once, colours its drop zone and counter, and
// eases the counter down to what is left. What a kind shows beyond that goes through the hooks.
class ChunksCollector : public Behaviour {
 public:
  // Requirement of a collector whose content sets none.
  static constexpr int DefaultRequiredChunks = 10000;
  // Per second, the share of the gap the counter closes (capped at all of it).
  static constexpr float CounterEasing = 8.0f;

  // Raised at every completion.
  Event<> CollectorCompleted;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // Gives the collector its tractor type, then lets the kind set itself up and refreshes the look.
  void Init(int type);
  // Counts a delivery, clamped to the requirement; ignored once the requirement is met.
  void ChunkCollected(int chunkCount);
  // Completes at once, whatever the count. Does not look at Completed: callers test it first.
  void Complete();

  bool Completed() const { return _completed; }
  int Type() const { return _type; }
  int RequiredChunks() const { return _requiredChunks; }
  int CollectedChunks() const { return _collectedChunks; }
  // Chunks still needed; 0 once complete.
  int ChunksRemained() const { return _requiredChunks - _collectedChunks; }
  // The remaining count the counter shows while it eases.
  float SavedChunksCount() const { return _savedChunksCount; }
  // Where a tractor stops to deliver: the drop zone's world position.
  glm::vec3 DropPos() const;
  // Where delivered chunks fly to: the pivot's world position.
  glm::vec3 ChunksCollectorPos() const;

  // Content set-up (level generation and tests).
  void SetRequiredChunks(int required) { _requiredChunks = required; }
  void SetCounter(Image* background, Text* text, ClipPlayer* completedClip);
  void SetZone(Sprite* zone, Node* pivot);
  std::vector<ParticleEffect*>& FireworkPSs() { return _fireworkPSs; }
  std::vector<glm::vec4>& Colors() { return _colors; }

 protected:
  // After every counted delivery, the completing one included (after the completion).
  virtual void InheritedChunkCollected() = 0;
  // At the end of every visual refresh; must not call RefreshVisuals.
  virtual void InheritedRefreshVisuals() = 0;
  // First step of a completion, once the count equals the requirement; must not call Complete.
  virtual void InheritedComplete() = 0;
  // Last step of the completion effects, before CollectorCompleted is raised.
  virtual void InheritedVisualizeComplete() = 0;
  // At the end of the collector's start step.
  virtual void InheritedStart() = 0;
  // Inside Init, after the type is stored and before the visual refresh; must not call Init.
  virtual void InheritedInit() = 0;

  // Tints the drop zone and counter with the type colour; resets the counter while unfinished.
  void RefreshVisuals();
  // The type colour, or nullptr when the content has none for the type.
  const glm::vec4* TypeColour() const;

  int _type = 0;
  int _requiredChunks = DefaultRequiredChunks;
  int _collectedChunks = 0;

 private:
  void VizualizeCompleted();
  void ShowStones(int chunks);

  Image* _textBG = nullptr;
  Text* _scoreText = nullptr;
  ClipPlayer* _canvasAnim = nullptr;
  Node* _chunksCollectorPivot = nullptr;
  std::vector<ParticleEffect*> _fireworkPSs;
  Sprite* _zoneVisualizator = nullptr;
  std::vector<glm::vec4> _colors;
  float _savedChunksCount = 0.0f;
  bool _completed = false;
};

}  // namespace qr
