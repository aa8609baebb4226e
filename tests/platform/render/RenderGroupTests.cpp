#include <cstdlib>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/SceneObject.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSettings.hpp"
#include "RenderFixture.hpp"

namespace qr::test {
namespace {

// Groups of unit boxes drawn from their merged meshes once their members have settled.
class MergedGroupTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (IsSkipped()) return;
    saved_ = RenderSettings::Current();
    RenderSettings::Current().Fog = false;
    cam_ = MakeCamera({0, 6, -6});
    cam_->ClearColour = {0, 0, 0, 1};
    cam_->GetNode().LookAt({0, 0, 1});
    red_ = AddMaterial("Red", {1, 0, 0, 1}, true);
  }
  void TearDown() override {
    RenderSettings::Current() = saved_;
    DrawTest::TearDown();
  }
  SceneObject* MakeGroup(const char* name = "Group") {
    SceneObject* g = Scene::CreateObject(name);
    g->AddComponent<RenderGroup>();
    return g;
  }
  // Draws until members that joined by now are in the merged mesh.
  std::vector<unsigned char> Settle() {
    for (int i = 0; i < RenderGroup::SettleFrames; ++i) DrawFrame();
    return DrawFrame();
  }
  glm::ivec4 At(const std::vector<unsigned char>& px, const glm::vec3& p) {
    glm::vec3 s = cam_->WorldToScreenPoint(p);
    return Pixel(px, static_cast<int>(s.x), Context()->Height() - 1 - static_cast<int>(s.y));
  }
  static bool IsRed(const glm::ivec4& c) { return c.r > 60 && c.g < 30 && c.b < 30; }
  static bool IsBlack(const glm::ivec4& c) { return c.r < 8 && c.g < 8 && c.b < 8; }

  RenderSettings saved_;
  Camera* cam_ = nullptr;
  Material* red_ = nullptr;
};

TEST_F(MergedGroupTest, MergedMeshDrawsTheSamePictureAsTheMembersOnTheirOwn) {
  SceneObject* g = MakeGroup();
  Material* green = AddMaterial("Green", {0.2f, 0.8f, 0.3f, 1}, true);
  for (int x = -2; x <= 2; ++x)
    for (int z = 0; z < 5; ++z) MakeBox("c", {x, (x + z) % 2 * 0.5f, z}, (x + z) % 3 ? red_ : green, &g->GetNode());
  auto loose = DrawFrame();
  EXPECT_EQ(RenderSystem::Stats().LooseMembers, 25);
  EXPECT_EQ(RenderSystem::Stats().MergedTriangles, 0);

  auto merged = Settle();
  EXPECT_EQ(RenderSystem::Stats().LooseMembers, 0);
  EXPECT_EQ(RenderSystem::Stats().Instances, 0);
  EXPECT_GT(RenderSystem::Stats().MergedTriangles, 0);
  EXPECT_LE(RenderSystem::Stats().DrawCalls, 2);
  // Same colours (normals and colours survive packing); edges may differ by rounding.
  int differing = 0, pixels = static_cast<int>(loose.size() / 4);
  for (std::size_t i = 0; i < loose.size(); i += 4) {
    int d = 0;
    for (std::size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(loose[i + k] - merged[i + k]));
    if (d > 4) ++differing;
  }
  EXPECT_LT(differing, pixels / 100) << differing << " of " << pixels << " pixels differ";
}

struct HiddenCase {
  const char* Name;
  std::vector<glm::vec3> Boxes;  // unit boxes
  float Turn;                    // yaw of the last box, degrees
  std::size_t Hidden;            // triangles left out
};

class HiddenFacesTest : public MergedGroupTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenFacesTest, FacesPressedAgainstANeighbourAreLeftOut) {
  const HiddenCase& c = GetParam();
  SceneObject* g = MakeGroup();
  MeshRenderer* last = nullptr;
  for (const glm::vec3& p : c.Boxes) last = MakeBox("c", p, red_, &g->GetNode());
  last->GetNode().SetLocalRotation(glm::angleAxis(glm::radians(c.Turn), glm::vec3(0, 1, 0)));
  Settle();
  EXPECT_EQ(g->GetComponent<RenderGroup>()->HiddenTriangles(), c.Hidden);
  EXPECT_EQ(g->GetComponent<RenderGroup>()->MergedVertexCount(), (c.Boxes.size() * 12 - c.Hidden) * 3);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HiddenFacesTest,
    ::testing::Values(HiddenCase{"Alone", {{0, 0, 2}}, 0, 0},
                      // Two contacts, each hiding a face (two triangles) on both boxes.
                      HiddenCase{"RowOfThree", {{-1, 0, 2}, {0, 0, 2}, {1, 0, 2}}, 0, 8},
                      HiddenCase{"CubeOfEight",
                                 {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}, {0, 0, 3}, {1, 0, 3}, {0, 1, 3}, {1, 1, 3}},
                                 0,
                                 48},
                      HiddenCase{"SmallGap", {{0, 0, 2}, {1.05f, 0, 2}}, 0, 0},
                      // Half over the edge: neither face is covered whole.
                      HiddenCase{"Offset", {{0, 0, 2}, {1, 0.5f, 2}}, 0, 0},
                      // A quarter turn is still a box along the axes; an eighth is not.
                      HiddenCase{"QuarterTurn", {{0, 0, 2}, {1, 0, 2}}, 90, 4},
                      HiddenCase{"EighthTurn", {{0, 0, 2}, {1, 0, 2}}, 45, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MergedGroupTest, MovedMemberIsDrawnOnItsOwnUntilItHasBeenStill) {
  SceneObject* g = MakeGroup();
  MakeBox("a", {-1.5f, 0, 1}, red_, &g->GetNode());
  MeshRenderer* b = MakeBox("b", {1.5f, 0, 1}, red_, &g->GetNode());
  Settle();
  b->GetNode().SetPosition({1.5f, 0, 4});
  auto px = DrawFrame();
  EXPECT_EQ(RenderSystem::Stats().LooseMembers, 1);
  EXPECT_TRUE(IsRed(At(px, {1.5f, 0.5f, 4})));
  EXPECT_TRUE(IsBlack(At(px, {1.5f, 0.0f, 0.6f})));
  EXPECT_TRUE(IsRed(At(px, {-1.5f, 0.5f, 1})));

  px = Settle();
  EXPECT_EQ(RenderSystem::Stats().LooseMembers, 0);
  EXPECT_TRUE(IsRed(At(px, {1.5f, 0.5f, 4})));
  EXPECT_TRUE(IsBlack(At(px, {1.5f, 0.0f, 0.6f})));
}

TEST_F(MergedGroupTest, ColourChangedThroughTheOwnCopyShowsAtTheNextFrame) {
  SceneObject* g = MakeGroup();
  MakeBox("a", {-1.5f, 0, 1}, red_, &g->GetNode());
  MeshRenderer* b = MakeBox("b", {1.5f, 0, 1}, red_, &g->GetNode());
  Settle();
  b->MaterialInstance(0).Colour = {0, 0, 1, 1};
  auto px = DrawFrame();
  glm::ivec4 c = At(px, {1.5f, 0.5f, 1});
  EXPECT_GT(c.b, 60);
  EXPECT_LT(c.r, 30);
  EXPECT_TRUE(IsRed(At(px, {-1.5f, 0.5f, 1})));
}

// A group long out of view gives its GL buffer back; seen again, its mesh is made anew from
// the members (the group kept no copy once the GL had one) and must look the same.
TEST_F(MergedGroupTest, GroupBackInViewAfterALongTimeDrawsTheSamePicture) {
  SceneObject* g = MakeGroup();
  Material* green = AddMaterial("Green", {0.2f, 0.8f, 0.3f, 1}, true);
  for (int x = -2; x <= 2; ++x)
    for (int z = 0; z < 3; ++z) MakeBox("c", {x, (x + z) % 2 * 0.5f, z}, (x + z) % 3 ? red_ : green, &g->GetNode());
  auto before = Settle();
  ASSERT_GT(RenderSystem::Stats().MergedTriangles, 0);
  auto* group = g->GetComponent<RenderGroup>();
  EXPECT_TRUE(group->Merged().empty());
  EXPECT_GT(group->MergedVertexCount(), 0u);
  cam_->GetNode().LookAt({0, 6, -12});  // the group behind the camera
  for (int i = 0; i < 400; ++i) DrawFrame();
  EXPECT_EQ(RenderSystem::Stats().MergedTriangles, 0);
  EXPECT_EQ(RenderSystem::GroupBufferCount(), 0u);
  cam_->GetNode().LookAt({0, 0, 1});
  auto after = DrawFrame();
  EXPECT_GT(RenderSystem::Stats().MergedTriangles, 0);
  EXPECT_TRUE(IsRed(At(after, {0, 0.5f, 1})));
  EXPECT_EQ(before, after);
}

// Out of view, a merged member moves (a chunk growing back) and the group is rebuilt for its
// bounds without being drawn; back in view, the member shows where it is now.
TEST_F(MergedGroupTest, MemberMovedWhileOutOfViewShowsAtItsNewPlace) {
  SceneObject* g = MakeGroup();
  MakeBox("a", {-1.5f, 0, 1}, red_, &g->GetNode());
  MeshRenderer* b = MakeBox("b", {1.5f, 0, 1}, red_, &g->GetNode());
  Settle();
  cam_->GetNode().LookAt({0, 6, -12});
  for (int i = 0; i < 200; ++i) DrawFrame();
  b->GetNode().SetPosition({1.5f, 0, 4});
  for (int i = 0; i < 200; ++i) DrawFrame();
  cam_->GetNode().LookAt({0, 0, 1});
  auto px = DrawFrame();
  EXPECT_EQ(RenderSystem::Stats().LooseMembers, 0);
  EXPECT_TRUE(IsRed(At(px, {1.5f, 0.5f, 4})));
  EXPECT_TRUE(IsBlack(At(px, {1.5f, 0.0f, 0.6f})));
  EXPECT_TRUE(IsRed(At(px, {-1.5f, 0.5f, 1})));
}

// A level change clears the scene before the next one is built: the GL copies of its groups
// must be gone by then, not at the next drawn frame.
TEST_F(MergedGroupTest, ClearedSceneLeavesNoGroupBuffers) {
  for (int i = 0; i < 3; ++i) MakeBox("c", {i - 1.0f, 0, 2}, red_, &MakeGroup()->GetNode());
  Settle();
  ASSERT_EQ(RenderSystem::GroupBufferCount(), 3u);
  Scene::Clear(false);
  EXPECT_EQ(RenderSystem::GroupBufferCount(), 0u);
}

TEST_F(MergedGroupTest, MemberSwitchedOffOrDestroyedLeavesThePicture) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "switched off");
    SceneObject* g = MakeGroup();
    MakeBox("a", {-1.5f, 0, 1}, red_, &g->GetNode());
    MeshRenderer* b = MakeBox("b", {1.5f, 0, 1}, red_, &g->GetNode());
    Settle();
    if (destroy) {
      Scene::Destroy(b->Object());
      Scene::FlushDestroyed();
    } else {
      b->Object()->SetActive(false);
    }
    auto px = DrawFrame();
    EXPECT_TRUE(IsBlack(At(px, {1.5f, 0.5f, 1})));
    EXPECT_TRUE(IsRed(At(px, {-1.5f, 0.5f, 1})));
    Scene::Destroy(g);
    Scene::FlushDestroyed();
  }
}

TEST_F(MergedGroupTest, BlendedMemberStaysOnItsOwn) {
  SceneObject* g = MakeGroup();
  MakeBox("a", {-1.5f, 0, 1}, red_, &g->GetNode());
  MakeBox("glass", {1.5f, 0, 1}, AddMaterial("Glass", {0, 0, 1, 0.5f}, true), &g->GetNode());
  auto px = Settle();
  EXPECT_EQ(RenderSystem::Stats().LooseMembers, 1);
  glm::ivec4 c = At(px, {1.5f, 0.5f, 1});
  EXPECT_GT(c.b, 20);
  EXPECT_LT(c.b, 200);
}

TEST_F(MergedGroupTest, ManyGroupsSettlingTogetherMergeAFewPerFrame) {
  RenderSettings::Current().GroupMergesPerFrame = 2;
  for (int i = 0; i < 5; ++i) MakeBox("c", {i - 2.0f, 0, 2}, red_, &MakeGroup()->GetNode());
  // Joined before the first frame: settled at frame SettleFrames.
  for (int i = 1; i < RenderGroup::SettleFrames; ++i) DrawFrame();
  std::vector<int> loose;
  for (int i = 0; i < 4; ++i) {
    DrawFrame();
    loose.push_back(RenderSystem::Stats().LooseMembers);
  }
  EXPECT_EQ(loose, (std::vector<int>{3, 1, 0, 0}));
}

TEST_F(MergedGroupTest, FacesTurnedAwayFromTheCameraAreNotDrawn) {
  // From above and in front (-z) of the box: its top, front and two sides can be seen.
  MakeBox("c", {0, 0, 1}, red_, &MakeGroup()->GetNode());
  Settle();
  EXPECT_EQ(RenderSystem::Stats().MergedTriangles, 8);
}

}  // namespace
}  // namespace qr::test
