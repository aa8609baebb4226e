/*
 * Drives the arrow through the overlay of a launched level: a test sets or clears the drop zone,
 * runs a frame, then reads the badge's visibility, glyph and screen position. The arrow reacts
 * when a frame runs, not when the zone is set, so each change is followed by at least one frame
 * before the checks. The second test also switches drawing off and on around those frames.
 */
#include <gmock/gmock.h>

#include "LevelOverlayFixture.hpp"
#include "interface/DropZoneArrow.hpp"
#include "interface/GameInInterface.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Text.hpp"

namespace qr::test {
namespace {

class DropZoneArrowTest : public LevelOverlayTest {
 protected:
  static DropZoneArrow* Arrow() { return Scene::FindObjectOfType<DropZoneArrow>(); }
  static std::string Glyph() { return FindInScene("Badge")->GetComponentInChildren<Text>()->GetText(); }
  // In display pixels counted from the bottom left, which is why the insets below are scaled from
  // canvas units.
  static glm::vec2 BadgeAt() { return FindInScene("Badge")->GetComponent<UiRect>()->ScreenPosition(); }
};

struct ArrowCase {
  const char* Where;
  glm::vec3 Zone;
  const char* Glyph;
  int Edge;  // 0 left, 1 right, 2 bottom
};

TEST_F(DropZoneArrowTest, PointsFromTheEdgeTowardAZoneOutOfViewAndHidesOnceItShows) {
  Launch();
  RunSeconds(0.5f);
  ASSERT_NE(Arrow(), nullptr);
  GameInInterface* ui = GameInInterface::Instance();
  ui->SetDropZone({0.0f, 0.0f, 10.0f});  // straight ahead of the level's camera
  Frames(1);
  EXPECT_FALSE(Arrow()->Showing());

  const ArrowCase cases[] = {
      {"far left", {-40.0f, 0.0f, 10.0f}, "\xC2\xAB", 0},
      {"far right", {40.0f, 0.0f, 10.0f}, "\xC2\xBB", 1},
      {"behind the camera", {0.0f, 0.0f, -40.0f}, "v", 2},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(c.Where);
    ui->SetDropZone(c.Zone);
    Frames(1);
    ASSERT_TRUE(Arrow()->Showing());
    EXPECT_EQ(Glyph(), c.Glyph);
    const glm::vec2 at = BadgeAt();
    const float s = Canvas::ScaleFactor();
    // In pixels: with a scale factor of 0.5, 99 canvas units make 49.5, so the badge sits at x =
    // 49.5 on the left and 490.5 on the right.
    const float inset = (75.0f + 24.0f) * s;  // half the badge and the margin
    switch (c.Edge) {
      case 0: EXPECT_NEAR(at.x, inset, 1.0f); break;
      case 1: EXPECT_NEAR(at.x, 540.0f - inset, 1.0f); break;
      default: EXPECT_NEAR(at.y, inset, 1.0f); break;
    }
    // Checked for every case, since a badge on a side edge could still climb into the bar. With a
    // factor of 0.5 the limit is 960 - 154.5 = 805.5, plus a pixel of tolerance.
    EXPECT_LE(at.y, 960.0f - (210.0f + 24.0f + 75.0f) * s + 1.0f) << "below the top bar";
  }
  ui->SetDropZone({0.0f, 0.0f, 10.0f});
  Frames(1);
  EXPECT_FALSE(Arrow()->Showing());
  // Set and cleared with no frame in between, so the frame that follows must find no zone.
  ui->SetDropZone({-40.0f, 0.0f, 10.0f});
  ui->ClearDropZone();
  Frames(1);
  EXPECT_FALSE(Arrow()->Showing()) << "nothing to point at";
}

// A run that draws nothing leaves the badge be; the first frame drawn places it as if it had
// followed the zone all along.
TEST_F(DropZoneArrowTest, UnseenFramesLeaveTheBadgeAndTheFirstSeenOnePlacesIt) {
  Launch();
  RunSeconds(0.5f);
  ASSERT_NE(Arrow(), nullptr);
  GameInInterface* ui = GameInInterface::Instance();
  ui->SetDropZone({40.0f, 0.0f, 10.0f});
  Frames(1);
  ASSERT_TRUE(Arrow()->Showing());
  // Where the badge stands for this zone when it is seen; the same zone is set again later and
  // must give the same place.
  const glm::vec2 seenAt = BadgeAt();
  ui->SetDropZone({0.0f, 0.0f, 10.0f});
  Frames(1);
  ASSERT_FALSE(Arrow()->Showing());

  // The flag is static and would carry over into later tests, so the destructor resets it however
  // the test is left.
  struct SeenAgain {
    ~SeenAgain() { RenderSystem::SetUnseen(false); }
  } seenAgain;
  RenderSystem::SetUnseen(true);
  ui->SetDropZone({40.0f, 0.0f, 10.0f});
  Frames(3);
  // The zone is out of view again, yet the arrow stays hidden while nothing is drawn.
  EXPECT_FALSE(Arrow()->Showing());
  RenderSystem::SetUnseen(false);
  Frames(1);
  EXPECT_TRUE(Arrow()->Showing());
  EXPECT_EQ(Glyph(), "\xC2\xBB");
  EXPECT_EQ(BadgeAt(), seenAt);
}

}  // namespace
}  // namespace qr::test
