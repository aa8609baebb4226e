#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interface/GameInInterface.hpp"
#include "interface/InterfaceComponents.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/InputComponents.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/Screen.hpp"
#include "tractors/TractorBot.hpp"
#include "tractors/TractorCourseFixture.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr::test {
namespace {

// The bot on the player's tractor, on the two-platform course with the level's overlay (its
// joystick and finish panel) on a 540 × 960 display: platform 0 has a type-0 bridge across
// its end, platform 1 has its bridge switched off and the player's statue behind it. Each
// platform has two more type-0 chunks, left and right of the field.
class BotTest : public CourseTest {
 public:
  // The situations below arrange the level from outside the fixture.
  using CourseTest::AddChunk;
  using CourseTest::First;
  using CourseTest::Last;
  using CourseTest::ShowAll;

  void SetUp() override {
    CourseTest::SetUp();
    RegisterInputComponents();
    RegisterInterfaceComponents();
    Screen::SetSize(540, 960);
    Input::Install();
    Overlay = Scene::Instantiate(*Templates::Get("Interface"))->GetComponent<GameInInterface>();
    Stick = Scene::FindObjectOfType<Joystick>();
    for (Platform* p : {First, Last}) {
      const float z = p->GetNode().Position().z;
      AddChunk(p, 0, {-7.0f, 0.0f, z + 9.0f});
      AddChunk(p, 0, {7.0f, 0.0f, z + 9.0f});
    }
    Crossing = MakeCrossing(0, 3, {0.0f, -0.5f, 12.0f});
    Unused = MakeCollector(0, 3, {0.0f, -0.5f, 52.0f});
    Unused->Object()->SetActive(false);
    Bridges->BridgeGroups().resize(2);
    Bridges->BridgeGroups()[0].Bridges[0] = Crossing;
    Bridges->BridgeGroups()[1].Bridges[0] = Unused;
    Goal = MakeCollector<Statue>(0, 2, {0.0f, -0.5f, 58.0f});
    Statues->Statues() = {Goal};

    Me = MakeTractor<TractorPlayer>(0, {0.0f, 0.0f, 1.0f});
    Player = static_cast<TractorPlayer*>(Me.Base);
    Me.Mover->SetJoystick(Stick);
    Me.Root->AddComponent<TractorBot>();
    Bot = TractorBot::Instance();
    Frame();
  }
  void TearDown() override {
    Input::Uninstall();
    Input::Reset();
    CourseTest::TearDown();
  }

  // Own-type chunks taken into the cargo.
  void Take(int n) {
    for (int i = 0; i < n; ++i) Feed(Me, 0, {30.0f, 0.0f, -30.0f});
  }
  // Frames without a physics step, so that the knob shows the bot's choice where it stands.
  static void Decide() {
    for (int i = 0; i < 3; ++i) Engine::Frame(0.0f);
  }
  glm::vec3 At() const { return Me.Root->GetNode().Position(); }
  // The knob's offset the bot asks for when heading for point.
  glm::vec2 DragToward(const glm::vec3& point) const {
    const glm::vec3 d = point - At();
    return glm::normalize(glm::vec2(d.x, d.z)) * TractorBot::DragShare;
  }
  // The player's own chunks of a platform (the extra two and the one in the field).
  std::vector<Chunk*> OwnChunks(Platform* p) const {
    std::vector<Chunk*> own;
    for (Chunk* c : p->StoneGenerator()->AllChunks())
      if (c->Type() == 0) own.push_back(c);
    return own;
  }
  float FlatDistance(const glm::vec3& p) const {
    const glm::vec3 d = At() - p;
    return glm::length(glm::vec2(d.x, d.z));
  }

  GameInInterface* Overlay = nullptr;
  Joystick* Stick = nullptr;
  Bridge* Crossing = nullptr;
  Bridge* Unused = nullptr;
  Statue* Goal = nullptr;
  TestTractor Me;
  TractorPlayer* Player = nullptr;
  TractorBot* Bot = nullptr;
};

// One situation: what a test does to the level, the goal the bot must take, and the point
// the knob must be dragged toward (none: the finger is lifted).
struct Situation {
  const char* Name;
  std::function<std::optional<glm::vec3>(BotTest&)> Arrange;
  TractorBot::Goal Expected;
};

class BotSituationTest : public BotTest, public ::testing::WithParamInterface<Situation> {
};

using Goal = TractorBot::Goal;

const std::vector<Situation> Situations = {
    {"before any platform it drives straight along the course",
     [](BotTest& t) { return std::optional(t.At() + glm::vec3(0.0f, 0.0f, 5.0f)); }, Goal::Mining},
    {"it chases the shown chunk of its type",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       Chunk* right = t.OwnChunks(t.First)[2];
       right->Show();
       return std::optional(right->GetNode().Position());
     },
     Goal::Mining},
    {"a chunk ahead beats a slightly nearer one behind",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       Chunk* ahead = t.OwnChunks(t.First)[0];
       ahead->Show();
       t.Me.Root->GetNode().SetPosition(ahead->GetNode().Position() - glm::vec3(0.0f, 0.0f, 3.0f));
       // Half a unit nearer, but a half turn costs more.
       BotTest::AddChunk(t.First, 0, t.At() - glm::vec3(0.0f, 0.0f, 2.5f))->Show();
       return std::optional(ahead->GetNode().Position());
     },
     Goal::Mining},
    {"a chunk inside its turning circle loses to one further ahead",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       Chunk* ahead = t.OwnChunks(t.First)[0];
       ahead->Show();
       t.Me.Root->GetNode().SetPosition(ahead->GetNode().Position() - glm::vec3(0.0f, 0.0f, 5.0f));
       // Much nearer, but only ever circled at full speed.
       BotTest::AddChunk(t.First, 0, t.At() + glm::vec3(1.0f, 0.0f, 0.2f))->Show();
       return std::optional(ahead->GetNode().Position());
     },
     Goal::Mining},
    {"told it is on the next platform while still on the bridge it keeps to the bridge",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.Crossing->Complete();
       BotTest::Decide();
       // The nose touches the next platform a body's length before the tractor is off.
       const glm::vec3 to = t.Crossing->CrossingBridgeEndPointPos();
       t.Me.Root->GetNode().SetPosition(to + glm::vec3(0.5f, 0.0f, -2.0f));
       t.Me.Mover->SetPlatform(t.Last);
       t.ShowAll(t.Last);
       return std::optional(to);
     },
     Goal::Crossing},
    {"a load short of the bridge's need keeps it mining",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.ShowAll(t.First);
       t.Take(2);
       return std::optional<glm::vec3>();
     },
     Goal::Mining},
    {"a load that finishes the bridge is delivered",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.ShowAll(t.First);
       t.Take(3);
       return std::optional(t.Crossing->DropPos());
     },
     Goal::Delivering},
    {"a full cargo is delivered",
     [](BotTest& t) {
       t.Crossing->SetRequiredChunks(50);
       t.Player->SetMaxChunksCapacity(2);
       t.Me.Mover->SetPlatform(t.First);
       t.ShowAll(t.First);
       t.Take(2);
       return std::optional(t.Crossing->DropPos());
     },
     Goal::Delivering},
    {"a part load is delivered when nothing is left to mine",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.Take(1);
       return std::optional(t.Crossing->DropPos());
     },
     Goal::Delivering},
    {"with an empty cargo and nothing shown it goes to wait by the collector",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       return std::optional(t.Crossing->DropPos());
     },
     Goal::Waiting},
    {"waiting at the drop zone it lifts the finger",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.Me.Root->GetNode().SetPosition(t.Crossing->DropPos() + glm::vec3(0.5f, 0.5f, 0.0f));
       return std::optional<glm::vec3>();
     },
     Goal::Waiting},
    {"off the line of a completed bridge it aims ahead along the middle",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.ShowAll(t.First);
       t.Crossing->Complete();
       const glm::vec3 from = t.Crossing->DropPos();
       t.Me.Root->GetNode().SetPosition(from + glm::vec3(3.0f, 0.5f, 1.0f));
       return std::optional(from + glm::vec3(0.0f, 0.0f, 1.0f + TractorBot::CrossingLookAhead));
     },
     Goal::Crossing},
    {"near the far end it aims at the end itself",
     [](BotTest& t) {
       t.Me.Mover->SetPlatform(t.First);
       t.Crossing->Complete();
       const glm::vec3 to = t.Crossing->CrossingBridgeEndPointPos();
       t.Me.Root->GetNode().SetPosition(to + glm::vec3(-1.0f, 0.0f, -1.0f));
       return std::optional(to);
     },
     Goal::Crossing},
};

TEST_P(BotSituationTest, TheBotTakesTheGoalAndDragsTheKnobTowardIt) {
  std::optional<glm::vec3> aim = GetParam().Arrange(*this);
  Decide();
  EXPECT_EQ(Bot->CurrentGoal(), GetParam().Expected);
  if (GetParam().Expected == Goal::Mining && !aim) {
    // Mining with several chunks shown: whichever it took, the knob points at it.
    ASSERT_NE(Bot->Target(), nullptr);
    aim = Bot->Target()->GetNode().Position();
  }
  if (!aim) {
    EXPECT_FALSE(Stick->IsActive());
    return;
  }
  ASSERT_TRUE(Stick->IsActive());
  const glm::vec2 expected = DragToward(*aim);
  const glm::vec2 knob = Stick->Direction();
  EXPECT_NEAR(knob.x, expected.x, 0.02f);
  EXPECT_NEAR(knob.y, expected.y, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Situations, BotSituationTest, ::testing::ValuesIn(Situations),
                         [](const ::testing::TestParamInfo<Situation>& info) {
                           std::string name;
                           bool up = true;
                           for (const char* c = info.param.Name; *c; ++c) {
                             if (*c == ' ' || *c == '\'') {
                               up = true;
                               continue;
                             }
                             name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
                             up = false;
                           }
                           return name;
                         });

TEST_F(BotTest, ItMinesDeliversCrossesAndFinishesTheLevelAtTheStatue) {
  Me.Mover->SetPlatform(First);
  ShowAll(First);
  // Mines the three own chunks of the first platform, then hands them to the bridge.
  ASSERT_TRUE(RunUntil([&] { return Bot->CurrentGoal() == Goal::Delivering; }, 20.0f));
  EXPECT_EQ(Player->CollectedChunks(), 3);
  for (Chunk* c : OwnChunks(First)) EXPECT_FALSE(c->Activated());
  ASSERT_TRUE(RunUntil([&] { return Crossing->Completed(); }, 10.0f));
  EXPECT_EQ(Player->CollectedChunks(), 0);
  // Over the bridge along its middle, then handed the next platform as its sensor would.
  ASSERT_TRUE(RunUntil([&] { return Bot->CurrentGoal() == Goal::Crossing; }, 1.0f));
  float widest = 0.0f;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (At().z > Crossing->DropPos().z + 1.0f) widest = std::max(widest, std::abs(At().x));
        return FlatDistance(Crossing->CrossingBridgeEndPointPos()) < 0.5f;
      },
      10.0f));
  EXPECT_LT(widest, 1.0f);
  Me.Mover->SetPlatform(Last);
  ShowAll(Last);
  ASSERT_TRUE(RunUntil([&] { return Bot->CurrentGoal() == Goal::Mining && Bot->Target(); }, 1.0f));
  EXPECT_EQ(Bot->Target()->Generator, Last->StoneGenerator());
  // The statue needs two: the bot delivers them and the level ends won.
  ASSERT_TRUE(RunUntil([&] { return Level->Completed(); }, 30.0f));
  EXPECT_TRUE(Goal->Completed());
  Frame();
  EXPECT_EQ(Bot->CurrentGoal(), TractorBot::Goal::Finished);
}

TEST_F(BotTest, ItLiftsTheFingerWhileTheTractorIsDeadAndTakesHoldAgainAfter) {
  Me.Mover->SetPlatform(First);
  ShowAll(First);
  RunSeconds(0.2f);
  ASSERT_TRUE(Stick->IsActive());
  Me.Root->GetNode().SetPosition(At() - glm::vec3(0.0f, 1.0f, 0.0f));
  ASSERT_TRUE(RunUntil([&] { return Player->Died(); }, 0.1f));
  Frame();
  EXPECT_FALSE(Stick->IsActive());
  RunSeconds(0.3f);
  EXPECT_FALSE(Stick->IsActive());
  ASSERT_TRUE(RunUntil([&] { return !Player->Died(); }, 2.0f));
  RunSeconds(0.1f);
  EXPECT_TRUE(Stick->IsActive());
  EXPECT_EQ(Bot->CurrentGoal(), Goal::Mining);
}

TEST_F(BotTest, AtTheLevelsEndItLetsGoAndPressesTheFinishButtonOnceAfterTheDelay) {
  Me.Mover->SetPlatform(First);
  ShowAll(First);
  RunSeconds(0.2f);
  ASSERT_TRUE(Stick->IsActive());
  Level->FinishLevel(true);
  RunSeconds(0.1f);
  EXPECT_EQ(Bot->CurrentGoal(), Goal::Finished);
  EXPECT_FALSE(Stick->IsActive());
  RunSeconds(TractorBot::FinishedButtonDelay - 0.3f);
  EXPECT_FALSE(Overlay->Leaving());
  RunSeconds(0.4f);
  EXPECT_TRUE(Overlay->Leaving());
  // Nothing more: the finger stays up and no second press is scheduled.
  RunSeconds(TractorBot::FinishedButtonDelay * 2.0f);
  EXPECT_FALSE(Stick->IsActive());
  EXPECT_EQ(Bot->CurrentGoal(), Goal::Finished);
}

TEST_F(BotTest, ALevelThatEndsWhileTheTractorIsDeadStillGetsItsFinishButtonPressed) {
  Me.Mover->SetPlatform(First);
  ShowAll(First);
  RunSeconds(0.2f);
  Me.Root->GetNode().SetPosition(At() - glm::vec3(0.0f, 1.0f, 0.0f));
  ASSERT_TRUE(RunUntil([&] { return Player->Died(); }, 0.1f));
  Level->FinishLevel(false);
  RunSeconds(TractorBot::FinishedButtonDelay + 0.1f);
  EXPECT_EQ(Bot->CurrentGoal(), Goal::Finished);
  EXPECT_FALSE(Stick->IsActive());
  EXPECT_TRUE(Overlay->Leaving());
}

}  // namespace
}  // namespace qr::test
