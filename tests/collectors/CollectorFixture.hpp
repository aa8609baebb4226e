/*
 * Builds fully wired collectors in a running scene and records what they do, so that tests can
 * drive and inspect them. A test makes a collector, steps time with Frame or RunSeconds and reads
 * the result through lookups among the collector's children. The hook overrides of
 * RecordingCollector write to Calls and then run Probe. SetUp and TearDown set and clear engine
 * state that is shared by the whole process, so a fixture that overrides them has to call these
 * versions too.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collectors/ChunksCollector.hpp"
#include "collectors/CollectorComponents.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiComponents.hpp"
#include "stone/PlatformCourse.hpp"

namespace qr::test {

// The smallest kind of collector: writes the name of every hook it is given into Calls and
// lets a test look at the collector from inside a hook.
class RecordingCollector : public ChunksCollector {
  QR_COMPONENT(RecordingCollector)
 public:
  std::vector<std::string> Calls;
  std::function<void(const std::string&)> Probe;

  // Hook calls with this name.
  int Count(const std::string& hook) const {
    int n = 0;
    for (const std::string& c : Calls) n += c == hook ? 1 : 0;
    return n;
  }

  // Calls and Probe are not visited: they belong to the test and are no settings of the collector.
  void Fields(FieldVisitor& v) override { ChunksCollector::Fields(v); }

 protected:
  void InheritedChunkCollected() override { Record("ChunkCollected"); }
  void InheritedRefreshVisuals() override { Record("RefreshVisuals"); }
  void InheritedComplete() override { Record("Complete"); }
  void InheritedVisualizeComplete() override { Record("VisualizeComplete"); }
  void InheritedStart() override { Record("Start"); }
  void InheritedInit() override { Record("Init"); }

 private:
  void Record(const std::string& hook) {
    // Recorded before the probe runs, so a probe that reads Calls or Count finds the current hook
    // included.
    Calls.push_back(hook);
    // Calling an empty std::function throws, so tests that set no probe depend on this check.
    if (Probe) Probe(hook);
  }
};

// Collectors with their full content (counter, clip, zone, pivot, fireworks, colours), in play.
class CollectorTest : public ::testing::Test {
 protected:
  // Indexed by collector type: types 0 to 3 have a colour and higher ones have none.
  static inline const std::vector<glm::vec4> TypeColours{
      {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};

  void SetUp() override {
    Application::SetPlaying(true);
    RegisterCoreComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterCollectorComponents();
    // The fixed seed keeps draws made through Random the same from run to run.
    Random::InitState(4321);
  }
  void TearDown() override {
    // A test may have switched play off, so it is put back here before the engine shuts down.
    Application::SetPlaying(true);
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
  }

  // A collector object with every part a level's collector has.
  RecordingCollector* MakeCollector(int required, const glm::vec3& position = {},
                                    const std::string& name = "Collector") {
    return MakeCollectorOf<RecordingCollector>(required, position, name);
  }
  // The same parts around a collector of kind T.
  template <class T>
  T* MakeCollectorOf(int required, const glm::vec3& position = {}, const std::string& name = "Collector") {
    // The parts are connected after the component is added but before any frame, so Start finds
    // them in place. T needs the setters of ChunksCollector.
    SceneObject* o = Scene::CreateObject(name);
    o->GetNode().SetPosition(position);
    auto* c = o->AddComponent<T>();
    c->SetRequiredChunks(required);

    SceneObject* counter = Scene::CreateObject("Counter", &o->GetNode());
    auto* background = counter->AddComponent<Image>();
    ClipPlayer* clip = ClipOn(counter, "CounterPop", 0.5f);
    auto* text = Scene::CreateObject("Score", &counter->GetNode())->AddComponent<Text>();
    c->SetCounter(background, text, clip);

    SceneObject* zone = Scene::CreateObject("Zone", &o->GetNode());
    // Zone and pivot differ in height and depth, so a test can tell which of the two a position
    // came from.
    zone->GetNode().SetLocalPosition({0.0f, 0.05f, -2.0f});
    SceneObject* pivot = Scene::CreateObject("Pivot", &o->GetNode());
    pivot->GetNode().SetLocalPosition({0.0f, 3.0f, 1.0f});
    c->SetZone(zone->AddComponent<Sprite>(), &pivot->GetNode());

    // A third effect that completion leaves alone.
    for (int i = 0; i < 3; ++i) {
      auto* firework =
          Scene::CreateObject("Firework" + std::to_string(i), &o->GetNode())->AddComponent<ParticleEffect>();
      firework->Burst = 5;
      // The order counts: completion plays entries 0 and 1, and tests index the result of
      // Fireworks in the same order.
      c->FireworkPSs().push_back(firework);
    }
    c->Colors() = TypeColours;
    return c;
  }

  static void Frame(float dt = 1.0f / 60.0f) { Engine::Frame(dt); }
  static void RunSeconds(float seconds, float dt) {
    // The half step absorbs rounding in the summed t: 2 s in steps of 1/60 s gives 120 frames,
    // even if t then lands slightly below 2.
    for (float t = 0.0f; t + dt * 0.5f < seconds; t += dt) Frame(dt);
  }

  // A clip player on o whose default clip is the one named, of that length.
  static ClipPlayer* ClipOn(SceneObject* o, const std::string& name, float length) {
    auto* clips = o->AddComponent<ClipPlayer>();
    AnimationClip clip;
    clip.Name = name;
    clip.Length = length;
    clips->AddClip(clip);
    clips->SetDefaultClip(name);
    return clips;
  }

  // Searching the children by component type works for a copy as well as for the original, as long
  // as the collector has a single Text below it.
  static Text* Score(const ChunksCollector* c) { return c->GetComponentInChildren<Text>(true); }
  static std::string Shown(const ChunksCollector* c) { return Score(c)->GetText(); }
  static Sprite* Zone(const ChunksCollector* c) { return c->GetComponentInChildren<Sprite>(true); }
  static Image* Background(const ChunksCollector* c) { return c->GetComponentInChildren<Image>(true); }
  static ClipPlayer* Clip(const ChunksCollector* c) { return c->GetComponentInChildren<ClipPlayer>(true); }
  static std::vector<ParticleEffect*> Fireworks(const ChunksCollector* c) {
    return c->GetComponentsInChildren<ParticleEffect>(true);
  }
};

}  // namespace qr::test
