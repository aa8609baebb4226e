#pragma once
// The one way into OpenGL: WebGL 2 through emscripten's ES 3.0 header on the web, the native
// loader elsewhere. Drawing code uses only what ES 3.0 has.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
