/*
 * Runs the level builder on recipe files and checks both outcomes: a bad recipe is refused with a
 * precise message and leaves nothing behind, and a good one gives a repeatable stored level. Every
 * recipe starts from GoodRecipe, written to the fixture's scratch folder. The good level is built
 * twice, compared as text, then loaded into an emptied scene and examined there and through the
 * printed summary.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/EditorBuilder.hpp"
#include "app/EditorRecipe.hpp"
#include "construction/EditorFixture.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/Templates.hpp"
#include "stone/Chunk.hpp"
#include "stone/PlatformCourse.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr::test {
namespace {

// Has to stay valid in every setting, because each bad case changes just one of them and expects
// the message to name that one.
nlohmann::json GoodRecipe() {
  return {{"seed", 5},          {"PlatformsCount", 2},   {"TractorsCount", 3},
          {"BridgesSpace", 5},  {"StatueSpace", 5},      {"WaveSize", {0.13, 0.11}},
          {"WaveHeight", 0.5},  {"StoneDisplacement", 1.2}, {"VoxelSize", 1},
          {"VoxelGroupCountPerOneAxis", 10}, {"StoneSize", {15, 3, 15}}};
}

class EditorTest : public EditorFixture {};

TEST_F(EditorTest, ABadRecipeNamesTheSettingAndItsRangeAndWritesNothing) {
  struct Case {
    const char* Key;
    nlohmann::json Value;  // null: the setting is left out
    const char* Says;
  } cases[] = {
      {"TractorsCount", 5, "\"TractorsCount\" must be a whole number from 1 to 4, got 5"},
      {"PlatformsCount", 1, "\"PlatformsCount\" must be a whole number from 2 to 6, got 1"},
      {"PlatformsCount", 2.5, "\"PlatformsCount\" must be a whole number from 2 to 6, got 2.5"},
      {"BridgesSpace", 17, "\"BridgesSpace\" must be a number from 3 to 16, got 17"},
      {"StatueSpace", "wide", "\"StatueSpace\" must be a number from 3 to 16, got \"wide\""},
      {"WaveHeight", nullptr, "\"WaveHeight\" is missing (a number from 0 to 3)"},
      {"StoneSize", {15, 3}, "\"StoneSize\" must be a list of three numbers"},
      {"StoneSize", {15, 3, 99}, "\"StoneSize[2]\" must be a number from 1 to 40, got 99"},
      {"Platforms", 3, "unknown setting \"Platforms\""},
  };
  // Each case changes a fresh copy, so one bad value cannot hide another. A key the recipe lacks,
  // such as "Platforms", is added and must be refused as unknown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    nlohmann::json recipe = GoodRecipe();
    if (c.Value.is_null()) recipe.erase(c.Key);
    else recipe[c.Key] = c.Value;
    const std::string out = Path("level.json");
    std::ostringstream log;
    try {
      EditorBuilder::Build(Write("recipe.json", recipe), out, log);
      // Records a failure without leaving the loop, so the remaining cases still run. An exception
      // other than FileError is not caught and fails the test.
      ADD_FAILURE() << "built a level from a bad recipe";
    } catch (const FileError& e) {
      // Looks for the text anywhere in the message, so the message may say more around it.
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    // A refused recipe must not leave a half-built scene for the next case either.
    EXPECT_EQ(Scene::ObjectCount(), 0u);
  }
}

TEST_F(EditorTest, BuildsAStoredLevelWithBrushPaintedTypesOnEveryPlatformTheSameEachTime) {
  const std::string recipe = Write("recipe.json", GoodRecipe());
  std::ostringstream log;
  EditorBuilder::Build(recipe, Path("a.json"), log);
  Application::SetPlaying(true);
  // Empties the scene, so the second build starts afresh and cannot inherit anything from the
  // first.
  Engine::Shutdown();
  EditorBuilder::Build(recipe, Path("b.json"), log);
  Application::SetPlaying(true);
  Engine::Shutdown();
  // The recipe's seed fixes the random draws, so the two files must match character for character.
  EXPECT_EQ(FileSystem::ReadText(Path("a.json")), FileSystem::ReadText(Path("b.json")));

  // Read back as a stored level, not the scene that built it.
  Application::SetPlaying(false);
  for (SceneObject* root : SceneFile::Read(Path("a.json"))) Scene::AddToScene(root, nullptr, false);
  LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PlatformsCount, 2);
  EXPECT_EQ(c->TractorsCount, 3);
  for (std::size_t i = 0; i < 2; ++i) {
    StoneGenerator* g = c->Platforms[i]->GetComponent<Platform>()->StoneGenerator();
    std::map<int, int> types;
    for (Chunk* chunk : g->AllChunks()) {
      ++types[chunk->Type()];
      // The link from chunk to generator must survive storing and point to the loaded generator of
      // the same platform.
      ASSERT_EQ(chunk->Generator, g);
    }
    // Three tractors give types 0, 1 and 2. The size is read before the lookups below, which would
    // insert missing types.
    EXPECT_EQ(types.size(), 3u) << "platform " << i;
    EXPECT_GT(types[0], types[1] + types[2]);
    // Ten groups per axis on two axes make 100.
    EXPECT_EQ(g->RealtimeGroups().size(), 100u);
  }
  EXPECT_FALSE(c->Platforms[2]->ActiveSelf());

  std::ostringstream info;
  EditorBuilder::Info(Path("a.json"), info);
  // Platform 1 starts 29.5 along: the length of 19.5 plus a gap of 10. With two platforms of 5625
  // chunks the total below is 11250.
  EXPECT_NE(info.str().find("platform 1 \"Platform 1\": position (0, 0, 29.5), length 19.5, 5625 chunks (type 0: "),
            std::string::npos)
      << info.str();
  EXPECT_NE(info.str().find("chunks in all: 11250"), std::string::npos);
  EXPECT_NE(info.str().find("rival capacity: 800\nbridges need: 160\nstatues need: 320\n"), std::string::npos)
      << info.str();
}

}  // namespace
}  // namespace qr::test
