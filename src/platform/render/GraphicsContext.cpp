#include "platform/render/GraphicsContext.hpp"

#include <cstring>

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"

namespace qr {

std::vector<unsigned char> GraphicsContext::ReadPixels() {
  Bind();
  int w = Width(), h = Height();
  std::vector<unsigned char> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's first row is the bottom one; images start at the top.
  std::vector<unsigned char> out(rows.size());
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<std::size_t>(y) * stride], &rows[static_cast<std::size_t>(h - 1 - y) * stride], stride);
  // The picture is what the player sees: opaque, whatever alpha blending left behind.
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

bool GraphicsContext::SaveScreenshot(const std::string& path, std::string* error) {
  std::vector<unsigned char> px = ReadPixels();
  if (px.empty()) {
    if (error) *error = "nothing was drawn";
    return false;
  }
  if (!stbi_write_png(path.c_str(), Width(), Height(), 4, px.data(), Width() * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

// ---- SDL window ----

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  // Touches stay touches and the mouse stays the mouse; Input merges them itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  for (int attempt = 0; attempt < 2 && !w->_context; ++attempt) {
    bool es = attempt == 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* win = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.Width, options.Height, flags);
    if (!win) continue;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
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
  SDL_GL_SetSwapInterval(options.Vsync ? 1 : 0);
  _current = w.get();
  if (options.Fullscreen) w->SetFullscreen(true);
  Screen::SetSize(w->Width(), w->Height());
  return w;
}

Window::~Window() {
  if (_context) {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
    if (RenderSystem::GpuOwner() == this) RenderSystem::ReleaseGpu();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  }
  if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
  if (_current == this) _current = nullptr;
}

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

void Window::Bind() {
  _current = this;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_context));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Window::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window)); }

void Window::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(_window), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    _fullscreen = on;
}

// ---- EGL off screen ----

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string* error, Api api) {
  // Through the extension: libepoxy refuses the core entry point before a display exists.
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay) {
    if (error) *error = "EGL has no eglGetPlatformDisplayEXT";
    return nullptr;
  }
  EGLDisplay dpy = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
    if (error) *error = "no EGL surfaceless display (Mesa)";
    return nullptr;
  }
  std::unique_ptr<OffscreenContext> c(new OffscreenContext());
  c->_display = dpy;
  for (int attempt = api == Api::EsOnly ? 1 : 0; attempt < 2 && !c->_context; ++attempt) {
    bool es = attempt == 1;
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) continue;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                    EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
    const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, es ? esAttribs : glAttribs);
    if (ctx == EGL_NO_CONTEXT) continue;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
      eglDestroyContext(dpy, ctx);
      continue;
    }
    c->_context = ctx;
    c->_es = es;
  }
  if (!c->_context) {
    if (error) *error = "cannot make an EGL GL context";
    eglTerminate(dpy);
    c->_display = nullptr;
    return nullptr;
  }
  c->_width = width;
  c->_height = height;
  if (!c->MakeFramebuffer()) {
    if (error) *error = "cannot make the off-screen frame buffer";
    return nullptr;
  }
  _current = c.get();
  Screen::SetSize(width, height);
  return c;
}

bool OffscreenContext::MakeFramebuffer() {
  glGenFramebuffers(1, &_fbo);
  glGenRenderbuffers(1, &_colour);
  glGenRenderbuffers(1, &_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, _colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
  glBindRenderbuffer(GL_RENDERBUFFER, _depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _width, _height);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenContext::FreeFramebuffer() {
  if (_fbo) glDeleteFramebuffers(1, &_fbo);
  if (_colour) glDeleteRenderbuffers(1, &_colour);
  if (_depth) glDeleteRenderbuffers(1, &_depth);
  _fbo = _colour = _depth = 0;
}

OffscreenContext::~OffscreenContext() {
  auto* dpy = static_cast<EGLDisplay>(_display);
  if (_context) {
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(_context));
    // Another context's objects are not ours to free.
    if (RenderSystem::GpuOwner() == this) RenderSystem::ReleaseGpu();
    FreeFramebuffer();
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, static_cast<EGLContext>(_context));
  }
  // The display is shared by every context of the process; leaving it initialised lets the
  // next context start faster and avoids tearing down Mesa's state under other users.
  if (_current == this) _current = nullptr;
}

void OffscreenContext::Bind() {
  _current = this;
  eglMakeCurrent(static_cast<EGLDisplay>(_display), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(_context));
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glViewport(0, 0, _width, _height);
}

void OffscreenContext::Resize(int width, int height) {
  Bind();
  FreeFramebuffer();
  _width = width;
  _height = height;
  MakeFramebuffer();
  Screen::SetSize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
}

}  // namespace qr
