#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Application.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/render/RenderComponents.hpp"
#include "stone/Chunk.hpp"
#include "stone/ChunkGroup.hpp"
#include "stone/ChunkMaster.hpp"
#include "stone/PlatformCourse.hpp"
#include "stone/StoneComponents.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr::test {

// Builds stone fields from the real chunk template and materials while editing, then
// switches to play to run their lifecycle frame by frame.
class StoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::SetContentDir(QR_CONTENT_DIR);
    Application::SetPlaying(false);
    RegisterCoreComponents();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterStoneComponents();
    Random::InitState(1234);
    SceneObject* registry = Scene::CreateObject("Chunk Master");
    Master = registry->AddComponent<ChunkMaster>();
    for (int i = 0; i < 4; ++i) {
      Master->StoneSideMaterials().emplace_back("StoneSide" + std::to_string(i));
      Master->StoneMaterials().emplace_back("Stone" + std::to_string(i));
      Master->CargoMaterials().emplace_back("Stone" + std::to_string(i));
    }
  }
  void TearDown() override {
    Application::SetPlaying(true);
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
  }

  // A field at position built with these settings (while editing).
  StoneGenerator* MakeField(const glm::vec3& position, const glm::vec3& size, float voxelSize = 1.0f, int groups = 10,
                            SceneObject* tractor = nullptr) {
    SceneObject* o = Scene::CreateObject("Stone");
    o->GetNode().SetPosition(position);
    auto* g = o->AddComponent<StoneGenerator>();
    g->Generate(voxelSize, size, groups, tractor);
    return g;
  }

  // Switches to play and runs every creation and start step, as a scene load does.
  static void Play() {
    Application::SetPlaying(true);
    for (SceneObject* root : std::vector<SceneObject*>(Scene::Roots())) Scene::Activate(root);
    Scene::RunStartSteps();
  }

  static void Frame(float dt = 1.0f / 60.0f) { Engine::Frame(dt); }

  static int ShownCount(const std::vector<Chunk*>& chunks) {
    int n = 0;
    for (Chunk* c : chunks) n += c->Activated() ? 1 : 0;
    return n;
  }

  ChunkMaster* Master = nullptr;
};

}  // namespace qr::test
