/*
 * Loads a stored level into the editor's preview and checks the chunks, the overview camera, the
 * authoring drawings and camera movement. The level file is built once for the suite, and each
 * test loads it into a scene that the previous TearDown emptied. One off-screen context is shared
 * by the suite, and without it the tests are skipped. Draw compares pictures by reading back the
 * pixels of that context.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/EditorBuilder.hpp"
#include "app/EditorView.hpp"
#include "app/GameRunner.hpp"
#include "construction/LevelConstructor.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Gizmos.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"
#include "stone/Chunk.hpp"
#include "stone/PlatformCourse.hpp"

namespace qr::test {
namespace {

// The preview of a stored two-platform level, drawn off screen.
class EditorViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Application::SetContentDir(QR_CONTENT_DIR);
    RegisterAllComponents();
    _dir = std::filesystem::temp_directory_path() / ("quarry-editor-view-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
    const nlohmann::json recipe = {{"seed", 3},          {"PlatformsCount", 2},      {"TractorsCount", 2},
                                   {"BridgesSpace", 5},  {"StatueSpace", 5},         {"WaveSize", {0.13, 0.11}},
                                   {"WaveHeight", 0.5},  {"StoneDisplacement", 1.2}, {"VoxelSize", 1},
                                   {"VoxelGroupCountPerOneAxis", 10}, {"StoneSize", {15, 3, 15}}};
    FileSystem::WriteTextAtomic((_dir / "recipe.json").string(), recipe.dump());
    std::ostringstream log;
    EditorBuilder::Build((_dir / "recipe.json").string(), Level(), log);
    Application::SetPlaying(true);
    // Drops the scene that built the level, so the tests see only what Load reads from the file.
    Engine::Shutdown();
  }
  // The context is static, so it is released here and not left until the process ends.
  static void TearDownTestSuite() {
    _context.reset();
    std::filesystem::remove_all(_dir);
  }
  void SetUp() override {
    // Created by the first test that gets this far and then kept. If creation fails the pointer
    // stays empty, so each later test tries again and skips in its turn.
    if (!_context) {
      std::string why;
      _context = OffscreenContext::Create(108, 192, &why);
      if (!_context) GTEST_SKIP() << "no off-screen GL available: " << why;
    }
    // Must match the size of the context, because the camera test checks screen points against 108
    // by 192. TearDown sets another size again.
    Screen::SetSize(108, 192);
  }
  void TearDown() override {
    Gizmos::SetEnabled(false);
    RenderSystem::SetDrawGizmos(false);
    Application::SetPlaying(true);
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
    Screen::SetSize(540, 960);
  }
  static std::string Level() { return (_dir / "level.json").string(); }
  // Sets both switches on every call, so a plain picture can follow or precede one with drawings.
  // The context must be bound before drawing for the pixels read back to be from this frame.
  static std::vector<unsigned char> Draw(bool gizmos) {
    Gizmos::SetEnabled(gizmos);
    RenderSystem::SetDrawGizmos(gizmos);
    _context->Bind();
    RenderSystem::Draw(_context->Width(), _context->Height());
    return _context->ReadPixels();
  }

  static inline std::filesystem::path _dir;
  static inline std::unique_ptr<OffscreenContext> _context;
};

TEST_F(EditorViewTest, ShowsEveryChunkOfTheStoredLevelFromACameraThatSeesTheWholeCourse) {
  EditorView::Load(Level());
  Camera* cam = EditorView::PlaceOverviewCamera();
  ASSERT_EQ(Camera::Main(), cam);
  const std::size_t chunks = Scene::FindObjectsOfType<Chunk>().size();
  // Two platforms with 5625 chunks each.
  EXPECT_EQ(chunks, 11250u);
  // Play would hide them until a tractor reaches their platform; the preview draws them all.
  EXPECT_GE(RenderSystem::RendererCount(), chunks);
  LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
  ASSERT_NE(c, nullptr);
  // Only the platforms in use are checked, since the list can hold more entries than the level
  // uses.
  for (int i = 0; i < c->PlatformsCount; ++i) {
    glm::vec3 s = cam->WorldToScreenPoint(c->Platforms[static_cast<std::size_t>(i)]->GetNode().Position());
    // A positive z means that the point lies in front of the camera. Without this check a point
    // behind it could still give x and y within the screen.
    EXPECT_GT(s.z, 0.0f) << "platform " << i;
    EXPECT_GT(s.x, 0.0f) << "platform " << i;
    EXPECT_LT(s.x, 108.0f) << "platform " << i;
    EXPECT_GT(s.y, 0.0f) << "platform " << i;
    EXPECT_LT(s.y, 192.0f) << "platform " << i;
  }
}

TEST_F(EditorViewTest, AuthoringDrawingsAreDrawnOverTheLevel) {
  EditorView::Load(Level());
  EditorView::PlaceOverviewCamera();
  const auto plain = Draw(false);
  const auto drawn = Draw(true);
  EXPECT_FALSE(Gizmos::Items().empty());
  int changed = 0;
  // Steps over four bytes per pixel and compares the three colour bytes, leaving out alpha. A
  // pixel counts once however many of its colours differ.
  for (std::size_t i = 0; i < plain.size(); i += 4)
    if (plain[i] != drawn[i] || plain[i + 1] != drawn[i + 1] || plain[i + 2] != drawn[i + 2]) ++changed;
  // The picture has 108 x 192 = 20736 pixels, so thin lines are enough to pass.
  EXPECT_GT(changed, 50) << "the drawings left the picture as it was";
}

TEST_F(EditorViewTest, SwitchedOffObjectsDrawNoAuthoringDrawings) {
  EditorView::Load(Level());
  LevelConstructor* c = Scene::FindObjectOfType<LevelConstructor>(true);
  ASSERT_NE(c, nullptr);
  Gizmos::SetEnabled(true);
  Gizmos::CollectFromScene();
  const std::size_t withBoth = Gizmos::Items().size();
  // A platform the level does not use keeps its field's size but holds no stone.
  c->Platforms[1]->SetActive(false);
  // Collecting again has to replace the earlier items. If it added to them, the count could not
  // fall below the first one.
  Gizmos::CollectFromScene();
  EXPECT_LT(Gizmos::Items().size(), withBoth);
  // The rest of the level is still on and keeps its drawings, so only part of them may vanish.
  EXPECT_GT(Gizmos::Items().size(), 0u);
}

TEST_F(EditorViewTest, MovingTheCameraPansAlongTheGroundAndZoomsAlongItsView) {
  EditorView::Load(Level());
  Camera* cam = EditorView::PlaceOverviewCamera();
  const glm::vec3 start = cam->GetNode().Position();
  // A pan in the second component moves the camera towards positive z, along the course, and must
  // keep its height although the camera looks down.
  EditorView::MoveCamera(*cam, {0.0f, 0.1f}, 0.0f);
  const glm::vec3 forward = cam->GetNode().Position() - start;
  EXPECT_GT(forward.z, 0.0f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
  EXPECT_NEAR(forward.x, 0.0f, 1e-4f);
  const glm::vec3 before = cam->GetNode().Position();
  // With no pan the movement comes from the zoom alone. The view points downwards, so going
  // forward along it lowers the camera.
  EditorView::MoveCamera(*cam, {0.0f, 0.0f}, 0.1f);
  EXPECT_LT(cam->GetNode().Position().y, before.y) << "zooming in comes nearer the ground";
}

}  // namespace
}  // namespace qr::test
