#include <vector>

#include "InterfaceFixture.hpp"
#include "interface/TutorialHand.hpp"

namespace qr::test {
namespace {

using Path = std::vector<glm::vec2>;

// A square of side 100: 400 units round, every corner a quarter of the lap.
const Path Square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

struct PointCase {
  const char* Name;
  Path Points;
  float Share;
  glm::vec2 Expected;
};

TEST(TutorialHandPath, PointsLieAlongThePathByLengthAndWrapRound) {
  const PointCase cases[] = {
      {"start", Square, 0.0f, {0, 0}},
      {"half the first side", Square, 0.125f, {50, 0}},
      {"first corner", Square, 0.25f, {100, 0}},
      {"opposite corner", Square, 0.5f, {100, 100}},
      {"on the way back to the start", Square, 0.875f, {0, 50}},
      {"a full lap", Square, 1.0f, {0, 0}},
      {"past a lap", Square, 1.25f, {100, 0}},
      {"before the start", Square, -0.25f, {0, 100}},
      // Even speed: a long side takes longer than a short one.
      {"uneven sides", Path{{0, 0}, {300, 0}, {300, 400}}, 0.125f, {150, 0}},
      {"uneven sides, further on", Path{{0, 0}, {300, 0}, {300, 400}}, 0.3f, {300, 60}},
      {"two points: there and back", Path{{0, 0}, {80, 0}}, 0.75f, {40, 0}},
      {"one point", Path{{5, 7}}, 0.4f, {5, 7}},
      {"no length", Path{{5, 7}, {5, 7}}, 0.4f, {5, 7}},
      {"no points", Path{}, 0.4f, {0, 0}},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.Name);
    glm::vec2 p = TutorialHand::PointAt(c.Points, c.Share);
    EXPECT_NEAR(p.x, c.Expected.x, 1e-3f);
    EXPECT_NEAR(p.y, c.Expected.y, 1e-3f);
  }
}

class TutorialHandTest : public InterfaceTest {
 protected:
  static constexpr float Dt = 1.0f / 16.0f;  // exact in binary, so the seconds add up exactly

  void SetUp() override {
    InterfaceTest::SetUp();
    SceneObject* o = Element("Hand", glm::vec4(1.0f));
    Rect = o->GetComponent<UiRect>();
    Rect->AnchoredPosition = {-500.0f, -500.0f};
    Hand = o->AddComponent<TutorialHand>();
    Hand->SetPath(Square);
    Hand->SetLapTime(2.0f);
  }
  void ExpectAt(const glm::vec2& expected) const {
    EXPECT_NEAR(Rect->AnchoredPosition.x, expected.x, 1e-3f);
    EXPECT_NEAR(Rect->AnchoredPosition.y, expected.y, 1e-3f);
  }
  UiRect* Rect = nullptr;
  TutorialHand* Hand = nullptr;
};

TEST_F(TutorialHandTest, GoesRoundItsPathInGameTimeOneLapPerLapTime) {
  Frames(1, 0.0f);
  ExpectAt({0, 0});
  Frames(8, Dt);  // 0.5 s: a quarter of the lap
  ExpectAt({100, 0});
  Frames(4, Dt);
  ExpectAt({100, 50});
  Frames(24, Dt);  // 2.25 s in all: round once and a bit
  ExpectAt({50, 0});
}

TEST_F(TutorialHandTest, WithoutALapTimeItRestsOnTheFirstPoint) {
  Hand->SetLapTime(0.0f);
  Frames(10, Dt);
  ExpectAt({0, 0});
}

}  // namespace
}  // namespace qr::test
