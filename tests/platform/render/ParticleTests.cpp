/*
 * Steps particle effects with fixed frame times and compares counts, positions and colours with
 * values worked out by hand. A test sets the effect's fields, calls Play, which makes the burst at
 * once, and lets Engine::Frame or RunFrames emit, move and remove particles. Nothing is drawn, so
 * no GL context is needed. The unseen switch is state shared by the whole render system and has to
 * be put back after use.
 */
#include "platform/core/Engine.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderSystem.hpp"
#include "RenderFixture.hpp"

namespace qr::test {
namespace {

class ParticleTest : public RenderTest {
 protected:
  ParticleEffect* Make(const glm::vec3& at = glm::vec3(0, 5, 0)) {
    SceneObject* o = Scene::CreateObject("Fx");
    o->GetNode().SetPosition(at);
    return o->AddComponent<ParticleEffect>();
  }
};

TEST_F(ParticleTest, BurstFliesFromTheNodeFallsAndDiesAfterItsLifetime) {
  ParticleEffect* p = Make();
  p->Burst = 25;
  // With no spread and no random speed the particles leave straight up at exactly 2, so x must
  // stay 0 and gravity alone can lower the y speed.
  p->Spread = 0.0f;
  p->Speed = 2.0f;
  p->SpeedRandom = 0.0f;
  p->Lifetime = 1.0f;
  EXPECT_FALSE(p->IsAlive());
  p->Play();
  ASSERT_EQ(p->Particles().size(), 25u);
  EXPECT_EQ(p->Particles()[0].Position, glm::vec3(0, 5, 0));
  EXPECT_FALSE(p->IsEmitting()) << "a burst alone does not keep emitting";
  Engine::Frame(0.5f);
  for (const auto& q : p->Particles()) {
    EXPECT_NEAR(q.Position.x, 0.0f, 1e-4f);
    EXPECT_LT(q.Velocity.y, 2.0f) << "gravity slows the climb";
  }
  // 0.5 s have passed already; three more frames of 0.25 s make 1.25 s.
  Engine::RunFrames(3, 0.25f);  // past the longest life (1.2 s)
  EXPECT_TRUE(p->Particles().empty());
  EXPECT_FALSE(p->IsAlive());
}

TEST_F(ParticleTest, EffectPlaysAgainAfterFramesWithNothingAlive) {
  ParticleEffect* p = Make();
  p->Burst = 4;
  p->Lifetime = 0.1f;
  p->Play();
  Engine::RunFrames(10, 0.1f);
  EXPECT_FALSE(p->IsAlive());
  p->Burst = 0;
  p->Rate = 60.0f;
  p->Duration = 1.0f;
  p->Lifetime = 10.0f;
  p->Play();
  // 30 frames are half a second, and 60 per second gives 30 particles. The 10 s lifetime keeps
  // them all alive to be counted.
  Engine::RunFrames(30, 1.0f / 60.0f);
  EXPECT_NEAR(static_cast<float>(p->Particles().size()), 30.0f, 1.0f) << "the stream is stepped again";
}

TEST_F(ParticleTest, StreamEmitsAtItsRateForItsDuration) {
  ParticleEffect* p = Make();
  p->Burst = 0;
  p->Rate = 100.0f;
  p->Duration = 0.5f;
  p->Lifetime = 10.0f;
  p->Play();
  // One second is run, but the stream stops at 0.5 s: 100 * 0.5 = 50.
  Engine::RunFrames(60, 1.0f / 60.0f);
  EXPECT_NEAR(static_cast<float>(p->Particles().size()), 50.0f, 1.0f);
  EXPECT_FALSE(p->IsEmitting());
}

// A run that draws nothing makes no particles and keeps no renderer on the books; the
// effect's emitting state and the renderer's switch still follow the calls.
TEST_F(ParticleTest, RunThatDrawsNothingSkipsThePicturesOnly) {
  for (bool unseen : {false, true}) {
    SCOPED_TRACE(unseen ? "unseen" : "drawn");
    RenderSystem::SetUnseen(unseen);
    const std::size_t renderers = RenderSystem::RendererCount();
    ParticleEffect* p = Make();
    p->Burst = 10;
    p->Rate = 100.0f;
    p->Duration = 0.5f;
    p->Play();
    // 6 frames are 0.1 s, inside the 0.5 s duration; the 30 after them bring it to 0.6 s, past its
    // end.
    Engine::RunFrames(6, 1.0f / 60.0f);
    EXPECT_EQ(p->Particles().empty(), unseen);
    EXPECT_TRUE(p->IsEmitting());
    Engine::RunFrames(30, 1.0f / 60.0f);
    EXPECT_FALSE(p->IsEmitting());
    auto* r = Scene::CreateObject("box")->AddComponent<MeshRenderer>();
    EXPECT_TRUE(r->Enabled());
    EXPECT_EQ(RenderSystem::RendererCount(), renderers + (unseen ? 0 : 1));
    r->SetEnabled(false);
    EXPECT_EQ(RenderSystem::RendererCount(), renderers);
    // Reset before the next pass takes its renderer count, and so that later tests draw again.
    RenderSystem::SetUnseen(false);
    Engine::Shutdown();
  }
}

TEST_F(ParticleTest, SizeAndColourChangeOverLife) {
  ParticleEffect* p = Make();
  p->StartSize = 1.0f;
  p->EndSize = 0.0f;
  p->StartColour = {1, 0, 0, 1};
  p->EndColour = {0, 0, 1, 0};
  // 0.5 s into a life of 2 s is a quarter of the way: size 1 - 0.25 = 0.75, red 0.75, blue 0.25,
  // alpha 0.75.
  ParticleEffect::Particle q{{}, {}, 0.5f, 2.0f, {}};
  EXPECT_FLOAT_EQ(p->SizeAt(q), 0.75f);
  EXPECT_EQ(p->ColourAt(q), glm::vec4(0.75f, 0, 0.25f, 0.75f));
}

TEST_F(ParticleTest, SpreadConeStaysAroundTheNodesUpAxis) {
  ParticleEffect* p = Make();
  p->GetNode().SetEulerAngles({90, 0, 0});  // up turned to +z... or -z; only the cone matters
  p->Burst = 200;
  p->Spread = 20.0f;
  p->Play();
  glm::vec3 axis = p->GetNode().Up();
  for (const auto& q : p->Particles()) {
    // A smaller angle has a larger cosine, so at most 20 degrees means at least cos 20, about
    // 0.94. No frame has run, so gravity has not bent the directions yet.
    float cosA = glm::dot(glm::normalize(q.Velocity), axis);
    EXPECT_GE(cosA, std::cos(glm::radians(20.0f)) - 1e-4f);
  }
}

}  // namespace
}  // namespace qr::test
