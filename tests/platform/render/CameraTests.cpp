/*
 * Checks how a camera turns world points into screen pixels and which camera counts as the main
 * one. The projection cases run from one table: every row places and turns a new camera, projects
 * a point and compares x and y in pixels and z as the distance along the view. The other tests
 * cover a point behind the camera, a changed screen size, and cameras that are disabled or
 * destroyed.
 */
#include <cmath>

#include "platform/core/MathUtil.hpp"
#include "RenderFixture.hpp"

namespace qr::test {
namespace {

class CameraTest : public RenderTest {};

struct ScreenCase {
  const char* What;
  glm::vec3 CamPos;
  glm::vec3 CamEuler;
  glm::vec3 World;
  glm::vec3 Expected;
};

TEST_F(CameraTest, WorldToScreenPointPutsPointsInPixelsFromTheBottomLeft) {
  const float t = std::tan(30.0f * MathUtil::Deg2Rad);  // half of the 60 degree vertical view
  const float aspect = 540.0f / 960.0f;
  // At depth 10 half the view is 10 * t = 5.77 units high and 5.77 * 0.5625 = 3.25 units wide, so
  // points at those offsets land exactly on the edges, y 960 and x 540.
  const ScreenCase cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {270, 480, 10}},
      {"top edge", {0, 0, 0}, {0, 0, 0}, {0, 10 * t, 10}, {270, 960, 10}},
      {"bottom edge", {0, 0, 0}, {0, 0, 0}, {0, -10 * t, 10}, {270, 0, 10}},
      {"right edge", {0, 0, 0}, {0, 0, 0}, {10 * t * aspect, 0, 10}, {540, 480, 10}},
      {"left half way", {0, 0, 0}, {0, 0, 0}, {-5 * t * aspect, 0, 10}, {135, 480, 10}},
      {"moved camera", {3, 2, -4}, {0, 0, 0}, {3, 2, 6}, {270, 480, 10}},
      {"camera facing +x", {0, 0, 0}, {0, 90, 0}, {10, 0, 0}, {270, 480, 10}},
      {"+x camera, its right is -z", {0, 0, 0}, {0, 90, 0}, {10, 0, -10 * t * aspect}, {540, 480, 10}},
      {"looking down", {0, 10, 0}, {90, 0, 0}, {0, 0, 0}, {270, 480, 10}},
      {"looking down, +z is screen up", {0, 10, 0}, {90, 0, 0}, {0, 0, 10 * t}, {270, 960, 10}},
  };
  for (const auto& c : cases) {
    Camera* cam = MakeCamera(c.CamPos);
    cam->GetNode().SetEulerAngles(c.CamEuler);
    glm::vec3 s = cam->WorldToScreenPoint(c.World);
    EXPECT_NEAR(s.x, c.Expected.x, 0.05f) << c.What;
    EXPECT_NEAR(s.y, c.Expected.y, 0.05f) << c.What;
    EXPECT_NEAR(s.z, c.Expected.z, 1e-3f) << c.What;
    Scene::Destroy(cam->Object());
  }
}

TEST_F(CameraTest, PointBehindTheCameraHasNegativeDepth) {
  Camera* cam = MakeCamera();
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.0f);
}

TEST_F(CameraTest, ProjectionFollowsTheScreenSize) {
  Camera* cam = MakeCamera();
  Screen::SetSize(1080, 1920);
  glm::vec3 s = cam->WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(s.x, 540.0f, 0.01f);
  EXPECT_NEAR(s.y, 960.0f, 0.01f);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledOne) {
  Camera* a = MakeCamera();
  Camera* b = MakeCamera();
  EXPECT_EQ(Camera::Main(), a);
  // A disabled camera is passed over although it still exists; once b is destroyed too, Main has
  // nothing left to return but null.
  a->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), b);
  Scene::Destroy(b->Object());
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace qr::test
