/*
 * Pushes hand-made events through SDL's real queue and checks which requests SdlEvents::Pump
 * returns for them, a pause by key or a loss of focus. Each case sends one event and pumps
 * straight after it, so the answer belongs to that event.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/input/Input.hpp"
#include "platform/input/SdlEvents.hpp"

namespace qr::test {
namespace {

// The events queue works without a display, so the platform's events can be sent by hand.
class SdlEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << "no SDL events: " << SDL_GetError();
    // Events already waiting, such as those from starting SDL, would otherwise be pumped along
    // with the test's own.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    Input::Reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  static SdlRequests After(const SDL_Event& e) {
    // SDL_PushEvent takes a pointer that is not const and copies the event into the queue, so a
    // local copy is enough.
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
    return SdlEvents::Pump(540, 960, 540, 960);
  }
  static SDL_Event Key(SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    // The key symbol is looked up from the scan code, so the two agree under the current keyboard
    // layout.
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  static SDL_Event Window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
  }
};

TEST_F(SdlEventsTest, EscAndTheBackGestureAskForAPauseAndLostFocusForcesOne) {
  struct Case {
    const char* What;
    SDL_Event Event;
    bool PauseKey, FocusLost;
  };
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  // A held key sends repeated key-down events. Only the first may ask for a pause, or holding Esc
  // would ask again and again. Getting the focus back asks for nothing.
  const Case cases[] = {
      {"Esc", Key(SDL_SCANCODE_ESCAPE), true, false},
      {"the phone's back gesture", Key(SDL_SCANCODE_AC_BACK), true, false},
      {"Esc held down", Key(SDL_SCANCODE_ESCAPE, true), false, false},
      {"another key", Key(SDL_SCANCODE_P), false, false},
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), false, true},
      {"window hidden", Window(SDL_WINDOWEVENT_HIDDEN), false, true},
      {"window minimised", Window(SDL_WINDOWEVENT_MINIMIZED), false, true},
      {"app to the background", background, false, true},
      {"focus back", Window(SDL_WINDOWEVENT_FOCUS_GAINED), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const SdlRequests r = After(c.Event);
    EXPECT_EQ(r.PauseKey, c.PauseKey);
    EXPECT_EQ(r.FocusLost, c.FocusLost);
  }
}

}  // namespace
}  // namespace qr::test
