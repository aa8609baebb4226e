/*
 * Builds small courses in edit mode and checks how brushes are placed, how they paint chunk types
 * and raise the stone, and how that is undone. A test calls Build first, since the chunks it looks
 * up come from that generation. Brushes then come either from the constructor's brush master,
 * which lists them, or one at a time from MakeBrush, which bypasses that list. Placement is
 * checked by reseeding the random generator, painting by comparing chunks with heights recorded
 * before the first brush.
 */
#include <cmath>
#include <map>
#include <set>

#include "construction/ConstructionFixture.hpp"
#include "platform/core/MathUtil.hpp"

namespace qr::test {
namespace {

class BrushTest : public ConstructionTest {
 protected:
  // Take chunk pointers and heights only after this call, because Generate builds the stone they
  // refer to.
  void Build(int platforms, int tractors, const glm::vec3& stone = {6.0f, 3.0f, 6.0f}) {
    Constructor->PlatformsCount = platforms;
    Constructor->TractorsCount = tractors;
    Constructor->StoneSize = stone;
    Constructor->Generate();
  }
  std::vector<Chunk*> ChunksOf(std::size_t platform) const { return PlatformAt(platform)->StoneGenerator()->AllChunks(); }
  // The wave height of every chunk before any painting.
  std::map<Chunk*, float> Heights() const {
    // Keyed by chunk pointer and read back with at(), which throws for a chunk it does not hold,
    // so no chunk may be created between the snapshot and the comparison.
    std::map<Chunk*, float> h;
    for (Chunk* c : Scene::FindObjectsOfType<Chunk>()) h[c] = c->GetNode().Position().y;
    return h;
  }
  // The size is the full width: a brush of 1.3 reaches 0.65 from its centre. Nothing is painted
  // until the test itself calls Paint.
  StoneBrush* MakeBrush(const glm::vec3& at, float size, float yaw, StoneBrush::FormFactor form, int type) {
    SceneObject* o = Scene::Instantiate(*Templates::Get("StoneBrush"));
    o->GetNode().SetPosition(at);
    o->GetNode().SetLocalScale({size, size, size});
    o->GetNode().SetLocalEulerAngles({0.0f, yaw, 0.0f});
    auto* b = o->GetComponent<StoneBrush>();
    b->FormType = form;
    b->Type = type;
    return b;
  }
  BrushMaster* Brushes() const { return Constructor->BrushMaster; }
};

TEST_F(BrushTest, DrawsEachBrushInTheOrderCountPositionSizeFormTurnAndNextCount) {
  Build(2, 2);
  const glm::vec3 p = Constructor->Platforms[0]->GetNode().Position();
  const Platform* platform = PlatformAt(0);
  Random::InitState(7);
  // Replays the draws in the order the brush master has to make them. The count is not compared
  // with anything placed, but its draw must stay because it advances the generator for the ones
  // after it.
  const float r = Random::Range(1.0f, 4.0f);
  const float u = Random::Range(-1.0f, 1.0f);
  const float w = Random::Range(0.0f, 1.0f);
  const float s = Random::Range(1.0f, 5.0f);
  // Integer ranges leave out their upper bound, so this gives 0 or 1, and the turn below stops at
  // 89.
  const int f = Random::Range(0, 2);
  const int a = Random::Range(0, 90);
  ASSERT_GT(r, 0.0f);

  Random::InitState(7);
  // Two tractors leave a single enemy type, which is why the first brush must have type 1.
  Brushes()->GenerateBrushes({PlatformAt(0)}, 2);
  ASSERT_FALSE(Brushes()->Brushes().empty());
  const StoneBrush* first = Brushes()->Brushes()[0];
  const glm::vec3 at = first->GetNode().Position();
  // Across the platform the offset runs both ways from the middle, along it only forward from the
  // platform's origin. With stone 15 wide and a length of 19.5 that allows 6 to either side and
  // 15.6 ahead.
  EXPECT_NEAR(at.x, p.x + 0.8f * u * platform->StoneSize.x * 0.5f, 1e-4f);
  EXPECT_NEAR(at.z, p.z + 0.8f * w * platform->Length(), 1e-4f);
  EXPECT_EQ(first->GetNode().LocalScale(), glm::vec3(s));
  EXPECT_EQ(first->FormType, f == 0 ? StoneBrush::FormFactor::circle : StoneBrush::FormFactor::square);
  EXPECT_NEAR(first->GetNode().LocalEulerAngles().y, static_cast<float>(a), 1e-3f);
  EXPECT_EQ(first->Type, 1);
  EXPECT_EQ(first->Object()->Parent(), Brushes()->Object());
}

TEST_F(BrushTest, EveryEnemyTypeGetsOneToFourBrushesWithinThePlatformBounds) {
  Constructor->VoxelSize = 4.0f;  // placement does not depend on the chunks: keep them few
  Build(2, 4, {15.0f, 3.0f, 15.0f});
  std::map<int, int> sizes;  // brushes per (platform, type), counted over many generations
  for (int seed = 1; seed <= 60; ++seed) {
    Random::InitState(seed);
    // Each call has to replace the brushes of the previous seed. If they piled up, the counts per
    // type would climb past four.
    Brushes()->GenerateBrushes({PlatformAt(0), PlatformAt(1)}, 4);
    std::map<std::pair<int, int>, int> counts;
    for (StoneBrush* b : Brushes()->Brushes()) {
      const glm::vec3 at = b->GetNode().Position();
      // The start of platform 1 is enough to tell the two apart: platforms of this size start 29.5
      // apart, while a brush lies at most 15.6 past its platform's start.
      const int platform = at.z >= Z(1) ? 1 : 0;
      const glm::vec3 p = Constructor->Platforms[static_cast<std::size_t>(platform)]->GetNode().Position();
      ASSERT_LE(std::abs(at.x - p.x), 0.8f * 7.5f + 1e-4f);
      ASSERT_GE(at.z, p.z - 1e-4f);
      ASSERT_LE(at.z, p.z + 0.8f * 19.5f + 1e-4f);
      const float s = b->GetNode().LocalScale().x;
      ASSERT_GE(s, 1.0f);
      ASSERT_LE(s, 5.0f);
      const float yaw = b->GetNode().LocalEulerAngles().y;
      ASSERT_NEAR(yaw, std::round(yaw), 1e-3f);
      ASSERT_LE(std::round(yaw), 89.0f);
      ASSERT_GE(b->Type, 1);
      ASSERT_LE(b->Type, 3);
      ++counts[{platform, b->Type}];
    }
    // Two platforms times enemy types 1 to 3 for four tractors: a missing pair would mean a type
    // got no brush.
    ASSERT_EQ(counts.size(), 6u) << "seed " << seed;
    for (const auto& [key, n] : counts) ++sizes[n];
  }
  // Never one (the second draw would have to be exactly 1) and never more than four.
  EXPECT_EQ(sizes.count(1), 0u);
  EXPECT_EQ(sizes.rbegin()->first, 4);
  EXPECT_GT(sizes[2], 0);
  EXPECT_GT(sizes[3], 0);
}

TEST_F(BrushTest, NoBrushesWithOneTractorOrCountBoundsAtOrBelowZero) {
  Build(2, 3);
  // Every count drawn from these bounds is zero or less, so not even a first brush is due.
  Brushes()->SetBrushTypedCountBounds({-2.0f, 0.0f});
  Brushes()->GenerateBrushes({PlatformAt(0), PlatformAt(1)}, 3);
  EXPECT_TRUE(Brushes()->Brushes().empty());
  // Usable bounds are put back first, so that the second half is empty because of the single
  // tractor and not because of the bounds.
  Brushes()->SetBrushTypedCountBounds({1.0f, 4.0f});
  Constructor->TractorsCount = 1;
  Constructor->GenerateBrushes();
  EXPECT_TRUE(Brushes()->Brushes().empty());
  EXPECT_EQ(Brushes()->GetNode().ChildCount(), 0u);
  for (Chunk* c : Scene::FindObjectsOfType<Chunk>()) ASSERT_EQ(c->Type(), 0);
}

TEST_F(BrushTest, ThreeTractorsOnTwoPlatformsPaintTypesOneAndTwoOnEach) {
  Build(2, 3, {15.0f, 3.0f, 15.0f});
  Constructor->GenerateBrushes();
  std::set<int> brushTypes;
  for (StoneBrush* b : Brushes()->Brushes()) brushTypes.insert(b->Type);
  EXPECT_EQ(brushTypes, (std::set<int>{1, 2}));
  for (std::size_t i = 0; i < 2; ++i) {
    std::map<int, int> types;
    // GenerateBrushes has to paint as well as place, since the chunk types are read with no Paint
    // call in between.
    for (Chunk* c : ChunksOf(i)) ++types[c->Type()];
    EXPECT_GT(types[1], 0) << "platform " << i;
    EXPECT_GT(types[2], 0) << "platform " << i;
    EXPECT_GT(types[0], types[1] + types[2]) << "platform " << i;
    // The lookups above have already inserted 0, 1 and 2, so a size of 3 means that no other type
    // was painted.
    EXPECT_EQ(types.size(), 3u);
  }
}

TEST_F(BrushTest, PaintsChunksWhoseCentresLieInTheTurnedFootprintAndRaisesThem) {
  Build(2, 2);
  const auto before = Heights();
  Chunk* centreChunk = ChunksOf(0)[200];
  const glm::vec3 centre = centreChunk->GetNode().Position();
  struct Case {
    StoneBrush::FormFactor Form;
    float Yaw;
  } cases[] = {{StoneBrush::FormFactor::square, 0.0f}, {StoneBrush::FormFactor::square, 45.0f},
               {StoneBrush::FormFactor::circle, 30.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(k.Form) << " yaw " << k.Yaw);
    // The brush hangs 2 above the chunk to show that height plays no part: only the x and z
    // distances decide what is covered.
    StoneBrush* b = MakeBrush(centre + glm::vec3(0, 2, 0), 1.3f, k.Yaw, k.Form, 3);
    b->Paint();
    const float half = 0.65f, rad = k.Yaw * MathUtil::Deg2Rad;
    int painted = 0;
    for (Chunk* c : Scene::FindObjectsOfType<Chunk>()) {
      const glm::vec3 d = c->GetNode().Position() - centre;
      // The centre expressed along the brush's turned axes.
      const float x = d.x * std::cos(rad) - d.z * std::sin(rad);
      // Example at yaw 45: a chunk 0.6 away on both x and z gets x = 0 and z = 0.85, which is
      // beyond 0.65, so it stays plain although an unturned square would cover it.
      const float z = d.x * std::sin(rad) + d.z * std::cos(rad);
      const float margin = std::min(std::abs(std::abs(x) - half), std::abs(std::abs(z) - half));
      const bool inside = k.Form == StoneBrush::FormFactor::circle ? x * x + z * z <= half * half
                                                                   : std::abs(x) <= half && std::abs(z) <= half;
      if (k.Form == StoneBrush::FormFactor::square && margin < 1e-3f) continue;  // on the edge: either way
      ASSERT_EQ(c->Type(), inside ? 3 : 0);
      ASSERT_NEAR(c->GetNode().Position().y, before.at(c) + (inside ? 0.05f : 0.0f), 1e-5f);
      painted += inside ? 1 : 0;
    }
    // Other tests expect 5625 chunks on 15 by 15, or 25 per unit of area. A square of 1.3 then
    // covers about 42 chunks and the circle about 33, which leaves room above this bound.
    EXPECT_GT(painted, 20);
    EXPECT_EQ(b->PaintedVoxels().size(), static_cast<std::size_t>(painted));
    // Painting again first undoes the last painting: nothing rises twice.
    b->Paint();
    EXPECT_NEAR(centreChunk->GetNode().Position().y, before.at(centreChunk) + 0.05f, 1e-5f);
    // Heights were recorded once for all cases, so each case must leave every chunk plain and at
    // its old height for the next one.
    b->Restore();
    for (Chunk* c : Scene::FindObjectsOfType<Chunk>()) {
      ASSERT_EQ(c->Type(), 0);
      ASSERT_NEAR(c->GetNode().Position().y, before.at(c), 1e-6f);
    }
    Scene::Destroy(b->Object());
  }
}

TEST_F(BrushTest, PaintingLooksOnlyAtTheMaskedLayersAndNotInPlay) {
  Build(2, 2);
  Chunk* c = ChunksOf(0)[200];
  StoneBrush* b = MakeBrush(c->GetNode().Position(), 0.5f, 0.0f, StoneBrush::FormFactor::square, 2);
  c->Object()->SetLayer(5);
  b->Paint();
  EXPECT_EQ(c->Type(), 0);
  // Layer 2 is one the brush paints, as the last check shows, so in the next step play mode alone
  // is what holds the paint back.
  c->Object()->SetLayer(2);
  Application::SetPlaying(true);
  b->Paint();
  EXPECT_EQ(c->Type(), 0);
  Application::SetPlaying(false);
  b->Paint();
  EXPECT_EQ(c->Type(), 2);
}

TEST_F(BrushTest, RefreshResetsEveryChunkThenRepaintsTheBrushesWhereTheyNowStand) {
  Build(2, 2);
  const auto before = Heights();
  Constructor->GenerateBrushes();
  ASSERT_FALSE(Brushes()->Brushes().empty());
  StoneBrush* moved = Brushes()->Brushes()[0];
  // A copy, because the refresh empties the brush's own list.
  const std::vector<Chunk*> wasUnder = moved->PaintedVoxels();
  ASSERT_FALSE(wasUnder.empty());
  // Off the course: after the refresh it paints nothing, and its old patch is plain again
  // unless another brush covers it.
  moved->GetNode().SetPosition({500.0f, 0.0f, 500.0f});
  Constructor->RefreshBrushes();
  EXPECT_TRUE(moved->PaintedVoxels().empty());
  for (Chunk* c : wasUnder) {
    bool covered = false;
    for (StoneBrush* other : Brushes()->Brushes())
      if (other != moved && other->Covers(c->GetNode().Position())) covered = true;
    // A chunk under another brush is rightly still painted and raised, so it says nothing about
    // the moved one.
    if (covered) continue;
    EXPECT_EQ(c->Type(), 0);
    EXPECT_NEAR(c->GetNode().Position().y, before.at(c), 1e-6f);
  }
}

}  // namespace
}  // namespace qr::test
