#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Curve.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

class ChunksCollector;
class Material;
class Node;
class SceneObject;
class Tractor;

// The load on a tractor's back: cells below the cargo's object that show how full the tractor
// is, fly to a collector on delivery and then credit it, and pulse when the player is full.
// The tractor owns the count; the cargo only shows it and performs the delivery.
class Cargo : public Behaviour {
  QR_COMPONENT(Cargo)
 public:
  static constexpr const char* CellSpawnClip = "CargoCellSpawn";
  // Spread applied once to the cells' layout.
  static constexpr float CellSpread = 1.1f;
  // Cells started together before a delivery pauses.
  static constexpr int CellsPerBatch = 10;
  static constexpr float BatchPause = 0.02f;
  // From the last flight's start to the collector's credit.
  static constexpr float CreditDelay = 0.1f;
  // Height of a flight's arc at a curve value of 1.
  static constexpr float FlightHeight = 2.0f;
  // Flight steps per second of fly time.
  static constexpr int FlightStepsPerSecond = 60;
  static constexpr float PulseScale = 4.0f;
  static constexpr int PulseSteps = 30;

  // Collects the cells (active descendants, sorted by height), spreads and paints them with
  // the cargo material of the tractor's type, and shows an empty cargo.
  void Init(Tractor* tractor);
  // Shows cell i (lowest first) when i < cell count × part01; newly shown cells spawn.
  void VisualizeCollected(float part01);
  // Starts AnimateSendingChunks: shown cells fly to the collector, which is credited with
  // chunksCount 0.1 s after the last flight started.
  void VisualizeGiven(ChunksCollector* collector, int chunksCount);
  // Starts the full-cargo pulse of every cell.
  void AnimateOverfull();

  void Fields(FieldVisitor& v) override;
  Curve& CurveBridgeGoing() { return _curveBridgeGoing; }
  Curve& FullnessAnimCurve() { return _fullnessAnimCurve; }
  const std::vector<SceneObject*>& Cells() const { return _cells; }
  // Indices of the cells now in flight.
  const std::vector<int>& Animatable() const { return _animatable; }

 private:
  void SortCells(const Material* material);
  Sequence AnimateSendingChunks(ChunksCollector* collector, int chunksCount);
  Sequence AnimatingMoving(SceneObject* cell, ChunksCollector* collector, int cellIndex);
  Sequence AnimatingOverfull();
  Sequence AnimatingOverfullChunk(Node* chunk);
  bool InFlight(int index) const;

  Curve _curveBridgeGoing;
  Curve _fullnessAnimCurve;
  std::vector<int> _animatable;
  std::vector<SceneObject*> _cells;
  Tractor* _tractor = nullptr;
  // The last fill's cell count and the switch clock before it: most chunks taken change no
  // cell, and a second pass over the same fill is then left out.
  std::size_t _filledCells = 0;
  std::uint64_t _filledAt = 0;
  bool _filled = false;
};

}  // namespace qr
