/*
 * Drives a collector through deliveries, typing, start and completion, and checks its count, the
 * text on its counter and the order of its hooks. Tests call a RecordingCollector directly and
 * read the hook names from Calls, or set Probe to look at the state while a hook runs. Start and
 * the easing of the counter need a frame, so tests of eased text run frames first. A frame of dt
 * seconds closes 8 * dt of the gap between the eased count and the remainder, and the text gives
 * that count in stones of four chunks.
 */
#include <climits>

#include "collectors/CollectorFixture.hpp"

namespace qr::test {
namespace {

using Calls = std::vector<std::string>;

class ChunksCollectorTest : public CollectorTest {
 protected:
  // Writes the event into the hook list, so its place among the hooks is seen.
  static void RecordEvent(RecordingCollector* c) {
    // Pushed straight into Calls rather than through the collector's own recording, so Probe does
    // not run for the event.
    c->CollectorCompleted.Subscribe([c] { c->Calls.push_back("Event"); });
  }
  // Runs the frame in which the collector starts with a long frame, so the counter settles.
  static void Settle() { Frame(0.125f); }
};

// A delivery that reaches the requirement completes the collector before its own hook runs: with
// 100 required, loads of 60 and 40 give ChunkCollected for the first, then Complete,
// VisualizeComplete, Event and last ChunkCollected for the second. 50 plus INT_MAX does not fit an
// int, so that case fails if the sum is made in int before it is limited.
TEST_F(ChunksCollectorTest, DeliveriesAreCountedUpToTheRequirementAndEachCountedOneRunsTheHook) {
  struct Case {
    const char* Name;
    int Required;
    std::vector<int> Loads;
    int Collected;
    bool Completed;
    Calls Hooks;
  } cases[] = {
      {"part of the requirement", 100, {30}, 30, false, {"ChunkCollected"}},
      {"an empty load still counts as a delivery", 100, {0}, 0, false, {"ChunkCollected"}},
      {"a negative load cannot take chunks away below 0",
       100,
       {40, -60},
       0,
       false,
       {"ChunkCollected", "ChunkCollected"}},
      {"the exact remainder completes",
       100,
       {60, 40},
       100,
       true,
       {"ChunkCollected", "Complete", "VisualizeComplete", "Event", "ChunkCollected"}},
      {"the surplus is dropped",
       100,
       {60, 70},
       100,
       true,
       {"ChunkCollected", "Complete", "VisualizeComplete", "Event", "ChunkCollected"}},
      {"a full collector ignores later loads",
       100,
       {100, 5, 0},
       100,
       true,
       {"Complete", "VisualizeComplete", "Event", "ChunkCollected"}},
      {"the largest load does not wrap the count round",
       100,
       {50, INT_MAX},
       100,
       true,
       {"ChunkCollected", "Complete", "VisualizeComplete", "Event", "ChunkCollected"}},
      {"with no requirement nothing is ever counted", 0, {5, 1}, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordingCollector* collector = MakeCollector(c.Required);
    RecordEvent(collector);
    // No frame runs here, so Start and its refresh add nothing to Calls and the list holds just
    // what the loads caused.
    for (int load : c.Loads) collector->ChunkCollected(load);
    EXPECT_EQ(collector->CollectedChunks(), c.Collected);
    EXPECT_EQ(collector->ChunksRemained(), c.Required - c.Collected);
    EXPECT_EQ(collector->Completed(), c.Completed);
    EXPECT_EQ(collector->Calls, c.Hooks);
  }
}

TEST_F(ChunksCollectorTest, CompletionFillsTheCountThenPlaysItsEffectsAndOnlyThenTellsTheSubscribers) {
  RecordingCollector* c = MakeCollector(20);
  Frame();
  std::vector<ParticleEffect*> fireworks = Fireworks(c);
  ASSERT_EQ(fireworks.size(), 3u);
  auto effectsPlayed = [&] {
    return fireworks[0]->IsAlive() && fireworks[1]->IsAlive() && Clip(c)->IsPlaying("CounterPop");
  };
  bool checkedComplete = false, checkedEffects = false;
  // The flags prove that both branches ran; without them a hook that was never called would let
  // the expectations inside it pass unseen.
  c->Probe = [&](const std::string& hook) {
    if (hook == "Complete") {
      checkedComplete = true;
      EXPECT_TRUE(c->Completed());
      EXPECT_EQ(c->CollectedChunks(), 20);
      EXPECT_FALSE(fireworks[0]->IsAlive());
      EXPECT_FALSE(Clip(c)->IsPlaying());
    } else if (hook == "VisualizeComplete") {
      checkedEffects = true;
      EXPECT_TRUE(effectsPlayed());
      // The text is already 0 although no frame has passed since the delivery. The frame above had
      // eased the count to 20 * 8/60 = 2.7 chunks, which shows as 1.
      EXPECT_EQ(Shown(c), "0");
    }
  };
  int raised = 0;
  c->CollectorCompleted.Subscribe([&] {
    ++raised;
    EXPECT_TRUE(checkedEffects);
    // The delivery that completes the collector has not run its own hook yet when the subscribers
    // are told.
    EXPECT_EQ(c->Count("ChunkCollected"), 0);
  });
  c->ChunkCollected(37);
  EXPECT_TRUE(checkedComplete);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(c->Count("ChunkCollected"), 1);
  // Only the first two effects belong to completion.
  EXPECT_FALSE(fireworks[2]->IsAlive());
}

// Complete has no guard against a second call and does not look at the count. It fills whatever is
// missing, so 10 of 50 becomes 50, and it completes a collector without a requirement, which
// deliveries cannot do.
TEST_F(ChunksCollectorTest, CompleteRepeatsEveryStepOnEachCallWhateverTheCount) {
  RecordingCollector* c = MakeCollector(0);
  RecordEvent(c);
  c->ChunkCollected(5);
  EXPECT_FALSE(c->Completed());
  c->Complete();
  c->Complete();
  EXPECT_TRUE(c->Completed());
  EXPECT_EQ(c->Calls, (Calls{"Complete", "VisualizeComplete", "Event", "Complete", "VisualizeComplete", "Event"}));

  RecordingCollector* partly = MakeCollector(50);
  partly->ChunkCollected(10);
  partly->Complete();
  EXPECT_EQ(partly->CollectedChunks(), 50);
  EXPECT_EQ(partly->ChunksRemained(), 0);
}

// A kind finds its type already set in InheritedInit, but can count on the new tint only from
// InheritedRefreshVisuals on.
TEST_F(ChunksCollectorTest, InitStoresTheTypeBeforeTheKindsHookAndTintsAfterIt) {
  RecordingCollector* c = MakeCollector(400);
  c->ChunkCollected(37);
  c->Calls.clear();
  c->Probe = [&](const std::string& hook) {
    if (hook == "Init") {
      EXPECT_EQ(c->Type(), 2);
      EXPECT_NE(Zone(c)->Colour(), TypeColours[2]);
    } else if (hook == "RefreshVisuals") {
      EXPECT_EQ(Zone(c)->Colour(), TypeColours[2]);
    }
  };
  c->Init(2);
  EXPECT_EQ(c->Calls, (Calls{"Init", "RefreshVisuals"}));
  EXPECT_EQ(Zone(c)->Colour(), TypeColours[2]);
  EXPECT_EQ(Background(c)->Colour(), TypeColours[2]);
  // A refresh shows the whole requirement, not what is left of it.
  EXPECT_EQ(Shown(c), "100");

  // The probe expects the colour of type 2 and would fail on the next Init, which gives type 1.
  // Once completed, a refresh shows 0 instead of the requirement.
  c->Probe = nullptr;
  c->Complete();
  c->Init(1);
  EXPECT_EQ(Zone(c)->Colour(), TypeColours[1]);
  EXPECT_EQ(Shown(c), "0");
}

// TypeColours has entries 0 to 3, so 7 is out of range: the type is stored, the tint step changes
// nothing and the refresh still shows 40 / 4 = 10.
TEST_F(ChunksCollectorTest, ATypeWithoutAColourKeepsTheTintAndStillRefreshes) {
  RecordingCollector* c = MakeCollector(40);
  c->Init(1);
  c->Init(7);
  EXPECT_EQ(c->Type(), 7);
  EXPECT_EQ(Zone(c)->Colour(), TypeColours[1]);
  EXPECT_EQ(c->Count("RefreshVisuals"), 2);
  EXPECT_EQ(Shown(c), "10");
}

TEST_F(ChunksCollectorTest, StartTintsTheCollectorShowsTheRemainderAndEndsWithTheKindsStart) {
  RecordingCollector* c = MakeCollector(400);
  c->ChunkCollected(37);
  c->Calls.clear();
  std::string shownAtStart;
  c->Probe = [&](const std::string& hook) {
    // Read inside the hook because the same frame goes on to ease the counter up from 0: 363 *
    // 8/60 = 48.4 chunks would show as 12 once Frame returns.
    if (hook == "Start") shownAtStart = Shown(c);
  };
  Frame();
  EXPECT_EQ(c->Calls, (Calls{"RefreshVisuals", "Start"}));
  EXPECT_EQ(shownAtStart, "90");
  EXPECT_EQ(Zone(c)->Colour(), TypeColours[0]);
}

TEST_F(ChunksCollectorTest, CounterRunsUpFromZeroThenEasesDownToEachNewRemainder) {
  RecordingCollector* c = MakeCollector(400);
  Frame();
  // One sixtieth of a second closes 8/60 of the way: 53.3 chunks, 13 stones.
  EXPECT_EQ(Shown(c), "13");
  // An eighth of a second times the rate of 8 is exactly 1, so this frame closes the whole gap.
  Frame(0.125f);
  EXPECT_EQ(Shown(c), "100");

  c->ChunkCollected(37);
  std::vector<int> shown;
  for (int i = 0; i < 120; ++i) {
    Frame();
    shown.push_back(std::stoi(Shown(c)));
  }
  // Neighbouring frames may show the same number, as four chunks make one stone, but the number
  // must not climb again.
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i], shown[i - 1]) << i;
  EXPECT_GT(shown.front(), 90);
  EXPECT_LT(shown.front(), 100);
  EXPECT_EQ(shown.back(), 90);
  // Each frame leaves 52/60 of the gap, so after 120 frames the 37 chunks have shrunk far below
  // the tolerance.
  EXPECT_NEAR(c->SavedChunksCount(), 363.0f, 0.01f);
}

// Stones are chunks divided by 4 and rounded down, so 11 gives 2 and 12 gives 3. A single chunk
// would round down to 0, which is why the minimum of 1 is needed.
TEST_F(ChunksCollectorTest, SettledCounterShowsFourChunksAStoneAndAtLeastOneForAnyLeft) {
  struct Case {
    int Remainder;
    const char* Shown;
  } cases[] = {{0, "0"}, {1, "1"}, {7, "1"}, {8, "2"}, {11, "2"}, {12, "3"}, {400, "100"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Remainder);
    RecordingCollector* c = MakeCollector(400);
    c->ChunkCollected(400 - k.Remainder);
    Settle();
    EXPECT_EQ(Shown(c), k.Shown);
    Scene::Destroy(c->Object());
  }
}

// 1 gives 0.5, rounded to 0, where rounding half up would show 1. 15 gives 7.5, rounded to 8 and
// shown as 2, where cutting off the fraction would show 1.
TEST_F(ChunksCollectorTest, EasedCountIsRoundedHalfToEvenBeforeItIsShown) {
  // A frame of 1/16 s closes exactly half the way from 0.
  struct Case {
    int Required;
    const char* Shown;
  } cases[] = {{1, "0"}, {5, "1"}, {15, "2"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Required);
    RecordingCollector* c = MakeCollector(k.Required);
    Frame(1.0f / 16.0f);
    EXPECT_FLOAT_EQ(c->SavedChunksCount(), static_cast<float>(k.Required) * 0.5f);
    EXPECT_EQ(Shown(c), k.Shown);
    Scene::Destroy(c->Object());
  }
}

TEST_F(ChunksCollectorTest, AfterCompletionTheCounterKeepsEasingAndEndsAtZero) {
  RecordingCollector* c = MakeCollector(400);
  Settle();
  c->Complete();
  // Complete writes the 0 itself and leaves the eased count at 400, so the next frame starts from
  // there.
  EXPECT_EQ(Shown(c), "0");
  Frame();
  // The eased count starts from the whole requirement: 400 - 400 * 8/60 = 346.7 chunks.
  EXPECT_EQ(Shown(c), "86");
  RunSeconds(2.0f, 1.0f / 60.0f);
  EXPECT_EQ(Shown(c), "0");
}

// A quarter turn about y carries local +z to world +x, so the zone at local z -2 lands at x = 3 -
// 2 and the pivot at local z 1 at x = 3 + 1. Both keep z = 10.
TEST_F(ChunksCollectorTest, DropAndFlightTargetsAreTheWorldPositionsOfTheZoneAndThePivot) {
  RecordingCollector* c = MakeCollector(10, {3.0f, 0.0f, 10.0f});
  c->GetNode().SetEulerAngles({0.0f, 90.0f, 0.0f});
  const glm::vec3 drop = c->DropPos(), pivot = c->ChunksCollectorPos();
  EXPECT_NEAR(drop.x, 1.0f, 1e-5f);
  EXPECT_NEAR(drop.y, 0.05f, 1e-5f);
  EXPECT_NEAR(drop.z, 10.0f, 1e-5f);
  EXPECT_NEAR(pivot.x, 4.0f, 1e-5f);
  EXPECT_NEAR(pivot.y, 3.0f, 1e-5f);
  EXPECT_NEAR(pivot.z, 10.0f, 1e-5f);
}

TEST_F(ChunksCollectorTest, ACopyKeepsTheSettingsAndDrivesItsOwnCounter) {
  RecordingCollector* original = MakeCollector(60);
  original->Init(3);
  auto* copy = Scene::Instantiate(*original->Object())->GetComponent<RecordingCollector>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Type(), 3);
  EXPECT_EQ(copy->RequiredChunks(), 60);
  EXPECT_EQ(copy->Colors(), TypeColours);
  ASSERT_EQ(copy->FireworkPSs().size(), 3u);
  // The copied references must lead into the copy's own hierarchy, or completing the copy would
  // play the original's effects.
  EXPECT_EQ(copy->FireworkPSs()[0]->Object()->Parent(), copy->Object());

  Settle();
  copy->ChunkCollected(60);
  EXPECT_EQ(Shown(copy), "0");
  EXPECT_EQ(Shown(original), "15");
  EXPECT_TRUE(Clip(copy)->IsPlaying());
  EXPECT_FALSE(Clip(original)->IsPlaying());
  EXPECT_TRUE(Fireworks(copy)[0]->IsAlive());
  EXPECT_FALSE(Fireworks(original)[0]->IsAlive());
}

}  // namespace
}  // namespace qr::test
