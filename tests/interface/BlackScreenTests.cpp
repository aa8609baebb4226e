/*
 * Checks the fade of a full-screen image by recording its opacity frame by frame and comparing it
 * with a computed list. A fade advances one step per frame, and its number of steps comes from the
 * duration at thirty per second, so the frame time does not change the list. The remaining tests
 * cover fades that end at once, replace one another, or meet an inactive object or a missing
 * image.
 */
#include <vector>

#include "InterfaceFixture.hpp"
#include "interface/BlackScreen.hpp"

namespace qr::test {
namespace {

class BlackScreenTest : public InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    SceneObject* o = Element("Black Screen", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    Picture = o->GetComponent<Image>();
    Screen = o->AddComponent<BlackScreen>();
  }
  // The opacity as the fade writes it: at once, then after every frame until it ends.
  std::vector<float> Record(float alpha, float duration, float dt = FrameTime) {
    // A fade of n steps gives n + 1 values, because Animate itself already writes the starting
    // opacity. The limit of 200 frames ends the loop if a fade does not stop.
    std::vector<float> seen;
    Screen->Animate(alpha, duration);
    seen.push_back(Picture->Alpha());
    for (int frame = 0; Screen->IsFading() && frame < 200; ++frame) {
      Frame(dt);
      seen.push_back(Picture->Alpha());
    }
    return seen;
  }

  Image* Picture = nullptr;
  BlackScreen* Screen = nullptr;
};

// The expected list for a fade: evenly spaced values and then the exact target. From 1 to 0 in 3
// iterations gives 1, 0.667, 0.333, 0.
std::vector<float> Steps(float from, float to, int iterations) {
  std::vector<float> out;
  for (int i = 0; i < iterations; ++i)
    out.push_back(from + (to - from) * static_cast<float>(i) / static_cast<float>(iterations));
  out.push_back(to);
  return out;
}

void ExpectOpacities(const std::vector<float>& seen, const std::vector<float>& expected) {
  // The fatal check leaves this helper on a size mismatch, so the loop cannot read past the end of
  // the shorter list.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "step " << i;
}

struct FadeCase {
  const char* Name;
  float StartAlpha;
  float Alpha;
  float Duration;
  float FrameTime;
  int Iterations;
};

TEST_F(BlackScreenTest, FadeTakesThirtyFramesPerSecondOfDurationWhateverTheFrameTime) {
  const FadeCase cases[] = {
      {"clear over 0.6 at 60 fps", 1.0f, 0.0f, 0.6f, 1.0f / 60.0f, 18},
      {"clear over 0.6 at 30 fps", 1.0f, 0.0f, 0.6f, 1.0f / 30.0f, 18},
      {"clear over 0.6 in long frames", 1.0f, 0.0f, 0.6f, 0.5f, 18},
      {"black over 0.6", 0.0f, 1.0f, 0.6f, 1.0f / 60.0f, 18},
      {"half over 0.1", 0.0f, 0.5f, 0.1f, 1.0f / 60.0f, 3},
      {"the stored default length", 1.0f, 0.0f, 0.7f, 1.0f / 60.0f, 21},
      {"0.05 is one frame and a half: one", 1.0f, 0.0f, 0.05f, 1.0f / 60.0f, 1},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one screen and a fade starts from the opacity it finds, so that is set anew
    // each time.
    Picture->SetAlpha(c.StartAlpha);
    ExpectOpacities(Record(c.Alpha, c.Duration, c.FrameTime), Steps(c.StartAlpha, c.Alpha, c.Iterations));
  }
}

TEST_F(BlackScreenTest, ZeroOrNegativeDurationSetsTheTargetAtOnce) {
  // 0.02 belongs here too: 0.02 * 30 = 0.6 of a step, which cuts down to none.
  for (float duration : {0.0f, 0.02f, -1.0f}) {
    Picture->SetAlpha(0.0f);
    Screen->Animate(1.0f, duration);
    EXPECT_FLOAT_EQ(Picture->Alpha(), 1.0f) << duration;
    EXPECT_FALSE(Screen->IsFading()) << duration;
  }
}

TEST_F(BlackScreenTest, TheColourWrittenIsAlwaysBlack) {
  Picture->SetColour(glm::vec4(0.9f, 0.5f, 0.1f, 1.0f));
  Screen->Animate(0.0f, 0.6f);
  Frames(5);
  EXPECT_EQ(glm::vec3(Picture->Colour()), glm::vec3(0.0f));
  EXPECT_NEAR(Picture->Alpha(), 1.0f - 5.0f / 18.0f, 1e-5f);
}

TEST_F(BlackScreenTest, ASecondFadeReplacesTheFirstFromTheOpacityReached) {
  Screen->Animate(0.0f, 0.6f);
  // Nine of the 18 steps, so the second fade has to start from one half.
  Frames(9);
  ASSERT_NEAR(Picture->Alpha(), 0.5f, 1e-5f);
  // Back to black over 3 frames, from half; the first fade writes nothing more.
  ExpectOpacities(Record(1.0f, 0.1f), Steps(0.5f, 1.0f, 3));
  // Long enough for the nine steps left of the first fade to show up if it were still running.
  Frames(30);
  EXPECT_FLOAT_EQ(Picture->Alpha(), 1.0f);
  EXPECT_FLOAT_EQ(Screen->TargetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(Screen->Duration(), 0.1f);
}

TEST_F(BlackScreenTest, ASwitchedOffScreenDoesNotFade) {
  Screen->Object()->SetActive(false);
  Screen->Animate(0.0f, 0.6f);
  Frames(30);
  EXPECT_FALSE(Screen->IsFading());
  // The opacity keeps its initial 1: on an inactive object not even the first value is written.
  EXPECT_FLOAT_EQ(Picture->Alpha(), 1.0f);
}

TEST_F(BlackScreenTest, SwitchingTheScreenOffStopsItsFade) {
  Screen->Animate(0.0f, 0.6f);
  Frames(6);
  Screen->Object()->SetActive(false);
  Frames(30);
  EXPECT_NEAR(Picture->Alpha(), 1.0f - 6.0f / 18.0f, 1e-5f);
}

TEST_F(BlackScreenTest, AScreenWithoutAnImageIgnoresTheFade) {
  // Made directly and not through Element, which would add an image.
  SceneObject* bare = Scene::CreateObject("Bare", &Canvas->GetNode());
  auto* screen = bare->AddComponent<BlackScreen>();
  screen->Animate(0.0f, 0.6f);
  Frames(20);
  EXPECT_FALSE(screen->IsFading());
}

}  // namespace
}  // namespace qr::test
