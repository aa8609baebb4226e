/*
 * Exercises tractors built by the shared fixture through start-up, chunk pickup, effects,
 * capacity, unloading by a timed ray, death and respawn, the level end and contact between
 * tractors. Some tests call the trigger or contact handler directly to isolate one step, while
 * others place bodies and let the physics step find the overlap. The test core logs its hooks as
 * text, such as ChunkTaken:2 with the count carried at that moment, and the tests read the number
 * and order of calls from that log. A frame runs before the parts are used, because start-up
 * happens in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tractors/TractorFixture.hpp"

namespace qr::test {
namespace {

// Where a hook call stands in the list, or -1.
int IndexOf(const std::vector<std::string>& calls, const std::string& call) {
  // Finds the first occurrence only. A missing call gives -1, which sorts before every real
  // position, so an order check also needs a check that the earlier call exists.
  const auto it = std::find(calls.begin(), calls.end(), call);
  return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
}

TEST_F(TractorTest, StartWiresThePartsOnceAndTheBaseHearsTheLevelEndBeforeTheSubclass) {
  TestTractor t = MakeTractor(0);
  // Makes the test core log the level end itself; the entry's suffix tells whether the base had
  // already handled it.
  t.Core->ListenToLevelEnd = true;
  Frame();
  EXPECT_EQ(t.Core->Count("Start"), 1);
  EXPECT_TRUE(t.Mover->Inited());
  EXPECT_EQ(t.Load->Cells().size(), 8u);
  EXPECT_TRUE(t.Ray->IsInvoking("ThrowRay"));
  Level->FinishLevel(false);
  EXPECT_EQ(t.Core->Count("LevelEnd:after base"), 1);
  EXPECT_EQ(t.Core->Count("LevelEnd:before base"), 0);
}

TEST_F(TractorTest, PickupBreaksEveryChunkAndCountsOnlyTheOwnType) {
  TestTractor t = MakeTractor(1);
  Frame();
  struct Case {
    int Type;
    bool Counted;
  };
  // Types outside the effect lists (a brush may paint -1) are broken without an effect.
  const std::vector<Case> cases = {{1, true}, {0, false}, {3, false}, {-1, false}, {7, false}, {1, true}};
  int counted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("chunk type " + std::to_string(c.Type));
    Chunk* chunk = MakeChunk(c.Type, {5.0f, 0.0f, 5.0f});
    Frame();
    chunk->Show();
    // The range test must come first: types -1 and 7 have no entry in the four effects, and -1
    // cast to size_t would index far outside the list.
    const bool farmingBefore = c.Type >= 0 && c.Type < 4 && t.Farming[static_cast<std::size_t>(c.Type)]->IsAlive();
    t.Trigger->OnTriggerEnter(*chunk->GetComponent<Collider>());
    counted += c.Counted ? 1 : 0;
    EXPECT_EQ(t.Core->CollectedChunks(), counted);
    EXPECT_FALSE(chunk->Activated());
    EXPECT_FALSE(chunk->GetComponent<Collider>()->Enabled());
    if (c.Type >= 0 && c.Type < 4) {
      EXPECT_FALSE(farmingBefore);
      EXPECT_TRUE(t.Farming[static_cast<std::size_t>(c.Type)]->IsAlive());
      // Stopped and given time to die out, so that when type 1 comes round again the effect is
      // seen to start anew.
      t.Farming[static_cast<std::size_t>(c.Type)]->Stop();
      RunSeconds(1.5f);
    }
  }
  EXPECT_EQ(t.Core->Count("ChunkTaken:1"), 1);
  EXPECT_EQ(t.Core->Count("ChunkTaken:2"), 1);
  // Every broken chunk shakes the tractor.
  EXPECT_GT(t.Mover->Shaking(), 0.0f);
}

TEST_F(TractorTest, OnlyObjectsTaggedChunkArePickedUp) {
  TestTractor t = MakeTractor(0);
  Frame();
  Chunk* chunk = MakeChunk(0, {5.0f, 0.0f, 5.0f});
  Frame();
  chunk->Show();
  // Type, collider and shown state still fit a pickup, so the tag alone decides here.
  chunk->Object()->SetTag("Untagged");
  t.Trigger->OnTriggerEnter(*chunk->GetComponent<Collider>());
  EXPECT_TRUE(chunk->Activated());
  EXPECT_EQ(t.Core->CollectedChunks(), 0);
}

TEST_F(TractorTest, FlyingEffectPlaysOnEveryFourthOwnChunkWhateverLiesBetween) {
  TestTractor t = MakeTractor(0);
  Frame();
  std::vector<int> flyingAt;
  for (int i = 1; i <= 10; ++i) {
    if (i == 3) {
      // Another type between own chunks does not advance the rate.
      Feed(t, 1);
    }
    Feed(t, 0);
    if (t.Flying[0]->IsAlive()) {
      flyingAt.push_back(i);
      // Without the stop and the wait, the effect started by chunk 4 could still be alive at chunk
      // 5 and be recorded again.
      t.Flying[0]->Stop();
      RunSeconds(1.5f);
    }
  }
  // Had the foreign chunk counted, the third own chunk would have been the fourth overall and the
  // list would start with 3.
  EXPECT_EQ(flyingAt, (std::vector<int>{4, 8}));
}

TEST_F(TractorTest, AtCapacityChunksStillBreakAndRunTheHookButTheCountStays) {
  TestTractor t = MakeTractor(0);
  t.Core->SetMaxChunksCapacity(3);
  Frame();
  for (int i = 0; i < 5; ++i) {
    Chunk* chunk = Feed(t, 0);
    EXPECT_FALSE(chunk->Activated());
  }
  EXPECT_EQ(t.Core->CollectedChunks(), 3);
  // Logged by the third chunk, which fills the load, and again by the fourth and fifth, which
  // leave the count at 3.
  EXPECT_EQ(t.Core->Count("ChunkTaken:3"), 3);
  for (SceneObject* cell : t.Load->Cells()) EXPECT_TRUE(cell->ActiveSelf());
}

TEST_F(TractorTest, APickupVolumeDrivenIntoAChunkBreaksItThroughThePhysicsStep) {
  TestTractor t = MakeTractor(0);
  Chunk* own = MakeChunk(0, {0.0f, 0.0f, 3.0f});
  Chunk* other = MakeChunk(2, {0.3f, 0.0f, 3.0f});
  Frame();
  own->Show();
  other->Show();
  // The tractor is still 3 units away, so this frame must leave both chunks whole; only the move
  // below brings them into reach.
  Frame();
  EXPECT_TRUE(own->Activated());
  t.Root->GetNode().SetPosition({0.0f, 0.0f, 2.0f});
  Frame();
  Frame();
  EXPECT_FALSE(own->Activated());
  EXPECT_FALSE(other->Activated());
  EXPECT_EQ(t.Core->CollectedChunks(), 1);
}

TEST_F(TractorTest, TheRayOverTheOwnCollectorSendsTheWholeLoadAndEndsTheSendBeforeTheCredit) {
  TestTractor t = MakeTractor(2, {0.0f, 0.0f, 0.0f});
  Bridge* own = MakeCollector(2, 50, {0.0f, -0.5f, 0.0f});
  Frame();
  t.Core->SetCarried(80);
  RunSeconds(0.9f);
  EXPECT_EQ(t.Core->CollectedChunks(), 80);  // the first ray follows one second after the start
  // Stops on the very frame that empties the load, so the collector can still be seen without its
  // credit. The limit of ten frames keeps a ray that never sends from hanging the test.
  for (int i = 0; i < 10 && t.Core->CollectedChunks() != 0; ++i) Frame();
  ASSERT_EQ(t.Core->CollectedChunks(), 0);
  const auto& calls = t.Core->Calls;
  EXPECT_LT(IndexOf(calls, "ChunkGiven:0"), IndexOf(calls, "SendingChunksEnd:0"));
  EXPECT_GE(IndexOf(calls, "ChunkGiven:0"), 0);
  EXPECT_EQ(own->CollectedChunks(), 0);  // the cargo credits the collector after its flights start
  RunSeconds(0.5f);
  // 80 chunks were sent to a collector that needs 50.
  EXPECT_EQ(own->CollectedChunks(), 50);  // the excess is lost
  EXPECT_TRUE(own->Completed());
  // A complete collector takes nothing more: the load stays on the tractor.
  t.Core->SetCarried(10);
  RunSeconds(1.0f);
  EXPECT_EQ(t.Core->CollectedChunks(), 10);
  EXPECT_EQ(t.Core->Count("SendingChunksEnd:0"), 1);
}

// Two tractors each lack one condition: the first carries 30 chunks but stands over a collector of
// another type, the second stands over its own with nothing to give.
TEST_F(TractorTest, TheRayIgnoresOtherCollectorsAndSendsNothingWhenEmpty) {
  TestTractor t = MakeTractor(1);
  Bridge* foreign = MakeCollector(2, 50, {0.0f, -0.5f, 0.0f});
  TestTractor empty = MakeTractor(3, {10.0f, 0.0f, 0.0f});
  Statue* emptysOwn = MakeCollector<Statue>(3, 50, {10.0f, -0.5f, 0.0f});
  Frame();
  t.Core->SetCarried(30);
  RunSeconds(3.0f);
  EXPECT_EQ(t.Core->CollectedChunks(), 30);
  EXPECT_EQ(foreign->CollectedChunks(), 0);
  EXPECT_EQ(emptysOwn->CollectedChunks(), 0);
  EXPECT_EQ(empty.Core->Count("ChunkGiven:0"), 0);
  EXPECT_EQ(empty.Core->Count("SendingChunksEnd:0"), 0);
}

TEST_F(TractorTest, TheRayFindsTheOwnStatueBehindTheLastPlatform) {
  TestTractor t = MakeTractor(1);
  Statue* statue = MakeCollector<Statue>(1, 500, {0.0f, -0.5f, 0.0f});
  Frame();
  t.Core->SetCarried(30);
  RunSeconds(1.5f);
  EXPECT_EQ(t.Core->CollectedChunks(), 0);
  EXPECT_EQ(statue->CollectedChunks(), 30);
  EXPECT_EQ(t.Core->Count("SendingChunksEnd:0"), 1);
}

TEST_F(TractorTest, AFallKillsTheTractorWhichKeepsItsLoadUntilItIsPutBackIntoItsPlatform) {
  // A static setting shared by all tractors, shortened to keep the test brief and put back to 5 at
  // the end.
  Pifagor::EnemyTractorRespawnTime = 1.0f;
  TestTractor t = MakeTractor(1, {2.0f, 0.0f, 3.0f});
  Frame();
  t.Core->SetCarried(40);
  // Low enough to count as a fall, and away from the start in x and z, so the later position check
  // proves the return.
  t.Root->GetNode().SetPosition({4.0f, -0.6f, 7.0f});
  Frame();
  ASSERT_TRUE(t.Core->Died());
  RunSeconds(0.1f);
  EXPECT_FALSE(t.DieEffect->IsAlive());
  RunSeconds(0.15f);
  EXPECT_TRUE(t.DieEffect->IsAlive());
  EXPECT_NEAR(t.DieEffect->GetNode().Position().y, -1.0f, 1e-4f);
  EXPECT_EQ(t.Core->Count("Die"), 0);
  RunSeconds(0.5f);
  EXPECT_EQ(t.Core->Count("Die"), 1);
  EXPECT_TRUE(t.Body->IsKinematic());
  EXPECT_EQ(t.Core->CollectedChunks(), 40);
  // The label shows stones, four chunks to one: 40 / 4 = 10.
  EXPECT_EQ(FullnessText->GetText(), "10");
  RunSeconds(1.0f);
  EXPECT_FALSE(t.Core->Died());
  EXPECT_EQ(t.Core->CollectedChunks(), 0);
  EXPECT_FALSE(t.Body->IsKinematic());
  EXPECT_TRUE(t.Anim->GetBool("Respawn"));
  // Never having touched a platform, it goes back to where it started.
  const glm::vec3 p = t.Root->GetNode().Position();
  EXPECT_NEAR(p.x, 2.0f, 1e-4f);
  EXPECT_NEAR(p.z, 3.0f, 1e-4f);
  RunSeconds(0.32f);
  EXPECT_FALSE(t.Anim->GetBool("Respawn"));
  EXPECT_EQ(t.Core->Count("Die"), 1);
  Pifagor::EnemyTractorRespawnTime = 5.0f;
}

TEST_F(TractorTest, AfterTheLevelEndsNoTractorDiesOrMovesAndEveryOneWinsItsAnimation) {
  TestTractor player = MakeTractor(0);
  TestTractor enemy = MakeTractor(2, {5.0f, 0.0f, 0.0f});
  Frame();
  Level->FinishLevel(false);
  // Far lower than the -0.6 that kills a tractor during play, yet after the level end it must not
  // die.
  player.Root->GetNode().SetPosition({0.0f, -3.0f, 0.0f});
  RunSeconds(0.66f);
  EXPECT_FALSE(player.Anim->GetBool("win"));
  RunSeconds(0.1f);
  EXPECT_FALSE(player.Core->Died());
  EXPECT_TRUE(player.Core->LevelIsCompleted());
  EXPECT_TRUE(player.Anim->GetBool("win"));
  EXPECT_TRUE(enemy.Anim->GetBool("win"));
  // The label and the subclass's frame keep running.
  EXPECT_GT(player.Core->Count("Update"), 30);
}

TEST_F(TractorTest, TheCountLabelShowsStonesAndTheDebugLineIsThePlayersOnly) {
  TestTractor enemy = MakeTractor(1);
  TestTractor player = MakeTractor(0);
  Frame();
  enemy.Core->SetCarried(9);
  player.Core->SetCarried(5);
  Frame();
  // The player was made last and its 5 chunks give 5 / 4 = 1 whole stone; the enemy's 9 would show
  // 2.
  EXPECT_EQ(FullnessText->GetText(), "1");  // the last tractor in the frame writes it
  LogLines.clear();
  RunSeconds(1.0f);
  // The debug line gives the raw chunk count rather than stones, and appears once in this second.
  EXPECT_EQ(std::count(LogLines.begin(), LogLines.end(), std::string("собрано чанков: 5")), 1);
  EXPECT_EQ(std::count(LogLines.begin(), LogLines.end(), std::string("собрано чанков: 9")), 0);
}

TEST_F(TractorTest, OnlyThePlayersTouchPausesAComputerTractor) {
  TestTractor enemy = MakeTractor(1);
  TestTractor other = MakeTractor(2, {5.0f, 0.0f, 0.0f});
  TestTractor player = MakeTractor(0, {10.0f, 0.0f, 0.0f});
  Frame();
  enemy.Contact->OnCollisionStay(*other.Solid);
  EXPECT_FALSE(enemy.Mover->InCollision());
  enemy.Contact->OnCollisionStay(*player.Solid);
  EXPECT_TRUE(enemy.Mover->InCollision());
  RunSeconds(0.3f);
  // The pause counts from the first touch: it still holds at 0.6 seconds and is over by 0.72. Had
  // this second touch restarted it, it would last beyond 0.9.
  enemy.Contact->OnCollisionStay(*player.Solid);  // still touching: the pause runs on
  RunSeconds(0.3f);
  EXPECT_TRUE(enemy.Mover->InCollision());
  RunSeconds(0.12f);
  EXPECT_FALSE(enemy.Mover->InCollision());
}

TEST_F(TractorTest, TouchingTractorsInTheBulletWorldReportThePlayerOnly) {
  TestTractor enemy = MakeTractor(1);
  TestTractor player = MakeTractor(0, {1.5f, 0.0f, 0.0f});
  Frame();
  EXPECT_FALSE(enemy.Mover->InCollision());
  // The player's mover stops its tractor with the joystick released; the enemy waits for its
  // activation, so it is the one driven into the other.
  enemy.Body->SetVelocity({2.0f, 0.0f, 0.0f});
  // At 2 units per second the enemy can cover 0.8 units, enough to reach the player, and the time
  // is shorter than the pause, so the flag is still set when read.
  RunSeconds(0.4f);
  EXPECT_TRUE(enemy.Mover->InCollision());
  EXPECT_FALSE(player.Mover->InCollision());
}

}  // namespace
}  // namespace qr::test
