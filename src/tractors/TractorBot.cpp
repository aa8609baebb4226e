#include "tractors/TractorBot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "collectors/Bridge.hpp"
#include "collectors/ChunksCollector.hpp"
#include "interface/GameInInterface.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/Screen.hpp"
#include "stone/Chunk.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr {

namespace {
float FlatDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

bool TractorBot::AttachToPlayer() {
  TractorPlayer* player = Scene::FindObjectOfType<TractorPlayer>();
  if (!player) return false;
  if (!player->GetComponent<TractorBot>()) player->Object()->AddComponent<TractorBot>();
  return true;
}

void TractorBot::Awake() { _instance = this; }

void TractorBot::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void TractorBot::Start() {
  _player = GetComponent<TractorPlayer>();
  _mover = GetComponent<TractorMover>();
  // Low in the middle of the screen, where a thumb rests: clear of the buttons and below the tractor.
  _pressAt = {static_cast<float>(Screen::Width()) * 0.5f, static_cast<float>(Screen::Height()) * 0.1f};
}

void TractorBot::Update() {
  if (!_player || !_mover) return;
  if (_player->LevelIsCompleted()) {
    Release();
    _goal = Goal::Finished;
    if (!_finishScheduled) {
      _finishScheduled = true;
      Invoke("PressFinishedButton", FinishedButtonDelay, &TractorBot::PressFinishedButton);
    }
    return;
  }
  if (Idle || _player->Died()) {
    Release();
    return;
  }
  Think();
}

void TractorBot::Think() {
  const glm::vec3 at = GetNode().Position();
  ChunksCollector* collector = _mover->CurrentCollector();
  if (!collector) {
    // Not on a platform yet: straight down the course.
    _goal = Goal::Mining;
    SteerTo(at + glm::vec3(0.0f, 0.0f, 5.0f));
    return;
  }
  if (collector->Completed()) {
    auto* bridge = dynamic_cast<Bridge*>(collector);
    if (!bridge) {
      Release();
      return;
    }
    _crossing = bridge;
  }
  // The next platform is reached as soon as the tractor's nose touches it, but between the
  // rails it cannot turn to a chunk yet: it keeps to the bridge until it is off it.
  if (_crossing) {
    if (at.z < _crossing->CrossingBridgeEndPointPos().z - CrossingDone) {
      Cross(*_crossing);
      return;
    }
    _crossing = nullptr;
  }

  // A chunk chosen on the platform left behind is no longer the way forward.
  if (_mover->GetPlatform() != _targetPlatform) {
    _targetPlatform = _mover->GetPlatform();
    _target = nullptr;
    _skipped.clear();
  }
  const int carried = _player->CollectedChunks();
  const bool enough =
      carried > 0 && (carried >= collector->ChunksRemained() || carried >= _player->MaxChunksCapacity());
  if (!enough) {
    // A chunk inside the turning circle is only ever circled: give it up and take another.
    if (_target && _target->Activated() && Time::Now() - _targetSince > TargetPatience) {
      _skipped.push_back(_target);
      _target = nullptr;
    }
    if (!_target || !_target->Activated()) {
      _target = NearestShownChunk();
      // Giving up only breaks a circling: once the given-up chunks are all that is shown, try
      // them again rather than park by the collector for good.
      if (!_target && !_skipped.empty()) {
        _skipped.clear();
        _target = NearestShownChunk();
      }
      _targetSince = Time::Now();
    }
    if (_target) {
      _goal = Goal::Mining;
      SteerTo(_target->GetNode().Position());
      return;
    }
  }
  // Deliver; with an empty cargo and nothing shown, wait by the collector for the field to grow back.
  _goal = carried > 0 ? Goal::Delivering : Goal::Waiting;
  if (FlatDistance(at, collector->DropPos()) < DeliverDistance)
    Release();
  else
    SteerTo(collector->DropPos());
}

void TractorBot::Cross(const Bridge& bridge) {
  // Follows the line from the drop zone over the bridge a little ahead of the tractor: a
  // tractor at full speed cannot stop on a point, but it settles onto a line at once.
  _goal = Goal::Crossing;
  const glm::vec3 at = GetNode().Position();
  const glm::vec3 from = bridge.DropPos(), to = bridge.CrossingBridgeEndPointPos();
  const glm::vec2 axis(to.x - from.x, to.z - from.z);
  const float length = glm::length(axis);
  if (length <= 0.0f) {
    SteerTo(to);
    return;
  }
  const glm::vec2 along = axis / length;
  const float done = glm::dot(glm::vec2(at.x - from.x, at.z - from.z), along);
  const float ahead = std::min(std::max(done, 0.0f) + CrossingLookAhead, length);
  SteerTo(from + glm::vec3(along.x, 0.0f, along.y) * ahead);
}

Chunk* TractorBot::NearestShownChunk() const {
  const std::vector<Chunk*>& chunks = _mover->CorrectChunks();
  if (_gridVersion != _mover->CorrectChunksVersion() || _grid.Count() != chunks.size()) {
    std::vector<glm::vec2> points;
    points.reserve(chunks.size());
    for (Chunk* chunk : chunks) {
      const glm::vec3 p = chunk->GetNode().Position();
      points.emplace_back(p.x, p.z);
    }
    _grid.Build(points);
    _gridVersion = _mover->CorrectChunksVersion();
  }
  const glm::vec3 at = GetNode().Position();
  const glm::vec3 forward = GetNode().Forward();
  auto flatTo = [&](int i) {
    const glm::vec3 d = chunks[static_cast<std::size_t>(i)]->GetNode().Position() - at;
    return glm::vec2(d.x, d.z);
  };
  // Distance plus the cost of turning round, never below the distance: the grid looks at the
  // nearest cells first and stops once no cell can hold a cheaper chunk.
  auto cost = [&](int i) {
    const glm::vec2 flat = flatTo(i);
    const float distance = glm::length(flat);
    const float facing = distance > 0.0f ? (forward.x * flat.x + forward.z * flat.y) / distance : 1.0f;
    return distance + TurnCost * (1.0f - facing);
  };
  // A chunk inside either turning circle is only ever circled: it counts only when no other is shown.
  auto circled = [&](int i) {
    const glm::vec2 flat = flatTo(i);
    const float ahead = forward.x * flat.x + forward.z * flat.y;
    const float aside = std::abs(forward.z * flat.x - forward.x * flat.y) - TurnRadius;
    return aside * aside + ahead * ahead < TurnRadius * TurnRadius;
  };
  auto shown = [&](int i) {
    Chunk* chunk = chunks[static_cast<std::size_t>(i)];
    return chunk->Activated() && std::find(_skipped.begin(), _skipped.end(), chunk) == _skipped.end();
  };
  const glm::vec2 here(at.x, at.z);
  int best = _grid.Cheapest(here, cost, [&](int i) { return shown(i) && !circled(i); });
  if (best < 0) best = _grid.Cheapest(here, cost, [&](int i) { return shown(i) && circled(i); });
  return best >= 0 ? chunks[static_cast<std::size_t>(best)] : nullptr;
}

void TractorBot::SteerTo(const glm::vec3& point) {
  const glm::vec3 at = GetNode().Position();
  glm::vec2 direction(point.x - at.x, point.z - at.z);
  const float length = glm::length(direction);
  if (length <= 0.0f) return;
  direction /= length;
  if (!_pressed) {
    Input::Press(Finger, _pressAt);
    _pressed = true;
  }
  Joystick* joystick = _mover->GetJoystick();
  const float radius = joystick && joystick->Radius() > 0.0f ? joystick->Radius() : 1.0f;
  Input::Move(Finger, _pressAt + direction * radius * DragShare);
}

void TractorBot::Release() {
  if (!_pressed) return;
  Input::Release(Finger, _pressAt);
  _pressed = false;
}

void TractorBot::PressFinishedButton() {
  if (GameInInterface* overlay = GameInInterface::Instance()) overlay->PressFinishedButton();
}

}  // namespace qr
