/*
 * Gives the scene tests a shared setup in which component hooks append text to one list, which the
 * tests compare with the order they expect. Both component classes are registered and the list
 * emptied before each test; afterwards the engine is shut down and the list emptied again.
 */
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"

namespace qr::test {

// Every hook call of every Recorder, as "name:Hook", in call order.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// A behaviour that writes its hooks into Calls().
class Recorder : public Behaviour {
  QR_COMPONENT(Recorder)
 public:
  // AddComponent on an active object runs Awake and OnEnable before the caller can set this, so
  // those two log as "r:Awake" and "r:OnEnable".
  std::string Label = "r";
  Recorder* Friend = nullptr;
  SceneObject* Target = nullptr;
  std::vector<Recorder*> Others;
  int Number = 0;
  void Fields(FieldVisitor& v) override {
    v.Field("Label", Label);
    v.Field("Friend", Friend);
    v.Field("Target", Target);
    v.Field("Others", Others);
    v.Field("Number", Number);
  }
  void Awake() override { Calls().push_back(Label + ":Awake"); }
  void OnEnable() override { Calls().push_back(Label + ":OnEnable"); }
  void Start() override { Calls().push_back(Label + ":Start"); }
  void Update() override { Calls().push_back(Label + ":Update"); }
  void OnDisable() override { Calls().push_back(Label + ":OnDisable"); }
  void OnDestroy() override { Calls().push_back(Label + ":OnDestroy"); }
};

// A component with no hooks at all: costs nothing per frame.
class Idle : public Component {
  QR_COMPONENT(Idle)
 public:
  int Value = 0;
  glm::vec3 Offset{0.0f};
  void Fields(FieldVisitor& v) override {
    v.Field("Value", Value);
    v.Field("Offset", Offset);
  }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComponentRegistry::Register<Recorder>();
    ComponentRegistry::Register<Idle>();
    Calls().clear();
  }
  void TearDown() override {
    // Comes before the list is cleared, so hooks run by the shutdown cannot leak into the next
    // test.
    Engine::Shutdown();
    Templates::Clear();
    Calls().clear();
  }
  static std::vector<std::string> Take() {
    // Plain auto copies; a reference would be emptied by the clear below.
    auto c = Calls();
    Calls().clear();
    return c;
  }
  // Sixty default frames run 50 fixed steps of 0.02 s, so a single one may run none.
  static void Frame(float dt = 1.0f / 60.0f) { Engine::Frame(dt); }
};

}  // namespace qr::test
