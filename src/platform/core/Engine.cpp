#include "platform/core/Engine.hpp"

#include <algorithm>

#include "platform/core/Pause.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Scheduler.hpp"
#include "platform/core/Templates.hpp"
#include "platform/core/Time.hpp"

namespace qr {

Engine::HookId Engine::AddHook(FrameStage stage, std::function<void()> fn) {
  _hooks.push_back({++_nextHook, stage, std::move(fn)});
  return _nextHook;
}

void Engine::RemoveHook(HookId id) {
  std::erase_if(_hooks, [id](const Hook& h) { return h.Id == id; });
  ++_hookRemovals;
}

bool Engine::HasHook(HookId id) {
  return std::any_of(_hooks.begin(), _hooks.end(), [id](const Hook& h) { return h.Id == id; });
}

void Engine::ClearHooks() {
  _hooks.clear();
  ++_hookRemovals;
}

void Engine::RunHooks(FrameStage stage) {
  for (std::size_t i = 0; i < _hooks.size(); ++i)
    if (_hooks[i].Stage == stage) {
      auto fn = _hooks[i].Fn;
      fn();
    }
}

void Engine::SetFixedDeltaTime(float seconds) { Time::_fixedDeltaTime = seconds; }

void Engine::Frame(float deltaTime, float realSeconds) {
  if (Pause::IsPaused()) {
    PausedFrame();
    return;
  }
  Time::_deltaTime = deltaTime;
  Time::_realDeltaTime = realSeconds;
  Time::_time += deltaTime;
  ++Time::_frameCount;

  // Input first, so everything below sees this frame's touches.
  RunHooks(FrameStage::Input);

  // Physics at its own fixed rate; its callbacks land before the frame's updates read them.
  _accumulator += deltaTime;
  const double step = Time::_fixedDeltaTime;
  int steps = 0;
  Time::_inFixedStep = true;
  while (_accumulator + 1e-9 >= step && steps < MaxFixedStepsPerFrame) {
    RunHooks(FrameStage::FixedStep);
    _accumulator -= step;
    ++steps;
  }
  if (steps == MaxFixedStepsPerFrame) _accumulator = std::min(_accumulator, step);
  Time::_inFixedStep = false;

  // Objects made since the last frame start before their first update.
  Scene::RunStartSteps();
  Scene::RunUpdates();
  // Timed work resumes after the updates that may have started it.
  Scheduler::RunSequenceStage();
  RunHooks(FrameStage::Draw);
  // End-of-frame waits see the frame as drawn.
  Scheduler::RunEndOfFrameStage();
  // The one point where memory of destroyed objects goes and scenes are replaced.
  Scene::FlushDestroyed();
  SceneManager::RunPendingLoad();
}

void Engine::PausedFrame() {
  // The clock stands still: nothing that counts game time may see this frame pass, nor
  // the frame-rate figures, which measure play.
  Time::_deltaTime = 0.0f;
  Time::_realDeltaTime = 0.0f;
  // Touches still reach the overlay, so the pause panel can be used.
  RunHooks(FrameStage::Input);
  RunHooks(FrameStage::Draw);
}

void Engine::RunFrames(int count, float deltaTime) {
  for (int i = 0; i < count; ++i) Frame(deltaTime);
}

void Engine::Shutdown() {
  Scene::Clear(false);
  // Cached templates are objects too; their components may hold engine resources.
  Templates::Clear();
  Scheduler::Reset();
  Pause::Reset();
  SceneManager::Reset();
  Time::_time = 0.0;
  Time::_levelLoadTime = 0.0;
  Time::_deltaTime = 0.0f;
  Time::_frameCount = 0;
  Time::_inFixedStep = false;
  _accumulator = 0.0;
}

}  // namespace qr
