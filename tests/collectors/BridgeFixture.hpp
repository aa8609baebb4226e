#pragma once
#include <string>

#include "collectors/Bridge.hpp"
#include "collectors/BridgeTrigger.hpp"
#include "collectors/CollectorFixture.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "tractors/Tractor.hpp"

namespace qr::test {

// A tractor of the given type with no behaviour of its own.
class TestTractor : public Tractor {
  QR_COMPONENT(TestTractor)
 protected:
  void CallCustomStart() override {}
  void CalledCustomUpdate() override {}
  void CustomChunkTaken() override {}
  void CustomChunkGiven() override {}
  void CustomDie() override {}
  void CustomRespawn() override {}
};

// A bridge of ten blocks one unit apart with its strips, sensor, fence, hologram, end point
// and clips, as the bridge template has them.
class BridgeTest : public CollectorTest {
 protected:
  static constexpr int BlockCount = 10;
  static constexpr float StripStartLength = 9.6f;
  static constexpr const char* DestroyedClip = "BridgeDestroyed";
  static constexpr const char* FenceClip = "BridgeFenceUp";

  Bridge* MakeBridge(int required = 100, const glm::vec3& position = {0.0f, 0.0f, 20.0f}) {
    Bridge* b = MakeCollectorOf<Bridge>(required, position, "Bridge");
    Node* node = &b->GetNode();
    ClipOn(b->Object(), DestroyedClip, 0.5f);
    for (int i = 0; i < BlockCount; ++i) {
      SceneObject* block = Scene::CreateObject("Block" + std::to_string(i), node);
      ClipOn(block, Bridge::BlockVanishClip, 0.05f);
      b->Blocks().push_back(block);
    }
    auto* line = Scene::CreateObject("Line", node)->AddComponent<Sprite>();
    SceneObject* strip = Scene::CreateObject("Strip", node);
    strip->GetNode().SetLocalScale({3.0f, 1.0f, StripStartLength});
    b->SetSprites(line, strip->AddComponent<Sprite>());

    SceneObject* sensor = Scene::CreateObject("Sensor", node);
    auto* box = sensor->AddComponent<BoxCollider>();
    box->SetCenter({0.0f, 1.0f, 5.0f});
    box->SetSize({3.0f, 2.0f, 10.0f});
    SceneObject* fence = Scene::CreateObject("Fence", node);
    SceneObject* hologram = Scene::CreateObject("Hologram", node);
    SceneObject* end = Scene::CreateObject("End", node);
    end->GetNode().SetLocalPosition({0.0f, 0.0f, 12.0f});
    b->SetParts(sensor->AddComponent<BridgeTrigger>(), ClipOn(fence, FenceClip, 0.5f), &hologram->GetNode(),
                &end->GetNode());
    return b;
  }

  // A tractor root of that type at a world position, its collider tagged "Tractor" on a child;
  // with a body it can drive through the physics world. The tractor component stays off:
  // only its type matters here.
  static TestTractor* MakeTractor(int type, const glm::vec3& position, bool withBody = false) {
    SceneObject* root = Scene::CreateObject("Tractor" + std::to_string(type));
    root->GetNode().SetPosition(position);
    auto* tractor = root->AddComponent<TestTractor>();
    tractor->SetEnabled(false);
    tractor->SetType(type);
    if (withBody) root->AddComponent<RigidBody>()->SetUseGravity(false);
    SceneObject* hull = Scene::CreateObject("Hull", &root->GetNode());
    hull->SetTag("Tractor");
    hull->AddComponent<BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    return tractor;
  }
  static Node* Hull(Tractor* t) { return t->GetNode().Child(0); }

  static BridgeTrigger* Sensor(const Bridge* b) { return b->GetComponentInChildren<BridgeTrigger>(true); }
  static SceneObject* Part(const Bridge* b, const std::string& name) { return b->GetNode().Find(name)->Object(); }
  static ClipPlayer* OwnClip(const Bridge* b) { return b->GetComponent<ClipPlayer>(); }
  static ClipPlayer* BlockClip(const Bridge* b, int i) {
    return Part(b, "Block" + std::to_string(i))->GetComponent<ClipPlayer>();
  }
  static float Height(const Bridge* b, int i) {
    return Part(b, "Block" + std::to_string(i))->GetNode().LocalPosition().y;
  }
  // Destroyed: the strip has gone and the bridge's own clip plays.
  static bool Destroyed(const Bridge* b) {
    return !Part(b, "Strip")->ActiveSelf() && OwnClip(b)->IsPlaying(DestroyedClip);
  }
};

}  // namespace qr::test
