#include "platform/input/Input.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Pause.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr {

namespace {
Engine::HookId g_hook = -1;
// Fingers whose press a button took: their moves and release go to the buttons only.
std::vector<int> g_buttonFingers;
}  // namespace

std::vector<Joystick*>& JoystickList();

void Input::Install() {
  if (g_hook >= 0) return;
  g_hook = Engine::AddHook(FrameStage::Input, [] { Dispatch(); });
}

void Input::Uninstall() {
  if (g_hook < 0) return;
  Engine::RemoveHook(g_hook);
  g_hook = -1;
}

void Input::Queue(const TouchEvent& e) { _queue.push_back(e); }

void Input::Reset() {
  _queue.clear();
  _touches.clear();
  _keyAxis = glm::vec2(0.0f);
  _wheel = 0.0f;
  g_buttonFingers.clear();
}

void Input::Dispatch() {
  std::vector<TouchEvent> events;
  events.swap(_queue);
  // Joystick moves made while paused: the latest of each finger steers from the first frame
  // after the pause, as it would have without one.
  std::vector<TouchEvent> held;
  for (const TouchEvent& e : events) {
    auto touch = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.Finger == e.Finger; });
    auto button = std::find(g_buttonFingers.begin(), g_buttonFingers.end(), e.Finger);
    switch (e.Type) {
      case TouchEvent::Phase::Down:
        if (touch != _touches.end()) break;  // a second press of a finger already down
        _touches.push_back({e.Finger, e.Position});
        if (UiSystem::Press(e.Finger, e.Position)) {
          g_buttonFingers.push_back(e.Finger);
          break;
        }
        // A paused game steers nothing; only the overlay (the pause panel) takes touches.
        if (Pause::IsPaused()) break;
        for (Joystick* j : std::vector<Joystick*>(JoystickList()))
          if (j->OnPress(e.Finger, e.Position)) break;
        break;
      case TouchEvent::Phase::Move:
        if (touch == _touches.end()) break;
        touch->Position = e.Position;
        if (button != g_buttonFingers.end()) break;
        if (Pause::IsPaused()) {
          auto same = std::find_if(held.begin(), held.end(), [&](const TouchEvent& h) { return h.Finger == e.Finger; });
          if (same != held.end())
            *same = e;
          else
            held.push_back(e);
          break;
        }
        for (Joystick* j : std::vector<Joystick*>(JoystickList())) j->OnMove(e.Finger, e.Position);
        break;
      case TouchEvent::Phase::Up:
        if (touch == _touches.end()) break;
        _touches.erase(touch);
        if (button != g_buttonFingers.end()) {
          g_buttonFingers.erase(button);
          UiSystem::Release(e.Finger, e.Position);
          break;
        }
        for (Joystick* j : std::vector<Joystick*>(JoystickList())) j->OnRelease(e.Finger);
        break;
    }
  }
  _queue.insert(_queue.begin(), held.begin(), held.end());
  if (_keyAxis != glm::vec2(0.0f) && !Pause::IsPaused())
    for (Joystick* j : std::vector<Joystick*>(JoystickList())) j->OnKeysHeld();
}

}  // namespace qr
