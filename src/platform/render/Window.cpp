/*
 * Opens an SDL2 window with a GL context and reports its size in drawable pixels. Open tries two
 * context profiles in turn, then fits the canvas, applies fullscreen and hands the final size to
 * Screen. The size methods and FitPage come in a browser version, which works on the page's canvas
 * element, and a native one, which relies on SDL. Bind makes this window the current graphics
 * target, and the destructor gives up GPU objects before the context they live in.
 */
#include "platform/render/Window.hpp"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/render/Gl.hpp"
#include "platform/render/RenderSettings.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"

namespace qr {

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  // Touches stay touches and the mouse stays the mouse; Input merges them itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::unique_ptr<Window> w(new Window());
#ifdef __EMSCRIPTEN__
  // The page sizes the canvas; FitPage picks its backing store.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
#else
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  // A browser grants a desktop-core request too, then refuses desktop shaders: ES first there.
#ifdef __EMSCRIPTEN__
  constexpr int EsAttempt = 0;
#else
  constexpr int EsAttempt = 1;
#endif
  for (int attempt = 0; attempt < 2 && !w->_context; ++attempt) {
    bool es = attempt == EsAttempt;
    // SDL reads these attributes when it creates the window and context, so they are set anew
    // before each attempt: natively 3.3 core first, then ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* win = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.Width, options.Height, flags);
    if (!win) continue;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    // The window was made for this profile, so it goes too and the next attempt starts with a new
    // one.
    if (!ctx) {
      SDL_DestroyWindow(win);
      continue;
    }
    w->_window = win;
    w->_context = ctx;
    w->_es = es;
  }
  if (!w->_context) {
    if (error) *error = std::string("cannot open a GL window: ") + SDL_GetError();
    return nullptr;
  }
  // Acts on the current context, which SDL_GL_CreateContext has just made this one.
  SDL_GL_SetSwapInterval(options.Vsync ? 1 : 0);
  w->FitPage();
  _current = w.get();
  if (options.Fullscreen) w->SetFullscreen(true);
  // Comes last because going fullscreen may change the drawable size.
  Screen::SetSize(w->Width(), w->Height());
  return w;
}

Window::~Window() {
  if (_context) {
    // GL deletes objects in the current context, so this one is made current before ReleaseGpu,
    // and the context itself goes only after that.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
    if (RenderSystem::GpuOwner() == this) RenderSystem::ReleaseGpu();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  }
  if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
  if (_current == this) _current = nullptr;
}

#ifdef __EMSCRIPTEN__
namespace {
constexpr const char* Canvas = "#canvas";
}

int Window::Width() const {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(Canvas, &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(Canvas, &w, &h);
  return h;
}

void Window::FitPage() {
  double cssW = 0.0, cssH = 0.0;
  emscripten_get_element_css_size(Canvas, &cssW, &cssH);
  // With a CSS width of 400 and a device ratio of 3, a cap of 2 gives 800 pixels. The cap must be
  // at least 0.25, as std::clamp needs ordered bounds.
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.25, static_cast<double>(RenderSettings::Current().MaxPixelRatio));
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  // Setting a canvas's size clears it even when the size is the same, so equal sizes are left
  // alone.
  if (w != Width() || h != Height()) emscripten_set_canvas_element_size(Canvas, w, h);
}
#else
int Window::Width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
  return h;
}

void Window::FitPage() {}
#endif

void Window::Bind() {
  _current = this;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Window::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window)); }

void Window::SetFullscreen(bool on) {
  // The flag follows only a successful switch, so ToggleFullscreen after a failure tries the same
  // change again.
  if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(_window), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    _fullscreen = on;
}

}  // namespace qr
