/*
 * Builds a small level in code for the tractor tests, with no stored scene behind it. SetUp
 * readies the component types, layers, materials and level objects, and a test then adds tractors,
 * chunks and collectors through the Make helpers and moves time on with Frame or RunSeconds.
 * RecordingTractor turns the hooks of the base class into a list of strings, so a test can check
 * both which hooks ran and in what order. The scene holds what the helpers create, and TearDown
 * takes it all down, so the pointers handed out are good for one test only.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "collectors/Bridge.hpp"
#include "collectors/ChunksCollector.hpp"
#include "collectors/Statue.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "platform/core/Time.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Animator.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiComponents.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/Pifagor.hpp"
#include "stone/Chunk.hpp"
#include "stone/ChunkMaster.hpp"
#include "stone/PlatformCourse.hpp"
#include "tractors/Cargo.hpp"
#include "tractors/Tractor.hpp"
#include "tractors/TractorCollider.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorRaycaster.hpp"
#include "tractors/TractorTrigger.hpp"
#include "tractors/TractorsComponents.hpp"

namespace qr::test {

// The smallest concrete tractor: writes every hook it is given into Calls, and lets a test
// listen to its SendingChunksEnd.
class RecordingTractor : public Tractor {
  QR_COMPONENT(RecordingTractor)
 public:
  std::vector<std::string> Calls;
  // Also subscribes to the level's end from the start hook, as the player's tractor does.
  bool ListenToLevelEnd = false;

  // Matches whole entries. Hooks recorded with a number must be asked for with it: "ChunkTaken"
  // does not count an entry "ChunkTaken:3".
  int Count(const std::string& hook) const {
    int n = 0;
    for (const std::string& c : Calls) n += c == hook ? 1 : 0;
    return n;
  }
  void Fields(FieldVisitor& v) override { Tractor::Fields(v); }
  // Writes the counter alone: no hook runs and no cargo cell is filled.
  void SetCarried(int count) { _collectedChunks = count; }
  TractorMover* Mover() const { return _mover; }

 protected:
  void CallCustomStart() override {
    Calls.push_back("Start");
    // The count is read when the event fires, not when the listener is added, so the entry shows
    // what the tractor still carries at that moment.
    SendingChunksEnd.Subscribe([this] { Calls.push_back("SendingChunksEnd:" + std::to_string(_collectedChunks)); });
    // Read once, in the start hook, so a test has to set the flag before the tractor starts.
    if (ListenToLevelEnd)
      LevelMaster::Instance()->LevelCompleted.Subscribe([this](bool) {
        // The flag belongs to the base class. If it is already set when this listener runs, the
        // base has handled the level's end first, and the entry records that order.
        Calls.push_back(std::string("LevelEnd:") + (_levelCompleted ? "after base" : "before base"));
      });
  }
  void CalledCustomUpdate() override { Calls.push_back("Update"); }
  // The number is the base's count as the hook sees it, which lets a test tell whether the base
  // changes the count before or after calling the hook.
  void CustomChunkTaken() override { Calls.push_back("ChunkTaken:" + std::to_string(_collectedChunks)); }
  void CustomChunkGiven() override { Calls.push_back("ChunkGiven:" + std::to_string(_collectedChunks)); }
  void CustomDie() override { Calls.push_back("Die"); }
  void CustomRespawn() override { Calls.push_back("Respawn"); }
};

// A collector that does nothing beyond the base.
class PlainCollector : public ChunksCollector {
  QR_COMPONENT(PlainCollector)
 public:
  // Goes up by one for each call of the collected hook, whatever the base does with the chunk.
  int Deliveries = 0;

 protected:
  void InheritedChunkCollected() override { ++Deliveries; }
  void InheritedRefreshVisuals() override {}
  void InheritedComplete() override {}
  void InheritedVisualizeComplete() override {}
  void InheritedStart() override {}
  void InheritedInit() override {}
};

// The parts of one test tractor.
struct TestTractor {
  // These are plain pointers into the scene and own nothing. They must not be used once Root is
  // destroyed or the engine is shut down.
  SceneObject* Root = nullptr;
  RecordingTractor* Core = nullptr;  // the recording tractor, when the test made one
  Tractor* Base = nullptr;
  TractorMover* Mover = nullptr;
  TractorTrigger* Trigger = nullptr;
  TractorCollider* Contact = nullptr;
  TractorRaycaster* Ray = nullptr;
  Cargo* Load = nullptr;
  RigidBody* Body = nullptr;
  Collider* Solid = nullptr;
  Collider* Pickup = nullptr;
  Animator* Anim = nullptr;
  ParticleEffect* DieEffect = nullptr;
  std::vector<ParticleEffect*> Farming;
  std::vector<ParticleEffect*> Flying;
};

// A small level in play: the level master, the count label, the material registry, and
// whatever tractors, chunks and collectors a test adds; frames of one fixed physics step.
class TractorTest : public ::testing::Test {
 protected:
  static constexpr float Step = 1.0f / 50.0f;

  void SetUp() override {
    Application::SetContentDir(QR_CONTENT_DIR);
    Application::SetPlaying(true);
    RegisterCoreComponents();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterTractorsComponents();
    // Has to come before any tractor, chunk or collector is made, because the helpers look their
    // layers up by name.
    Physics::LoadLayers(std::string(QR_CONTENT_DIR) + "/physics/layers.json");
    Physics::SetGravity({0.0f, -9.81f, 0.0f});
    // A fixed seed makes the random draws of a test the same on every run.
    Random::InitState(77);
    // The test's name and the process id together keep tests that run at the same time out of each
    // other's saved files.
    _dir = std::filesystem::temp_directory_path() /
           ("qr_tractors_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
    FileSystem::SetPersistentDataPath(_dir.string());
    // The log writes into a member of this fixture, so TearDown must detach it before the vector
    // goes away.
    Log::Capture(&LogLines);

    // The materials are stored under the same names that the chunk master lists below, with the
    // number at the end matching the place in its list.
    for (int i = 0; i < 4; ++i) {
      const std::string name = "Cargo" + std::to_string(i);
      AssetStore<Material>::Add(name, std::make_unique<Material>(name, glm::vec4(1.0f), true));
    }
    SceneObject* registry = Scene::CreateObject("Chunk Master");
    Materials = registry->AddComponent<ChunkMaster>();
    for (int i = 0; i < 4; ++i) Materials->CargoMaterials().emplace_back("Cargo" + std::to_string(i));
    // Made before any tractor, as start hooks may reach for LevelMaster::Instance().
    Level = Scene::CreateObject("Level Master")->AddComponent<LevelMaster>();
    FullnessText = Scene::CreateObject(Tractor::FullnessTextName)->AddComponent<Text>();
  }
  void TearDown() override {
    // The engine goes down first, while the materials and the log buffer that its objects may
    // still use exist. The directory is removed last.
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
    AssetStore<Material>::Clear();
    Log::Capture(nullptr);
    FileSystem::SetPersistentDataPath("");
    std::filesystem::remove_all(_dir);
  }

  static void Frame(float dt = Step) { Engine::Frame(dt); }
  static void RunSeconds(float seconds, float dt = Step) {
    // The half step absorbs rounding in the summed time. For 0.1 seconds at 0.02 a step, the fifth
    // frame starts at about 0.08 and a sixth is refused at about 0.10, even if the sum falls a
    // little short. Zero seconds run no frame.
    for (float t = 0.0f; t + dt * 0.5f < seconds; t += dt) Frame(dt);
  }

  static SceneObject* Child(const std::string& name, SceneObject* parent, const glm::vec3& local = {}) {
    SceneObject* o = Scene::CreateObject(name, &parent->GetNode());
    o->GetNode().SetLocalPosition(local);
    return o;
  }
  static ParticleEffect* Effect(const std::string& name, SceneObject* parent) {
    auto* e = Child(name, parent)->AddComponent<ParticleEffect>();
    e->Burst = 1;
    return e;
  }

  // A tractor of type `type` standing at position, with `cells` cargo cells stacked upwards.
  // The body is gravity-free unless told, so that a test decides when it falls. C is the
  // tractor class on the root.
  template <class C = RecordingTractor>
  TestTractor MakeTractor(int type, const glm::vec3& position = {}, int cells = 8, bool gravity = false) {
    TestTractor t;
    t.Root = Scene::CreateObject("Tractor" + std::to_string(type));
    t.Root->GetNode().SetPosition(position);
    // Tractors of every type get the "Tractor" layer here, whereas the base level puts types 1 to
    // 3 on "EnemyTractor".
    t.Root->SetLayer(Physics::NameToLayer("Tractor"));
    t.Body = t.Root->AddComponent<RigidBody>();
    t.Body->SetUseGravity(gravity);
    // With rotation locked, contacts can push the body but not tip it over, so the ray and the
    // pickup keep their places around it.
    t.Body->SetLocks(LockRotation);
    t.Mover = t.Root->AddComponent<TractorMover>();
    t.Trigger = t.Root->AddComponent<TractorTrigger>();
    t.Contact = t.Root->AddComponent<TractorCollider>();
    // Added after the mover, trigger and contact, so those are already on the object whenever the
    // tractor class looks for them.
    t.Base = t.Root->AddComponent<C>();
    // Null when C is not a RecordingTractor, as with TractorEnemy. Such tests go through Base
    // instead.
    t.Core = dynamic_cast<RecordingTractor*>(t.Base);
    t.Base->SetType(type);

    SceneObject* solid = Child("Body", t.Root);
    solid->SetTag("Tractor");
    solid->SetLayer(Physics::NameToLayer("Tractor"));
    auto* box = solid->AddComponent<BoxCollider>();
    box->SetSize({1.0f, 1.0f, 1.0f});
    t.Solid = box;
    // The body reaches from z -0.5 to 0.5 and the pickup from 0.5 to 1.5, so the sensor lies
    // directly in front of the solid box.
    SceneObject* pickup = Child("Pickup", t.Root, {0.0f, 0.0f, 1.0f});
    pickup->SetLayer(Physics::NameToLayer("TractorSensor"));
    auto* sensor = pickup->AddComponent<BoxCollider>();
    sensor->SetSize({1.0f, 1.0f, 1.0f});
    sensor->SetTrigger(true);
    t.Pickup = sensor;

    SceneObject* cargo = Child("Cargo", t.Root, {0.0f, 0.5f, -0.5f});
    t.Load = cargo->AddComponent<Cargo>();
    for (int i = 0; i < cells; ++i) {
      // Cells rise by 0.1 each: with the default eight, the last one sits 0.7 above the cargo node
      // and 1.2 above the root.
      SceneObject* cell = Child("Cell" + std::to_string(i), cargo, {0.0f, 0.1f * static_cast<float>(i), 0.0f});
      cell->AddComponent<MeshRenderer>()->SetMesh("Box");
      auto* clip = cell->AddComponent<ClipPlayer>();
      AnimationClip spawn;
      spawn.Name = Cargo::CellSpawnClip;
      // Lasts ten frames at the default step. The clip is given no curves, so only its name and
      // length matter.
      spawn.Length = 0.2f;
      clip->AddClip(spawn);
    }
    t.Ray = Child("Ray", t.Root, {0.0f, 1.0f, 0.0f})->AddComponent<TractorRaycaster>();
    // The ray sees the collector layer alone, so the tractor's own body and the chunks cannot
    // block it.
    t.Ray->SetLayerMask(Physics::LayerMask("Collector"));
    t.Anim = Child("Model", t.Root)->AddComponent<Animator>();
    // Created at the top of the scene and not under the tractor, so it neither moves with the root
    // nor goes when the root is destroyed.
    t.DieEffect = Scene::CreateObject("Die effect")->AddComponent<ParticleEffect>();
    for (int i = 0; i < 4; ++i) {
      t.Farming.push_back(Effect("Farming" + std::to_string(i), t.Root));
      t.Flying.push_back(Effect("Flying" + std::to_string(i), t.Root));
    }
    t.Trigger->FarmingPSs() = t.Farming;
    t.Trigger->FlyingPSs() = t.Flying;
    t.Base->SetParts(t.Load, t.Ray, nullptr, nullptr);
    t.Base->SetEffects(t.DieEffect, t.Anim);
    // The same two parameter names that the base level's animators are required to bind.
    t.Mover->SetAnimation(nullptr, t.Anim, "shaking", "strafing");
    return t;
  }

  // A chunk of `type`, shown and colliding, at position.
  static Chunk* MakeChunk(int type, const glm::vec3& position) {
    SceneObject* o = Scene::CreateObject("Chunk");
    o->SetTag(TractorTrigger::ChunkTag);
    o->SetLayer(Physics::NameToLayer("Chunk"));
    o->GetNode().SetPosition(position);
    o->AddComponent<MeshRenderer>()->SetMesh("Box");
    o->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    auto* chunk = o->AddComponent<Chunk>();
    chunk->SetType(type);
    return chunk;
  }

  // A shown chunk of `type` at position, handed to t's pickup as if it had entered it.
  static Chunk* Feed(const TestTractor& t, int type, const glm::vec3& position = {5.0f, 0.0f, 5.0f}) {
    Chunk* chunk = MakeChunk(type, position);
    // Gives the new chunk a frame in the level before it is shown. Every feed therefore also moves
    // the level on by one step.
    Frame();
    chunk->Show();
    // The pickup is called by hand, so no overlap is needed. The default position lies away from a
    // tractor at the origin, where physics does not report the same chunk a second time.
    t.Trigger->OnTriggerEnter(*chunk->GetComponent<Collider>());
    return chunk;
  }

  // A collector of `type` at position whose drop zone carries the collider the ray finds.
  template <class T = Bridge>
  static T* MakeCollector(int type, int required, const glm::vec3& position) {
    SceneObject* o = Scene::CreateObject("Collector" + std::to_string(type));
    o->GetNode().SetPosition(position);
    auto* c = o->AddComponent<T>();
    c->SetRequiredChunks(required);
    SceneObject* zone = Child("Zone", o);
    // The tag and the layer are both needed: the layer lets the ray's mask hit the zone, and the
    // tag marks it as a collector.
    zone->SetTag(TractorRaycaster::CollectorTag);
    zone->SetLayer(Physics::NameToLayer("Collector"));
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetSize({2.0f, 0.2f, 2.0f});
    // As a trigger the zone does not stop a tractor driving over it.
    box->SetTrigger(true);
    SceneObject* pivot = Child("Pivot", o, {0.0f, 3.0f, 0.0f});
    c->SetZone(zone->AddComponent<Sprite>(), &pivot->GetNode());
    // Init comes last, once the required count, the zone and the pivot are in place.
    c->Init(type);
    return c;
  }

  std::vector<std::string> LogLines;
  ChunkMaster* Materials = nullptr;
  LevelMaster* Level = nullptr;
  Text* FullnessText = nullptr;

 private:
  std::filesystem::path _dir;
};

}  // namespace qr::test
