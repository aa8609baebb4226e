#pragma once
#include <gtest/gtest.h>

#include <string>

#include "interface/InterfaceComponents.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiComponents.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr::test {

// A screen canvas on a 540 x 960 display (half a pixel per canvas unit); frames at a fixed time.
class InterfaceTest : public ::testing::Test {
 protected:
  static constexpr float FrameTime = 1.0f / 60.0f;

  void SetUp() override {
    RegisterCoreComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterInterfaceComponents();
    Screen::SetSize(540, 960);
    Canvas = Scene::CreateObject("Canvas");
    Canvas->AddComponent<qr::Canvas>();
  }
  void TearDown() override { Engine::Shutdown(); }

  // An overlay element on the canvas with an image, placed by its pivot from the bottom left.
  SceneObject* Element(const std::string& name, const glm::vec4& colour, SceneObject* parent = nullptr) {
    SceneObject* o = Scene::CreateObject(name, &(parent ? parent : Canvas)->GetNode());
    auto* rect = o->AddComponent<UiRect>();
    rect->AnchorMin = rect->AnchorMax = glm::vec2(0.0f);
    rect->Size = glm::vec2(200.0f, 80.0f);
    o->AddComponent<Image>()->SetColour(colour);
    return o;
  }

  static void Frame(float dt = FrameTime) { Engine::Frame(dt); }
  static void Frames(int n, float dt = FrameTime) {
    for (int i = 0; i < n; ++i) Engine::Frame(dt);
  }

  SceneObject* Canvas = nullptr;
};

}  // namespace qr::test
