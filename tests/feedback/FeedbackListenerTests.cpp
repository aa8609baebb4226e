/*
 * Checks which sound cues and vibration pulses the feedback listener gives for events on the
 * fixture's course. A test calls Begin to attach the listener, let the level settle and empty the
 * recorded sound, then causes events and plays frames. It then reads three independent results:
 * cues counted by the listener, pulses counted by the vibration layer, and the samples that were
 * mixed. Begin has to come first, since without a listener the cue counts read as 0. A table of
 * single moments runs through one parameterised test; the rest cover bursts, limits, switches and
 * side effects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "feedback/FeedbackFixture.hpp"
#include "feedback/SoundSet.hpp"
#include "platform/core/Random.hpp"

namespace qr::test {
namespace {

// One moment of play: what the test does, the cue it must sound and the pulses it must buzz.
struct Moment {
  const char* Name;
  // The class is named inside the parameter type because it is defined further down and itself
  // needs Moment.
  std::function<void(class FeedbackMoments&)> Act;
  // Each must sound at least once. An empty list demands complete silence, not merely no
  // particular cue.
  std::vector<Cue> Cues;
  int Pulses;
};

// The using-declarations make protected fixture members public, because the lambdas in the table
// are not members and could not reach them otherwise.
class FeedbackMoments : public FeedbackTest, public ::testing::WithParamInterface<Moment> {
 public:
  using FeedbackTest::Burst;
  using FeedbackTest::DeliverToBridge;
  using FeedbackTest::Me;
  using FeedbackTest::OwnStatue;
  using FeedbackTest::Player;
  using FeedbackTest::Tap;
  LevelMaster* LevelOf() const { return Level; }
};

// Test names may hold only letters, digits and underscores, so "own chunk" becomes own_chunk. Two
// moments must not become equal this way. The cast matters because isalnum is undefined for
// negative char values.
std::string NameOf(const ::testing::TestParamInfo<Moment>& info) {
  std::string name;
  for (const char* c = info.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

TEST_P(FeedbackMoments, SoundsWhereTheMomentIsAndIsSilentBefore) {
  const Moment& m = GetParam();
  Begin();
  Play(0.5f);
  EXPECT_EQ(Loudest(), 0.0f) << "a level where nothing happens is silent";
  Heard.clear();

  // Some acts play frames themselves, a delivery 0.8 seconds of them. The recording was emptied
  // before this call, so that sound counts too.
  m.Act(*this);
  Play(0.6f);
  for (Cue cue : m.Cues) EXPECT_GE(Played(cue), 1) << static_cast<int>(cue);
  EXPECT_EQ(Pulses(), m.Pulses);
  if (m.Cues.empty()) {
    EXPECT_EQ(Loudest(), 0.0f);
  } else {
    EXPECT_GT(Loudest(), 0.02f);
  }
  // Whatever played has died away a while later.
  Heard.clear();
  Play(3.0f);
  // Drops the first two seconds, 16000 samples at 8000 a second, and leaves the last one, which
  // must be exactly silent.
  Heard.erase(Heard.begin(), Heard.begin() + static_cast<long>(Rate * 2.0f));
  EXPECT_EQ(Loudest(), 0.0f);
}

// The bridge has four blocks: two chunks lay blocks and buzz once, four also complete it and buzz
// twice. The statue case calls the collector directly, so no chunks fly and no such cue is listed.
INSTANTIATE_TEST_SUITE_P(
    Moments, FeedbackMoments,
    ::testing::Values(
        Moment{"idle", [](FeedbackMoments&) {}, {}, 0},
        Moment{"own chunk", [](FeedbackMoments& t) { t.Burst(0, 1); }, {Cue::ChunkJoined, Cue::StoneBroken}, 0},
        Moment{"rival chunk", [](FeedbackMoments& t) { t.Burst(1, 1); }, {Cue::StoneBroken}, 0},
        Moment{"delivery", [](FeedbackMoments& t) { t.DeliverToBridge(2); }, {Cue::ChunksFlying, Cue::BridgeBlock}, 1},
        Moment{"bridge completed",
               [](FeedbackMoments& t) { t.DeliverToBridge(4); },
               {Cue::ChunksFlying, Cue::BridgeBlock, Cue::BridgeCompleted},
               2},
        Moment{"fall",
               [](FeedbackMoments& t) { t.Me.Root->GetNode().SetPosition({0.0f, -3.0f, 1.0f}); },
               {Cue::Fall},
               0},
        Moment{"statue piece", [](FeedbackMoments& t) { t.OwnStatue->ChunkCollected(2); }, {Cue::StatuePiece}, 0},
        Moment{"win", [](FeedbackMoments& t) { t.LevelOf()->FinishLevel(true); }, {Cue::Win}, 1},
        Moment{"loss", [](FeedbackMoments& t) { t.LevelOf()->FinishLevel(false); }, {Cue::Loss}, 1},
        Moment{"button tap", [](FeedbackMoments& t) { t.Tap->Click(); }, {Cue::ButtonTap}, 0}),
    NameOf);

class FeedbackListenerTest : public FeedbackTest {};

// Burst fires its 30 trigger calls with no frame between them. The player still collects all 30;
// only the sounds are merged.
TEST_F(FeedbackListenerTest, ABurstOfPickupsInOneStepSoundsOnce) {
  Begin();
  Burst(0, 30);
  EXPECT_EQ(Player->CollectedChunks(), 30);
  EXPECT_EQ(Played(Cue::ChunkJoined), 1);
  EXPECT_EQ(Played(Cue::StoneBroken), 1);
}

TEST_F(FeedbackListenerTest, AStreamOfPickupsIsThinnedToARattle) {
  Begin();
  const std::uint64_t startedBefore = Audio::StartedCount();
  // Three chunks a frame for two seconds, own and rival frames in turn: 300 pickups.
  for (int i = 0; i < 100; ++i) Burst(i % 2, 3);
  const float seconds = 100 * Step;
  // One sound at the start and then one for each full interval: an interval of 0.25 over two
  // seconds would allow 8 + 1 = 9.
  const auto most = [seconds](Cue cue) { return static_cast<int>(seconds / SoundSet::Get(cue).MinInterval) + 1; };
  EXPECT_LE(Played(Cue::ChunkJoined), most(Cue::ChunkJoined));
  EXPECT_LE(Played(Cue::StoneBroken), most(Cue::StoneBroken));
  // Still a rattle all the way through, not one tick and silence.
  EXPECT_GE(Played(Cue::ChunkJoined), most(Cue::ChunkJoined) / 2);
  EXPECT_GT(HeardFor(), seconds * 0.6f);
  // Each counted cue started exactly one sound, and nothing else started any.
  EXPECT_EQ(Audio::StartedCount() - startedBefore,
            static_cast<std::uint64_t>(Played(Cue::ChunkJoined) + Played(Cue::StoneBroken)));
}

TEST_F(FeedbackListenerTest, APickupAtFullCapacityBreaksButDoesNotJoinAndFullSoundsOnce) {
  Player->SetMaxChunksCapacity(3);
  Begin();
  for (int i = 0; i < 5; ++i) {
    Burst(0, 1);
    // The pause keeps the pickups from being thinned like a burst, so each of the five can be
    // counted.
    Play(0.2f);
  }
  EXPECT_EQ(Played(Cue::ChunkJoined), 3);
  EXPECT_EQ(Played(Cue::StoneBroken), 5);
  EXPECT_EQ(Played(Cue::CargoFull), 1);
}

TEST_F(FeedbackListenerTest, TheLoadLostInAFallIsNotADelivery) {
  Begin();
  Burst(0, 3);
  Me.Root->GetNode().SetPosition({0.0f, -3.0f, 1.0f});
  Play(Pifagor::PlayerTractorRespawnTime + 1.5f);
  ASSERT_FALSE(Player->Died());
  // The load goes from 3 to 0 without a delivery, so a falling chunk count alone must not be taken
  // for one.
  EXPECT_EQ(Player->CollectedChunks(), 0);
  EXPECT_EQ(Played(Cue::Fall), 1);
  EXPECT_EQ(Played(Cue::ChunksFlying), 0);
  EXPECT_EQ(Pulses(), 0);
  // The next real delivery still counts.
  DeliverToBridge(1);
  EXPECT_EQ(Played(Cue::ChunksFlying), 1);
}

// Unlike pickups, blocks laid together are not merged: three blocks give three knocks within the
// time DeliverToBridge plays.
TEST_F(FeedbackListenerTest, BlocksThatAppearTogetherKnockOneAfterAnother) {
  Begin();
  DeliverToBridge(3);
  ASSERT_EQ(OwnBridge->BlocksShown(), 3);
  EXPECT_EQ(Played(Cue::BridgeBlock), 3);
}

TEST_F(FeedbackListenerTest, EveryTapSoundsAlsoWhileTheGameClockStandsStill) {
  Begin();
  // A pause stops the game clock but not the pause panel's buttons.
  Tap->Click();
  Tap->Click();
  Tap->Click();
  EXPECT_EQ(Played(Cue::ButtonTap), 3);
  EXPECT_EQ(Audio::StartedCount(), 3u);
}

TEST_F(FeedbackListenerTest, WithSoundOffNothingIsMixedAndWithVibrationOffNothingBuzzes) {
  Audio::SetSoundOn(false);
  Vibration::SetEnabled(false);
  Begin();
  Burst(0, 5);
  DeliverToBridge(4);
  Tap->Click();
  Level->FinishLevel(true);
  Play(2.0f);
  // The cue is still counted with sound off, which shows that the event arrived and that the
  // silence comes from the switch.
  EXPECT_GE(Played(Cue::Win), 1);
  EXPECT_EQ(Loudest(), 0.0f);
  EXPECT_EQ(Audio::StartedCount(), 0u);
  EXPECT_EQ(Pulses(), 0);
}

// Runs the same script twice and compares the results exactly. The random state is included
// because one extra draw by the listener would change everything drawn after it.
TEST_F(FeedbackListenerTest, ALevelPlaysTheSameWithTheListenerAsWithout) {
  struct Outcome {
    Random::State Draws;
    int Carried;
    int Blocks;
    glm::vec3 At;
    bool Completed;
  };
  const auto run = [this](bool listen) {
    Begin(listen);
    Burst(0, 2);
    Burst(1, 2);
    DeliverToBridge(3);
    Me.Root->GetNode().SetPosition({0.0f, -3.0f, 1.0f});
    Play(1.0f);
    Level->FinishLevel(false);
    Play(1.0f);
    return Outcome{Random::GetState(), Player->CollectedChunks(), OwnBridge->BlocksShown(),
                   Me.Root->GetNode().Position(), Level->Completed()};
  };
  const Outcome with = run(true);
  // Proves that the listener was at work in the first run; otherwise the comparison would say
  // nothing. It must come before the fixture is rebuilt.
  ASSERT_GT(Played(Cue::Loss), 0);
  // Rebuilds the course for the second run. Outcome holds copies, so the first result survives.
  TearDown();
  SetUp();
  const Outcome without = run(false);
  ASSERT_EQ(FeedbackListener::Instance(), nullptr);
  EXPECT_EQ(with.Draws, without.Draws);
  EXPECT_EQ(with.Carried, without.Carried);
  EXPECT_EQ(with.Blocks, without.Blocks);
  EXPECT_EQ(with.At, without.At);
  EXPECT_EQ(with.Completed, without.Completed);
}

TEST_F(FeedbackListenerTest, TheInstalledHookPutsAListenerOnEveryLevelOnce) {
  FeedbackListener::Install();
  Frame();
  FeedbackListener* first = FeedbackListener::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Object(), Level->Object());
  // The second frame gives the hook a chance to attach again; it must leave the existing listener
  // as the only one.
  Frame();
  EXPECT_EQ(FeedbackListener::Instance(), first);
  EXPECT_EQ(Level->Object()->GetComponents<FeedbackListener>().size(), 1u);
  // The hook would outlast this test and put listeners on levels that are meant to run without
  // one.
  FeedbackListener::Uninstall();
}

}  // namespace
}  // namespace qr::test
