#pragma once
// OpenGL 3.3 core entry points, taken straight from the system's libGL (which exports every
// core function; no loader needed). Included by the desktop view's .cpp files and its render kit only.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
