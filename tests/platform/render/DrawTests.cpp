/*
 * Draws small scenes into an offscreen context and judges the result by reading pixels back or by
 * the renderer's counters. A typical test makes a camera, adds boxes, sprites or particles, calls
 * DrawFrame and samples the picture at the centre or at the place where WorldToScreenPoint puts a
 * known point. Other tests compare two whole pictures, with shadows on and off or from desktop
 * OpenGL and OpenGL ES. Render settings are shared between frames, so the tests that change them
 * keep a copy and put it back.
 */
#include <cstdio>
#include <fstream>

#include "platform/core/FileSystem.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSettings.hpp"
#include "platform/render/Sprite.hpp"
#include "RenderFixture.hpp"

namespace qr::test {
namespace {

// Uses limits instead of exact values, so modest shading or rounding does not matter; alpha is not
// looked at.
bool IsRed(const glm::ivec4& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
// The cast cuts off fractions, so 0.5 becomes 127 where the frame may hold 128. The tolerance of 3
// per channel absorbs such rounding.
bool IsClear(const glm::ivec4& p, const glm::vec4& c) {
  return std::abs(p.r - static_cast<int>(c.r * 255.0f)) <= 3 && std::abs(p.g - static_cast<int>(c.g * 255.0f)) <= 3 &&
         std::abs(p.b - static_cast<int>(c.b * 255.0f)) <= 3;
}

TEST_F(DrawTest, RedBoxBeforeTheCameraFillsTheCentreAndLeavesTheCornersClear) {
  Camera* cam = MakeCamera();
  MakeBox("Box", {0, 0, 5}, AddMaterial("Red", {1, 0, 0, 1}));
  auto px = DrawFrame();
  int w = Context()->Width(), h = Context()->Height();
  EXPECT_TRUE(IsRed(Pixel(px, w / 2, h / 2)));
  // Samples one pixel in from each corner; a box that filled the whole frame would pass the centre
  // check but fail here.
  for (auto [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}})
    EXPECT_TRUE(IsClear(Pixel(px, x, y), cam->ClearColour)) << x << "," << y;
}

TEST_F(DrawTest, BoxBehindTheCameraIsNotDrawn) {
  Camera* cam = MakeCamera();
  MakeBox("Box", {0, 0, -5}, AddMaterial("Red", {1, 0, 0, 1}));
  auto px = DrawFrame();
  EXPECT_TRUE(IsClear(Pixel(px, Context()->Width() / 2, Context()->Height() / 2), cam->ClearColour));
}

TEST_F(DrawTest, BoxDrawsWhereWorldToScreenPutsIt) {
  Camera* cam = MakeCamera();
  // The point is off centre in both directions, so a mirrored x or a missing flip of y would
  // sample the wrong place.
  glm::vec3 at(1.2f, -2.0f, 8.0f);
  MakeBox("Box", at, AddMaterial("Red", {1, 0, 0, 1}));
  auto px = DrawFrame();
  glm::vec3 s = cam->WorldToScreenPoint(at);
  // Screen y runs up, picture rows run down.
  int row = Context()->Height() - 1 - static_cast<int>(s.y);
  EXPECT_TRUE(IsRed(Pixel(px, static_cast<int>(s.x), row)));
}

TEST_F(DrawTest, SwitchedOffRendererAndPerRendererColourShowInTheFrame) {
  MakeCamera();
  Material* red = AddMaterial("Red", {1, 0, 0, 1});
  MeshRenderer* left = MakeBox("Left", {-1.5f, 0, 6}, red);
  MeshRenderer* right = MakeBox("Right", {1.5f, 0, 6}, red);
  // Both boxes were given the same material pointer, so the blue must go into a copy belonging to
  // the right box alone.
  right->MaterialInstance(0).Colour = {0, 0, 1, 1};
  left->SetEnabled(false);
  auto px = DrawFrame();
  Camera* cam = Camera::Main();
  // Finds the pixel showing a world point. The row is flipped because picture rows count down:
  // with a height of 960, a screen y of 700 is row 259.
  auto at = [&](const glm::vec3& p) {
    glm::vec3 s = cam->WorldToScreenPoint(p);
    return Pixel(px, static_cast<int>(s.x), Context()->Height() - 1 - static_cast<int>(s.y));
  };
  EXPECT_TRUE(IsClear(at({-1.5f, 0, 6}), cam->ClearColour));
  glm::ivec4 r = at({1.5f, 0, 6});
  EXPECT_GT(r.b, 200);
  EXPECT_LT(r.r, 60);
  // The shared material was not touched by the copy.
  EXPECT_EQ(red->Colour, glm::vec4(1, 0, 0, 1));
}

TEST_F(DrawTest, ManyIdenticalBoxesDrawInOneInstancedCall) {
  MakeCamera({0, 10, -10});
  Camera::Main()->GetNode().LookAt({0, 0, 10});
  Material* red = AddMaterial("Red", {1, 0, 0, 1});
  SceneObject* group = Scene::CreateObject("Group");
  group->AddComponent<RenderGroup>();
  // 20 by 20 boxes that share one mesh and one material make 400 instances, which the group must
  // submit as a single draw call.
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) MakeBox("c", {x - 10.0f, 0, z * 1.0f}, red, &group->GetNode());
  DrawFrame();
  EXPECT_EQ(RenderSystem::Stats().Instances, 400);
  EXPECT_EQ(RenderSystem::Stats().DrawCalls, 1);
}

TEST_F(DrawTest, GroupsOutsideTheViewAreCulledWhole) {
  MakeCamera();
  Material* red = AddMaterial("Red", {1, 0, 0, 1});
  auto makeGroup = [&](const glm::vec3& at) {
    SceneObject* g = Scene::CreateObject("Group");
    g->GetNode().SetPosition(at);
    g->AddComponent<RenderGroup>();
    for (int i = 0; i < 4; ++i) MakeBox("c", at + glm::vec3(i, 0, 0), red, &g->GetNode());
  };
  makeGroup({0, 0, 10});
  makeGroup({0, 0, -10});
  // At depth 10 and 200 units to the side, this group lies about 87 degrees off the view axis. It
  // is in front of the camera, so it tests the side planes, while the group at z -10 tests what
  // lies behind.
  makeGroup({200, 0, 10});
  DrawFrame();
  EXPECT_EQ(RenderSystem::Stats().GroupsDrawn, 1);
  EXPECT_EQ(RenderSystem::Stats().GroupsCulled, 2);
  EXPECT_EQ(RenderSystem::Stats().Instances, 4);
}

TEST_F(DrawTest, ChunkRenderedWithTwoSlotsShowsItsTopMaterialFromAbove) {
  Camera* cam = MakeCamera({0, 6, 0});
  // The tiny z keeps the view just off vertical. Looking exactly along the y axis would leave the
  // camera's roll undefined for a look-at that uses y as its up direction.
  cam->GetNode().LookAt({0, 0, 0.001f});
  SceneObject* o = Scene::CreateObject("Chunk");
  auto* r = o->AddComponent<MeshRenderer>();
  r->SetMesh("SplitBox");
  // Slot 0 covers the sides and slot 1 the top, so from above the centre must be green; swapped
  // slots would show red.
  r->SetMaterial(0, AddMaterial("Side", {1, 0, 0, 1}));
  r->SetMaterial(1, AddMaterial("Top", {0, 1, 0, 1}));
  auto px = DrawFrame();
  glm::ivec4 c = Pixel(px, Context()->Width() / 2, Context()->Height() / 2);
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.r, 60);
}

TEST_F(DrawTest, TranslucentSpriteBlendsWithWhatIsBehind) {
  Camera* cam = MakeCamera({0, 5, 0});
  cam->GetNode().LookAt({0, 0, 0.001f});
  cam->ClearColour = {0, 0, 0, 1};
  SceneObject* o = Scene::CreateObject("Zone");
  auto* s = o->AddComponent<Sprite>();
  s->SetSize({3, 3});
  // White at half alpha over the black background gives 0.5 * 255 = 127.5, hence the expected 128
  // within 4.
  s->SetColour({1, 1, 1, 0.5f});
  auto px = DrawFrame();
  glm::ivec4 c = Pixel(px, Context()->Width() / 2, Context()->Height() / 2);
  EXPECT_NEAR(c.r, 128, 4);
}

// Compares the same ground pixel with shadows off and on, so the test needs no knowledge of how
// bright lit ground is. Fog is off, the light points straight down, and the blocker hangs 3 units
// above the sampled point.
TEST_F(DrawTest, ShadowsDarkenTheGroundUnderABox) {
  RenderSettings saved = RenderSettings::Current();
  RenderSettings::Current().LightDirection = {0, -1, 0};
  RenderSettings::Current().Fog = false;
  Camera* cam = MakeCamera({0, 8, 0});
  cam->GetNode().LookAt({0, 0, 0.001f});
  Material* ground = AddMaterial("Ground", {1, 1, 1, 1}, true);
  SceneObject* g = Scene::CreateObject("Ground");
  g->GetNode().SetLocalScale({20, 0.1f, 20});
  g->GetNode().SetPosition({0, -0.05f, 0});
  g->AddComponent<MeshRenderer>()->SetMaterial(0, ground);
  SceneObject* b = Scene::CreateObject("Blocker");
  b->GetNode().SetPosition({2.5f, 3, 0});
  b->AddComponent<MeshRenderer>()->SetMaterial(0, ground);
  // Takes the camera by reference and projects at the time of the call, so it follows the camera
  // move made below before any frame is drawn.
  auto ground_at = [&](const std::vector<unsigned char>& px) {
    glm::vec3 s = cam->WorldToScreenPoint({2.5f, 0, 0});
    return Pixel(px, static_cast<int>(s.x), Context()->Height() - 1 - static_cast<int>(s.y));
  };
  // The blocker hides the point straight below it from this camera, so look from the side.
  cam->GetNode().SetPosition({-3, 8, 0});
  // The line of sight from (-3, 8) to (2.5, 0) crosses the blocker's height of 3 at x = 0.44,
  // about two units to the side of its centre, so the ground point stays visible.
  cam->GetNode().LookAt({2.5f, 0, 0.001f});
  RenderSettings::Current().Shadows = false;
  glm::ivec4 lit = ground_at(DrawFrame());
  RenderSettings::Current().Shadows = true;
  glm::ivec4 shaded = ground_at(DrawFrame());
  // Put back before the check, so a failed comparison cannot leave the changed light and fog
  // behind.
  RenderSettings::Current() = saved;
  EXPECT_LT(shaded.r, lit.r - 40);
}

// The shadow map's depth must be fine enough that open ground never shadows itself, from
// straight above down to a low sun.
TEST_F(DrawTest, OpenGroundLooksTheSameWithShadowsOnAndOff) {
  RenderSettings saved = RenderSettings::Current();
  RenderSettings::Current().Fog = false;
  Camera* cam = MakeCamera({0, 6, -6});
  cam->GetNode().LookAt({0, 0, 4});
  Material* ground = AddMaterial("Ground", {1, 1, 1, 1}, true);
  SceneObject* g = Scene::CreateObject("Ground");
  g->GetNode().SetLocalScale({60, 0.1f, 60});
  g->GetNode().SetPosition({0, -0.05f, 0});
  g->AddComponent<MeshRenderer>()->SetMaterial(0, ground);
  // The directions are normalised here because they differ in length. They stand at 90, about 56
  // and about 26 degrees above the ground; the lowest one strikes the surface at the flattest
  // angle.
  for (glm::vec3 light : {glm::vec3(0, -1, 0), glm::vec3(-0.4f, -1, 0.55f), glm::vec3(0.3f, -0.5f, 1.0f)}) {
    RenderSettings::Current().LightDirection = glm::normalize(light);
    RenderSettings::Current().Shadows = false;
    std::vector<unsigned char> plain = DrawFrame();
    RenderSettings::Current().Shadows = true;
    std::vector<unsigned char> shadowed = DrawFrame();
    int differing = 0;
    // Counts differing bytes with no tolerance: nothing stands on the ground, so one changed
    // channel already means that it shadowed itself.
    for (std::size_t i = 0; i < plain.size(); ++i) differing += plain[i] != shadowed[i];
    EXPECT_EQ(differing, 0) << "light " << light.x << "," << light.y << "," << light.z;
  }
  RenderSettings::Current() = saved;
}

TEST_F(DrawTest, ParticlesOfAPlayedEffectAppear) {
  Camera* cam = MakeCamera();
  cam->ClearColour = {0, 0, 0, 1};
  SceneObject* o = Scene::CreateObject("Sparks");
  o->GetNode().SetPosition({0, 0, 4});
  auto* p = o->AddComponent<ParticleEffect>();
  p->Burst = 30;
  // Without speed the particles stay at the emitter, straight ahead of the camera, and equal start
  // and end sizes and colours make the centre pixel independent of their age.
  p->Speed = 0.0f;
  p->StartSize = 0.5f;
  p->EndSize = 0.5f;
  p->StartColour = p->EndColour = {1, 1, 0, 1};
  p->Play();
  auto px = DrawFrame();
  glm::ivec4 c = Pixel(px, Context()->Width() / 2, Context()->Height() / 2);
  EXPECT_GT(c.r, 200);
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.b, 60);
}

// Phones have OpenGL ES 3.0 only: the same shaders and drawing paths must work there, both
// for renderers on their own and for a group's merged mesh.
TEST_F(DrawTest, SceneDrawsTheSameOnOpenGlEs30) {
  Camera* cam = MakeCamera({0, 4, -4});
  cam->GetNode().LookAt({0, 0, 3});
  cam->ClearColour = {0, 0, 0, 1};
  Material* red = AddMaterial("Red", {1, 0, 0, 1}, true);
  MakeBox("Alone", {-1.5f, 0, 3}, red);
  SceneObject* group = Scene::CreateObject("Group");
  group->AddComponent<RenderGroup>();
  for (int i = 0; i < 3; ++i) MakeBox("c", {1.0f + i * 1.0f, 0, 3}, red, &group->GetNode());
  // Until the group has merged its members.
  auto drawSettled = [&](GraphicsContext& ctx) {
    // The loop draws SettleFrames + 1 times, binding the context before each draw, and only the
    // last frame's counters are returned.
    for (int i = 0; i <= RenderGroup::SettleFrames; ++i) {
      ctx.Bind();
      RenderSystem::Draw(ctx.Width(), ctx.Height());
    }
    return RenderSystem::Stats();
  };
  std::string why;
  // The ES context has the same size as the desktop one, so the two pictures can be compared pixel
  // by pixel. Machines that cannot create it skip the test instead of failing.
  auto es = OffscreenContext::Create(Context()->Width(), Context()->Height(), &why, OffscreenContext::Api::EsOnly);
  if (!es) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << why;
  ASSERT_TRUE(es->IsEs());
  FrameStats esStats = drawSettled(*es);
  std::vector<unsigned char> esPixels = es->ReadPixels();
  // Counters and pixels have been copied out by now, so the ES context can go before the desktop
  // one draws the same scene.
  es.reset();

  Context()->Resize(Context()->Width(), Context()->Height());
  FrameStats glStats = drawSettled(*Context());
  std::vector<unsigned char> glPixels = Context()->ReadPixels();
  // Equal counts alone would also hold if neither side had merged anything, so the ES count must
  // be above zero first.
  EXPECT_GT(esStats.MergedTriangles, 0);
  EXPECT_EQ(esStats.MergedTriangles, glStats.MergedTriangles);
  ASSERT_EQ(esPixels.size(), glPixels.size());
  int differing = 0, reds = 0;
  // Steps over four bytes per pixel and compares the first three, leaving out alpha. A pixel
  // differs when its worst channel is off by more than 4: (200, 10, 10) against (197, 15, 10)
  // gives 5 and counts.
  for (std::size_t i = 0; i < esPixels.size(); i += 4) {
    int d = 0;
    for (std::size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(esPixels[i + k] - glPixels[i + k]));
    if (d > 4) ++differing;
    // Counting red pixels guards against two equally empty pictures, which would otherwise match
    // perfectly.
    if (esPixels[i] > 60 && esPixels[i + 1] < 30) ++reds;
  }
  EXPECT_GT(reds, 100) << "the boxes did not show on ES";
  // The size over 4 is the number of pixels, so fewer than one in a hundred may differ, for
  // instance along box edges.
  EXPECT_LT(differing, static_cast<int>(esPixels.size() / 4 / 100));
}

TEST_F(DrawTest, ScreenshotIsAPngOfTheFrameSize) {
  MakeCamera();
  MakeBox("Box", {0, 0, 5}, AddMaterial("Red", {1, 0, 0, 1}));
  DrawFrame();
  std::string path = ::testing::TempDir() + "qr_render_shot.png";
  std::string error;
  ASSERT_TRUE(Context()->SaveScreenshot(path, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  // 24 bytes reach just to the end of the height: an 8-byte signature, 4 bytes of chunk length, 4
  // of chunk type, then width at 16 and height at 20.
  unsigned char head[24] = {0};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[2], 'N');
  // PNG stores numbers with the highest byte first; bytes 0, 0, 3, 192 give 3 * 256 + 192 = 960.
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  EXPECT_EQ(be32(16), Context()->Width());
  EXPECT_EQ(be32(20), Context()->Height());
  std::remove(path.c_str());
}

TEST_F(DrawTest, ScreenshotToAFolderThatDoesNotExistFailsWithAReason) {
  MakeCamera();
  DrawFrame();
  std::string error;
  // A failed save must both return false and fill in the error text, since the caller has no other
  // way to learn the reason.
  EXPECT_FALSE(Context()->SaveScreenshot("/nonexistent-dir/x/shot.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qr::test
