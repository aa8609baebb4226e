// The overlay of the game's own levels laid out on the displays players have: nothing of the
// top bar, the collectors' counters and the panels covers another, and all of it is on screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "InProcessGame.hpp"
#include "collectors/ChunksCollector.hpp"
#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Pause.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/UiRect.hpp"
#include "progression/LevelMaster.hpp"

namespace qr::test {
namespace {

// Runs each layout test once per display and compares rectangles in screen pixels. The fixture
// sets the screen size and safe area, launches a real level and lets frames pass until the overlay
// has settled. Elements are then found by name, or through their collector, and turned into boxes
// as the main camera draws them. The boxes are checked for lying inside the safe area and for not
// covering one another. Boxes are snapshots, so they have to be taken after the frames or panel
// changes they are meant to show.
struct Display {
  const char* Name;
  int Width, Height;
  float Insets[4];  // left, top, right, bottom
};

// 412 x 915 points at 2.6 pixels a point: a tall phone with a notch and a gesture bar.
const Display kDisplays[] = {
    {"540x960", 540, 960, {0, 0, 0, 0}},
    {"1080x1920", 1080, 1920, {0, 0, 0, 0}},
    {"1920x1080", 1920, 1080, {0, 0, 0, 0}},
    {"2048x1536", 2048, 1536, {0, 0, 0, 0}},
    {"412x915@2.6", 1071, 2379, {0, 62, 0, 55}},
};

// An upright rectangle in screen pixels; the name serves only the failure messages.
struct Box {
  std::string Name;
  glm::vec2 Min, Max;
};

std::string Describe(const Box& b) {
  std::ostringstream s;
  s << b.Name << " [" << b.Min.x << ", " << b.Min.y << " .. " << b.Max.x << ", " << b.Max.y << "]";
  return s.str();
}

// The comparisons are strict, so boxes that merely share an edge are apart: 0 to 10 and 10 to 20
// do not overlap.
bool Overlap(const Box& a, const Box& b) {
  return a.Min.x < b.Max.x && b.Min.x < a.Max.x && a.Min.y < b.Max.y && b.Min.y < a.Max.y;
}

class Layout : public InProcessGame, public ::testing::WithParamInterface<Display> {
 protected:
  void SetUp() override {
    // Has to run first, as it sets the screen to 540 x 960 and would undo the display's own size.
    InProcessGame::SetUp();
    const Display& d = GetParam();
    Screen::SetSize(d.Width, d.Height);
    Canvas::SetSafeArea(d.Insets[0], d.Insets[1], d.Insets[2], d.Insets[3]);
  }
  void TearDown() override {
    // The base class puts the screen size back but not the insets, which would otherwise carry
    // over into the next test.
    Canvas::SetSafeArea(0, 0, 0, 0);
    InProcessGame::TearDown();
  }

  // Level n, past the fade-in, the first touch made.
  static void Start(int level) {
    // Launch replaces whatever level ran before, so a test may call Start in a loop. The 60 frames
    // are one second of game time.
    Launch(level);
    Frames(60);
    // Ends only Start when it fails, not the test that called it.
    ASSERT_NE(LevelMaster::Instance(), nullptr);
    LevelMaster::Instance()->StartLevel();
    Frames(30);
  }

  // Goes through the roots in order, each root before what lies below it, and returns the first
  // match, or null if there is none.
  static SceneObject* Find(const std::string& name) {
    for (SceneObject* root : Scene::Roots()) {
      if (root->Name() == name) return root;
      if (Node* below = root->GetNode().Find(name)) return below->Object();
    }
    return nullptr;
  }
  static Box Element(const std::string& name) {
    SceneObject* o = Find(name);
    EXPECT_NE(o, nullptr) << name;
    // A missing element is reported and measured as an empty box at the origin, so the test goes
    // on to its other checks without using a null object.
    Box b{name, glm::vec2(0.0f), glm::vec2(0.0f)};
    if (o) o->GetComponent<UiRect>()->DrawnScreenRect(*Camera::Main(), b.Min, b.Max);
    return b;
  }
  // The counter over a collector, as the camera sees it; false when behind it.
  static bool Counter(ChunksCollector* c, const std::string& name, Box& out) {
    Node* bg = c->GetNode().Find("Background");
    if (!bg || !bg->Object()->ActiveInHierarchy()) return false;
    Canvas* canvas = bg->Object()->GetComponentInParent<Canvas>();
    // A MaxDistance of zero or less means no limit. Beyond the limit the counter is not on screen,
    // and its rectangle would raise overlaps no player sees.
    if (canvas->MaxDistance > 0.0f &&
        glm::distance(canvas->GetNode().Position(), Camera::Main()->GetNode().Position()) > canvas->MaxDistance)
      return false;  // not drawn
    out.Name = name;
    // The box counts only when this returns true, so callers must test the result before using it.
    return bg->Object()->GetComponent<UiRect>()->DrawnScreenRect(*Camera::Main(), out.Min, out.Max);
  }
  static std::vector<Box> TopBar() {
    return {Element("Level Number"), Element("Fullness Bar"), Element("Restart Button"), Element("Pause Button")};
  }
  static Box SafeScreen() {
    glm::vec2 a, b;
    Canvas::SafeRect(a, b);
    // SafeRect answers in canvas units; the scale factor brings it to the pixels the element boxes
    // are in.
    return {"safe area", a * Canvas::ScaleFactor(), b * Canvas::ScaleFactor()};
  }
  static void ExpectInside(const Box& b, const Box& area) {
    // Half a pixel forgives rounding: against an edge at 540, a box reaching 540.4 passes and one
    // reaching 540.6 fails.
    const float slack = 0.5f;
    EXPECT_TRUE(b.Min.x >= area.Min.x - slack && b.Min.y >= area.Min.y - slack && b.Max.x <= area.Max.x + slack &&
                b.Max.y <= area.Max.y + slack)
        << Describe(b) << " is not inside " << Describe(area);
  }
  static void ExpectApart(const std::vector<Box>& boxes) {
    // Starting j after i compares each pair once and no box with itself.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << Describe(boxes[i]) << " covers " << Describe(boxes[j]);
  }

};

TEST_P(Layout, AtTheStartTheTopBarCoversNoCounterOfTheFirstPlatformAndStaysOnScreen) {
  for (int level : {1, 3, 5}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Start(level);
    std::vector<Box> boxes = TopBar();
    for (const Box& b : boxes) ExpectInside(b, SafeScreen());
    // Remembers how many boxes are the bar's, so that the check below can tell that counters were
    // really found. Without it, a level with no counter in view would pass unnoticed.
    const std::size_t bar = boxes.size();
    // Every counter drawn in front of the camera, the far platforms' and the statues' too.
    for (ChunksCollector* c : Scene::FindObjectsOfType<ChunksCollector>()) {
      Box counter;
      if (Counter(c, c->Object()->Name() + " counter", counter)) boxes.push_back(counter);
    }
    EXPECT_GE(boxes.size(), bar + 2) << "the counters of the player and a rival at least";
    ExpectApart(boxes);
  }
}

TEST_P(Layout, ThePausePanelsFitTheSafeArea) {
  Start(1);
  // The cards are worth measuring only if the pause was granted, so a refusal ends the test here.
  ASSERT_TRUE(Pause::Request());
  ExpectInside(Element("Main Card"), SafeScreen());
  // Switched on directly and not through a button. The two cards are each held against the safe
  // area but not against each other.
  Find("Settings Card")->SetActive(true);
  ExpectInside(Element("Settings Card"), SafeScreen());
  Pause::Resume();
}

TEST_P(Layout, TheFinishPanelLeavesTheTopBarAndThePlayersStatueInView) {
  // Each outcome gets a newly launched level, as the first one is already finished.
  for (bool win : {true, false}) {
    SCOPED_TRACE(win ? "won" : "lost");
    Start(1);
    LevelMaster::Instance()->FinishLevel(win);
    // Three seconds of game time.
    Frames(180);  // the camera's flight and the panel's clip
    const Box card = Element("Card");
    ExpectInside(card, SafeScreen());
    // The restart and pause buttons are left out, so the card may cover them.
    std::vector<Box> boxes{Element("Level Number"), Element("Fullness Bar"), card};
    // The player's statue from its foot to the top of its figure.
    Statue* statue = StatueMaster::Instance()->GetStatue(0);
    // Taking the height away gives the point on the ground right below the collector: (4, 6, 9)
    // becomes (4, 0, 9).
    const glm::vec3 foot = statue->ChunksCollectorPos() - glm::vec3(0.0f, statue->ChunksCollectorPos().y, 0.0f);
    // Starts inside out, so the first point sets both corners whatever its position.
    Box figure{"player's statue", glm::vec2(1e30f), glm::vec2(-1e30f)};
    // Three points stand in for the figure: 1.2 to either side at the foot, and half a unit above
    // the collector.
    for (const glm::vec3& p : {foot + glm::vec3(-1.2f, 0.0f, 0.0f), foot + glm::vec3(1.2f, 0.0f, 0.0f),
                               statue->ChunksCollectorPos() + glm::vec3(0.0f, 0.5f, 0.0f)}) {
      const glm::vec3 s = Camera::Main()->WorldToScreenPoint(p);
      figure.Min = glm::min(figure.Min, glm::vec2(s));
      figure.Max = glm::max(figure.Max, glm::vec2(s));
    }
    ExpectInside(figure, SafeScreen());
    boxes.push_back(figure);
    ExpectApart(boxes);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, Layout, ::testing::ValuesIn(kDisplays), [](const auto& info) {
  std::string n = info.param.Name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
}  // namespace qr::test
