#pragma once
#include <string>
#include <vector>

#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/CollectorFixture.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"

namespace qr::test {

// A course of six platforms 30 units apart at x = 2 with stone 15 deep (so each is 19.5
// long), and the two registries, built while editing as a designer's level is.
class PlacementTest : public CollectorTest {
 protected:
  // Where collectors stand before any layout, to see which ones a layout leaves alone.
  static inline const glm::vec3 Untouched{100.0f, 1.25f, 100.0f};
  // A type no layout gives, to see which collectors a layout leaves untyped.
  static constexpr int Untyped = 9;
  static constexpr int PlatformSlots = 6;
  static constexpr float PlatformLength = 19.5f;

  void SetUp() override {
    CollectorTest::SetUp();
    Application::SetPlaying(false);
    Constructor = Scene::CreateObject("Level Constructor")->AddComponent<LevelConstructor>();
    Constructor->Platforms.assign(PlatformSlots, nullptr);
    for (int i = 0; i < PlatformSlots; ++i) {
      SceneObject* o = Scene::CreateObject("Platform" + std::to_string(i));
      o->GetNode().SetPosition(PlatformPosition(i));
      o->AddComponent<Platform>()->StoneSize = {15.0f, 3.0f, 15.0f};
      Constructor->Platforms[static_cast<std::size_t>(i)] = o;
    }
    Bridges = Scene::CreateObject("Bridge Master")->AddComponent<BridgeMaster>();
    Bridges->BridgeGroups().resize(PlatformSlots);
    for (int i = 0; i < PlatformSlots; ++i)
      for (int j = 0; j < BridgeGroup::TypesCount; ++j)
        Bridges->BridgeGroups()[static_cast<std::size_t>(i)].Bridges[static_cast<std::size_t>(j)] =
            MakeBare<Bridge>("Bridge" + std::to_string(i) + "_" + std::to_string(j));
    Statues = Scene::CreateObject("Statue Master")->AddComponent<StatueMaster>();
    for (int a = 0; a < BridgeGroup::TypesCount; ++a)
      Statues->Statues().push_back(MakeBare<Statue>("Statue" + std::to_string(a)));
  }

  static glm::vec3 PlatformPosition(int i) { return {2.0f, -0.5f, 30.0f * static_cast<float>(i)}; }

  // A collector with no content of its own, untyped, at the untouched place.
  template <class T>
  static T* MakeBare(const std::string& name) {
    SceneObject* o = Scene::CreateObject(name);
    o->GetNode().SetPosition(Untouched);
    auto* c = o->AddComponent<T>();
    c->SetRequiredChunks(10);
    c->Init(Untyped);
    return c;
  }
  Bridge* BridgeAt(int group, int type) const { return Bridges->GetBridge(group, type); }
  Statue* StatueAt(int type) const { return Statues->GetStatue(type); }

  // Switches to play and runs every creation and start step, as a scene load does.
  static void Play() {
    Application::SetPlaying(true);
    for (SceneObject* root : std::vector<SceneObject*>(Scene::Roots())) Scene::Activate(root);
    Scene::RunStartSteps();
  }

  LevelConstructor* Constructor = nullptr;
  BridgeMaster* Bridges = nullptr;
  StatueMaster* Statues = nullptr;
};

}  // namespace qr::test
