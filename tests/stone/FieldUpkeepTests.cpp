#include "platform/physics/Collider.hpp"
#include "progression/Pifagor.hpp"
#include "stone/StoneFixture.hpp"

namespace qr::test {
namespace {

class FieldUpkeepTest : public StoneTest {
 protected:
  static int ActivatedGroups(const StoneGenerator* g) {
    int n = 0;
    for (ChunkGroup* group : g->RealtimeGroups()) n += group->IsActivated() ? 1 : 0;
    return n;
  }
  static void SwitchAll(StoneGenerator* g, bool on) {
    for (ChunkGroup* group : g->RealtimeGroups()) group->SetActivity(on);
  }
};

TEST_F(FieldUpkeepTest, RevealShowsTheFirstChunkThenBatchesOfFiveHundred) {
  StoneGenerator* g = MakeField({0, 0, 0}, {15.0f, 3.0f, 15.0f});
  Play();
  const std::vector<Chunk*> chunks = g->AllChunks();
  ASSERT_EQ(chunks.size(), 5625u);
  EXPECT_EQ(ShownCount(chunks), 0);
  g->ShowChunks();
  std::vector<int> shown{ShownCount(chunks)};
  // Frames longer than one wait of 0.02 s and shorter than two: one batch a frame.
  for (int i = 0; i < 14; ++i) {
    Frame(0.025f);
    shown.push_back(ShownCount(chunks));
  }
  // Waits after chunks 0, 500, ..., 5500: twelve of them before the last 124 appear.
  const std::vector<int> expected = {1,    501,  1001, 1501, 2001, 2501, 3001, 3501,
                                     4001, 4501, 5001, 5501, 5625, 5625, 5625};
  EXPECT_EQ(shown, expected);
  // Shown in AllChunks order: the last group's chunks come last.
  EXPECT_TRUE(chunks.back()->Activated());
}

TEST_F(FieldUpkeepTest, TakenChunksComeBackOnlyPastABacklogOfAThousand) {
  StoneGenerator* g = MakeField({0, 0, 0}, {6.6f, 3.0f, 6.8f}, 1.0f, 2);  // 33 x 34 = 1122 chunks
  Play();
  std::vector<Chunk*> chunks = g->AllChunks();
  ASSERT_EQ(chunks.size(), 1122u);
  for (Chunk* c : chunks) c->Show();
  for (int i = 0; i < 1000; ++i) chunks[static_cast<std::size_t>(i)]->Destr();

  const float cycle = static_cast<float>(Pifagor::ChunksRespawnTime);
  // The first check ran at start; the next one comes after a cycle.
  Frame(cycle);
  EXPECT_EQ(g->DeletedChunks().size(), 1000u);
  EXPECT_EQ(ShownCount(chunks), 122);

  chunks[1000]->Destr();
  Frame(cycle);
  ASSERT_EQ(g->DeletedChunks().size(), 851u);
  // The 150 oldest, in order: chunks 0..149 are growing back, chunk 150 still waits.
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(chunks[static_cast<std::size_t>(i)]->Activated()) << i;
  EXPECT_FALSE(chunks[150]->Activated());
  EXPECT_EQ(g->DeletedChunks().front(), chunks[150]);
  EXPECT_EQ(g->DeletedChunks().back(), chunks[1000]);

  Frame(cycle);
  Frame(cycle);
  EXPECT_EQ(g->DeletedChunks().size(), 851u);
}

TEST_F(FieldUpkeepTest, ActivityPassTestsAtMostFifteenGroupsAFrameAndCarriesTheCount) {
  SceneObject* tractor = Scene::CreateObject("Tractor");
  tractor->GetNode().SetPosition({1000.0f, 0.0f, 1000.0f});
  StoneGenerator* g = MakeField({0, 0, 0}, {3.0f, 3.0f, 3.0f}, 1.0f, 10, tractor);
  g->Activated = true;
  SwitchAll(g, true);
  Play();  // the pass starts inside the start step and tests the first 15 groups at once
  EXPECT_EQ(ActivatedGroups(g), 85);
  for (int frame = 1; frame <= 5; ++frame) {
    Frame();
    EXPECT_EQ(ActivatedGroups(g), 85 - 15 * frame) << "frame " << frame;
  }
  Frame();  // the last 10 groups; the count stands at 10 when the pass ends
  EXPECT_EQ(ActivatedGroups(g), 0);
  SwitchAll(g, true);
  Frame();  // the next pass starts at 10: five groups, then a wait
  EXPECT_EQ(ActivatedGroups(g), 95);
  EXPECT_FALSE(g->RealtimeGroups()[4]->IsActivated());
  EXPECT_TRUE(g->RealtimeGroups()[5]->IsActivated());
}

TEST_F(FieldUpkeepTest, WithoutActivationGroupsNeverTouchColliders) {
  SceneObject* tractor = Scene::CreateObject("Tractor");
  StoneGenerator* g = MakeField({0, 0, 0}, {3.0f, 3.0f, 3.0f}, 1.0f, 3, tractor);
  Play();
  std::vector<Chunk*> chunks = g->AllChunks();
  chunks[0]->Show();
  tractor->GetNode().SetPosition(chunks[5]->GetNode().Position());
  for (int i = 0; i < 10; ++i) Frame();
  int colliding = 0;
  for (Chunk* c : chunks) colliding += c->GetComponent<Collider>()->Enabled() ? 1 : 0;
  EXPECT_EQ(colliding, 1);
  EXPECT_EQ(ActivatedGroups(g), 0);
}

}  // namespace
}  // namespace qr::test
