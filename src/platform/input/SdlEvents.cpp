/*
 * Drains the SDL queue on each call and splits it in two: window, quit and key events become flags
 * in the returned struct, while pointer events go straight to Input. Finger slots live in a table
 * that outlasts the call, so a touch keeps its number from press to release. The key axis and
 * wheel total are handed over once, after the queue is empty.
 */
#include "platform/input/SdlEvents.hpp"

#include <vector>

#include <SDL2/SDL.h>

#include "platform/input/Input.hpp"

namespace qr {

namespace {
// SDL finger ids are 64-bit and reused per device; Input wants small ints.
std::vector<SDL_FingerID> g_fingers;
// A known id returns its index, else the first slot marked -1 is reused, else the table grows.
// With {7, -1, 9}, id 5 gets slot 1 and the next new id gets 3.
int FingerSlot(SDL_FingerID id) {
  for (std::size_t i = 0; i < g_fingers.size(); ++i)
    if (g_fingers[i] == id) return static_cast<int>(i);
  for (std::size_t i = 0; i < g_fingers.size(); ++i)
    if (g_fingers[i] == -1) {
      g_fingers[i] = id;
      return static_cast<int>(i);
    }
  g_fingers.push_back(id);
  return static_cast<int>(g_fingers.size()) - 1;
}
// Marks the slot instead of erasing it: erasing would shift the numbers of fingers still down.
void FreeFinger(int slot) {
  if (slot >= 0 && slot < static_cast<int>(g_fingers.size())) g_fingers[static_cast<std::size_t>(slot)] = -1;
}
}  // namespace

SdlRequests SdlEvents::Pump(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  SdlRequests req;
  // Mouse positions come in window units; frames are drawn in drawable pixels (high DPI).
  float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
  float sy = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
  auto mouse = [&](int x, int y) {
    // With an 800x600 window and a 1600x1200 drawable, (100, 50) becomes (200, 1100).
    return glm::vec2(static_cast<float>(x) * sx, static_cast<float>(drawableHeight) - static_cast<float>(y) * sy);
  };
  auto finger = [&](float x, float y) {
    // Finger positions are fractions of the window, so sx and sy play no part: (0.25, 0.25) on
    // 1600x1200 gives (400, 900).
    return glm::vec2(x * static_cast<float>(drawableWidth), (1.0f - y) * static_cast<float>(drawableHeight));
  };
  SDL_Event e;
  float wheel = 0.0f;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: req.Quit = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) req.Resized = true;
        if (e.window.event == SDL_WINDOWEVENT_SHOWN) req.Shown = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
            e.window.event == SDL_WINDOWEVENT_MINIMIZED)
          req.FocusLost = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND: req.FocusLost = true; break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) req.ToggleFullscreen = true;
        // Phones report their back gesture as this key.
        if ((e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) &&
            !e.key.repeat)
          req.PauseKey = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL can repeat a touch as mouse events under this id; taking them too would press twice
        // for one finger.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          Input::Press(Input::MouseFinger, mouse(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
          Input::Move(Input::MouseFinger, mouse(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          Input::Release(Input::MouseFinger, mouse(e.button.x, e.button.y));
        break;
      case SDL_MOUSEWHEEL:
        wheel += static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        break;
      case SDL_FINGERDOWN: Input::Press(FingerSlot(e.tfinger.fingerId), finger(e.tfinger.x, e.tfinger.y)); break;
      case SDL_FINGERMOTION: Input::Move(FingerSlot(e.tfinger.fingerId), finger(e.tfinger.x, e.tfinger.y)); break;
      case SDL_FINGERUP: {
        // Looked up once and freed last, so the release still carries the number the press had.
        int slot = FingerSlot(e.tfinger.fingerId);
        Input::Release(slot, finger(e.tfinger.x, e.tfinger.y));
        FreeFinger(slot);
        break;
      }
      default: break;
    }
  }
  // Read after the loop, because polling is what brings SDL's key array up to date. Opposite keys
  // cancel to 0, and a diagonal stays (1, 1), not unit length.
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  glm::vec2 axis(0.0f);
  if (keys[SDL_SCANCODE_RIGHT] || keys[SDL_SCANCODE_D]) axis.x += 1.0f;
  if (keys[SDL_SCANCODE_LEFT] || keys[SDL_SCANCODE_A]) axis.x -= 1.0f;
  if (keys[SDL_SCANCODE_UP] || keys[SDL_SCANCODE_W]) axis.y += 1.0f;
  if (keys[SDL_SCANCODE_DOWN] || keys[SDL_SCANCODE_S]) axis.y -= 1.0f;
  Input::SetKeyAxis(axis);
  Input::SetWheelSteps(wheel);
  return req;
}

}  // namespace qr
