#pragma once
// OpenGL 3.3 core entry points, taken straight from the system's libGL (which exports every
// core function; no loader needed); in the browser, OpenGL ES 3.0 (WebGL 2), whose calls the
// view keeps to. Included by the desktop view's .cpp files and its render kit only.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
