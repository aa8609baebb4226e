#include "app/EditorBuilder.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>

#include "app/EditorRecipe.hpp"
#include "app/LevelPlayability.hpp"
#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "construction/BrushMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "construction/StoneBrush.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "stone/Chunk.hpp"
#include "stone/StoneGenerator.hpp"
#include "tractors/TractorEnemy.hpp"

namespace qr {

namespace {

// How far past the finish the unused bridge groups wait.
constexpr float SpareBridgesAhead = 50.0f;

void LoadIntoScene(const std::string& path) {
  for (SceneObject* root : SceneFile::Read(path)) Scene::AddToScene(root, nullptr, false);
}

LevelConstructor& FindConstructor(const std::string& path) {
  LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
  if (!c) throw FileError(path, "/objects", "the level has no LevelConstructor");
  return *c;
}

std::string Vec(const glm::vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

// Counts per type -1..3, and one for anything else.
struct TypeCounts {
  std::array<int, 6> Counts{};
  void Add(int type) { ++Counts[static_cast<std::size_t>(type >= -1 && type <= 3 ? type + 1 : 5)]; }
  std::string Text() const {
    std::string s;
    const char* names[6] = {"type -1", "type 0", "type 1", "type 2", "type 3", "other types"};
    for (std::size_t i = 0; i < Counts.size(); ++i) {
      if (!Counts[i]) continue;
      if (!s.empty()) s += ", ";
      s += names[i] + std::string(": ") + std::to_string(Counts[i]);
    }
    return s.empty() ? "none" : s;
  }
};

// The recipe's settings for the rivals and the collectors, on every copy that the level holds.
void ApplyPlaySettings(const EditorRecipe& recipe, LevelConstructor& c) {
  if (recipe.RivalCapacity)
    for (SceneObject* o : c.Tractors)
      if (auto* rival = o ? o->GetComponent<TractorEnemy>() : nullptr)
        rival->SetMaxChunksCapacity(*recipe.RivalCapacity);
  if (auto* bridges = dynamic_cast<BridgeMaster*>(c.BridgeMasterScript); bridges && recipe.BridgeChunks)
    for (BridgeGroup& g : bridges->BridgeGroups())
      for (Bridge* b : g.Bridges)
        if (b) b->SetRequiredChunks(*recipe.BridgeChunks);
  if (auto* statues = dynamic_cast<StatueMaster*>(c.StatueMasterScript); statues && recipe.StatueChunks)
    for (Statue* s : statues->Statues())
      if (s) s->SetRequiredChunks(*recipe.StatueChunks);
}

// The layout leaves the groups from the last used platform on where the base level has them,
// at the start of the course, where catching up behind the player would wait on each of their
// bridges. Ahead of the finish no platform z ever passes them.
void ParkSpareBridges(LevelConstructor& c) {
  auto* bridges = dynamic_cast<BridgeMaster*>(c.BridgeMasterScript);
  if (!bridges || !c.FinishPlatform) return;
  const glm::vec3 finish = c.FinishPlatform->GetNode().Position();
  auto& groups = bridges->BridgeGroups();
  for (std::size_t i = static_cast<std::size_t>(std::max(c.PlatformsCount - 1, 0)); i < groups.size(); ++i)
    for (Bridge* b : groups[i].Bridges)
      if (b) {
        glm::vec3 p = b->GetNode().Position();
        p.z = finish.z + SpareBridgesAhead;
        b->GetNode().SetPosition(p);
      }
}

// Each tractor starts in line with its own first bridge: lanes never touch (the spacing is at
// least 3, a tractor 1.4 wide), and the player's drop zone lies straight ahead.
void PlaceTractorsInLanes(LevelConstructor& c) {
  auto* bridges = dynamic_cast<BridgeMaster*>(c.BridgeMasterScript);
  if (!bridges) return;
  for (int t = 0; t < c.TractorsCount && static_cast<std::size_t>(t) < c.Tractors.size(); ++t) {
    SceneObject* o = c.Tractors[static_cast<std::size_t>(t)];
    Bridge* b = bridges->GetBridge(0, t);
    if (!o || !b) continue;
    glm::vec3 p = o->GetNode().Position();
    p.x = b->GetNode().Position().x;
    o->GetNode().SetPosition(p);
  }
}

}  // namespace

std::string EditorBuilder::BaseLevelPath() { return Application::ContentPath("templates/Level.json"); }

void EditorBuilder::Construct(const EditorRecipe& recipe, const std::string& recipePath) {
  LevelPlayability::CheckRecipe(recipe, recipePath);
  Application::SetPlaying(false);
  const std::string base = BaseLevelPath();
  LoadIntoScene(base);
  LevelConstructor& constructor = FindConstructor(base);
  recipe.ApplyTo(constructor, constructor.BrushMaster);
  // Only the authoring draws (the brushes) use the shared generator; the seed makes them repeat.
  Random::InitState(recipe.Seed);
  constructor.Generate();
  constructor.GenerateBrushes();
  constructor.FindGeneratorsAtChunks();
  ApplyPlaySettings(recipe, constructor);
  ParkSpareBridges(constructor);
  PlaceTractorsInLanes(constructor);
  Scene::FlushDestroyed();
  LevelPlayability::CheckBuilt(recipe, constructor, recipePath);
}

void EditorBuilder::Build(const std::string& recipePath, const std::string& outPath, std::ostream& out) {
  // Checked before anything is built, so a bad recipe writes nothing.
  const EditorRecipe recipe = EditorRecipe::Load(recipePath);
  Construct(recipe, recipePath);
  SceneFile::Write(outPath, Scene::Roots());
  out << "built " << outPath << " from " << recipePath << " (" << recipe.PlatformsCount << " platforms, "
      << recipe.TractorsCount << " tractors, " << std::filesystem::file_size(outPath) << " bytes)\n";
}

void EditorBuilder::Info(const std::string& scenePath, std::ostream& out) {
  Application::SetPlaying(false);
  LoadIntoScene(scenePath);
  LevelConstructor& c = FindConstructor(scenePath);
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(scenePath, ec);
  out << "level " << scenePath << ": " << (ec ? 0 : bytes) << " bytes\n";
  out << "platforms used: " << c.PlatformsCount << " of " << c.Platforms.size() << ", tractors: " << c.TractorsCount
      << "\n";
  std::size_t total = 0;
  for (std::size_t i = 0; i < c.Platforms.size(); ++i) {
    SceneObject* o = c.Platforms[i];
    Platform* p = o ? o->GetComponent<Platform>() : nullptr;
    if (!p) {
      out << "platform " << i << ": missing\n";
      continue;
    }
    TypeCounts types;
    std::size_t groups = 0, chunks = 0;
    if (StoneGenerator* g = p->StoneGenerator()) {
      for (Chunk* chunk : g->GetComponentsInChildren<Chunk>(true)) types.Add(chunk->Type());
      chunks = g->GetComponentsInChildren<Chunk>(true).size();
      groups = g->RealtimeGroups().size();
    }
    total += chunks;
    out << "platform " << i << " \"" << o->Name() << "\"" << (o->ActiveSelf() ? "" : " (off)") << ": position "
        << Vec(o->GetNode().Position()) << ", length " << p->Length() << ", " << chunks << " chunks ("
        << types.Text() << "), " << groups << " groups\n";
  }
  if (c.FinishPlatform) out << "finish: position " << Vec(c.FinishPlatform->GetNode().Position()) << "\n";
  if (c.BrushMaster) {
    TypeCounts types;
    for (StoneBrush* b : c.BrushMaster->Brushes())
      if (b) types.Add(b->Type);
    out << "brushes: " << c.BrushMaster->Brushes().size() << " (" << types.Text() << ")\n";
  }
  // What the rivals must do: the first rival's capacity, the first bridge's and statue's needs.
  for (SceneObject* o : c.Tractors)
    if (auto* rival = o ? o->GetComponent<TractorEnemy>() : nullptr) {
      out << "rival capacity: " << rival->MaxChunksCapacity() << "\n";
      break;
    }
  if (auto* bridges = dynamic_cast<BridgeMaster*>(c.BridgeMasterScript))
    if (Bridge* b = bridges->GetBridge(0, 0)) out << "bridges need: " << b->RequiredChunks() << "\n";
  if (auto* statues = dynamic_cast<StatueMaster*>(c.StatueMasterScript))
    if (Statue* s = statues->GetStatue(0)) out << "statues need: " << s->RequiredChunks() << "\n";
  out << "chunks in all: " << total << "\n";
}

}  // namespace qr
