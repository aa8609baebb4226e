/*
 * Builds levels from small in-memory recipes and checks which are refused, with what message, and
 * that accepted settings reach the scene. The table tests start from the same base recipe,
 * overwrite a few keys and pass it to a helper that runs the whole build and returns the error
 * text, or an empty string. Other tests stop earlier: they only parse a recipe, or construct the
 * level in the scene and search it for components. The helper shuts the engine down after each
 * build, so the cases of one loop do not share a scene.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/EditorBuilder.hpp"
#include "app/EditorRecipe.hpp"
#include "collectors/Bridge.hpp"
#include "collectors/Statue.hpp"
#include "construction/BrushMaster.hpp"
#include "construction/EditorFixture.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/StoneBrush.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "stone/Chunk.hpp"
#include "stone/PlatformCourse.hpp"
#include "tractors/TractorEnemy.hpp"

namespace qr::test {
namespace {

// The expected values below lean on these numbers: 80 and 160 are the chunk needs quoted in
// messages and checked on the collectors. With two platforms, platform 0 has to fill bridges and
// platform 1 statues, so both kinds of shortage can be provoked by changing one key.
nlohmann::json Recipe() {
  return {{"seed", 1001},
          {"PlatformsCount", 2},
          {"TractorsCount", 2},
          {"BridgesSpace", 5},
          {"StatueSpace", 5},
          {"WaveSize", {0.13, 0.11}},
          {"WaveHeight", 0.5},
          {"StoneDisplacement", 1.2},
          {"VoxelSize", 1},
          {"VoxelGroupCountPerOneAxis", 10},
          {"StoneSize", {12, 3, 8}},
          {"BrushSizeBounds", {2, 3}},
          {"BrushCountBounds", {3, 5}},
          {"BridgeChunks", 80},
          {"StatueChunks", 160}};
}

class PlayabilityTest : public EditorFixture {
 protected:
  // The error of building the recipe, or empty when it built.
  std::string BuildError(const nlohmann::json& recipe, const std::string& out) {
    std::ostringstream log;
    try {
      // Only a FileError becomes text. Any other exception passes through and fails the test, so a
      // crash in the builder is not mistaken for a refusal.
      EditorBuilder::Build(Write("recipe.json", recipe), out, log);
    } catch (const FileError& e) {
      Application::SetPlaying(true);
      Engine::Shutdown();
      return e.what();
    }
    // The same reset as on the error path, so a case that builds leaves the next one the same
    // starting state as a case that is refused.
    Application::SetPlaying(true);
    Engine::Shutdown();
    return "";
  }
};

TEST_F(PlayabilityTest, AnUnplayableRecipeIsRefusedNamingTheSettingAndNothingIsWritten) {
  struct Case {
    const char* Why;
    nlohmann::json Changes;
    const char* Setting;  // the pointer and the first word of the message
    const char* Says;
  } cases[] = {
      {"a flat field sunk below the pickup",
       {{"WaveHeight", 0}, {"StoneDisplacement", 0.2}},
       "StoneDisplacement",
       "buries stone out of the tractors' reach"},
      {"a flat field raised over the pickup",
       {{"WaveHeight", 0}, {"StoneDisplacement", 3}},
       "StoneDisplacement",
       "floats stone out of the tractors' reach"},
      {"a wave whose crests float",
       {{"WaveHeight", 3}, {"StoneDisplacement", 1.2}},
       "StoneDisplacement",
       "floats stone"},
      {"brushes too small for the rival's bridge",
       {{"BrushSizeBounds", {0.5, 0.8}}},
       "BrushSizeBounds",
       "chunks of type 1 on platform 0, fewer than its bridge needs (80, \"BridgeChunks\")"},
      {"no brush at all", {{"BrushCountBounds", {-2, 0}}}, "BrushCountBounds", "makes no brush"},
      {"a statue the last field cannot fill",
       {{"StatueChunks", 5000}},
       "StoneSize",
       "chunks of type 0 on platform 1, fewer than its statue needs (5000, \"StatueChunks\")"},
      {"a course over the chunk budget",
       {{"PlatformsCount", 6}, {"StoneSize", {40, 3, 40}}},
       "StoneSize",
       "makes 240000 chunks, over the 40000"},
      {"big stones on fields too small to grow back",
       {{"VoxelSize", 2}, {"StoneSize", {15, 3, 15}}},
       "VoxelSize",
       "leaves 1444 chunks a field"},
      {"four bridges in a row wider than the ground",
       {{"TractorsCount", 4}, {"BridgesSpace", 5}, {"StoneSize", {15, 3, 15}}, {"BrushSizeBounds", {3, 4}}},
       "BridgesSpace",
       "puts the outer bridges' blocks"},
      {"statues wider than the finish ground",
       {{"TractorsCount", 3}, {"StatueSpace", 6}},
       "StatueSpace",
       "puts the outer statues"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    nlohmann::json recipe = Recipe();
    // A change replaces the whole value under its key and does not merge with it: {0.5, 0.8} takes
    // the place of both brush bounds. Keys that a case does not name keep their base value.
    for (auto it = c.Changes.begin(); it != c.Changes.end(); ++it) recipe[it.key()] = it.value();
    // The cases share one output path, so a case that builds by mistake leaves its file behind and
    // makes the existence check of later cases fail as well. Look at the first failing case first.
    const std::string out = (_dir / "level.json").string();
    const std::string error = BuildError(recipe, out);
    // Matches the pointer and the start of the message together. For VoxelSize the text looked for
    // is: at /VoxelSize: "VoxelSize".
    EXPECT_NE(error.find(std::string("at /") + c.Setting + ": \"" + c.Setting + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The accepting side of the refusals above. The unchanged recipe is the control: if it fails, the
// refusals prove nothing about the changed keys. The budget case sits exactly on the limit: 40 by
// 40 stone on 6 platforms is refused at 240000 chunks, 40000 a platform, so 20 by 20 has a quarter
// of that, 10000, and 4 platforms make 40000.
TEST_F(PlayabilityTest, FieldsAtTheEdgesOfTheReachAndTheBudgetBuild) {
  struct Case {
    const char* Why;
    nlohmann::json Changes;
  } cases[] = {
      {"the recipe as it is", nlohmann::json::object()},
      {"a flat field just over the pickup's floor", {{"WaveHeight", 0}, {"StoneDisplacement", 0.4}}},
      {"a flat field near its top (overlapping brushes lift their stone)",
       {{"WaveHeight", 0}, {"StoneDisplacement", 2.65}}},
      {"deep dips, stone below the ground but within reach", {{"WaveHeight", 1.5}, {"StoneDisplacement", 0.5}}},
      {"a course of exactly the budget", {{"PlatformsCount", 4}, {"StoneSize", {20, 3, 20}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    nlohmann::json recipe = Recipe();
    for (auto it = c.Changes.begin(); it != c.Changes.end(); ++it) recipe[it.key()] = it.value();
    // Comparing with the empty string, rather than testing for it, prints the builder's message
    // when a case fails.
    EXPECT_EQ(BuildError(recipe, (_dir / "level.json").string()), "");
  }
}

// Parses only. It shows that the reader takes these bounds, not that a level can be built from
// them.
TEST_F(PlayabilityTest, TheDocumentedLowerBoundsAreAccepted) {
  nlohmann::json recipe = Recipe();
  recipe["StoneSize"] = {12, 0.1, 8};
  recipe["BrushSizeBounds"] = {0.1, 3};
  const EditorRecipe e = EditorRecipe::FromJson(recipe, "recipe.json");
  EXPECT_FLOAT_EQ(e.StoneSize.y, 0.1f);
  EXPECT_FLOAT_EQ(e.BrushSizeBounds->x, 0.1f);
}

// The cases are raw text because a json object cannot hold the same key twice. The far-apart case
// cuts the closing brace off the dumped base recipe and appends a second StoneSize after an
// unrelated key.
TEST_F(PlayabilityTest, RecipeReadingErrorsSayWhatIsWrong) {
  struct Case {
    const char* Why;
    std::string Text;
    const char* Says;
  } cases[] = {
      {"a setting given twice", R"({"seed": 1, "seed": 2})", "at /seed: \"seed\" is given twice"},
      {"a setting given twice, far apart",
       Recipe().dump().substr(0, Recipe().dump().size() - 1) + R"(,"note":"a","StoneSize":[12,3,8]})",
       "at /StoneSize: \"StoneSize\" is given twice"},
      {"a seed out of range", R"({"seed": -1})", "\"seed\" must be a whole number from 0 to 2147483647, got -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    try {
      EditorRecipe::Load(WriteText("recipe.json", c.Text));
      // Reached only when Load did not throw. It records a failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "read a bad recipe";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
}

// Two nested folders are missing, so creating just the last one would not be enough.
TEST_F(PlayabilityTest, BuildMakesTheFoldersOfItsOutput) {
  const std::string out = (_dir / "new" / "folder" / "level.json").string();
  EXPECT_EQ(BuildError(Recipe(), out), "");
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(PlayabilityTest, TheRivalAndCollectorSettingsReachEveryCopy) {
  nlohmann::json recipe = Recipe();
  // The base recipe has no such key, so 300 can only have come from here.
  recipe["RivalCapacity"] = 300;
  EditorBuilder::Construct(EditorRecipe::FromJson(recipe, "recipe.json"));
  LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
  ASSERT_NE(c, nullptr);
  int rivals = 0;
  for (TractorEnemy* t : Scene::FindObjectsOfType<TractorEnemy>(true)) {
    EXPECT_EQ(t->MaxChunksCapacity(), 300);
    ++rivals;
  }
  // The recipe asks for two tractors, yet three rivals are expected: the spare copies must carry
  // the setting too. The count also keeps the loop above from passing on an empty search.
  EXPECT_EQ(rivals, 3) << "every computer tractor, used by the level or not";
  for (Bridge* b : Scene::FindObjectsOfType<Bridge>(true)) EXPECT_EQ(b->RequiredChunks(), 80);
  for (Statue* st : Scene::FindObjectsOfType<Statue>(true)) EXPECT_EQ(st->RequiredChunks(), 160);
  // Far more than a course of two platforms and two tractors uses, so the loop over bridges covers
  // the spare ones as well.
  EXPECT_EQ(Scene::FindObjectsOfType<Bridge>(true).size(), 24u);
}

TEST_F(PlayabilityTest, BrushOutlinesAreDrawnOverTheStoneTheyPainted) {
  EditorBuilder::Construct(EditorRecipe::FromJson(Recipe(), "recipe.json"));
  LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->BrushMaster, nullptr);
  ASSERT_FALSE(c->BrushMaster->Brushes().empty());
  for (StoneBrush* b : c->BrushMaster->Brushes()) {
    // Starts below any real height, so the first painted chunk always replaces it. A chunk's top
    // is taken as its position plus 0.5: one at 1.2 gives 1.7.
    float top = -1e9f;
    for (Chunk* chunk : b->PaintedVoxels()) top = std::max(top, chunk->GetNode().Position().y + 0.5f);
    // A brush that painted nothing still has the starting value, which its own height could never
    // be under.
    if (b->PaintedVoxels().empty()) continue;
    EXPECT_LT(b->GetNode().Position().y, top) << "the brush itself stands under its stone";
    // The check before this one shows that an outline drawn at the brush's own height would lie
    // below the top of its stone, which is why the outline needs a height of its own.
    EXPECT_GT(b->OutlineHeight(), top);
  }
}

}  // namespace
}  // namespace qr::test
