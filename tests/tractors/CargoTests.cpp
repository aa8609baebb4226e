/*
 * Checks how a tractor's load is displayed as a set of cells: how many are switched on for a given
 * fill, how they fly to a collector in batches, and how they pulse. The CargoTest cases mostly
 * call Build, then VisualizeCollected to switch cells on, then VisualizeGiven to send them,
 * stepping frames in between because flights and credits play out over time. The last test sorts
 * scene objects by height without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tractors/Sorter.hpp"
#include "tractors/TractorFixture.hpp"

namespace qr::test {
namespace {

class CargoTest : public TractorTest {
 protected:
  // A started tractor of type 1 with `cells` cells and a collector of the same type.
  void Build(int cells, int required = 1000) {
    // The default requirement of 1000 is far above the amounts delivered here (at most 123), so a
    // delivery does not fill the collector. The closing Frame matters because the cells are
    // gathered during a frame, not by MakeTractor.
    T = MakeTractor(1, {}, cells);
    Target = MakeCollector<PlainCollector>(1, required, {0.0f, 0.0f, 20.0f});
    Frame();
  }
  int Shown() const {
    int n = 0;
    for (SceneObject* c : T.Load->Cells()) n += c->ActiveSelf() ? 1 : 0;
    return n;
  }
  TestTractor T;
  PlainCollector* Target = nullptr;
};

// The tractor starts with no cells, so the children added by hand before Frame are the ones picked
// up. The inactive child is the lowest of the three, yet it is left out instead of sorting first.
// Positions are spread by a factor of 1.1: x 1.0 becomes 1.1 and y 0.5 becomes 0.55.
TEST_F(CargoTest, InitSortsTheCellsByHeightSpreadsAndPaintsThem) {
  T = MakeTractor(2, {}, 0);
  SceneObject* cargo = T.Load->Object();
  SceneObject* high = Child("High", cargo, {0.0f, 0.5f, 0.0f});
  SceneObject* low = Child("Low", cargo, {1.0f, -0.5f, 0.0f});
  SceneObject* hidden = Child("Hidden", cargo, {0.0f, -1.0f, 0.0f});
  hidden->SetActive(false);
  for (SceneObject* c : {high, low}) c->AddComponent<MeshRenderer>()->SetMesh("Box");
  Frame();
  ASSERT_EQ(T.Load->Cells(), (std::vector<SceneObject*>{low, high}));
  EXPECT_FLOAT_EQ(low->GetNode().LocalPosition().x, 1.1f);
  EXPECT_FLOAT_EQ(high->GetNode().LocalPosition().y, 0.55f);
  EXPECT_EQ(low->GetComponent<Renderer>()->GetMaterial(0), Material::Find("Cargo2"));
  EXPECT_FALSE(low->ActiveSelf());
  EXPECT_FALSE(high->ActiveSelf());
}

TEST_F(CargoTest, FillShowsTheLowestCellsAndSpawnsOnlyThoseThatTurnOn) {
  Build(9);
  struct Case {
    float Fill;
    int Shown;
  };
  // The shown count rounds up: 0.5 of 9 is 4.5, giving 5, and 0.001 still shows one cell. The
  // order makes the fill rise and fall, so 1.0 after 0.001 must spawn cells 1 to 8 but not cell 0,
  // which was already on.
  const std::vector<Case> cases = {{0.5f, 5}, {0.001f, 1}, {1.0f, 9}, {0.0f, 0}, {0.34f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("fill " + std::to_string(c.Fill));
    std::vector<bool> before;
    for (SceneObject* cell : T.Load->Cells()) {
      before.push_back(cell->ActiveSelf());
      // Stopping the clip first means that one found playing below was started by this fill, not
      // by an earlier case.
      cell->GetComponent<ClipPlayer>()->Stop();
    }
    T.Load->VisualizeCollected(c.Fill);
    EXPECT_EQ(Shown(), c.Shown);
    for (std::size_t i = 0; i < T.Load->Cells().size(); ++i) {
      SceneObject* cell = T.Load->Cells()[i];
      EXPECT_EQ(cell->ActiveSelf(), static_cast<int>(i) < c.Shown) << "cell " << i;
      EXPECT_EQ(cell->GetComponent<ClipPlayer>()->IsPlaying(Cargo::CellSpawnClip), !before[i] && cell->ActiveSelf())
          << "cell " << i;
    }
  }
}

// The same fill again after something else switched a cell shows it again and spawns it.
TEST_F(CargoTest, TheSameFillAgainRestoresACellSwitchedElsewhere) {
  Build(9);
  T.Load->VisualizeCollected(0.5f);
  T.Load->VisualizeCollected(0.5f);
  // Index 2 lies inside the five cells shown at 0.5, so the repeated fill has to switch it back
  // on.
  SceneObject* cell = T.Load->Cells()[2];
  cell->SetActive(false);
  cell->GetComponent<ClipPlayer>()->Stop();
  T.Load->VisualizeCollected(0.5f);
  EXPECT_TRUE(cell->ActiveSelf());
  EXPECT_TRUE(cell->GetComponent<ClipPlayer>()->IsPlaying(Cargo::CellSpawnClip));
  EXPECT_EQ(Shown(), 5);
}

TEST_F(CargoTest, ADeliveryStartsTheCellsInBatchesAndCreditsTheWholeLoadBeforeTheyLand) {
  // With 25 cells the batches are cell 0, then 1 to 10, 11 to 20 and 21 to 24, which gives the
  // running totals 1, 11, 21 and 25.
  Build(25);
  T.Load->VisualizeCollected(1.0f);
  T.Load->VisualizeGiven(Target, 123);
  EXPECT_EQ(T.Load->Animatable(), std::vector<int>{0});  // cell 0 alone, then a pause
  Frame();
  EXPECT_EQ(T.Load->Animatable().size(), 11u);
  Frame();
  EXPECT_EQ(T.Load->Animatable().size(), 21u);
  Frame();
  EXPECT_EQ(T.Load->Animatable().size(), 25u);
  // The last cells started at 0.06 s; the credit comes 0.1 s later, with the flights under way.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(Target->Deliveries, 0);
  Frame();
  Frame();
  EXPECT_EQ(Target->Deliveries, 1);
  EXPECT_EQ(Target->CollectedChunks(), 123);
  EXPECT_FALSE(T.Load->Animatable().empty());
  RunSeconds(0.4f);
  EXPECT_TRUE(T.Load->Animatable().empty());
  EXPECT_EQ(Shown(), 0);
}

TEST_F(CargoTest, ADeliveryWhileEveryCellFliesStartsNoFlightButStillCredits) {
  Build(4);
  T.Load->VisualizeCollected(1.0f);
  T.Load->VisualizeGiven(Target, 10);
  // One frame lets cells 1 to 3 join cell 0, so no cell is left for the second delivery. Its 7
  // chunks are still credited, making 10 + 7 = 17.
  Frame();
  const std::vector<int> flying = T.Load->Animatable();
  T.Load->VisualizeGiven(Target, 7);
  EXPECT_EQ(T.Load->Animatable(), flying);
  RunSeconds(0.2f);
  EXPECT_EQ(Target->Deliveries, 2);
  EXPECT_EQ(Target->CollectedChunks(), 17);
}

TEST_F(CargoTest, ACellFollowsAMovingCollectorAndGoesBackToItsPlaceSwitchedOff) {
  Build(1);
  SceneObject* cell = T.Load->Cells()[0];
  const glm::vec3 local = cell->GetNode().LocalPosition();
  const glm::vec3 start = cell->GetNode().Position();
  T.Load->VisualizeCollected(1.0f);
  T.Load->VisualizeGiven(Target, 5);
  // In flight the cell has no parent, so the tractor's node no longer carries it; landing has to
  // restore both the parent and the local position.
  EXPECT_EQ(cell->GetNode().Parent(), nullptr);
  RunSeconds(0.1f);
  const float before = glm::length(cell->GetNode().Position() - start);
  Target->GetNode().SetPosition({0.0f, 0.0f, -20.0f});
  RunSeconds(0.1f);
  // Now heading the other way: behind its start along z.
  EXPECT_LT(cell->GetNode().Position().z, start.z);
  EXPECT_GT(before, 0.0f);
  RunSeconds(0.2f);
  EXPECT_EQ(cell->GetNode().Parent(), &T.Load->GetNode());
  EXPECT_FLOAT_EQ(cell->GetNode().LocalPosition().y, local.y);
  EXPECT_FALSE(cell->ActiveSelf());
}

TEST_F(CargoTest, AFlyTimeBelowOneStepPutsTheCellBackAtOnce) {
  const float flyTime = Pifagor::SendingToBridge_flyTime;
  // Three frames take 0.06 s, so a step is 0.02 s and this flight is shorter than one. The cell
  // must be home before VisualizeGiven returns, hence no Frame before the checks. The setting is
  // shared, so the old value is put back at the end.
  Pifagor::SendingToBridge_flyTime = 0.01f;
  Build(1);
  T.Load->VisualizeCollected(1.0f);
  T.Load->VisualizeGiven(Target, 5);
  EXPECT_FALSE(T.Load->Cells()[0]->ActiveSelf());
  EXPECT_EQ(T.Load->Cells()[0]->GetNode().Parent(), &T.Load->GetNode());
  EXPECT_TRUE(T.Load->Animatable().empty());
  // So the next delivery flies the cell again.
  T.Load->VisualizeCollected(1.0f);
  T.Load->VisualizeGiven(Target, 5);
  EXPECT_FALSE(T.Load->Cells()[0]->ActiveSelf());
  Pifagor::SendingToBridge_flyTime = flyTime;
}

TEST_F(CargoTest, ACollectorRemovedDuringTheFlightGetsNothingAndTheCellsComeHome) {
  Build(3);
  T.Load->VisualizeCollected(1.0f);
  T.Load->VisualizeGiven(Target, 5);
  Frame();
  // Only one frame has passed, so the collector goes before its credit is due. Target must not be
  // used after this; the checks look at the cells alone.
  Scene::Destroy(Target->Object());
  RunSeconds(0.5f);
  for (SceneObject* cell : T.Load->Cells()) {
    EXPECT_EQ(cell->GetNode().Parent(), &T.Load->GetNode());
    EXPECT_FALSE(cell->ActiveSelf());
  }
  EXPECT_TRUE(T.Load->Animatable().empty());
}

TEST_F(CargoTest, ThePulseGrowsEveryCellAndGivesBackTheScaleItFound) {
  Build(12);
  // The curve ends at 1 rather than 0, so the final scale of 1.0 shows that the starting scale was
  // restored, not that the curve came back down.
  T.Load->FullnessAnimCurve() = Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  T.Load->AnimateOverfull();
  // Cell 0 starts alone; cells 1 to 10 follow at the end of the frame.
  EXPECT_GT(T.Load->Cells()[0]->GetNode().LocalScale().x, 1.0f - 1e-6f);
  EXPECT_FLOAT_EQ(T.Load->Cells()[1]->GetNode().LocalScale().x, 1.0f);
  RunSeconds(0.3f);
  EXPECT_GT(T.Load->Cells()[11]->GetNode().LocalScale().x, 1.5f);
  RunSeconds(0.6f);
  for (SceneObject* cell : T.Load->Cells()) EXPECT_FLOAT_EQ(cell->GetNode().LocalScale().x, 1.0f);
}

TEST(SorterTest, SortsLowestFirstAndMayReorderEqualHeights) {
  std::vector<SceneObject*> gos;
  for (float y : {1.0f, 1.0f, 0.0f, -2.0f, 3.0f}) {
    SceneObject* o = Scene::CreateObject("Go");
    o->GetNode().SetPosition({0.0f, y, 0.0f});
    gos.push_back(o);
  }
  const std::vector<SceneObject*> original = gos;
  EXPECT_EQ(&Sorter::SortByHeight(gos), &gos);
  // The two objects at height 1.0 come out swapped, original[1] before original[0]. The exact
  // order is pinned, so a stable sort would fail here.
  EXPECT_EQ(gos, (std::vector<SceneObject*>{original[3], original[2], original[1], original[0], original[4]}));
  // No fixture surrounds this test, so it shuts the engine down itself, after the last use of the
  // objects.
  Engine::Shutdown();
}

}  // namespace
}  // namespace qr::test
