// The game's worst physics case: six stone fields of 75 x 75 small static blocks (33,750) over
// six platform boxes, four tractors driving across with a sensor in front that takes every
// block it enters, a downward ray per tractor every 0.5 s, 15 groups of 56 blocks switched off
// and on every frame, and taken blocks growing back as in play: every 5 s, once more than
// 1,000 wait, the 150 taken first come back from 2.4 below and rise over 20 to 39 steps.
// Then whole levels as play has them: the six fields made switched off, revealed 500 blocks a
// step while the tractors drive into them, swept for 5 s, and the scene cleared for the next.
// Last, Bullet's broadphase alone as play feeds it, Bullet's own against the game's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "platform/core/Application.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/LeanBroadphase.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/RigidBody.hpp"

namespace qr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Fields = 6;
constexpr int Side = 75;
constexpr float Voxel = 0.2f;
constexpr float FieldLength = Side * Voxel;        // 15 units
constexpr float PlatformPitch = FieldLength + 10;  // field plus the gap a bridge spans
constexpr int SwitchedGroups = 15;
constexpr int GroupSize = 56;  // 7 x 8 blocks
constexpr int RegrowPeriod = 250;  // steps: 5 s
constexpr std::size_t RegrowWaiting = 1000;
constexpr std::size_t RegrowCount = 150;
constexpr float RegrowDepth = 2.4f;

// Blocks taken and waiting to grow back (oldest first), and those growing.
struct Regrowth {
  struct Rising {
    Collider* Block;
    float Top;  // its place in the field
    int Step;
    int Steps;
  };
  std::vector<Collider*> Waiting;
  std::vector<Rising> Growing;
  int Regrown = 0;
};

Regrowth& Regrowing() {
  static Regrowth r;
  return r;
}

// Takes every block its sensor enters, as the pickup sensor does; like it, it takes the trigger
// contacts of blocks only, so its sensor over the platforms is not computed.
class Scoop : public Behaviour {
  QR_COMPONENT(Scoop)
 public:
  int Taken = 0;
  bool Regrows = true;  // taken blocks wait to grow back
  const char* TriggerTag() const override { return "Chunk"; }
  void OnTriggerEnter(Collider& other) override {
    if (other.CompareTag("Chunk") && other.Enabled()) {
      other.SetEnabled(false);
      if (Regrows) Regrowing().Waiting.push_back(&other);
      ++Taken;
    }
  }
};

struct World {
  std::vector<RigidBody*> Tractors;
  std::vector<Scoop*> Scoops;
  std::vector<std::vector<BoxCollider*>> Groups;
  double BuildMs = 0, SettleMs = 0;
  int Frame = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// A set of step times as the counters NAME_median_ms, NAME_p99_ms and NAME_max_ms.
void Spread(benchmark::State& state, const std::string& name, const std::vector<double>& ms) {
  state.counters[name + "_median_ms"] = Median(ms);
  state.counters[name + "_p99_ms"] = Quantile(ms, 0.99);
  state.counters[name + "_max_ms"] = Quantile(ms, 1.0);
}

// The six platforms and fields and the four tractors. Unless revealed, the blocks start
// switched off (a field's blocks wait so until the field is shown) and are listed in blocks.
void MakeScene(World* w, bool revealed, std::vector<BoxCollider*>* blocks) {
  const int chunk = Physics::NameToLayer("Chunk"), ground = Physics::NameToLayer("Ground"),
            tractor = Physics::NameToLayer("Tractor"), sensor = Physics::NameToLayer("TractorSensor");

  for (int f = 0; f < Fields; ++f) {
    float z0 = static_cast<float>(f) * PlatformPitch;
    SceneObject* platform = Scene::CreateObject("platform" + std::to_string(f));
    platform->SetLayer(ground);
    // Long enough to reach the next platform: the benchmark has no bridges.
    platform->GetNode().SetPosition(glm::vec3(0, -0.6f, z0 + PlatformPitch * 0.5f));
    platform->AddComponent<BoxCollider>()->SetSize(glm::vec3(FieldLength + 2, 1, PlatformPitch));
    SceneObject* field = Scene::CreateObject("field" + std::to_string(f));
    field->GetNode().SetPosition(glm::vec3(-FieldLength * 0.5f, -0.1f, z0));
    // Groups of 7 x 8 blocks; the first groups of each field are the switched ones.
    for (int gz = 0; gz * 8 < Side; ++gz)
      for (int gx = 0; gx * 7 < Side; ++gx) {
        SceneObject* group = Scene::CreateObject("group", &field->GetNode());
        std::vector<BoxCollider*> cols;
        for (int z = gz * 8; z < std::min(Side, gz * 8 + 8); ++z)
          for (int x = gx * 7; x < std::min(Side, gx * 7 + 7); ++x) {
            SceneObject* c = Scene::CreateObject("chunk", &group->GetNode());
            c->SetTag("Chunk");
            c->SetLayer(chunk);
            c->GetNode().SetLocalPosition(glm::vec3((static_cast<float>(x) + 0.5f) * Voxel, 0,
                                                    (static_cast<float>(z) + 0.5f) * Voxel));
            auto* box = c->AddComponent<BoxCollider>();
            box->SetSize(glm::vec3(Voxel));
            if (!revealed) {
              box->SetEnabled(false);
              blocks->push_back(box);
            }
            cols.push_back(box);
          }
        if (cols.size() == GroupSize && static_cast<int>(w->Groups.size()) < SwitchedGroups && gz % 3 == 1)
          w->Groups.push_back(cols);
      }
  }
  for (int i = 0; i < 4; ++i) {
    SceneObject* root = Scene::CreateObject("tractor" + std::to_string(i));
    root->SetLayer(tractor);
    root->GetNode().SetPosition(glm::vec3(-6.0f + 4.0f * static_cast<float>(i), 0.35f, 1.0f));
    auto* rb = root->AddComponent<RigidBody>();
    rb->SetLocks(LockRotation);
    w->Tractors.push_back(rb);
    w->Scoops.push_back(root->AddComponent<Scoop>());
    SceneObject* hull = Scene::CreateObject("hull", &root->GetNode());
    hull->SetTag("Tractor");
    hull->SetLayer(tractor);
    hull->AddComponent<BoxCollider>()->SetSize(glm::vec3(1.0f, 0.6f, 1.4f));
    SceneObject* scoop = Scene::CreateObject("scoop", &root->GetNode());
    scoop->SetTag("Tractor");
    scoop->SetLayer(sensor);
    scoop->GetNode().SetLocalPosition(glm::vec3(0, -0.25f, 0.9f));
    auto* sb = scoop->AddComponent<BoxCollider>();
    sb->SetSize(glm::vec3(1.2f, 0.4f, 0.4f));
    sb->SetTrigger(true);
  }
}

World& Build() {
  static World* w = nullptr;
  if (w) return *w;
  w = new World();
  Application::SetContentDir(QR_CONTENT_DIR);
  RegisterPhysicsComponents();
  auto t0 = Clock::now();
  MakeScene(w, true, nullptr);
  PhysicsWorld::Instance().Sync();
  auto t1 = Clock::now();
  Physics::Prepare();
  auto t2 = Clock::now();
  w->BuildMs = Ms(t1 - t0);
  w->SettleMs = Ms(t2 - t1);
  return *w;
}

// Tractors drive along +z at 5 units/s; at the far end one comes back to the start, a lane over.
void Drive(World& w) {
  for (std::size_t i = 0; i < w.Tractors.size(); ++i) {
    RigidBody* rb = w.Tractors[i];
    glm::vec3 p = rb->GetNode().Position();
    if (p.z > Fields * PlatformPitch - 2) {
      float x = p.x + 1.3f;
      if (x > FieldLength * 0.5f - 1) x -= FieldLength - 2;
      rb->GetNode().SetPosition(glm::vec3(x, 0.35f, 1.0f));
    }
    glm::vec3 v = rb->Velocity();
    rb->SetVelocity(glm::vec3(0, std::clamp(v.y, -3.0f, 0.0f), 5.0f));
  }
}

void Switch(World& w) {
  bool on = (w.Frame % 2) == 1;
  for (auto& g : w.Groups)
    for (BoxCollider* c : g) c->SetEnabled(on);
}

// The oldest taken blocks come back from below and rise a little each step, as in play.
void Regrow(World& w) {
  Regrowth& r = Regrowing();
  if (w.Frame % RegrowPeriod == 0 && r.Waiting.size() > RegrowWaiting) {
    for (std::size_t i = 0; i < RegrowCount; ++i) {
      Collider* c = r.Waiting[i];
      Node& n = c->GetNode();
      glm::vec3 p = n.Position();
      n.SetPosition(glm::vec3(p.x, p.y - RegrowDepth, p.z));
      c->SetEnabled(true);
      r.Growing.push_back({c, p.y, 0, 20 + static_cast<int>((i * 7) % 20)});
    }
    r.Waiting.erase(r.Waiting.begin(), r.Waiting.begin() + RegrowCount);
  }
  for (auto& g : r.Growing) {
    ++g.Step;
    Node& n = g.Block->GetNode();
    glm::vec3 p = n.Position();
    const float t = std::min(1.0f, static_cast<float>(g.Step) / static_cast<float>(g.Steps));
    n.SetPosition(glm::vec3(p.x, g.Top - RegrowDepth * (1.0f - t), p.z));
  }
  const std::size_t before = r.Growing.size();
  std::erase_if(r.Growing, [](const Regrowth::Rising& g) { return g.Step >= g.Steps; });
  r.Regrown += static_cast<int>(before - r.Growing.size());
}

void BM_WorstCaseFixedStep(benchmark::State& state) {
  World& w = Build();
  PhysicsWorld& world = PhysicsWorld::Instance();
  const float dt = Time::FixedDeltaTime();
  std::vector<double> steps, switching, rays, toggles, inPlay;
  for (auto _ : state) {
    Drive(w);
    auto a = Clock::now();
    Switch(w);
    Regrow(w);
    auto a2 = Clock::now();
    world.Sync();  // the switching's own cost, apart from the step
    auto b = Clock::now();
    toggles.push_back(Ms(a2 - a));
    world.Step(dt);
    auto c = Clock::now();
    if (w.Frame % 25 == 0) {
      for (RigidBody* rb : w.Tractors)
        benchmark::DoNotOptimize(Physics::Raycast(rb->GetNode().Position(), glm::vec3(0, -1, 0), 30.0f));
      rays.push_back(Ms(Clock::now() - c));
    }
    ++w.Frame;
    switching.push_back(Ms(b - a));
    steps.push_back(Ms(c - b));
    inPlay.push_back(Ms(c - a2));
    state.SetIterationTime(std::chrono::duration<double>(c - b).count());
  }
  int taken = 0;
  for (Scoop* s : w.Scoops) taken += s->Taken;
  state.counters["step_median_ms"] = Median(steps);
  state.counters["step_p90_ms"] = Quantile(steps, 0.9);
  state.counters["step_max_ms"] = Quantile(steps, 1.0);
  // What a fixed step costs in play: taking in the moves and switches, then the step.
  Spread(state, "play_step", inPlay);
  state.counters["regrown"] = Regrowing().Regrown;
  state.counters["switch_median_ms"] = Median(switching);
  state.counters["toggle_median_ms"] = Median(toggles);
  state.counters["rays4_median_ms"] = Median(rays);
  state.counters["build_ms"] = w.BuildMs;
  state.counters["settle_ms"] = w.SettleMs;
  state.counters["blocks_taken"] = taken;
  state.counters["objects"] = static_cast<double>(world.CollisionObjectCount());
  state.counters["pairs"] = static_cast<double>(world.OverlappingPairCount());
}
BENCHMARK(BM_WorstCaseFixedStep)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMillisecond);

constexpr int RevealPerStep = 500;  // as a field is shown in play
constexpr int SweepSteps = 250;     // 5 s

// One level per iteration: made, revealed while driven into, swept, and cleared. The times are
// of whole fixed steps (taking in the changes, then the step); the clear is timed with the next
// level's first step, which lets the old colliders go.
void BM_LevelsRevealedSweptAndCleared(benchmark::State& state) {
  Application::SetContentDir(QR_CONTENT_DIR);
  RegisterPhysicsComponents();
  Scene::Clear(false);
  PhysicsWorld& world = PhysicsWorld::Instance();
  const float dt = Time::FixedDeltaTime();
  std::vector<double> reveal, sweep, clear;
  int taken = 0, levels = 0;
  std::size_t objects = 0;
  for (auto _ : state) {
    World w;
    std::vector<BoxCollider*> blocks;
    MakeScene(&w, false, &blocks);
    for (Scoop* s : w.Scoops) s->Regrows = false;
    auto timed = [&](std::vector<double>& into) {
      Drive(w);
      auto a = Clock::now();
      world.Step(dt);
      into.push_back(Ms(Clock::now() - a));
      ++w.Frame;
    };
    for (std::size_t next = 0; next < blocks.size();) {
      for (int k = 0; k < RevealPerStep && next < blocks.size(); ++k) blocks[next++]->SetEnabled(true);
      timed(reveal);
    }
    objects = world.CollisionObjectCount();
    for (int i = 0; i < SweepSteps; ++i) timed(sweep);
    for (Scoop* s : w.Scoops) taken += s->Taken;
    ++levels;
    auto c = Clock::now();
    Scene::Clear(false);
    world.Step(dt);
    clear.push_back(Ms(Clock::now() - c));
  }
  Spread(state, "reveal_step", reveal);
  Spread(state, "sweep_step", sweep);
  state.counters["clear_and_step_ms"] = Median(clear);
  state.counters["blocks_taken_per_level"] = static_cast<double>(taken) / std::max(1, levels);
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LevelsRevealedSweptAndCleared)->Iterations(4)->Unit(benchmark::kMillisecond);

// A level's fixed entries outside the fields (platform parts, bridge planks, rocks: about 2,900
// in the seed-7 run), some in heaps, and eight moving ones (four tractors and their sensors)
// wandering among them at about a tenth a step. One iteration is one step: every moving entry's
// bounds set, then the broadphase's pass, as Bullet's world does them.
template <class Broadphase>
void BM_BroadphaseMovesAmongFixedEntries(benchmark::State& state) {
  constexpr int FixedEntries = 3000;
  constexpr int Movers = 8;
  btHashedOverlappingPairCache pairs;
  Broadphase broadphase(&pairs);
  broadphase.m_fupdates = 0;  // as the game sets it
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < FixedEntries; ++i) {
    const btVector3 at = i % 3 == 0 ? btVector3(10.0f * static_cast<float>(i % 10), 0, 10.0f * static_cast<float>(i % 7)) +
                                          btVector3(unit(rng), unit(rng), unit(rng)) * 2.0f
                                    : btVector3(unit(rng) * 100, unit(rng) * 2, unit(rng) * 70);
    const btVector3 half = btVector3(0.2f, 0.2f, 0.2f) + btVector3(unit(rng), unit(rng), unit(rng)) * 0.8f;
    broadphase.createProxy(at - half, at + half, BOX_SHAPE_PROXYTYPE, nullptr, 2, 1, nullptr);
  }
  for (int k = 0; k < 3; ++k) broadphase.calculateOverlappingPairs(nullptr);
  std::vector<btBroadphaseProxy*> movers;
  std::vector<btVector3> at, velocity;
  const btVector3 half(1.0f, 0.6f, 1.5f);
  for (int m = 0; m < Movers; ++m) {
    at.emplace_back(unit(rng) * 100, 0.5f, unit(rng) * 70);
    velocity.emplace_back(0.1f, 0, 0);
    movers.push_back(broadphase.createProxy(at.back() - half, at.back() + half, BOX_SHAPE_PROXYTYPE, nullptr, 1, 3, nullptr));
  }
  long moves = 0;
  for (auto _ : state) {
    for (int m = 0; m < Movers; ++m) {
      velocity[m] = (velocity[m] + btVector3(unit(rng) - 0.5f, 0, unit(rng) - 0.5f) * 0.02f).normalized() * 0.1f;
      at[m] += velocity[m];
      if (at[m].x() < 0 || at[m].x() > 100 || at[m].z() < 0 || at[m].z() > 70) velocity[m] = -velocity[m];
      broadphase.setAabb(movers[static_cast<std::size_t>(m)], at[m] - half, at[m] + half, nullptr);
      ++moves;
    }
    broadphase.calculateOverlappingPairs(nullptr);
  }
  state.counters["moves_per_step"] = static_cast<double>(moves) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["pairs"] = pairs.getNumOverlappingPairs();
}
BENCHMARK_TEMPLATE(BM_BroadphaseMovesAmongFixedEntries, btDbvtBroadphase)->Iterations(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_BroadphaseMovesAmongFixedEntries, LeanBroadphase)->Iterations(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
