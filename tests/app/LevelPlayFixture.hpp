#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "InProcessGame.hpp"
#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "construction/Platform.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/Screen.hpp"
#include "progression/LevelMaster.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr::test {

// The shipped levels played as a player would: the player's tractor driven through its
// joystick by a finger, touches queued as the platform queues them.
class LevelPlay : public InProcessGame {
 protected:
  static constexpr float Step = FrameTime;
  static constexpr int Finger = 5;

  void SetUp() override {
    InProcessGame::SetUp();
    SceneManager::LoadBuildList(QR_BUILD_LIST);
  }

  // Number of levels the build ships (scene 0 is the boot scene).
  static int LevelCount() { return SceneManager::SceneCount() - 1; }

  // Starts level `number` as a test launch (nothing saved), with the shared generator seeded.
  void StartLevel(int number, int seed) {
    Launch(number, seed);
    _down = false;
    Frame();
    ASSERT_NE(LevelMaster::Instance(), nullptr) << "level " << number << " did not load";
    Player = Scene::FindObjectOfType<TractorPlayer>();
    ASSERT_NE(Player, nullptr);
    Mover = Player->GetComponent<TractorMover>();
  }

  static void Frame() { Engine::Frame(Step); }
  // Runs frames until done() holds, at most `seconds` of game time; false if it never did.
  static bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0.0f; t < seconds; t += Step) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  // Where the finger rests on the screen: low in the middle, clear of the buttons.
  static glm::vec2 Rest() { return {Screen::Width() * 0.5f, Screen::Height() * 0.15f}; }
  void Press() {
    if (_down) return;
    Input::Press(Finger, Rest());
    _down = true;
  }
  void Lift() {
    if (!_down) return;
    Input::Release(Finger, Rest());
    _down = false;
  }
  // Holds the knob pushed along a world direction (screen up is world +z, right is +x).
  void Push(const glm::vec2& worldXZ) {
    Press();
    const float radius = Mover->GetJoystick()->Radius();
    Input::Move(Finger, Rest() + glm::normalize(worldXZ) * radius * 0.8f);
  }
  // Drives toward a point until the tractor is within `near` of it (flat distance), at
  // most `seconds`; false if it never got there.
  bool DriveTo(const glm::vec3& point, float seconds, float near = 0.3f) {
    return RunUntil(
        [&] {
          const glm::vec3 at = PlayerAt();
          const glm::vec2 d(point.x - at.x, point.z - at.z);
          if (glm::length(d) < near) return true;
          Push(d);
          return false;
        },
        seconds);
  }
  static void RunSeconds(float seconds) {
    for (float t = 0.0f; t < seconds; t += Step) Frame();
  }
  // Completes the player's first bridge and stops its tractor on the drop zone, `offset`
  // (across, along) from its middle, having come from straight behind.
  void LineUpAtFirstBridge(const glm::vec2& offset) {
    Bridge* bridge = PlayerBridge(0);
    bridge->Complete();
    const glm::vec3 zone = bridge->DropPos() + glm::vec3(offset.x, 0.0f, offset.y);
    ASSERT_TRUE(DriveTo(zone, 30.0f));
  }
  Bridge* PlayerBridge(int platform) const { return BridgeMaster::Instance()->GetBridge(platform, 0); }
  glm::vec3 PlayerAt() const { return Player->GetNode().Position(); }

  TractorPlayer* Player = nullptr;
  TractorMover* Mover = nullptr;

 private:
  bool _down = false;
};

}  // namespace qr::test
