/*
 * Tests the overlay from layout through touches to pixels. UiRect turns anchors, pivot and size
 * into canvas units, and Canvas scales these to the screen, with y pointing up in both. The layout
 * and touch tests need no GL: they ask for rectangles right after a change, or feed presses to
 * Input and UiSystem. UiDrawTest adds an off-screen context and reads back what was drawn. Screen
 * size, safe area, input and log capture are shared by the whole program, so a test that changes
 * them must leave them as they were.
 */
#include <gtest/gtest.h>

#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiActions.hpp"
#include "platform/ui/UiComponents.hpp"
#include "platform/ui/UiRect.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr::test {
namespace {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUiComponents();
    // Half of 1080 x 1920, so a canvas unit is half a pixel unless a test sets another size.
    Screen::SetSize(540, 960);
    _canvas = Scene::CreateObject("Canvas");
    _canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    Engine::Shutdown();
    Input::Reset();
    Screen::SetSize(540, 960);
  }
  // Leaves Pivot at its default, the centre; a test that measures from a corner sets it
  // afterwards. Without a parent the element goes directly under the canvas.
  UiRect* Element(const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos, glm::vec2 size,
                  SceneObject* parent = nullptr) {
    SceneObject* o = Scene::CreateObject(name, &(parent ? parent : _canvas)->GetNode());
    auto* r = o->AddComponent<UiRect>();
    r->AnchorMin = anchorMin;
    r->AnchorMax = anchorMax;
    r->AnchoredPosition = pos;
    r->Size = size;
    return r;
  }
  SceneObject* _canvas = nullptr;
};

TEST_F(UiTest, RectsAreLaidOutFromAReferenceScaledByTheDisplayWidth) {
  UiRect* centre = Element("Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
  UiRect* corner = Element("TopRight", {1, 1}, {1, 1}, {-10, -20}, {100, 100});
  corner->Pivot = {1, 1};
  UiRect* bar = Element("Bar", {0, 0}, {1, 0}, {0, 40}, {-100, 80});
  UiRect* inner = Element("Inner", {0, 0}, {0, 0}, {0, 0}, {10, 10}, centre->Object());
  inner->Pivot = {0, 0};

  glm::vec2 lo, hi;
  // The canvas is 1080 x 1920 units with its centre at (540, 960). Half of 200 x 100 to each side
  // gives (440, 910) to (640, 1010), and half of that in pixels.
  centre->ScreenRect(lo, hi);  // 540 / 1080 = half a pixel per unit
  EXPECT_EQ(lo, glm::vec2(220, 455));
  EXPECT_EQ(hi, glm::vec2(320, 505));
  // The pivot is the top right corner: (1080 - 10, 1920 - 20) = (1070, 1900) units, or (535, 950)
  // pixels.
  corner->ScreenRect(lo, hi);
  EXPECT_EQ(hi, glm::vec2(535, 950));
  EXPECT_EQ(lo, glm::vec2(485, 900));
  // Between anchors that lie apart, Size is added to the distance between them: 1080 - 100 = 980
  // units wide. Across y the anchors coincide, so 80 is the plain height.
  bar->CanvasRect(lo, hi);  // stretched across, 50 units in from each side
  EXPECT_EQ(lo, glm::vec2(50, 0));
  EXPECT_EQ(hi, glm::vec2(1030, 80));
  inner->CanvasRect(lo, hi);  // inside its parent's rectangle
  EXPECT_EQ(lo, glm::vec2(440, 910));

  Screen::SetSize(1080, 2400);  // a taller phone: same width in units, more height
  EXPECT_EQ(Canvas::ScreenCanvasSize(), glm::vec2(1080, 2400));
  EXPECT_EQ(centre->ScreenPosition(), glm::vec2(540, 1200));
}

TEST_F(UiTest, ElementMovesSoItsPivotSitsOnAScreenPoint) {
  UiRect* r = Element("Message", {0, 0}, {0, 0}, {0, 0}, {100, 50});
  // At half a pixel per unit this point is (246, 912) in units; reading the position back has to
  // undo the same scaling.
  r->SetScreenPosition({123, 456});
  EXPECT_NEAR(r->ScreenPosition().x, 123.0f, 1e-4f);
  EXPECT_NEAR(r->ScreenPosition().y, 456.0f, 1e-4f);
  EXPECT_EQ(r->LaidOutSize(), glm::vec2(100, 50));
}

// One probe of a partly filled image: whether the point Uv, from (0, 0) at the bottom left to (1,
// 1) at the top right, belongs to the filled part.
struct FillCase {
  Image::FillMethod Method;
  bool Reversed;
  float Amount;
  glm::vec2 Uv;
  bool Filled;
};

TEST_F(UiTest, TheOverlayScalesByTheDisplaysShorterSide) {
  struct Case {
    int W, H;
    float Scale;
    // Hides the class Canvas inside this struct only; the calls to Canvas:: in the loop below
    // still mean the class.
    glm::vec2 Canvas;
  };
  // The scale is the shorter side over 1080, and the canvas is the screen divided by it. For 2048
  // x 1536 that is 1536 / 1080 = 1.422, so 2048 / 1.422 = 1440 units across and 1080 up.
  const Case cases[] = {
      {540, 960, 0.5f, {1080, 1920}},    {1080, 1920, 1.0f, {1080, 1920}}, {1920, 1080, 1.0f, {1920, 1080}},
      {2048, 1536, 1536.0f / 1080.0f, {1440, 1080}}, {1071, 2379, 1071.0f / 1080.0f, {1080, 2379.0f * 1080.0f / 1071.0f}},
  };
  UiRect* corner = Element("TopRight", {1, 1}, {1, 1}, {-10, -20}, {100, 100});
  corner->Pivot = {1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    Screen::SetSize(c.W, c.H);
    EXPECT_FLOAT_EQ(Canvas::ScaleFactor(), c.Scale);
    EXPECT_NEAR(Canvas::ScreenCanvasSize().x, c.Canvas.x, 1e-3f);
    EXPECT_NEAR(Canvas::ScreenCanvasSize().y, c.Canvas.y, 1e-2f);
    glm::vec2 lo, hi;
    corner->ScreenRect(lo, hi);  // the same size in pixels on a phone, a tablet and a landscape window
    EXPECT_NEAR(hi.x, static_cast<float>(c.W) - 10.0f * c.Scale, 1e-3f);
    EXPECT_NEAR(hi.y, static_cast<float>(c.H) - 20.0f * c.Scale, 1e-3f);
    // 100 units are 50 pixels at scale 0.5 and about 142 on the 2048 x 1536 screen.
    EXPECT_NEAR(hi.x - lo.x, 100.0f * c.Scale, 1e-3f);
  }
}

TEST_F(UiTest, ElementsKeepInsideTheSafeAreaUnlessTheyCoverTheWholeScreen) {
  Screen::SetSize(1080, 1920);
  // The insets come in the order left, top, right, bottom. At this screen size a unit is one
  // pixel, which leaves an area from (30, 60) to (1080 - 20, 1920 - 100) = (1060, 1820).
  Canvas::SetSafeArea(30, 100, 20, 60);
  UiRect* corner = Element("TopLeft", {0, 1}, {0, 1}, {0, 0}, {100, 100});
  corner->Pivot = {0, 1};
  UiRect* inside = Element("Inside", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  UiRect* child = Element("Child", {0, 0}, {0, 0}, {0, 0}, {10, 10}, inside->Object());
  child->Pivot = {0, 0};
  UiRect* dim = Element("Dim", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  // Meant for covers that must reach the physical edges: this element is laid out against the full
  // screen.
  dim->IgnoreSafeArea = true;
  glm::vec2 lo, hi;
  corner->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(30, 1720));
  EXPECT_EQ(hi, glm::vec2(130, 1820));
  inside->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(30, 60));
  EXPECT_EQ(hi, glm::vec2(1060, 1820));
  child->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(30, 60)) << "children follow their parent, not the screen";
  dim->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(0, 0));
  EXPECT_EQ(hi, glm::vec2(1080, 1920));
  Canvas::SetSafeArea(-5, 0, 0, 0);
  corner->ScreenRect(lo, hi);
  EXPECT_EQ(lo.x, 0.0f) << "a negative inset counts as none";
  // The insets do not belong to this test's canvas object, so they are cleared by hand for the
  // tests that follow.
  Canvas::SetSafeArea(0, 0, 0, 0);
}

TEST_F(UiTest, AnElementsNodeMovesAndScalesItWithItsChildrenAndTheirTouches) {
  Screen::SetSize(1080, 1920);
  UiRect* card = Element("Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  UiRect* button = Element("Button", {0, 0}, {0, 0}, {50, 50}, {100, 100}, card->Object());
  button->Pivot = {0, 0};
  glm::vec2 lo, hi;
  button->ScreenRect(lo, hi);
  // The card spans (340, 860) to (740, 1060), and the button sits 50 units in from its lower left
  // corner.
  EXPECT_EQ(lo, glm::vec2(390, 910));

  card->GetNode().SetLocalScale({2.0f, 2.0f, 1.0f});  // about the card's pivot, its centre
  card->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(140, 760));
  EXPECT_EQ(hi, glm::vec2(940, 1160));
  // Offset and size both double with the card: 140 + 2 * 50 = 240 and 760 + 2 * 50 = 860, then 200
  // units each way.
  button->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(240, 860));
  EXPECT_EQ(hi, glm::vec2(440, 1060));
  EXPECT_EQ(button->DrawnScale(), glm::vec2(2.0f));
  EXPECT_EQ(button->LaidOutSize(), glm::vec2(100.0f)) << "the layout itself is untouched";
  // This point lies above the button's unscaled rectangle, which ends at y = 1010, so it is a hit
  // only if touches follow the drawn size.
  EXPECT_TRUE(button->Contains({430, 1050}));

  // The node's position is added in canvas units and is not multiplied by the card's own scale:
  // the button moves by exactly (100, -50).
  card->GetNode().SetLocalPosition({100.0f, -50.0f, 0.0f});
  button->ScreenRect(lo, hi);
  EXPECT_EQ(lo, glm::vec2(340, 810));
  // Placing by a screen point still lands the pivot there inside a scaled parent.
  button->SetScreenPosition({500, 900});
  // The card's lower left is now (240, 710) and its scale 2, so the anchored position had to
  // become ((500 - 240) / 2, (900 - 710) / 2) = (130, 95).
  EXPECT_EQ(button->ScreenPosition(), glm::vec2(500, 900));
}

TEST_F(UiTest, ClipTracksOfPositionAndScaleSlideAndPopOverlayElements) {
  Screen::SetSize(1080, 1920);
  UiRect* r = Element("Button", {1, 1}, {1, 1}, {-20, -20}, {100, 100});
  r->Pivot = {1, 1};
  auto* clips = r->Object()->AddComponent<ClipPlayer>();
  AnimationClip enter;
  enter.Name = "enter";
  enter.Length = 1.0f;
  // With no target named, the track moves the object that holds the player. Its offset is added to
  // the laid out place: the right edge starts at 1080 - 20 + 200 = 1260.
  enter.Tracks.push_back({nullptr, ClipProperty::LocalPosition, {{0.0f, {200, 0, 0, 0}}, {1.0f, {0, 0, 0, 0}}}});
  enter.Tracks.push_back({nullptr, ClipProperty::LocalScale, {{0.0f, {0.5f, 0.5f, 1, 0}}, {1.0f, {1, 1, 1, 0}}}});
  clips->AddClip(enter);
  clips->Play("enter");
  glm::vec2 lo, hi;
  // No time has passed since Play, so the first keys must already be applied, or the element would
  // show for a frame at its resting place.
  r->ScreenRect(lo, hi);
  EXPECT_EQ(hi, glm::vec2(1260, 1900)) << "starts off the right edge";
  EXPECT_EQ(hi - lo, glm::vec2(50, 50));
  // Halfway between the keys: offset 100 and scale 0.75. Scaling is about the top right pivot, so
  // that corner shows the offset alone and the size shows the scale.
  clips->Advance(0.5f);
  r->ScreenRect(lo, hi);
  EXPECT_EQ(hi, glm::vec2(1160, 1900));
  EXPECT_EQ(hi - lo, glm::vec2(75, 75));
  clips->Advance(0.5f);
  r->ScreenRect(lo, hi);
  EXPECT_EQ(hi, glm::vec2(1060, 1900));
  EXPECT_EQ(hi - lo, glm::vec2(100, 100));
}

TEST_F(UiTest, FillAmountShowsThePartTheMethodSays) {
  using M = Image::FillMethod;
  // Radial fill turns clockwise from 12 o'clock about the centre. (0.9, 0.6) lies at about 76
  // degrees, 0.21 of a turn, inside a quarter; (0.9, 0.4) is at 104 degrees, 0.29, just past it.
  // (0.1, 0.6) is at 0.79 clockwise, but at 0.21 when reversed.
  const FillCase cases[] = {
      {M::None, false, 0.0f, {0.9f, 0.9f}, true},          // no method: always whole
      {M::Horizontal, false, 0.3f, {0.29f, 0.5f}, true},
      {M::Horizontal, false, 0.3f, {0.31f, 0.5f}, false},
      {M::Horizontal, true, 0.3f, {0.75f, 0.5f}, true},    // from the right
      {M::Horizontal, true, 0.3f, {0.65f, 0.5f}, false},
      {M::Vertical, false, 0.5f, {0.5f, 0.49f}, true},
      {M::Vertical, false, 0.5f, {0.5f, 0.51f}, false},
      {M::Vertical, true, 0.5f, {0.5f, 0.51f}, true},      // from the top
      {M::Radial, false, 0.25f, {0.9f, 0.6f}, true},       // first quarter: 12 to 3 o'clock
      {M::Radial, false, 0.25f, {0.9f, 0.4f}, false},
      {M::Radial, false, 0.5f, {0.1f, 0.6f}, false},
      {M::Radial, true, 0.25f, {0.1f, 0.6f}, true},        // counter-clockwise
      {M::Horizontal, false, 0.0f, {0.0f, 0.5f}, false},   // empty shows nothing
      {M::Radial, false, 1.0f, {0.1f, 0.6f}, true},
  };
  SceneObject* o = Scene::CreateObject("Bar", &_canvas->GetNode());
  auto* img = o->AddComponent<Image>();
  // One image serves all cases, so method, direction and amount are set anew for each.
  for (const auto& c : cases) {
    img->Method = c.Method;
    img->FillReversed = c.Reversed;
    img->SetFillAmount(c.Amount);
    EXPECT_EQ(img->IsFilledAt(c.Uv), c.Filled)
        << static_cast<int>(c.Method) << " " << c.Reversed << " " << c.Amount << " (" << c.Uv.x << "," << c.Uv.y << ")";
  }
}

TEST_F(UiTest, FillAmountIsClampedToZeroToOne) {
  SceneObject* o = Scene::CreateObject("Bar", &_canvas->GetNode());
  auto* img = o->AddComponent<Image>();
  // NaN needs handling of its own: its comparisons are all false, so a plain clamp would hand it
  // through.
  for (auto [in, out] : {std::pair{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {std::nanf(""), 0.0f}}) {
    img->SetFillAmount(in);
    EXPECT_FLOAT_EQ(img->FillAmount(), out) << in;
  }
}

// A component with a named action, as game overlays bind them.
class Counter : public Component {
  QR_COMPONENT(Counter)
 public:
  int Count = 0;
  void Restart() { ++Count; }
};

TEST_F(UiTest, TapOnAButtonCallsTheBoundActionByName) {
  // Ties the name to a member function of Counter, so that a button can find the action by text
  // alone.
  UiActions::Register<Counter>("Restart", &Counter::Restart);
  Input::Install();
  Counter* target = Scene::CreateObject("Level")->AddComponent<Counter>();
  UiRect* r = Element("Restart", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
  r->Object()->AddComponent<Image>();
  auto* b = r->Object()->AddComponent<Button>();
  b->Bind(target, "Restart");
  int clicked = 0;
  b->Clicked.Subscribe([&] { ++clicked; });

  // Expected is the running total after the step, not the taps in that step.
  struct Step {
    glm::vec2 Down, Up;
    int Expected;
  } steps[] = {
      {{270, 480}, {275, 470}, 1},  // press and release inside
      {{270, 480}, {10, 10}, 1},    // dragged off before release: no tap
      {{10, 10}, {270, 480}, 1},    // pressed outside: not the button's touch
      {{221, 431}, {319, 529}, 2},  // corners of the 100 x 100 pixel rectangle
  };
  for (const auto& s : steps) {
    // Press and release both arrive before the frame, as with a very quick tap, and must still
    // count as one.
    Input::Press(0, s.Down);
    Input::Release(0, s.Up);
    Engine::Frame(1.0f / 60.0f);
    EXPECT_EQ(target->Count, s.Expected);
  }
  // The event is raised beside the bound action, once for each of the two taps.
  EXPECT_EQ(clicked, 2);
  // The same spot that worked before must now do nothing.
  b->Interactable = false;
  Input::Press(0, {270, 480});
  Input::Release(0, {270, 480});
  Engine::Frame(1.0f / 60.0f);
  EXPECT_EQ(target->Count, 2);
  Input::Uninstall();
}

TEST_F(UiTest, VisibleElementOverAButtonTakesTheTouch) {
  UiRect* r = Element("Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
  auto* b = r->Object()->AddComponent<Button>();
  EXPECT_EQ(UiSystem::ButtonAt({270, 480}), b);
  // Created later under the same parent, so it lies on top. It covers the whole screen and has no
  // button, which is why the search gives null instead of the button below.
  UiRect* cover = Element("Fade", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* black = cover->Object()->AddComponent<Image>();
  EXPECT_EQ(UiSystem::ButtonAt({270, 480}), nullptr);
  black->SetAlpha(0.0f);  // a faded-out screen lets touches through
  EXPECT_EQ(UiSystem::ButtonAt({270, 480}), b);
}

TEST_F(UiTest, AVisibleElementThatTakesTouchesKeepsThePressFromWhatLiesUnder) {
  // A panel without a button of its own under the press still takes it: the joystick under
  // the overlay must not wake up.
  UiRect* panel = Element("Panel", {0.25f, 0.25f}, {0.75f, 0.75f}, {0, 0}, {0, 0});
  auto* backdrop = panel->Object()->AddComponent<Image>();
  // Reaches from the bottom left to (108, 192), clear of the panel, so the press at (20, 20) meets
  // this text and nothing else.
  UiRect* label = Element("Label", {0, 0}, {0.2f, 0.2f}, {0, 0}, {0, 0});
  label->Object()->AddComponent<Text>()->RaycastTarget = false;
  struct Case {
    const char* What;
    glm::vec2 At;
    float Alpha;
    bool Taken;
  } cases[] = {
      {"on the panel", {270, 480}, 1.0f, true},
      {"beside it", {20, 900}, 1.0f, false},
      {"on a text that lets touches through", {20, 20}, 1.0f, false},
      {"on the panel faded out", {270, 480}, 0.0f, false},
  };
  for (const Case& c : cases) {
    backdrop->SetAlpha(c.Alpha);
    // The result says whether the overlay took the touch; when it is false, the press is free for
    // what lies under the overlay.
    EXPECT_EQ(UiSystem::Press(0, c.At), c.Taken) << c.What;
    // Ends the touch, so that the next case starts with finger 0 up.
    UiSystem::Release(0, c.At);
  }
  backdrop->SetAlpha(1.0f);
  backdrop->RaycastTarget = false;
  EXPECT_FALSE(UiSystem::Press(0, {270, 480})) << "a panel that takes no touches";
}

TEST_F(UiTest, ButtonWithAnUnknownActionWarnsAndStillRaisesClicked) {
  std::vector<std::string> log;
  Log::Capture(&log);
  Counter* target = Scene::CreateObject("Level")->AddComponent<Counter>();
  auto* b = Scene::CreateObject("B", &_canvas->GetNode())->AddComponent<Button>();
  b->Bind(target, "NoSuchAction");
  int clicked = 0;
  b->Clicked.Subscribe([&] { ++clicked; });
  // Clicks directly, without going through input or hit testing.
  b->Click();
  // The capture ends before the checks: log is a local, and a failing ASSERT would leave the
  // function with the capture still pointing at it.
  Log::Capture(nullptr);
  EXPECT_EQ(clicked, 1);
  // Exactly one warning, and a guard for log[0] below.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("NoSuchAction"), std::string::npos);
}

TEST(FontTest, DefaultFontMeasuresTextAndDecodesUtf8) {
  Font* f = Font::Default();
  if (!f) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  EXPECT_GT(f->Measure("LEVEL 12", 60.0f), f->Measure("LEVEL 1", 60.0f));
  // The widths simply add up for a repeated letter, within rounding.
  EXPECT_NEAR(f->Measure("MM", 100.0f), 2.0f * f->Measure("M", 100.0f), 1e-3f);
  // The two bytes C3 A9 carry the bits 3 and 0x29: 3 * 64 + 0x29 = 0xE9.
  EXPECT_EQ(Font::Decode("a\xC3\xA9z"), (std::vector<unsigned>{'a', 0xE9, 'z'}));
  // A complete three-byte character becomes a single question mark, not one per byte.
  EXPECT_EQ(Font::Decode("\xE2\x82\xAC"), (std::vector<unsigned>{'?'}));
  EXPECT_EQ(Font::Decode("\xC3"), (std::vector<unsigned>{'?'})) << "cut sequence";
}

// Draws the overlay into a small picture of 108 x 192 pixels, where one canvas unit is a tenth of
// a pixel.
class UiDrawTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    static std::unique_ptr<OffscreenContext> ctx;
    static std::string why;
    // The context is kept for all tests of this fixture. A failed attempt leaves its reason in
    // why, which stops later tests from trying again.
    if (!ctx && why.empty()) ctx = OffscreenContext::Create(108, 192, &why);
    if (!ctx) GTEST_SKIP() << "no off-screen GL available: " << why;
    _ctx = ctx.get();
    _ctx->Resize(108, 192);
    // Reached only with a context; when the test is skipped above, TearDown still runs and calls
    // Uninstall without this.
    UiSystem::Install();
  }
  void TearDown() override {
    // The overlay is taken off the renderer while the scene still exists; the base class shuts the
    // engine down after that.
    UiSystem::Uninstall();
    UiTest::TearDown();
  }
  std::vector<unsigned char> Draw() {
    _ctx->Bind();
    RenderSystem::Draw(_ctx->Width(), _ctx->Height());
    return _ctx->ReadPixels();
  }
  glm::ivec4 At(const std::vector<unsigned char>& px, int x, int yUp) {
    // The picture is stored from the top row down, while callers count y from the bottom: yUp 0 is
    // row 191 of 192.
    int y = _ctx->Height() - 1 - yUp;
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_ctx->Width()) + static_cast<std::size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }
  OffscreenContext* _ctx = nullptr;
};

TEST_F(UiDrawTest, HalfFilledBarShowsItsLeftHalfOverTheScene) {
  UiRect* r = Element("Bar", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* img = r->Object()->AddComponent<Image>();
  img->SetColour({0, 1, 0, 1});
  img->Method = Image::FillMethod::Horizontal;
  img->SetFillAmount(0.5f);
  auto px = Draw();
  // The fill ends at x = 54, so 20 and 88 are well to either side and edge smoothing cannot
  // disturb the check.
  EXPECT_GT(At(px, 20, 96).g, 200);
  EXPECT_LT(At(px, 88, 96).g, 30);
}

TEST_F(UiDrawTest, RoundedCornersLeaveTheCornerPixelsClear) {
  UiRect* r = Element("Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* img = r->Object()->AddComponent<Image>();
  img->SetColour({1, 1, 1, 1});
  img->CornerRadius = 200.0f;  // 20 pixels at this size
  auto px = Draw();
  // The arc at this corner is centred on (20, 20). Pixel (1, 1) is about 27 pixels from there,
  // beyond the radius of 20, and so stays clear.
  EXPECT_LT(At(px, 1, 1).r, 30);
  EXPECT_GT(At(px, 54, 96).r, 220);
  EXPECT_GT(At(px, 54, 1).r, 220) << "edges between the corners are filled";
}

TEST_F(UiDrawTest, TextDrawsGlyphsInItsColourInsideItsRectangle) {
  if (!Font::Default()) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  UiRect* r = Element("Level", {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 300});
  auto* t = r->Object()->AddComponent<Text>();
  t->SetText("LEVEL 1");
  t->FontSize = 200.0f;
  t->SetColour({1, 0, 0, 1});
  auto px = Draw();
  int red = 0, outside = 0;
  for (int y = 0; y < _ctx->Height(); ++y)
    for (int x = 0; x < _ctx->Width(); ++x) {
      glm::ivec4 p = At(px, x, y);
      // Takes pixels that are more than half red, which leaves out the faint edges of the glyphs.
      bool isRed = p.r > 128 && p.g < 60;
      if (!isRed) continue;
      // The rectangle is 300 units or 30 pixels high around y = 96, so its rows run from 81 to
      // 111.
      if (y >= 81 && y <= 111) ++red;
      else ++outside;
    }
  EXPECT_GT(red, 60);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace qr::test
