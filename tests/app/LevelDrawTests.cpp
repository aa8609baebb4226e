// A shipped level drawn off screen as a window draws it, frame after frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InProcessGame.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSystem.hpp"

namespace qr::test {
namespace {

class LevelDraw : public InProcessGame {
 protected:
  void SetUp() override {
    InProcessGame::SetUp();
    std::string why;
    _context = OffscreenContext::Create(270, 480, &why);
    if (!_context) GTEST_SKIP() << "no off-screen GL available: " << why;
    RenderSystem::Install();
    RenderSystem::SetDrawing(true);
  }
  void TearDown() override {
    if (_context) {
      _context->Bind();
      RenderSystem::ReleaseGpu();
    }
    RenderSystem::SetDrawing(false);
    RenderSystem::Uninstall();
    InProcessGame::TearDown();
    _context.reset();
  }
  std::vector<unsigned char> Draw() {
    _context->Bind();
    RenderSystem::Draw(_context->Width(), _context->Height());
    return _context->ReadPixels();
  }
  std::unique_ptr<OffscreenContext> _context;
};

// Chunk groups keep no copy of their merged meshes once the GL has them; with every GL
// object gone (a group long out of view gives its buffer back the same way), the meshes
// are made again from the chunks and the same picture comes out.
TEST_F(LevelDraw, GroupsMadeAgainFromTheirChunksDrawTheSamePicture) {
  Launch(22);
  Frames(2 * RenderGroup::SettleFrames + 30);
  const std::vector<unsigned char> before = Draw();
  ASSERT_GT(RenderSystem::Stats().MergedTriangles, 1000);
  for (RenderGroup* g : Scene::FindObjectsOfType<RenderGroup>()) EXPECT_TRUE(g->Merged().empty());
  RenderSystem::ReleaseGpu();
  EXPECT_EQ(RenderSystem::GroupBufferCount(), 0u);
  const std::vector<unsigned char> after = Draw();
  EXPECT_EQ(RenderSystem::Stats().GroupsRebuilt, 0);
  EXPECT_TRUE(before == after) << "the picture changed";
}

}  // namespace
}  // namespace qr::test
