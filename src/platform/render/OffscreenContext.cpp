/*
 * Opens an EGL display with no window or surface, makes a GL or GLES context on it and draws into
 * a frame buffer of two renderbuffers, colour and depth. Create runs these steps in order and
 * leaves the new context current; Bind makes it current again later, and Resize swaps the
 * renderbuffers for ones of the new size. GL names belong to a context, so the helpers that make
 * and free them expect this one to be current already. The static _current follows the last
 * context created or bound.
 */
#include "platform/render/OffscreenContext.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"

namespace qr {

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string* error, Api api) {
  // Through the extension: libepoxy refuses the core entry point before a display exists.
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // The entry point comes from an EGL extension, so it may be null and is tested before the call.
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
  // Attempt 0 asks for desktop GL and attempt 1 for GLES; EsOnly starts at 1, so desktop GL is
  // never tried. Each failed step moves on to the next attempt, and the first context that can be
  // made current ends the loop.
  for (int attempt = api == Api::EsOnly ? 1 : 0; attempt < 2 && !c->_context; ++attempt) {
    bool es = attempt == 1;
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) continue;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                    EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // With no matching config the context is still attempted with a null one, which EGL accepts
    // where it supports contexts without a config.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
    const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, es ? esAttribs : glAttribs);
    if (ctx == EGL_NO_CONTEXT) continue;
    // Being created is not enough: the context must also become current with no surface, or it is
    // destroyed and the next API is tried.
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
  // On failure the unique_ptr runs the destructor, which frees the GL objects and the context.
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
  // Completeness is known only once both attachments are in place; the driver may refuse the size
  // or the formats.
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenContext::FreeFramebuffer() {
  if (_fbo) glDeleteFramebuffers(1, &_fbo);
  if (_colour) glDeleteRenderbuffers(1, &_colour);
  if (_depth) glDeleteRenderbuffers(1, &_depth);
  // Zeroed names make a second call harmless and let MakeFramebuffer start afresh.
  _fbo = _colour = _depth = 0;
}

OffscreenContext::~OffscreenContext() {
  auto* dpy = static_cast<EGLDisplay>(_display);
  if (_context) {
    // Deleting acts on whichever context is current, so this one is bound first. It is unbound
    // again before eglDestroyContext, because EGL puts off destroying a context that is still
    // current.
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
  // Binding first makes sure the old buffers are deleted in the context that owns them.
  Bind();
  FreeFramebuffer();
  _width = width;
  _height = height;
  MakeFramebuffer();
  Screen::SetSize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
}

}  // namespace qr
