#include <cmath>

#include "platform/core/PerlinNoise.hpp"
#include "stone/StoneFixture.hpp"

namespace qr::test {
namespace {

class StoneGeneratorTest : public StoneTest {};

ChunkGroup* GroupOf(Chunk* c) { return c->Object()->Parent()->GetComponent<ChunkGroup>(); }

struct FitCase {
  float Width, Depth, Voxel;
  int Columns, Rows;
  float FittedWidth, FittedDepth;
};

TEST_F(StoneGeneratorTest, FitsTheRequestedSizeToWholeChunksRoundingHalvesToEven) {
  const FitCase cases[] = {
      {15.0f, 15.0f, 1.0f, 75, 75, 15.0f, 15.0f},
      {15.3f, 15.0f, 1.0f, 76, 75, 15.2f, 15.0f},  // 76.5 columns round to the even 76
      {20.0f, 15.0f, 1.0f, 100, 75, 20.0f, 15.0f},
      {15.0f, 15.0f, 2.0f, 38, 38, 15.2f, 15.2f},  // 37.5 rounds up to the even 38
      {2.1f, 2.5f, 1.0f, 10, 12, 2.0f, 2.4f},      // 10.5 -> 10, 12.5 -> 12
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.Width << " depth " << c.Depth << " voxel " << c.Voxel);
    StoneGenerator* g = MakeField({0, 0, 0}, {c.Width, 3.0f, c.Depth}, c.Voxel, 2);
    EXPECT_EQ(g->AllChunks().size(), static_cast<std::size_t>(c.Columns * c.Rows));
    EXPECT_NEAR(g->Size().x, c.FittedWidth, 1e-4f);
    EXPECT_NEAR(g->Size().z, c.FittedDepth, 1e-4f);
    EXPECT_FLOAT_EQ(g->Size().y, 3.0f);
    Scene::Destroy(g->Object());
  }
}

TEST_F(StoneGeneratorTest, GroupsAreNamedAndPlacedByIndexAboveTheField) {
  const glm::vec3 p{4.0f, -1.6f, 20.0f};
  StoneGenerator* g = MakeField(p, {15.0f, 3.0f, 15.0f});
  Node& node = g->GetNode();
  ASSERT_EQ(node.ChildCount(), 100u);
  // Created z index outer, x index inner.
  EXPECT_EQ(node.Child(0)->Object()->Name(), "Voxel Group (0, 0)");
  EXPECT_EQ(node.Child(3)->Object()->Name(), "Voxel Group (3, 0)");
  EXPECT_EQ(node.Child(12)->Object()->Name(), "Voxel Group (2, 1)");
  EXPECT_EQ(g->RealtimeGroups().size(), 100u);
  EXPECT_EQ(g->RealtimeGroups()[12]->Object()->Name(), "Voxel Group (2, 1)");

  ChunkGroup* first = node.Child(0)->Object()->GetComponent<ChunkGroup>();
  const glm::vec3 gp = first->GetNode().Position();
  EXPECT_NEAR(gp.x, p.x - 7.5f + 0.75f, 1e-4f);
  EXPECT_NEAR(gp.y, p.y + 2.0f, 1e-4f);
  EXPECT_NEAR(gp.z, p.z - 7.5f + 0.75f, 1e-4f);
  EXPECT_NEAR(first->Size().x, 1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(first->Size().y, 1.0f);
  EXPECT_NEAR(first->Size().z, 1.5f, 1e-5f);
}

TEST_F(StoneGeneratorTest, ChunksGoToTheGroupWithTheLowerIndexOnABorder) {
  const glm::vec3 p{0.0f, 0.0f, 0.0f};
  StoneGenerator* g = MakeField(p, {15.0f, 3.0f, 15.0f});
  std::vector<Chunk*> chunks = g->AllChunks();
  ASSERT_EQ(chunks.size(), 5625u);
  // 7.5 columns per group: column 7's centre lies exactly on the border between x groups 0
  // and 1, and row 7's on the border between z groups 0 and 1; both go to the lower index.
  ChunkGroup* g00 = g->RealtimeGroups()[0];
  ChunkGroup* g10 = g->RealtimeGroups()[1];
  EXPECT_EQ(g00->Colliders().size(), 64u);  // columns 0..7 x rows 0..7
  EXPECT_EQ(g10->Colliders().size(), 56u);  // columns 8..14 x rows 0..7

  Chunk* firstChunk = chunks[0];
  EXPECT_EQ(GroupOf(firstChunk), g00);
  const glm::vec3 c0 = firstChunk->GetNode().Position();
  EXPECT_NEAR(c0.x, -7.5f + 0.1f, 1e-4f);
  EXPECT_NEAR(c0.z, -7.5f + 0.1f, 1e-4f);
  EXPECT_EQ(firstChunk->Type(), 0);
  EXPECT_EQ(firstChunk->Generator, g);

  // Within a group, chunks follow their creation order: row by row, column by column.
  EXPECT_NEAR(chunks[1]->GetNode().Position().x, -7.5f + 0.3f, 1e-4f);
  EXPECT_NEAR(chunks[8]->GetNode().Position().z, -7.5f + 0.3f, 1e-4f);
  // Every chunk keeps the template's turn and gets the voxel scale.
  EXPECT_EQ(chunks[100]->GetNode().LocalScale(), glm::vec3(100.0f, 100.0f, 100.0f));
}

TEST_F(StoneGeneratorTest, VoxelScaleLeavesTheTemplateHeightAlone) {
  StoneGenerator* g = MakeField({0, 0, 0}, {2.0f, 3.0f, 2.0f}, 0.5f, 2);
  EXPECT_EQ(g->AllChunks()[0]->GetNode().LocalScale(), glm::vec3(50.0f, 50.0f, 100.0f));
}

TEST_F(StoneGeneratorTest, AChunkBetweenGroupWindowsGoesToTheNearestGroup) {
  // Depth 2.09 gives 10 rows (fitted 2.0) while the 3 z groups are spaced by 2.09 / 3: row 3
  // (z = -0.3) lies in the thin gap between the windows of z groups 0 and 1.
  StoneGenerator* g = MakeField({0, 0, 0}, {0.6f, 3.0f, 2.09f}, 1.0f, 3);
  std::vector<Chunk*> chunks = g->AllChunks();
  ASSERT_EQ(chunks.size(), 30u);
  int inGap = 0;
  for (Chunk* c : chunks) {
    if (std::abs(c->GetNode().Position().z - (-0.3f)) > 1e-4f) continue;
    ++inGap;
    const std::string& name = GroupOf(c)->Object()->Name();
    EXPECT_EQ(name.substr(name.size() - 3), " 1)") << name;  // z index 1 is nearer than 0
  }
  EXPECT_EQ(inGap, 3);
}

TEST_F(StoneGeneratorTest, BuildingAgainReplacesTheFieldAndClearEmptiesIt) {
  StoneGenerator* g = MakeField({0, 0, 0}, {3.0f, 3.0f, 3.0f}, 1.0f, 3);
  g->Generate(1.0f, {2.0f, 3.0f, 2.0f}, 2, nullptr);
  EXPECT_EQ(g->GetNode().ChildCount(), 4u);
  EXPECT_EQ(g->AllChunks().size(), 100u);
  EXPECT_EQ(g->RealtimeGroups().size(), 4u);
  g->Clear();
  EXPECT_TRUE(g->AllChunks().empty());
  EXPECT_EQ(g->GetNode().ChildCount(), 0u);
  // The group list must not keep destroyed groups (a stored level could not be written).
  EXPECT_TRUE(g->RealtimeGroups().empty());
}

TEST_F(StoneGeneratorTest, AllChunksSkipsChunksOnInactiveObjects) {
  StoneGenerator* g = MakeField({0, 0, 0}, {2.0f, 3.0f, 2.0f}, 1.0f, 2);
  g->RealtimeGroups()[1]->Object()->SetActive(false);
  std::vector<Chunk*> chunks = g->AllChunks();
  EXPECT_EQ(chunks.size(), 75u);
  for (Chunk* c : chunks) EXPECT_NE(GroupOf(c), g->RealtimeGroups()[1]);
}

TEST_F(StoneGeneratorTest, WaveSetsWorldHeightFromNoiseAtWholeCellIndices) {
  // Off the origin, so cell indices must come from the field's own corner.
  const glm::vec3 p{3.0f, 5.0f, 40.0f};
  StoneGenerator* g = MakeField(p, {4.0f, 3.0f, 4.0f}, 1.0f, 2);
  g->RefreshWave({0.0f, 0.0f}, 0.0f, 0.25f);
  for (Chunk* c : g->AllChunks()) ASSERT_NEAR(c->GetNode().Position().y, 0.25f - 1.5f, 1e-5f);

  const glm::vec2 wave{0.37f, 0.21f};
  g->RefreshWave(wave, 2.0f, 0.1f);
  int checked = 0;
  for (Chunk* c : g->AllChunks()) {
    const glm::vec3 pos = c->GetNode().Position();
    const int column = static_cast<int>(std::lround((pos.x - (p.x - 2.0f) - 0.1f) / 0.2f));
    const int row = static_cast<int>(std::lround((pos.z - (p.z - 2.0f) - 0.1f) / 0.2f));
    const float v = PerlinNoise::Noise(wave.x * static_cast<float>(column), wave.y * static_cast<float>(row));
    ASSERT_NEAR(pos.y, 0.1f + v * 2.0f - 1.5f, 1e-5f) << "column " << column << " row " << row;
    // x and z stay where the grid put them.
    ASSERT_NEAR(pos.x, p.x - 2.0f + 0.1f + 0.2f * static_cast<float>(column), 1e-4f);
    ++checked;
  }
  EXPECT_EQ(checked, 400);
}

TEST_F(StoneGeneratorTest, FindGeneratorAtChunksPointsEveryChunkHome) {
  StoneGenerator* g = MakeField({0, 0, 0}, {2.0f, 3.0f, 2.0f}, 1.0f, 2);
  for (Chunk* c : g->AllChunks()) c->Generator = nullptr;
  g->FindGeneratorAtChunks();
  for (Chunk* c : g->AllChunks()) ASSERT_EQ(c->Generator, g);
}

}  // namespace
}  // namespace qr::test
