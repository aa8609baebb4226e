/*
 * Turns a collector's chunk count into a bridge that tractors can cross. Counting and completion
 * run in the base class, which calls back through the Inherited hooks: each load shows more blocks
 * and lengthens the coloured strip, and completion shows the whole bridge and arms the trigger.
 * From then on the trigger's events drive the rest, sinking blocks near a tractor and starting the
 * vanishing once the bridge's own tractor has left ahead.
 */
#include "collectors/Bridge.hpp"

#include <cmath>

#include "collectors/BridgeTrigger.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/Sprite.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

namespace {
const glm::vec3 Forward{0.0f, 0.0f, 1.0f};
const glm::vec3 Up{0.0f, 1.0f, 0.0f};
}  // namespace

void Bridge::Fields(FieldVisitor& v) {
  ChunksCollector::Fields(v);
  v.Field("_sagging", _sagging);
  v.Field("_saggingWidth", _saggingWidth);
  v.Field("_interblockInterval", _interblockInterval);
  v.Field("_blocks", _blocks);
  v.Field("_blockLineSprite", _blockLineSprite);
  v.Field("_completedFenceAnim", _completedFenceAnim);
  v.Field("_trigger", _trigger);
  v.Field("_crossingBridgeEndPoint", _crossingBridgeEndPoint);
  v.Field("_hologram", _hologram);
  v.Field("_bridgeBlocksColorSprite", _bridgeBlocksColorSprite);
}

glm::vec3 Bridge::CrossingBridgeEndPointPos() const {
  return _crossingBridgeEndPoint ? _crossingBridgeEndPoint->Position() : GetNode().Position();
}

int Bridge::BlocksShown() const {
  int n = 0;
  for (const SceneObject* block : _blocks)
    if (block && block->ActiveSelf()) ++n;
  return n;
}

void Bridge::InheritedChunkCollected() {
  ActivateBlocks(_requiredChunks > 0 ? static_cast<float>(_collectedChunks) / static_cast<float>(_requiredChunks)
                                     : 1.0f);
}

// Reached from both Init and Start through RefreshVisuals; block i goes to i times the interval
// along local z, the same distance the sagging later measures against.
void Bridge::InheritedRefreshVisuals() {
  // Laying the blocks out also levels any sag.
  for (std::size_t i = 0; i < _blocks.size(); ++i)
    if (_blocks[i]) _blocks[i]->GetNode().SetLocalPosition({0.0f, 0.0f, static_cast<float>(i) * _interblockInterval});
  if (const glm::vec4* c = TypeColour()) {
    if (_blockLineSprite) _blockLineSprite->SetColour(*c);
    if (_bridgeBlocksColorSprite) _bridgeBlocksColorSprite->SetColour(*c);
  }
}

void Bridge::InheritedComplete() { ActivateBlocks(1.0f); }

void Bridge::InheritedVisualizeComplete() {
  if (_hologram) _hologram->Object()->SetActive(false);
  if (_completedFenceAnim) _completedFenceAnim->Play();
  if (_trigger) _trigger->TurnOnTrigger();
}

void Bridge::InheritedStart() {
  if (_trigger) {
    _trigger->TractorStaying.Subscribe(this, &Bridge::OnTractorStaying);
    _trigger->TractorExit.Subscribe(this, &Bridge::OnTractorExit);
  }
  // Must be read before ActivateBlocks(0) below, which writes a zero length into this same scale;
  // read afterwards, the strip could never grow again.
  if (_bridgeBlocksColorSprite) _startBridgeBlocksColorSpriteScale = _bridgeBlocksColorSprite->GetNode().LocalScale();
  ActivateBlocks(0.0f);
}

void Bridge::InheritedInit() {}

void Bridge::ActivateBlocks(float part) {
  const float count = static_cast<float>(_blocks.size());
  // Truncates, so a block appears only when fully paid for: with 10 blocks and 7 of 40 chunks, 10
  // * 0.175 = 1.75 shows one block.
  const int n = static_cast<int>(count * part);
  for (std::size_t i = 0; i < _blocks.size(); ++i)
    if (_blocks[i]) _blocks[i]->SetActive(static_cast<int>(i) < n);
  const float k = _blocks.empty() ? 0.0f : MathUtil::Clamp01(static_cast<float>(n) / count);
  if (!_bridgeBlocksColorSprite) return;
  Node& strip = _bridgeBlocksColorSprite->GetNode();
  // The centre moves half as far as the strip grows, which keeps its near end at the bridge's
  // start: with 4 of 10 blocks, k is 0.4, the centre lies 2 units ahead and the length is 0.416 of
  // the starting scale.
  strip.SetPosition(GetNode().Position() + Forward * (StripHalfLength * k) + Up * StripLift);
  // A sprite lies flat on its node's xz plane, so its length along the bridge is local z.
  const glm::vec3& s = _startBridgeBlocksColorSpriteScale;
  strip.SetLocalScale({s.x * StripMargin, s.y * StripMargin, k * s.z * StripMargin});
}

void Bridge::OnTractorStaying(Node* tractorNode) {
  if (!tractorNode) return;
  const glm::vec3 d = tractorNode->Position() - GetNode().Position();
  const glm::vec3 along = GetNode().Forward();
  // Keeps only the part of the offset that runs along the bridge, so a tractor driving off-centre
  // sinks the same blocks as one in the middle.
  const glm::vec3 p = along * glm::dot(d, along);
  // Before the bridge's start nothing rests on it.
  const bool before = p.z < 0.0f;
  const float m = glm::length(p);
  for (SceneObject* block : _blocks) {
    if (!block) continue;
    glm::vec3 at = block->GetNode().LocalPosition();
    // Full depth within _saggingWidth of the tractor, then a linear rise to level over one more
    // unit. With a sagging of 0.5 and a width of 1, a block 1 unit away sinks 0.5, one at 1.5
    // sinks 0.25, and from 2 on it lies level.
    at.y = before ? 0.0f : -_sagging * (1.0f - MathUtil::Clamp01(std::fabs(m - at.z) - _saggingWidth));
    // Every frame a tractor is on the bridge, but most blocks stay where they are: a block
    // that does not move is not handed to the physics to place again.
    block->GetNode().SetLocalPositionUnlessSame(at);
  }
}

void Bridge::OnTractorExit(Tractor* tractor) {
  // Other types may cross without removing the bridge, and the position test below keeps it when
  // its own tractor backs out behind the start.
  if (!tractor || tractor->Type() != _type) return;
  if (tractor->GetNode().Position().z > GetNode().Position().z) DestroyBridge();
}

void Bridge::DestroyBridge() {
  if (_bridgeBlocksColorSprite) _bridgeBlocksColorSprite->Object()->SetActive(false);
  if (ClipPlayer* own = GetComponent<ClipPlayer>()) own->Play();
  StartSequence(VanishBlocks());
}

Sequence Bridge::VanishBlocks() {
  // Counts down from size to 0 without the unsigned index wrapping, and an empty list ends at
  // once. A missing block still takes its wait, so the rhythm stays even.
  for (std::size_t i = _blocks.size(); i-- > 0;) {
    if (_blocks[i])
      if (ClipPlayer* clip = _blocks[i]->GetComponent<ClipPlayer>()) clip->Play(BlockVanishClip);
    co_await WaitSeconds(VanishInterval);
  }
}

}  // namespace qr
