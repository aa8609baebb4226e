/*
 * Drives a run's output and its clock: a frame begins by pumping platform events and measuring
 * time, and ends by taking a due screenshot and presenting. Whether a window opened decides the
 * path: without one the time step is fixed and this class draws only for a screenshot. The
 * engine's frame runs between the two calls, and the run must be finished before destruction,
 * which drops the graphics contexts and uninstalls the systems.
 */
#include "platform/input/DisplayLoop.hpp"

#include <algorithm>

#include <SDL2/SDL.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Pause.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/SdlEvents.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/Window.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr {

DisplayLoop::DisplayLoop(const DisplayOptions& options) : _options(options) {
  Input::Install();
  RenderSystem::Install();
  UiSystem::Install();
  if (!options.Headless) {
    // Phones deliver the back gesture to the game (it pauses) instead of closing it.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    WindowOptions w;
    w.Fullscreen = options.Fullscreen;
    w.Width = options.Width;
    w.Height = options.Height;
    std::string why;
    _window = Window::Open(w, &why);
    // A failed open is not fatal: the null window sends the rest of the run down the headless
    // path.
    if (!_window) Log::Warning("no window (" + why + "); running off screen at a fixed frame time");
  }
  // Off screen the overlay is laid out, and a screenshot drawn, at the size asked for.
  if (!_window) Screen::SetSize(options.Width, options.Height);
  RenderSystem::SetDrawing(_window != nullptr);
  // A windowless run that owes a screenshot does not count as unseen, since its state will still
  // be drawn.
  RenderSystem::SetUnseen(_window == nullptr && options.Screenshot.empty());
  _lastCounter = SDL_GetPerformanceCounter();
}

DisplayLoop::~DisplayLoop() {
  RenderSystem::SetDrawing(false);
  RenderSystem::SetUnseen(false);
  _offscreen.reset();
  _window.reset();
  UiSystem::Uninstall();
  RenderSystem::Uninstall();
  Input::Uninstall();
  // Comes after the window is gone, because SDL windows depend on the video subsystem.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float DisplayLoop::BeginFrame() {
  if (!_window) return _realFrameSeconds = Engine::HeadlessFrameTime;
  _window->FitPage();
  auto* sdl = static_cast<SDL_Window*>(_window->SdlWindow());
  int ww = 0, wh = 0;
  SDL_GetWindowSize(sdl, &ww, &wh);
  // SDL's window size can differ from the size in pixels on high-density displays, so both are
  // passed along.
  SdlRequests req = SdlEvents::Pump(ww, wh, _window->Width(), _window->Height());
  if (req.Quit) _quit = true;
  if (req.ToggleFullscreen) _window->ToggleFullscreen();
  if (req.PauseKey) Pause::Toggle();
  if (req.FocusLost) Pause::Request();
  Screen::SetSize(_window->Width(), _window->Height());
  unsigned long long now = SDL_GetPerformanceCounter();
  double dt = static_cast<double>(now - _lastCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
  // Moved on even when the measured time is replaced below, so hidden time does not leak into the
  // next frame.
  _lastCounter = now;
  // Time spent hidden (a page in a background tab gets no frames) is not game time.
  if (req.Shown) dt = Engine::HeadlessFrameTime;
  _realFrameSeconds = static_cast<float>(dt);
  // A stall (window dragged, debugger) must not turn into one huge step.
  return static_cast<float>(std::clamp(dt, 1.0 / 1000.0, 0.1));
}

bool DisplayLoop::Shoot() {
  // Set before anything can fail, so a failed shot is not tried again each frame; the failure
  // surfaces in Finish.
  _shot = true;
  GraphicsContext* ctx = _window.get();
#ifndef __EMSCRIPTEN__
  if (!ctx) {
    if (!_offscreen) {
      std::string why;
      _offscreen = OffscreenContext::Create(Screen::Width(), Screen::Height(), &why);
      if (!_offscreen) {
        Log::Warning("screenshot: no off-screen GL (" + why + ")");
        _shotFailed = true;
        return false;
      }
    }
    ctx = _offscreen.get();
  }
#endif
  if (!ctx) {
    _shotFailed = true;
    return false;
  }
  ctx->Bind();
  RenderSystem::Draw(ctx->Width(), ctx->Height());
  std::string why;
  if (!ctx->SaveScreenshot(_options.Screenshot, &why)) {
    Log::Warning("screenshot: " + why);
    _shotFailed = true;
    return false;
  }
  return true;
}

void DisplayLoop::EndFrame() {
  // The first frame to reach the asked time takes the shot. A negative time never matches here and
  // leaves it to Finish.
  if (!_options.Screenshot.empty() && !_shot && _options.ScreenshotAt >= 0.0f && Time::Now() >= _options.ScreenshotAt)
    Shoot();
  if (_window) _window->Present();
}

bool DisplayLoop::Finish() {
  if (!_options.Screenshot.empty() && !_shot) Shoot();
  return !_shotFailed;
}

}  // namespace qr
