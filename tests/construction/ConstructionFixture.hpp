/*
 * Provides the shared ground for the construction tests: a fixture that loads the base level in
 * edit mode, and fakes that record calls from the constructor and the contact sensors. SetUp finds
 * the LevelConstructor and gives it wave settings; a test then adjusts it, calls Generate and
 * inspects the platforms. Fakes have to be assigned to the constructor before Generate if their
 * calls are to be seen. Play switches the built scene into play mode for tests that need it.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/GameRunner.hpp"
#include "construction/BridgePlacement.hpp"
#include "construction/BrushMaster.hpp"
#include "construction/ConstructionComponents.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/PlatformCollider.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "construction/Platform.hpp"
#include "construction/PlatformRider.hpp"
#include "construction/StatuePlacement.hpp"
#include "construction/StoneBrush.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/Templates.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/render/RenderComponents.hpp"
#include "progression/ProgressionComponents.hpp"
#include "stone/Chunk.hpp"
#include "stone/PlatformCourse.hpp"
#include "stone/StoneComponents.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr::test {

// Records what the constructor asks of the bridge registry.
class FakeBridges : public BridgePlacement {
  QR_COMPONENT(FakeBridges)
 public:
  // Compared field by field, so a test can check a whole list of calls with one equality.
  struct Setup {
    int Platforms, Tractors;
    float Space;
    bool operator==(const Setup&) const = default;
  };
  // One entry per call, in call order, and kept until a test clears it.
  std::vector<Setup> Setups;
  std::vector<float> PastBridges;
  void SetupBridges(int platformsCount, int tractorsCount, float bridgesSpace) override {
    Setups.push_back({platformsCount, tractorsCount, bridgesSpace});
  }
  void BuildPastBridges(float platformZPos) override { PastBridges.push_back(platformZPos); }
};

class FakeStatues : public StatuePlacement {
  QR_COMPONENT(FakeStatues)
 public:
  std::vector<Platform*> LastPlatforms;
  void SetupStatues(int, Platform* lastPlatform, float) override { LastPlatforms.push_back(lastPlatform); }
};

// A tractor's mover as the contact sensor sees it.
class FakeRider : public Component, public PlatformRider {
  QR_COMPONENT(FakeRider)
 public:
  // The sensor tests use 0 for the player and 2 for an enemy.
  int RiderType = 0;
  Platform* Current = nullptr;
  // Counts every call, including one that hands over the platform already held, which Current
  // alone would not show.
  int Handovers = 0;
  int Type() const override { return RiderType; }
  void SetPlatform(Platform* platform) override {
    Current = platform;
    ++Handovers;
  }
};

// Loads the base level the editor starts from, while editing.
class ConstructionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::SetContentDir(QR_CONTENT_DIR);
    Application::SetPlaying(false);
    // The base level holds objects of every subsystem (overlay, collectors, ...).
    RegisterAllComponents();
    Random::InitState(99);
    for (SceneObject* root : SceneFile::Read(Application::ContentPath("templates/Level.json")))
      Scene::AddToScene(root, nullptr, false);
    // The level's own lifecycle (start report, save file) is not what these tests look at.
    Scene::Destroy(Scene::Find("Level Master"));
    // Removes the destroyed object now, so that no test finds it still in the scene.
    Scene::FlushDestroyed();
    Constructor = Scene::FindObjectOfType<LevelConstructor>(true);
    // A fatal failure here keeps the test body from running, so tests use these pointers and the
    // six platform entries without checking them again.
    ASSERT_NE(Constructor, nullptr);
    ASSERT_NE(Constructor->BrushMaster, nullptr);
    ASSERT_EQ(Constructor->Platforms.size(), 6u);
    Constructor->WaveSize = {0.13f, 0.11f};
    Constructor->WaveHeight = 0.5f;
    Constructor->StoneDisplacement = 1.2f;
  }
  // Play mode, templates and the current course are static state that outlives the fixture, so
  // they are reset here for the next test.
  void TearDown() override {
    Application::SetPlaying(true);
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
  }

  // The index is not checked: it must be below the number of entries, which some tests shrink to
  // two.
  Platform* PlatformAt(std::size_t i) const { return Constructor->Platforms[i]->GetComponent<Platform>(); }
  float Z(std::size_t i) const { return Constructor->Platforms[i]->GetNode().Position().z; }
  static std::size_t ChunkCount(const Platform* p) {
    return p->StoneGenerator()->GetComponentsInChildren<Chunk>(true).size();
  }

  template <class T> T* AddRegistry(const char* name) { return Scene::CreateObject(name)->AddComponent<T>(); }

  static void Play() {
    Application::SetPlaying(true);
    // Loops over a copy of the roots, so the loop stays valid even if activating an object changes
    // the list. Start steps run only once all roots have been activated.
    for (SceneObject* root : std::vector<SceneObject*>(Scene::Roots())) Scene::Activate(root);
    Scene::RunStartSteps();
  }

  LevelConstructor* Constructor = nullptr;
};

}  // namespace qr::test
