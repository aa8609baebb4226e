#include <gtest/gtest.h>

#include <string>

#include "collectors/StatueMaster.hpp"
#include "interface/FullMessage.hpp"
#include "interface/GameInInterface.hpp"
#include "interface/InterfaceComponents.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/input/InputComponents.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "tractors/TractorFixture.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr::test {
namespace {

// The player's tractor with the level's overlay (a copy of the overlay template), a camera
// parented under the tractor as the content may place it, and the player's statue with its
// view point.
class PlayerTest : public TractorTest {
 protected:
  void SetUp() override {
    TractorTest::SetUp();
    RegisterInputComponents();
    RegisterInterfaceComponents();
    Overlay = Scene::Instantiate(*Templates::Get("Interface"))->GetComponent<GameInInterface>();
    Statues = Scene::CreateObject("Statue Master")->AddComponent<StatueMaster>();
    Goal = MakeCollector<Statue>(0, 30, {0.0f, -0.5f, 10.0f});
    SceneObject* pivot = Child("Finish Cam Pivot", Goal->Object(), {0.0f, 4.0f, -8.0f});
    pivot->GetNode().SetLocalEulerAngles({22.0f, 0.0f, 0.0f});
    Goal->SetFinishCamPivot(&pivot->GetNode());
    Statues->Statues() = {Goal};

    Me = MakeTractor<TractorPlayer>(0, {0.0f, 0.0f, 0.0f}, 8, true);
    Player = static_cast<TractorPlayer*>(Me.Base);
    Cam = Child("Main Camera", Me.Root, {0.0f, 12.0f, -5.5f});
    Cam->GetNode().SetLocalEulerAngles({47.0f, 0.0f, 0.0f});
    Cam->AddComponent<Camera>();
    Player->SetCamera(&Cam->GetNode());
    Player->SetFireworks(Effect("Fireworks", Me.Root));
    Ground = Scene::CreateObject("Ground");
    Ground->SetLayer(Physics::NameToLayer("Ground"));
    Ground->GetNode().SetPosition({0.0f, -1.0f, 0.0f});
    Ground->AddComponent<BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
  }

  // Own-type chunks broken one after another in front of the tractor.
  void Take(int n) {
    for (int i = 0; i < n; ++i) Feed(Me, 0, {30.0f, 0.0f, 30.0f});
  }
  // Ends the level with a load on board; the camera eases to the statue's view point, the bar
  // is no longer written, and the fireworks play only on a win.
  void FinishAndWatch(bool win) {
    Frame();
    Take(40);
    Level->FinishLevel(win);
    const Node& pivot = *Goal->FinishCamPivot();
    const float before = glm::distance(Cam->GetNode().Position(), pivot.Position());
    Frame();
    // One frame closes 5 × dt of the gap.
    EXPECT_NEAR(glm::distance(Cam->GetNode().Position(), pivot.Position()), before * (1.0f - 5.0f * Step), 1e-3f);
    EXPECT_EQ(Scene::Find("Fireworks")->GetComponent<ParticleEffect>()->IsAlive(), win);
    const float fill = Fill();
    Take(40);
    RunSeconds(2.0f);
    EXPECT_EQ(Fill(), fill);
    EXPECT_LT(glm::distance(Cam->GetNode().Position(), pivot.Position()), 0.01f);
    EXPECT_LT(MathUtil::AngleBetween(Cam->GetNode().Rotation(), pivot.Rotation()), 0.5f);
  }
  float Fill() const { return Scene::Find("Fill")->GetComponent<Image>()->FillAmount(); }
  FullMessage* Message() const { return Scene::Find("Full Message")->GetComponent<FullMessage>(); }

  GameInInterface* Overlay = nullptr;
  StatueMaster* Statues = nullptr;
  Statue* Goal = nullptr;
  TestTractor Me;
  TractorPlayer* Player = nullptr;
  SceneObject* Cam = nullptr;
  SceneObject* Ground = nullptr;
};

TEST_F(PlayerTest, StartFreesTheCameraAndTakesTheStatuesViewPoint) {
  Frame();
  EXPECT_EQ(Cam->GetNode().Parent(), nullptr);
  EXPECT_EQ(Player->FinishedCamPivot(), Goal->FinishCamPivot());
  EXPECT_NEAR(glm::distance(Cam->GetNode().Position(), glm::vec3(0.0f, 12.0f, -5.5f)), 0.0f, 1e-4f);
}

TEST_F(PlayerTest, CameraFollowsAcrossAndAlongButKeepsItsHeightWhileTheTractorFalls) {
  Frame();
  const glm::quat turned = Cam->GetNode().Rotation();
  Me.Root->GetNode().SetPosition({3.0f, 0.0f, 7.0f});
  Frame();
  EXPECT_NEAR(glm::distance(Cam->GetNode().Position(), glm::vec3(3.0f, 12.0f, 1.5f)), 0.0f, 1e-4f);

  // Off the ground: the tractor falls below its death height and dies; the camera stays up.
  Take(200);
  Frame();
  const float carried = Fill();
  EXPECT_NEAR(carried, 200.0f / 800.0f, 1e-5f);
  Ground->SetActive(false);
  RunSeconds(0.6f);
  ASSERT_TRUE(Player->Died());
  const glm::vec3 tractor = Me.Root->GetNode().Position();
  ASSERT_LT(tractor.y, -0.5f);
  EXPECT_NEAR(Cam->GetNode().Position().y, 12.0f, 1e-4f);
  EXPECT_NEAR(Cam->GetNode().Position().x, tractor.x, 1e-3f);
  EXPECT_NEAR(Cam->GetNode().Position().z, tractor.z - 5.5f, 1e-3f);
  EXPECT_LT(MathUtil::AngleBetween(Cam->GetNode().Rotation(), turned), 1e-3f);
  // The bar shows the load carried at the fall until the respawn empties it.
  EXPECT_NEAR(Fill(), carried, 1e-6f);
  Ground->SetActive(true);
  RunSeconds(1.5f);
  EXPECT_FALSE(Player->Died());
  EXPECT_EQ(Fill(), 0.0f);
}

// Ends the level with the tractor carrying a load and follows the camera's flight.
TEST_F(PlayerTest, AWonLevelFliesTheCameraToTheViewPointWithFireworks) { FinishAndWatch(true); }

TEST_F(PlayerTest, ALostLevelFliesTheCameraThereTooButWithoutFireworks) { FinishAndWatch(false); }

TEST_F(PlayerTest, TheFullMessageShowsOncePerFillAndASendClosesIt) {
  Player->SetMaxChunksCapacity(3);
  Me.Load->FullnessAnimCurve().AddKey(0.0f, 1.0f, 0.0f, 0.0f);
  Statue* mine = Goal;
  Frame();
  RunSeconds(TractorRaycaster::FirstRayDelay);
  Take(2);
  EXPECT_FALSE(Player->FullnessMessagePlayed());
  EXPECT_EQ(Message()->Target(), nullptr);
  const glm::vec3 cellScale = Me.Load->Cells()[0]->GetNode().LocalScale();
  Take(1);
  EXPECT_TRUE(Player->FullnessMessagePlayed());
  EXPECT_EQ(Message()->Target(), &Me.Load->GetNode());
  // The cargo pulses, and settles back.
  EXPECT_GT(Me.Load->Cells()[0]->GetNode().LocalScale().x, cellScale.x);
  RunSeconds(1.0f);
  EXPECT_EQ(Me.Load->Cells()[0]->GetNode().LocalScale(), cellScale);

  // More pickups at capacity do not show it again.
  Message()->StartAnimation(nullptr);
  Take(2);
  EXPECT_EQ(Message()->Target(), nullptr);

  // The ray finds the own collector below: the send closes the message.
  Me.Root->GetNode().SetPosition(mine->Object()->GetNode().Position() + glm::vec3(0.0f, 0.5f, 0.0f));
  RunSeconds(1.6f);
  ASSERT_EQ(Player->CollectedChunks(), 0);
  const Image* message = Scene::Find("Full Message")->GetComponent<Image>();
  EXPECT_EQ(message->Colour().a, 0.0f);
  // A pickup below capacity clears the flag; filling up again shows the message again.
  Take(1);
  EXPECT_FALSE(Player->FullnessMessagePlayed());
  Take(2);
  EXPECT_TRUE(Player->FullnessMessagePlayed());
  EXPECT_EQ(Message()->Target(), &Me.Load->GetNode());
}

}  // namespace
}  // namespace qr::test
