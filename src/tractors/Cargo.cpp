/*
 * Turns a fill fraction into a number of shown cells, and runs the sequences that fly cells to a
 * collector or pulse them. Init gathers and orders the cells and has to run first, since the other
 * methods address them by index in that order. A delivery starts one flight per shown cell and
 * then credits the collector; _animatable, shared by overlapping deliveries, keeps a cell from
 * being launched twice. A flight takes its cell out of the hierarchy and returns it hidden to its
 * old place.
 */
#include "tractors/Cargo.hpp"

#include <algorithm>
#include <memory>

#include "collectors/ChunksCollector.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/Renderer.hpp"
#include "progression/Pifagor.hpp"
#include "stone/ChunkMaster.hpp"
#include "tractors/Sorter.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

namespace {
// The active part of the subtree below node, depth-first.
void CollectActiveDescendants(const Node& node, std::vector<SceneObject*>& out) {
  for (Node* child : node.Children()) {
    if (!child->Object()->ActiveInHierarchy()) continue;
    out.push_back(child->Object());
    CollectActiveDescendants(*child, out);
  }
}

// A collector can go during a flight (a crossed bridge is destroyed); nothing is sent to it then.
bool Alive(const std::weak_ptr<LifeToken>& token) {
  const auto t = token.lock();
  return t && t->Alive;
}
}  // namespace

void Cargo::Fields(FieldVisitor& v) {
  v.Field("_curveBridgeGoing", _curveBridgeGoing);
  v.Field("_fullnessAnimCurve", _fullnessAnimCurve);
}

void Cargo::Init(Tractor* tractor) {
  _tractor = tractor;
  _cells.clear();
  _filled = false;
  // Must come before VisualizeCollected(0) below, which hides the cells: only active objects are
  // found here.
  CollectActiveDescendants(GetNode(), _cells);
  ChunkMaster* master = ChunkMaster::Instance();
  SortCells(master ? master->GetCargoMaterial(_tractor->Type()) : nullptr);
  VisualizeCollected(0.0f);
}

void Cargo::SortCells(const Material* material) {
  Sorter::SortByHeight(_cells);
  for (SceneObject* cell : _cells) {
    Node& node = cell->GetNode();
    // Scales about the parent's origin, so a cell at (1, 0.5, 0) moves to (1.1, 0.55, 0); a second
    // call would spread it again.
    node.SetLocalPosition(node.LocalPosition() * CellSpread);
    if (material)
      if (Renderer* renderer = cell->GetComponent<Renderer>()) renderer->SetMaterial(0, material);
  }
}

void Cargo::VisualizeCollected(float part01) {
  const float shown = static_cast<float>(_cells.size()) * part01;
  // Rounds the share up: of 40 cells, a part of 0.25 shows 10 and 0.26 shows 11, so any part above
  // 0 shows at least one cell.
  std::size_t count = 0;
  while (count < _cells.size() && static_cast<float>(count) < shown) ++count;
  // A pass that switched nothing leaves every cell as the fill says; it holds until some
  // object is switched.
  const std::uint64_t clock = SceneObject::ActiveClock();
  if (_filled && count == _filledCells && _filledAt == clock) return;
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    SceneObject* cell = _cells[i];
    const bool show = static_cast<float>(i) < shown;
    // Tested before SetActive below, after which a newly shown cell could not be told from one
    // already visible.
    if (show && !cell->ActiveSelf())
      if (ClipPlayer* clip = cell->GetComponent<ClipPlayer>()) clip->Play(CellSpawnClip);
    cell->SetActive(show);
  }
  _filled = true;
  _filledCells = count;
  _filledAt = clock;
}

void Cargo::VisualizeGiven(ChunksCollector* collector, int chunksCount) {
  StartSequence(AnimateSendingChunks(collector, chunksCount));
}

void Cargo::AnimateOverfull() { StartSequence(AnimatingOverfull()); }

bool Cargo::InFlight(int index) const {
  return std::find(_animatable.begin(), _animatable.end(), index) != _animatable.end();
}

Sequence Cargo::AnimateSendingChunks(ChunksCollector* collector, int chunksCount) {
  // The raw pointer cannot tell whether the collector still exists after a wait, so the token is
  // checked before each use.
  const std::weak_ptr<LifeToken> target = collector->GetLifeToken();
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    const int index = static_cast<int>(i);
    // A flying cell stays active until it lands, so the active test alone would launch it again.
    if (!_cells[i]->ActiveSelf() || InFlight(index)) continue;
    if (!Alive(target)) break;
    // Marked before it starts: a flight without steps ends inside the start.
    _animatable.push_back(index);
    StartSequence(AnimatingMoving(_cells[i], collector, index));
    // With all cells shown, cell 0 leaves alone, then 1 to 10, then 11 to 20; a skipped cell
    // causes no pause.
    if (index % CellsPerBatch == 0) co_await WaitSeconds(BatchPause);
  }
  co_await WaitSeconds(CreditDelay);
  if (Alive(target)) collector->ChunkCollected(chunksCount);
}

Sequence Cargo::AnimatingMoving(SceneObject* cell, ChunksCollector* collector, int cellIndex) {
  const std::weak_ptr<LifeToken> target = collector->GetLifeToken();
  Node& node = cell->GetNode();
  const glm::vec3 localPos = node.LocalPosition();
  const glm::vec3 start = node.Position();
  const glm::vec3 localScale = node.LocalScale();
  Node* parent = node.Parent();

  const int steps = static_cast<int>(Pifagor::SendingToBridge_flyTime * FlightStepsPerSecond);
  const float stepTime = steps > 0 ? Pifagor::SendingToBridge_flyTime / static_cast<float>(steps) : 0.0f;
  // Detached so that the tractor's own movement does not drag the flying cell along.
  node.SetParent(nullptr, true);
  for (int i = 0; i < steps && Alive(target); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    // Read anew at each step, so the path bends towards a collector that moves.
    const glm::vec3 end = collector->ChunksCollectorPos();
    node.SetPosition(MathUtil::Lerp(start, end, t) +
                     glm::vec3(0.0f, FlightHeight * _curveBridgeGoing.Evaluate(t), 0.0f));
    co_await WaitSeconds(stepTime);
  }

  // The clean-up also runs when the collector is gone, so an interrupted flight still frees its
  // index and returns its cell.
  std::erase(_animatable, cellIndex);
  node.SetLocalScale(localScale);
  node.SetParent(parent, true);
  // Has to follow the reparenting, because localPos is relative to the old parent.
  node.SetLocalPosition(localPos);
  cell->SetActive(false);
}

Sequence Cargo::AnimatingOverfull() {
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    StartSequence(AnimatingOverfullChunk(&_cells[i]->GetNode()));
    if (i % CellsPerBatch == 0) co_await WaitEndOfFrame();
  }
}

Sequence Cargo::AnimatingOverfullChunk(Node* chunk) {
  const glm::vec3 start = chunk->LocalScale();
  const glm::vec3 grown = start * PulseScale;
  for (int i = 0; i <= PulseSteps; ++i) {
    // With a start scale of 1 and a curve value of 0.5 the cell is drawn at 2.5, halfway to 4.
    chunk->SetLocalScale(MathUtil::Lerp(start, grown, _fullnessAnimCurve.Evaluate(static_cast<float>(i) / PulseSteps)));
    co_await WaitEndOfFrame();
  }
  // Ends on the exact start scale, whatever value the curve has at 1.
  chunk->SetLocalScale(start);
}

}  // namespace qr
