/*
 * Runs a headless DisplayLoop the way a game would, with BeginFrame giving the step, Engine::Frame
 * using it, EndFrame after it and Finish at the close, then looks for a PNG at the asked path. The
 * fixture deletes its picture before and after each test, so a file that is found was written by
 * that test. Tests that need drawing skip themselves where no off-screen context can be made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/DisplayLoop.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderComponents.hpp"

namespace qr::test {
namespace {

class DisplayLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderComponents();
    _path = ::testing::TempDir() + "qr_display_loop.png";
    std::remove(_path.c_str());
    Log::Capture(&_log);
  }
  void TearDown() override {
    // The capture ends first because _log is a member and goes away with the fixture.
    Log::Capture(nullptr);
    Engine::Shutdown();
    AssetStore<Material>::Clear();
    std::remove(_path.c_str());
  }
  static bool HasGl() {
    static int known = -1;
    // -1 means not tried yet, so the trial context is made at most once per process.
    if (known < 0) known = OffscreenContext::Create(8, 8) ? 1 : 0;
    return known == 1;
  }
  // Runs frames the way the game does; returns the time at which the picture was taken.
  static bool Run(DisplayLoop& loop, int frames) {
    for (int i = 0; i < frames && !loop.QuitRequested(); ++i) {
      Engine::Frame(loop.BeginFrame());
      loop.EndFrame();
    }
    // A quit request ends the loop early, but Finish is still called and its answer is the result.
    return loop.Finish();
  }
  static bool IsPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {0};
    in.read(head, 8);
    // Skips the first signature byte and compares the next three. A missing file or one under
    // eight bytes fails the read and counts as no PNG.
    return in && std::string(head + 1, 3) == "PNG";
  }
  std::string _path;
  std::vector<std::string> _log;
};

TEST_F(DisplayLoopTest, HeadlessRunWithoutScreenshotOpensNothingAndStepsAtTheFixedTime) {
  DisplayOptions o;
  o.Headless = true;
  DisplayLoop loop(o);
  EXPECT_FALSE(loop.IsWindowed());
  EXPECT_FLOAT_EQ(loop.BeginFrame(), Engine::HeadlessFrameTime);
  EXPECT_TRUE(loop.Finish());
  EXPECT_EQ(GraphicsContext::Current(), nullptr);
}

TEST_F(DisplayLoopTest, HeadlessScreenshotIsDrawnOffScreen) {
  if (!HasGl()) GTEST_SKIP() << "no off-screen GL available";
  SceneObject* cam = Scene::CreateObject("Camera");
  cam->AddComponent<Camera>();
  SceneObject* box = Scene::CreateObject("Box");
  box->GetNode().SetPosition({0, 0, 5});
  AssetStore<Material>::Add("Red", std::make_unique<Material>("Red", glm::vec4(1, 0, 0, 1), false));
  box->AddComponent<MeshRenderer>()->SetMaterial(0, Material::Find("Red"));
  DisplayOptions o;
  o.Headless = true;
  o.Screenshot = _path;
  DisplayLoop loop(o);
  ASSERT_TRUE(Run(loop, 3));
  EXPECT_TRUE(IsPng(_path));
}

TEST_F(DisplayLoopTest, ScreenshotAtATimeIsTakenInThatFrameOnly) {
  if (!HasGl()) GTEST_SKIP() << "no off-screen GL available";
  DisplayOptions o;
  o.Headless = true;
  o.Screenshot = _path;
  o.ScreenshotAt = 0.1f;
  DisplayLoop loop(o);
  // Five fixed steps must stay short of 0.1 s, and the two after them must reach it.
  for (int i = 0; i < 5; ++i) {
    Engine::Frame(loop.BeginFrame());
    loop.EndFrame();
  }
  EXPECT_FALSE(IsPng(_path)) << "not before its time";
  for (int i = 0; i < 2; ++i) {
    Engine::Frame(loop.BeginFrame());
    loop.EndFrame();
  }
  EXPECT_TRUE(IsPng(_path));
  // With the file removed, a second picture taken by Finish would show up again.
  std::remove(_path.c_str());
  EXPECT_TRUE(loop.Finish());
  EXPECT_FALSE(IsPng(_path)) << "one picture per run";
}

TEST_F(DisplayLoopTest, UnwritableScreenshotMakesTheRunFailWithAWarning) {
  if (!HasGl()) GTEST_SKIP() << "no off-screen GL available";
  DisplayOptions o;
  o.Headless = true;
  o.Screenshot = "/nonexistent-folder/shot.png";
  DisplayLoop loop(o);
  EXPECT_FALSE(Run(loop, 1));
  ASSERT_FALSE(_log.empty());
  EXPECT_NE(_log.back().find("screenshot"), std::string::npos);
}

}  // namespace
}  // namespace qr::test
