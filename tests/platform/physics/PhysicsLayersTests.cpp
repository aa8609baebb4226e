/*
 * Checks the layer table through the public Physics calls: looking up names and masks, which
 * layers meet, changing that during play, and refusing bad files. The fixture loads its own test
 * table before each test; the first test then replaces it with the project's, while the others
 * work on the fixture's or try to load broken tables over it.
 */
#include "PhysicsFixture.hpp"

#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"

namespace qr::test {
namespace {

class Layers : public PhysicsTest {
 protected:
  // The counter gives each text its own path within a test. It restarts at 1 in the next test,
  // because gtest builds a new fixture object for each, and that file is then written over.
  std::string Write(const std::string& text) {
    std::string path = ::testing::TempDir() + "/layers_" + std::to_string(++_n) + ".json";
    EXPECT_TRUE(FileSystem::WriteTextAtomic(path, text));
    return path;
  }
  int _n = 0;
};

TEST_F(Layers, ProjectTableNamesTheGameLayers) {
  Physics::LoadLayers(std::string(QR_CONTENT_DIR) + "/physics/layers.json");
  for (const char* name : {"Default", "Ground", "Chunk", "Tractor", "TractorSensor", "Collector"}) {
    SCOPED_TRACE(name);
    int layer = Physics::NameToLayer(name);
    ASSERT_GE(layer, 0);
    EXPECT_EQ(Physics::LayerToName(layer), name);
    EXPECT_EQ(Physics::LayerMask(name), 1u << layer);
  }
  int chunk = Physics::NameToLayer("Chunk");
  EXPECT_FALSE(Physics::LayersCollide(chunk, Physics::NameToLayer("Ground")));
  EXPECT_TRUE(Physics::LayersCollide(chunk, Physics::NameToLayer("TractorSensor")));
}

TEST_F(Layers, UnknownNamesAndIndicesAreEmpty) {
  EXPECT_EQ(Physics::LayerMask("NoSuchLayer"), 0u);
  EXPECT_EQ(Physics::NameToLayer("NoSuchLayer"), -1);
  EXPECT_EQ(Physics::NameToLayer(""), -1);  // unnamed layers are not found by the empty name
  // 31 is the last valid index and has no name in this table; 32 and -1 lie outside the range. All
  // three give an empty name.
  EXPECT_EQ(Physics::LayerToName(31), "");
  EXPECT_EQ(Physics::LayerToName(32), "");
  EXPECT_EQ(Physics::LayerToName(-1), "");
}

TEST_F(Layers, MatrixIsSymmetricAndCanBeChangedInPlay) {
  int ghost = Layer("Ghost"), ground = Layer("Ground"), body = Layer("Body");
  EXPECT_FALSE(Physics::LayersCollide(ghost, ground));
  EXPECT_FALSE(Physics::LayersCollide(ground, ghost));
  EXPECT_TRUE(Physics::LayersCollide(body, ground));

  // A ball resting on the ground falls through once its layer stops meeting the ground's.
  Box("ground", glm::vec3(0, -0.5f, 0), glm::vec3(10, 1, 10), false, nullptr, "Ground");
  SceneObject* ball = Ball("ball", glm::vec3(0, 0.55f, 0));
  // The ball starts 0.05 above the ground and closes that gap in about 0.1 s, so these 0.2 s bring
  // it to rest.
  Frames(10);
  Physics::SetLayersCollide(body, ground, false);
  // 0.6 s of free fall is about 1.8 units, taking the centre from 0.5 to near -1.3, well past the
  // limit below.
  Frames(30);
  EXPECT_LT(ball->GetNode().Position().y, -0.5f);
}

TEST_F(Layers, BrokenTablesAreRefusedAndTheOldOneStays) {
  const char* cases[] = {
      "not json",
      R"({"ignore": []})",
      R"({"layers": ["A", 3]})",
      R"({"layers": ["A", "A"]})",
      R"({"layers": ["A"], "ignore": [["A", "B"]]})",
      R"({"layers": ["A"], "ignore": [["A"]]})",
      R"({"layers": ["A"], "triggersOnly": ["B"]})",
      R"({"layers": ["0","1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16",
                     "17","18","19","20","21","22","23","24","25","26","27","28","29","30","31","32"]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Physics::LoadLayers(Write(text)), FileError);
    // Ghost is layer 5 in the fixture's table, so finding it there after each failed load shows
    // the old table is still in force.
    EXPECT_EQ(Physics::NameToLayer("Ghost"), 5);
  }
  EXPECT_THROW(Physics::LoadLayers(::testing::TempDir() + "/missing_layers.json"), FileError);
}

}  // namespace
}  // namespace qr::test
