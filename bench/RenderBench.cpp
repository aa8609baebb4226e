// Frame cost of drawing a six-platform level off screen (EGL, whatever GL the machine has),
// beside a bare loop that draws every chunk as an instanced cube and nothing else.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSettings.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiComponents.hpp"
#include "platform/ui/UiRect.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr {
namespace {

// Times frames of a synthetic level, with and without shadows and chunk removal, against a plain
// instanced draw of the same number of chunks. GameFrame builds a Level, draws until its groups
// are merged, then times the draws and reports renderer statistics; BareLoop fills and shuts down
// the scene itself. Both share one GL context, resized for each run, and both change the
// process-wide render settings, so they put the saved copy back. The scene is global too: each run
// must shut the engine down before the next one builds.
constexpr int Platforms = 6;
// Cells times Cell has to equal PlatformLength (75 * 0.2 = 15), because chunks are laid out from
// the first two while platform spacing and drop zones come from the length.
constexpr int Cells = 75;            // chunks along each side of a field
constexpr float Cell = 0.2f;         // chunk footprint
constexpr float PlatformLength = 15.0f;
constexpr float Gap = 10.0f;
constexpr int GroupsPerAxis = 10;

// Creation is tried once per process. A failure is remembered as a null pointer, so the message is
// printed once and each later caller must test for null. The 540 x 960 size is only a start;
// callers resize before they draw.
std::unique_ptr<OffscreenContext>& Context() {
  static std::unique_ptr<OffscreenContext> ctx;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string why;
    ctx = OffscreenContext::Create(540, 960, &why);
    if (!ctx) std::fprintf(stderr, "render_bench: no off-screen GL (%s)\n", why.c_str());
  }
  return ctx;
}

// Ownership moves into the store, so the pointer handed back is looked up by name afterwards and
// must not be deleted by the caller.
Material* AddMaterial(const std::string& name, glm::vec4 c, bool lit = true) {
  AssetStore<Material>::Add(name, std::make_unique<Material>(name, c, lit));
  return Material::Find(name);
}

// Height offset between -0.25 and 0.25 that varies from chunk to chunk, so the field is not flat.
// BuildLevel and BareLoop both use it, which keeps their chunk positions alike.
float Wave(float x, float z) { return 0.25f * std::sin(x * 0.8f) * std::cos(z * 0.6f); }

// Chunk fields in groups of about 56, four tractors, ground sprites, an overlay with text.
void BuildLevel() {
  // Component types are registered before the first AddComponent below.
  RegisterRenderComponents();
  RegisterUiComponents();
  Material* side[4] = {AddMaterial("BSide0", {0.66f, 0.56f, 0.39f, 1}), AddMaterial("BSide1", {0.64f, 0.18f, 0.16f, 1}),
                       AddMaterial("BSide2", {0.18f, 0.33f, 0.64f, 1}), AddMaterial("BSide3", {0.22f, 0.54f, 0.22f, 1})};
  Material* top[4] = {AddMaterial("BTop0", {0.86f, 0.74f, 0.52f, 1}), AddMaterial("BTop1", {0.88f, 0.27f, 0.23f, 1}),
                      AddMaterial("BTop2", {0.27f, 0.47f, 0.88f, 1}), AddMaterial("BTop3", {0.33f, 0.75f, 0.32f, 1})};
  // Rounded up so that ten groups cover the whole side: (75 + 9) / 10 = 8, giving nine groups of 8
  // and a last one of 3, which the min in the loops cuts off at 75. Rounding down would give 7 and
  // leave five rows without chunks. Groups therefore hold 64, 24 or 9 chunks.
  const int perGroup = (Cells + GroupsPerAxis - 1) / GroupsPerAxis;
  for (int p = 0; p < Platforms; ++p) {
    float z0 = static_cast<float>(p) * (PlatformLength + Gap);
    SceneObject* platform = Scene::CreateObject("Platform");
    platform->GetNode().SetPosition({0, 0, z0});
    for (int gx = 0; gx < GroupsPerAxis; ++gx)
      for (int gz = 0; gz < GroupsPerAxis; ++gz) {
        SceneObject* group = Scene::CreateObject("Group", &platform->GetNode());
        group->AddComponent<RenderGroup>();
        for (int ix = gx * perGroup; ix < std::min(Cells, (gx + 1) * perGroup); ++ix)
          for (int iz = gz * perGroup; iz < std::min(Cells, (gz + 1) * perGroup); ++iz) {
            // The half cell centres each chunk in its cell: ix 0 gives -7.4 and ix 74 gives 7.4,
            // symmetric about x = 0.
            float x = (static_cast<float>(ix) - Cells / 2.0f + 0.5f) * Cell;
            // Includes z0 although the chunk hangs below a platform already placed at z0, so this
            // is a position along the course and not an offset from the parent.
            float z = z0 + (static_cast<float>(iz) + 0.5f) * Cell;
            SceneObject* c = Scene::CreateObject("Chunk", &group->GetNode());
            c->GetNode().SetPosition({x, Wave(x, z) - 0.5f, z});
            c->GetNode().SetLocalScale({Cell, 1.0f, Cell});
            auto* r = c->AddComponent<MeshRenderer>();
            r->SetMesh("SplitBox");
            // Chunks stay out of the shadow pass even in the shadow cases, so those cases do not
            // measure 33750 chunk casters.
            r->SetCastShadows(false);
            // Patches of 15 x 15 chunks share a type; ix 20, iz 40 gives (1 + 2 * 3) % 4 = 3.
            // Patch edges do not line up with the groups of 8, so some groups hold several
            // materials: the one covering 8 to 15 crosses the edge at 15.
            int type = ((ix / 15) + (iz / 15) * 3) % 4;
            r->SetMaterial(0, side[type]);
            r->SetMaterial(1, top[type]);
          }
      }
    // Drop zones at the far end.
    for (int t = 0; t < 4; ++t) {
      SceneObject* zone = Scene::CreateObject("Zone");
      // Four zones 3 apart, at x -4.5, -1.5, 1.5 and 4.5, one unit before the platform's end. The
      // tractors below use the same x values.
      zone->GetNode().SetPosition({-4.5f + 3.0f * static_cast<float>(t), 0.01f, z0 + PlatformLength - 1.0f});
      auto* s = zone->AddComponent<Sprite>();
      s->SetSize({2, 2});
      s->SetColour(glm::vec4(glm::vec3(top[t]->Colour), 0.6f));
    }
  }
  // Static because the renderers are given its address, which must stay valid after this function
  // returns. It is built once and reused by later levels. The third value of each box, 0 to 2,
  // matches the material slots filled below.
  static Mesh tractor = Mesh::FromBoxes({{{0, 0.35f, 0}, {1.0f, 0.5f, 1.6f}, 0, -1},
                                         {{0, 0.8f, -0.2f}, {0.8f, 0.5f, 0.7f}, 1, -1},
                                         {{0.55f, 0.3f, 0.5f}, {0.2f, 0.6f, 0.6f}, 2, -1},
                                         {{-0.55f, 0.3f, 0.5f}, {0.2f, 0.6f, 0.6f}, 2, -1}});
  for (int t = 0; t < 4; ++t) {
    SceneObject* o = Scene::CreateObject("Tractor");
    o->GetNode().SetPosition({-4.5f + 3.0f * static_cast<float>(t), 0.0f, 2.0f});
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh(&tractor);
    r->SetMaterial(0, top[t]);
    r->SetMaterial(1, AddMaterial("Cab", {0.9f, 0.9f, 0.95f, 1}));
    r->SetMaterial(2, AddMaterial("Wheel", {0.1f, 0.1f, 0.1f, 1}));
  }
  SceneObject* cam = Scene::CreateObject("Camera");
  // Where the follow camera sits behind and above the player's tractor.
  cam->GetNode().SetPosition({-4.5f, 9.0f, -5.5f});
  cam->GetNode().SetEulerAngles({50.0f, 0.0f, 0.0f});
  cam->AddComponent<Camera>();

  SceneObject* canvas = Scene::CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto rect = [&](const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    SceneObject* o = Scene::CreateObject(name, &canvas->GetNode());
    auto* r = o->AddComponent<UiRect>();
    // Both anchors are the same point, so the rectangle does not stretch with the canvas and Size
    // alone sets its extent.
    r->AnchorMin = r->AnchorMax = anchor;
    r->AnchoredPosition = pos;
    r->Size = size;
    return o;
  };
  auto* level = rect("Level", {0.5f, 1}, {0, -120}, {800, 120})->AddComponent<Text>();
  level->SetText("LEVEL 4");
  level->FontSize = 100;
  auto* bar = rect("Bar", {0.5f, 1}, {0, -260}, {700, 60})->AddComponent<Image>();
  bar->SetColour({0.2f, 0.8f, 0.3f, 1});
  bar->Method = Image::FillMethod::Horizontal;
  bar->SetFillAmount(0.6f);
  // Half the bar's height of 60, so the ends are fully round.
  bar->CornerRadius = 30;
  auto* count = rect("T_Fullness", {0.5f, 1}, {0, -360}, {400, 80})->AddComponent<Text>();
  count->SetText("123");
  count->FontSize = 70;
}

// Ties the scene to a scope: the destructor undoes the constructor's steps in reverse, removing
// the UI system before the engine shuts down. Anything holding pointers into the scene must not
// outlive it.
struct Level {
  Level() {
    BuildLevel();
    UiSystem::Install();
  }
  ~Level() {
    UiSystem::Uninstall();
    Engine::Shutdown();
  }
};

// GL calls may return before the work is done. Without glFinish the timing would cover little more
// than issuing the commands.
void DrawAndWait(int w, int h) {
  RenderSystem::Draw(w, h);
  glFinish();
}

// Draws until the groups in view have merged their settled members (the game's first
// frames of a level), so the timing sees the steady state.
void SettleGroups(int w, int h) {
  // The cap keeps a level that never settles from hanging the run; after 400 frames timing starts
  // anyway, without a message.
  for (int i = 0; i < 400; ++i) {
    DrawAndWait(w, h);
    // A zero count of loose members or rebuilds is not trusted until more than SettleFrames frames
    // have passed, and both must be zero in the same frame.
    if (i > RenderGroup::SettleFrames && RenderSystem::Stats().LooseMembers == 0 &&
        RenderSystem::Stats().GroupsRebuilt == 0)
      return;
  }
}

// One chunk in view taken (switched off) every frame, as tractors mining do: its group's
// merged mesh is rebuilt for the next frame.
struct Miner {
  // Filled group by group, so successive frames take from the same group until its listed members
  // run out. The pointers are not owned.
  std::vector<SceneObject*> Chunks;  // in view near the player's start, not taken yet
  std::size_t Next = 0;
  void TakeOne() {
    // Also true on the first call, when the list is empty. If the search finds nothing, the frame
    // goes on without taking a chunk. The search runs inside the timed loop, so its cost counts
    // towards that frame.
    if (Next >= Chunks.size()) Find();
    if (Next < Chunks.size()) Chunks[Next++]->SetActive(false);
  }
  void Find() {
    Chunks.clear();
    Next = 0;
    for (RenderGroup* g : Scene::FindObjectsOfType<RenderGroup>())
      for (Renderer* r : g->Members())
        if (glm::length(r->GetNode().Position() - glm::vec3(-4.5f, 0.0f, 6.0f)) < 4.0f) Chunks.push_back(r->Object());
  }
};

// The benchmark library may call this several times while it looks for an iteration count, so each
// call builds and tears down its own level outside the timed loop.
void GameFrame(benchmark::State& state, int w, int h, bool shadows, bool taking = false) {
  auto& ctx = Context();
  if (!ctx) {
    state.SkipWithError("no off-screen GL");
    return;
  }
  ctx->Resize(w, h);
  Level level;
  RenderSettings saved = RenderSettings::Current();
  // Set before settling, so that the first-use work of the shadow pass is also done before timing.
  RenderSettings::Current().Shadows = shadows;
  SettleGroups(w, h);  // uploads, shader compiles and the first merges outside the timing
  // QR_BENCH_SHOT=folder keeps a picture of each case, to look at what was measured.
  if (const char* dir = std::getenv("QR_BENCH_SHOT"))
    ctx->SaveScreenshot(std::string(dir) + "/level_" + std::to_string(w) + (shadows ? "_shadows" : "") + ".png");
  int rebuilt = 0;
  Miner miner;
  for (auto _ : state) {
    if (taking) miner.TakeOne();
    DrawAndWait(w, h);
    rebuilt += RenderSystem::Stats().GroupsRebuilt;
  }
  // The statistics describe the last frame drawn, except for the rebuilds, which are summed over
  // the loop and averaged.
  state.counters["draw_calls"] = RenderSystem::Stats().DrawCalls;
  state.counters["instances"] = RenderSystem::Stats().Instances;
  state.counters["rebuilds_per_frame"] = static_cast<double>(rebuilt) / static_cast<double>(state.iterations());
  state.counters["groups_drawn"] = RenderSystem::Stats().GroupsDrawn;
  state.counters["merged_triangles"] = RenderSystem::Stats().MergedTriangles;
  state.counters["chunks_in_scene"] = static_cast<double>(RenderSystem::RendererCount());
  RenderSettings::Current() = saved;
}

// Every chunk as a cube in one instanced call, no culling, no overlay: the floor the
// renderer's own work is measured against.
void BareLoop(benchmark::State& state, int w, int h) {
  auto& ctx = Context();
  if (!ctx) {
    state.SkipWithError("no off-screen GL");
    return;
  }
  ctx->Resize(w, h);
  RegisterRenderComponents();
  // One material for all chunks, and no RenderGroup, so nothing is merged and the cubes can share
  // a single draw.
  Material* m = AddMaterial("Bare", {0.8f, 0.7f, 0.5f, 1});
  for (int p = 0; p < Platforms; ++p)
    for (int ix = 0; ix < Cells; ++ix)
      for (int iz = 0; iz < Cells; ++iz) {
        float x = (static_cast<float>(ix) - Cells / 2.0f + 0.5f) * Cell;
        float z = static_cast<float>(p) * (PlatformLength + Gap) + (static_cast<float>(iz) + 0.5f) * Cell;
        SceneObject* c = Scene::CreateObject("Chunk");
        c->GetNode().SetPosition({x, Wave(x, z) - 0.5f, z});
        c->GetNode().SetLocalScale({Cell, 1.0f, Cell});
        c->AddComponent<MeshRenderer>()->SetMaterial(0, m);
      }
  SceneObject* cam = Scene::CreateObject("Camera");
  cam->GetNode().SetPosition({-4.5f, 9.0f, -5.5f});
  cam->GetNode().SetEulerAngles({50.0f, 0.0f, 0.0f});
  cam->AddComponent<Camera>()->Far = 1000.0f;
  // The bare loop looks down the whole course so nothing is left out of view.
  cam->GetNode().SetPosition({0.0f, 60.0f, -30.0f});
  // Aims at the middle of the course, which runs from z 0 to 140. It comes after the final
  // position because the direction depends on where the camera stands.
  cam->GetNode().LookAt({0.0f, 0.0f, 70.0f});
  RenderSettings saved = RenderSettings::Current();
  RenderSettings::Current().Fog = false;
  // With no groups to settle, one untimed frame is enough to take the first-use costs out of the
  // loop.
  DrawAndWait(w, h);
  for (auto _ : state) DrawAndWait(w, h);
  state.counters["draw_calls"] = RenderSystem::Stats().DrawCalls;
  state.counters["instances"] = RenderSystem::Stats().Instances;
  RenderSettings::Current() = saved;
  Engine::Shutdown();
}

// The values after the case name are passed on as width, height, shadows and, where given, taking.
// The larger size has four times the pixels, so comparing the two shows how much of the cost
// depends on resolution.
BENCHMARK_CAPTURE(GameFrame, level_540x960, 540, 960, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(GameFrame, level_1080x1920, 1080, 1920, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(GameFrame, level_shadows_540x960, 540, 960, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(GameFrame, level_shadows_1080x1920, 1080, 1920, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(GameFrame, level_taking_540x960, 540, 960, false, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BareLoop, cubes_540x960, 540, 960)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BareLoop, cubes_1080x1920, 1080, 1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
