/*
 * Sets up and clears the engine state that rendering tests share, with helpers that build cameras,
 * boxes and materials. RenderTest works on the scene alone; DrawTest adds an off-screen picture,
 * which DrawFrame renders and Pixel reads. A fixture that overrides SetUp or TearDown has to call
 * the base version too, since registration and cleanup happen there.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"

namespace qr::test {

// Scene tests of the drawing components: registered classes, named assets, clean teardown.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterRenderComponents(); }
  void TearDown() override {
    // The scene goes before the materials, because renderers hold plain pointers to shared
    // materials in the store.
    Engine::Shutdown();
    AssetStore<Material>::Clear();
    Screen::SetSize(540, 960);
  }
  // The store owns the material; the returned pointer is good until TearDown clears the store.
  static Material* AddMaterial(const std::string& name, glm::vec4 colour, bool lit = false) {
    AssetStore<Material>::Add(name, std::make_unique<Material>(name, colour, lit));
    return Material::Find(name);
  }
  // A camera at the origin looking along +z.
  static Camera* MakeCamera(const glm::vec3& pos = glm::vec3(0.0f), float fov = 60.0f) {
    SceneObject* o = Scene::CreateObject("Camera");
    o->GetNode().SetPosition(pos);
    Camera* c = o->AddComponent<Camera>();
    c->FieldOfView = fov;
    return c;
  }
  static MeshRenderer* MakeBox(const std::string& name, const glm::vec3& pos, Material* m, Node* parent = nullptr) {
    SceneObject* o = Scene::CreateObject(name, parent);
    o->GetNode().SetPosition(pos);
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh("Box");
    r->SetMaterial(0, m);
    return r;
  }
};

// Drawing tests: one off-screen context for the whole program (making one costs time).
class DrawTest : public RenderTest {
 protected:
  static std::unique_ptr<OffscreenContext>& Context() {
    static std::unique_ptr<OffscreenContext> ctx;
    // Remembers the attempt, not the success: where no context can be made, later tests skip at
    // once instead of trying again.
    static bool tried = false;
    static std::string why;
    if (!tried) {
      tried = true;
      ctx = OffscreenContext::Create(96, 160, &why);
      Reason() = why;
    }
    return ctx;
  }
  static std::string& Reason() {
    static std::string r;
    return r;
  }
  void SetUp() override {
    RenderTest::SetUp();
    // Context() runs first and fills in Reason(). The skip leaves this SetUp alone, so a derived
    // SetUp must check IsSkipped() before it goes on.
    if (!Context()) GTEST_SKIP() << "no off-screen GL available: " << Reason();
    Context()->Resize(96, 160);
  }
  // RGBA of a pixel, (0, 0) at the top left as in the saved picture.
  static glm::ivec4 Pixel(const std::vector<unsigned char>& px, int x, int y) {
    // Four bytes per pixel, row after row: at width 96, pixel (2, 1) starts at (96 + 2) * 4 = 392.
    // x and y must lie inside the picture.
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Context()->Width()) + static_cast<std::size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }
  static std::vector<unsigned char> DrawFrame() {
    Context()->Bind();
    RenderSystem::Draw(Context()->Width(), Context()->Height());
    return Context()->ReadPixels();
  }
};

}  // namespace qr::test
