/*
 * Counts the chunks delivered to a collector of one tractor type, shows what is still missing as
 * stones, and completes when the requirement is met. ChunkCollected and Complete change the count,
 * while Update eases the displayed number after it. Derived collectors add their behaviour through
 * the Inherited hooks, which run at fixed points of initialising, starting, collecting and
 * completing.
 */
#include "collectors/ChunksCollector.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/MathUtil.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/Time.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "progression/Pifagor.hpp"

namespace qr {

namespace {
// Fireworks played on completion.
constexpr std::size_t CompletionFireworks = 2;
}  // namespace

void ChunksCollector::Fields(FieldVisitor& v) {
  v.Field("_type", _type);
  v.Field("_requiredChunks", _requiredChunks);
  v.Field("_textBG", _textBG);
  v.Field("_scoreText", _scoreText);
  v.Field("_canvasAnim", _canvasAnim);
  v.Field("_chunksCollectorPivot", _chunksCollectorPivot);
  v.Field("_fireworkPSs", _fireworkPSs);
  v.Field("_zoneVisualizator", _zoneVisualizator);
  v.Field("_colors", _colors);
}

void ChunksCollector::SetCounter(Image* background, Text* text, ClipPlayer* completedClip) {
  _textBG = background;
  _scoreText = text;
  _canvasAnim = completedClip;
}

void ChunksCollector::SetZone(Sprite* zone, Node* pivot) {
  _zoneVisualizator = zone;
  _chunksCollectorPivot = pivot;
}

// The type is set first because the colours are looked up by it; the count is left alone.
void ChunksCollector::Init(int type) {
  _type = type;
  InheritedInit();
  RefreshVisuals();
}

void ChunksCollector::ChunkCollected(int chunkCount) {
  // A full collector ignores further loads, so completion is not triggered a second time from
  // here.
  if (_collectedChunks == _requiredChunks) return;
  // Summed wide so that no load, however large, wraps the count round.
  const std::int64_t sum = static_cast<std::int64_t>(_collectedChunks) + chunkCount;
  // Surplus is dropped and the count cannot fall below zero: at 8 of 10, a load of 5 gives 13 and
  // is stored as 10, which completes the collector.
  _collectedChunks = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(sum, _requiredChunks)));
  if (_collectedChunks == _requiredChunks) Complete();
  // Runs for the final load too, after Complete, so an override must cope with an already
  // completed collector.
  InheritedChunkCollected();
}

// Has no guard of its own: calling it again repeats the effects and the event, so outside callers
// check Completed() first. It also fills the count, which lets a collector be finished without any
// delivery. The event comes last, when state and visuals are already final for its subscribers.
void ChunksCollector::Complete() {
  _completed = true;
  _collectedChunks = _requiredChunks;
  InheritedComplete();
  VizualizeCompleted();
  if (CollectorCompleted.HasSubscribers()) CollectorCompleted.Raise();
}

void ChunksCollector::VizualizeCompleted() {
  if (_scoreText) _scoreText->SetText("0");
  for (std::size_t i = 0; i < CompletionFireworks && i < _fireworkPSs.size(); ++i)
    if (_fireworkPSs[i]) _fireworkPSs[i]->Play();
  if (_canvasAnim) _canvasAnim->Play();
  InheritedVisualizeComplete();
}

const glm::vec4* ChunksCollector::TypeColour() const {
  // A type without a colour is a fault of the content; leave the tint as it is.
  if (_type < 0 || static_cast<std::size_t>(_type) >= _colors.size()) return nullptr;
  // Points into _colors, so use it at once and don't keep it across a change of that list.
  return &_colors[static_cast<std::size_t>(_type)];
}

void ChunksCollector::RefreshVisuals() {
  if (const glm::vec4* c = TypeColour()) {
    if (_zoneVisualizator) _zoneVisualizator->SetColour(*c);
    if (_textBG) _textBG->SetColour(*c);
  }
  // Skipped once completed, otherwise a refresh would put the full requirement back on a finished
  // counter.
  if (!_completed) ShowStones(_requiredChunks);
  InheritedRefreshVisuals();
}

void ChunksCollector::ShowStones(int chunks) {
  if (_scoreText) _scoreText->SetText(std::to_string(Pifagor::GetVisualStoneCount(chunks)));
}

void ChunksCollector::Start() {
  RefreshVisuals();
  // Replaces the full requirement that RefreshVisuals has just written with the chunks still to
  // come.
  ShowStones(ChunksRemained());
  InheritedStart();
}

void ChunksCollector::Update() {
  // Moves a fraction of the remaining gap per frame, scaled by frame time, and keeps running while
  // unseen so the number is current when drawing resumes.
  _savedChunksCount =
      MathUtil::Lerp(_savedChunksCount, static_cast<float>(ChunksRemained()), CounterEasing * Time::DeltaTime());
  // The eased counter is only read off the screen.
  if (!RenderSystem::Unseen()) ShowStones(MathUtil::RoundToEven(_savedChunksCount));
}

glm::vec3 ChunksCollector::DropPos() const {
  return _zoneVisualizator ? _zoneVisualizator->GetNode().Position() : GetNode().Position();
}

glm::vec3 ChunksCollector::ChunksCollectorPos() const {
  return _chunksCollectorPivot ? _chunksCollectorPivot->Position() : GetNode().Position();
}

}  // namespace qr
