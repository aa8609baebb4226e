/*
 * Builds every recipe in the content folder once for the whole suite and then examines the built
 * files. Suite setup writes each level to a temporary folder under its recipe's file name and
 * records build errors by that name. One test reports those errors, and the tests that inspect the
 * scene skip the recipes concerned. Those tests load one level at a time and shut the engine down
 * before the next, while the round-trip test compares the json of the loaded objects with the
 * file. The last test runs the engine through the boot scene and looks through the game's camera.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/EditorBuilder.hpp"
#include "app/EditorRecipe.hpp"
#include "app/GameRunner.hpp"
#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Base64.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneDocuments.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/ScenePlan.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Templates.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Screen.hpp"
#include "progression/LevelManager.hpp"
#include "stone/Chunk.hpp"
#include "stone/PlatformCourse.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr::test {
namespace {

namespace fs = std::filesystem;

// The recipes the game ships, built as the build builds them.
class ShippedLevelsTest : public ::testing::Test {
 protected:
  // Runs once, before the first test, because building every level for each test would repeat the
  // same slow work. The tests only read the results.
  static void SetUpTestSuite() {
    Application::SetContentDir(QR_CONTENT_DIR);
    RegisterAllComponents();
    // The process id keeps two runs on one machine from writing into the same folder.
    _dir = fs::temp_directory_path() / ("quarry-shipped-levels-" + std::to_string(::getpid()));
    fs::create_directories(_dir);
    for (const auto& e : fs::directory_iterator(fs::path(QR_CONTENT_DIR) / "levels"))
      if (e.path().extension() == ".json") _recipes.push_back(e.path());
    // A directory is listed in no particular order. Sorting by path makes the order of failures
    // stable and decides which recipe is _recipes[0], the one played as the first level.
    std::sort(_recipes.begin(), _recipes.end());
    for (const fs::path& recipe : _recipes) {
      std::ostringstream log;
      try {
        EditorBuilder::Build(recipe.string(), (_dir / recipe.filename()).string(), log);
      } catch (const std::exception& e) {
        // Kept instead of thrown, so one bad recipe does not stop the others from being built and
        // every failure can be reported by name.
        _errors[recipe.filename().string()] = e.what();
      }
      Application::SetPlaying(true);
      Engine::Shutdown();
    }
  }
  // Also removes anything the game saved during the last test, which points the persistent data
  // path at this folder.
  static void TearDownTestSuite() { fs::remove_all(_dir); }
  // Resets the process-wide state that a test may have changed. It also runs after a failed
  // ASSERT, which leaves a test before the shutdown at the end of its loop.
  void TearDown() override {
    Application::SetPlaying(true);
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
    LevelManager::LaunchModeOverride.reset();
    FileSystem::SetPersistentDataPath("");
  }
  // Takes the path of the recipe but opens the built level of the same file name. The constructor
  // returned belongs to the scene and is valid until the engine shuts down. Shut down before
  // reading another level, or the search may find the constructor of the earlier one. A level
  // without a constructor throws, which fails the calling test.
  static LevelConstructor& Read(const fs::path& recipe) {
    Application::SetPlaying(false);
    for (SceneObject* root : SceneFile::Read((_dir / recipe.filename()).string()))
      Scene::AddToScene(root, nullptr, false);
    LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
    if (!c) throw std::runtime_error("no constructor in " + recipe.string());
    return *c;
  }
  // Null when the child is missing or has no box collider, so callers must check.
  static BoxCollider* Body(SceneObject* tractor) {
    Node* n = tractor->GetNode().Find("Body Collider");
    return n ? n->Object()->GetComponent<BoxCollider>() : nullptr;
  }

  static inline fs::path _dir;
  static inline std::vector<fs::path> _recipes;
  static inline std::map<std::string, std::string> _errors;
};

TEST_F(ShippedLevelsTest, AtLeast24RecipesAllBuild) {
  EXPECT_GE(_recipes.size(), 24u);
  // One failure for each broken recipe, so a single run lists them all.
  for (const auto& [name, error] : _errors) ADD_FAILURE() << name << ": " << error;
}

// Where a level read back differs from its file, or "" when it does not. Rotations may differ in
// their last bits, as reading normalises them; a copy's rotation that then matches its
// template's is no longer written as a difference.
std::string Difference(const nlohmann::json& read, const nlohmann::json& file, const std::string& place) {
  // The tolerance is relative for large values and absolute for small ones: 0.002 around 2000, but
  // 0.000001 for anything between -1 and 1.
  auto close = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(a)); };
  // Comes before the type check because json keeps integers and floats as different types: 1 and
  // 1.0 must count as equal.
  if (read.is_number() && file.is_number())
    return close(read.get<double>(), file.get<double>()) ? "" : place;
  // A batch of floats stored as Base64 text. One changed bit alters the text, so the decoded
  // values are compared with the same tolerance. The length test guards the substr, whose start
  // would wrap around on a shorter path.
  if (read.is_string() && file.is_string() && place.size() > 4 && place.substr(place.size() - 4) == "/f32") {
    const auto a = Base64::DecodeFloats(read.get<std::string>()), b = Base64::DecodeFloats(file.get<std::string>());
    if (!a || !b || a->size() != b->size()) return place;
    for (std::size_t i = 0; i < a->size(); ++i)
      if (!close((*a)[i], (*b)[i])) return place + " [" + std::to_string(i) + "]";
    return "";
  }
  if (read.type() != file.type()) return place;
  if (read.is_array()) {
    if (read.size() != file.size()) return place + " (length)";
    for (std::size_t i = 0; i < read.size(); ++i)
      if (auto d = Difference(read[i], file[i], place + "/" + std::to_string(i)); !d.empty()) return d;
    return "";
  }
  if (read.is_object()) {
    // The one omission that is tolerated: directly under "set", an entry holding nothing but "rot"
    // may be absent from the level read back. An absent entry with a position beside its rotation
    // is still reported.
    auto onlyRotation = [](const nlohmann::json& v) { return v.is_object() && v.size() == 1 && v.contains("rot"); };
    for (auto it = file.begin(); it != file.end(); ++it)
      if (!read.contains(it.key()) && !(place.size() > 4 && place.substr(place.size() - 4) == "/set" && onlyRotation(*it)))
        return place + "/" + it.key() + " (missing)";
    // The first loop found keys that were lost; this one finds keys that were added and descends
    // into the shared ones. The contains check must come first, since operator[] on a const json
    // requires the key to exist.
    for (auto it = read.begin(); it != read.end(); ++it) {
      if (!file.contains(it.key())) return place + "/" + it.key() + " (extra)";
      if (auto d = Difference(*it, file[it.key()], place + "/" + it.key()); !d.empty()) return d;
    }
    return "";
  }
  // Booleans, nulls and ordinary strings end up here and must match exactly.
  return read == file ? "" : place;
}

// What a load makes is what the editor wrote: every object, field, reference and batch of
// every built level reads back and writes out as its file, read at once or read ahead (its
// build plan made on the worker).
TEST_F(ShippedLevelsTest, EveryBuiltLevelReadsBackAsItWasWritten) {
  for (const bool ahead : {false, true}) {
    for (const fs::path& recipe : _recipes) {
      const std::string path = (_dir / recipe.filename()).string();
      const auto text = FileSystem::ReadText(path);
      ASSERT_TRUE(text.has_value()) << path;
      Application::SetPlaying(false);
      std::vector<SceneObject*> roots;
      if (ahead) {
        SceneDocuments::ReadAhead(path);
        // Holding the shared pointer keeps the document alive while the plan is taken from its
        // root.
        std::shared_ptr<const CompactJson> doc = SceneDocuments::Get(path);
        roots = SceneFile::FromPlan(*SceneDocuments::TakePlan(doc->Root(), path), path);
      } else {
        roots = SceneFile::Read(path);
      }
      const nlohmann::json again = SceneFile::ToJson(roots, path);
      // The roots were never added to a scene, so they are deleted here, after ToJson has finished
      // with them.
      for (SceneObject* r : roots) Scene::DeleteDetached(r);
      EXPECT_EQ(Difference(again, nlohmann::json::parse(*text), ""), "") << recipe.filename() << (ahead ? ", read ahead" : "");
    }
    SceneDocuments::Clear();
  }
}

TEST_F(ShippedLevelsTest, EveryTypeFindsWhatItsCollectorNeedsOnEveryPlatform) {
  for (const fs::path& recipe : _recipes) {
    if (_errors.count(recipe.filename().string())) continue;
    SCOPED_TRACE(recipe.filename().string());
    LevelConstructor& c = Read(recipe);
    auto* bridges = dynamic_cast<BridgeMaster*>(c.BridgeMasterScript);
    auto* statues = dynamic_cast<StatueMaster*>(c.StatueMasterScript);
    ASSERT_TRUE(bridges && statues);
    for (int i = 0; i < c.PlatformsCount; ++i) {
      // A type with no chunk on the platform reads as 0 from the map, so it fails the comparison
      // instead of being skipped.
      std::map<int, int> types;
      for (Chunk* chunk : c.Platforms[static_cast<std::size_t>(i)]->GetComponentsInChildren<Chunk>(true))
        ++types[chunk->Type()];
      for (int t = 0; t < c.TractorsCount; ++t) {
        // The last platform feeds the statues and the earlier ones feed bridges: with 3 platforms,
        // 0 and 1 need bridges and 2 needs statues. The tractor's index doubles as its chunk type.
        const ChunksCollector* need =
            i + 1 < c.PlatformsCount ? static_cast<ChunksCollector*>(bridges->GetBridge(i, t)) : statues->GetStatue(t);
        ASSERT_NE(need, nullptr);
        EXPECT_GE(types[t], need->RequiredChunks()) << "platform " << i << ", type " << t;
      }
    }
    Application::SetPlaying(true);
    Engine::Shutdown();
  }
}

TEST_F(ShippedLevelsTest, TractorsStartApartOnTheGroundAndTheSpareBridgesWaitAheadOfTheFinish) {
  for (const fs::path& recipe : _recipes) {
    if (_errors.count(recipe.filename().string())) continue;
    SCOPED_TRACE(recipe.filename().string());
    LevelConstructor& c = Read(recipe);
    std::vector<glm::vec3> starts;
    for (int t = 0; t < c.TractorsCount; ++t) {
      SceneObject* tractor = c.Tractors[static_cast<std::size_t>(t)];
      ASSERT_TRUE(tractor && tractor->ActiveSelf());
      BoxCollider* body = Body(tractor);
      ASSERT_NE(body, nullptr);
      const glm::vec3 p = tractor->GetNode().Position();
      // Bodies stand side by side, facing the course: apart when their centres are further
      // apart across than the body is wide.
      for (const glm::vec3& other : starts)
        EXPECT_GT(std::abs(p.x - other.x), body->Size().x + 0.1f) << "tractor " << t;
      // Added only after the comparison, so each pair is checked once and no tractor is compared
      // with itself.
      starts.push_back(p);
    }
    auto* bridges = dynamic_cast<BridgeMaster*>(c.BridgeMasterScript);
    ASSERT_NE(bridges, nullptr);
    const float finish = c.FinishPlatform->GetNode().Position().z;
    // A course of 4 platforms uses bridge groups 0 to 2, as its last platform has none. Group 3
    // and later are spare and must lie beyond the finish along z.
    for (std::size_t i = static_cast<std::size_t>(c.PlatformsCount - 1); i < bridges->BridgeGroups().size(); ++i)
      for (Bridge* b : bridges->BridgeGroups()[i].Bridges)
        EXPECT_GT(b->GetNode().Position().z, finish) << "group " << i;
    Application::SetPlaying(true);
    Engine::Shutdown();
  }
}

// Played as the game plays it: the first frames of level 1 show the player where to deliver.
TEST_F(ShippedLevelsTest, TheFirstLevelStartsWithThePlayersDropZoneInView) {
  ASSERT_FALSE(_recipes.empty());
  ASSERT_EQ(_errors.count(_recipes[0].filename().string()), 0u);
  Application::SetPlaying(true);
  Screen::SetSize(540, 960);
  LevelManager::LaunchModeOverride = 1;
  FileSystem::SetPersistentDataPath(_dir.string());
  const std::string level = (_dir / _recipes[0].filename()).string();
  // Loading starts at entry 0, the boot scene, and the frames below give the game time to move on
  // to the level.
  SceneManager::SetBuildList({(fs::path(QR_CONTENT_DIR) / "scenes" / "boot.json").string(), level, level});
  SceneManager::LoadSceneNow(0);
  for (int i = 0; i < 10; ++i) Engine::Frame(1.0f / 60.0f);
  ASSERT_NE(BridgeMaster::Instance(), nullptr);
  Bridge* bridge = BridgeMaster::Instance()->GetBridge(0, 0);
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(Camera::Main(), nullptr);
  const glm::vec3 s = Camera::Main()->WorldToScreenPoint(bridge->DropPos());
  // A point behind the camera can still project to x and y inside the screen, so the depth is
  // checked as well.
  EXPECT_GT(s.z, 0.0f);
  EXPECT_GT(s.x, 0.0f);
  EXPECT_LT(s.x, 540.0f);
  EXPECT_GT(s.y, 0.0f);
  EXPECT_LT(s.y, 960.0f);
}

}  // namespace
}  // namespace qr::test
