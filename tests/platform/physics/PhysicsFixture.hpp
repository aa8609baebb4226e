/*
 * Gives physics tests a fresh engine setup, helpers that build simple scene objects, and a shared
 * log of callbacks. SetUp registers the components and loads the fixture's layer table before a
 * test builds anything, because Box and Ball look their layers up by name. A test then runs
 * frames, during which each Listener appends to the log, and reads it with Take. TearDown shuts
 * the engine down first and clears the log last, so callbacks noted during shutdown don't reach
 * the next test.
 */
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace qr::test {

// Every physics callback of every Listener, as "listener:Hook:other object", in call order.
inline std::vector<std::string>& Events() {
  // A local static of an inline function is one object for the whole program, so every source file
  // that includes this header shares the log.
  static std::vector<std::string> events;
  return events;
}

// Records its physics callbacks; Reaction runs after recording, for tests that act inside one.
class Listener : public Behaviour {
  QR_COMPONENT(Listener)
 public:
  std::function<void(const std::string& hook, Collider& other)> Reaction;
  void OnTriggerEnter(Collider& o) override { Note("TriggerEnter", o); }
  void OnTriggerStay(Collider& o) override { Note("TriggerStay", o); }
  void OnTriggerExit(Collider& o) override { Note("TriggerExit", o); }
  void OnCollisionEnter(Collider& o) override { Note("CollisionEnter", o); }
  void OnCollisionStay(Collider& o) override { Note("CollisionStay", o); }
  void OnCollisionExit(Collider& o) override { Note("CollisionExit", o); }

 private:
  void Note(const std::string& hook, Collider& o) {
    // Noted before Reaction runs, so whatever Reaction sets off lands later in the log than its
    // cause.
    Events().push_back(Object()->Name() + ":" + hook + ":" + o.Object()->Name());
    if (Reaction) Reaction(hook, o);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // 0.02 s, so Frames(50) covers one second.
  static constexpr float Step = 1.0f / 50.0f;

  void SetUp() override {
    RegisterPhysicsComponents();
    ComponentRegistry::Register<Listener>();
    Physics::LoadLayers(std::string(QR_TEST_FIXTURES) + "/layers.json");
    Physics::SetGravity(glm::vec3(0.0f, -9.81f, 0.0f));
    Events().clear();
  }
  void TearDown() override {
    Engine::Shutdown();
    Events().clear();
  }

  // One frame of exactly one fixed step.
  static void Frame() { Engine::Frame(Step); }
  static void Frames(int n) { Engine::RunFrames(n, Step); }
  // Empties the log as it reads it, so a second call returns only what came in between.
  static std::vector<std::string> Take() {
    auto e = Events();
    Events().clear();
    return e;
  }
  static int Layer(const char* name) { return Physics::NameToLayer(name); }

  static SceneObject* Box(const std::string& name, const glm::vec3& pos, const glm::vec3& size, bool trigger = false,
                          Node* parent = nullptr, const char* layer = "Default") {
    SceneObject* o = Scene::CreateObject(name, parent);
    o->SetLayer(Layer(layer));
    // With a parent, pos is relative to it; without one, pos is in world space.
    if (parent) o->GetNode().SetLocalPosition(pos);
    else o->GetNode().SetPosition(pos);
    auto* c = o->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetTrigger(trigger);
    return o;
  }
  // A dynamic body: a root with a RigidBody and a sphere collider on the root itself.
  static SceneObject* Ball(const std::string& name, const glm::vec3& pos, float radius = 0.5f,
                           const char* layer = "Body") {
    SceneObject* o = Scene::CreateObject(name);
    o->SetLayer(Layer(layer));
    o->GetNode().SetPosition(pos);
    o->AddComponent<RigidBody>();
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    return o;
  }
};

}  // namespace qr::test
