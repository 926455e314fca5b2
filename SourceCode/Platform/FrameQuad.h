#pragma once

#include <GLES2/gl2.h>

// The platform's own pictures over the engine's frame are quads in clip space with the attributes
// "a_position" and "a_uv" (the uv's y runs down the picture).
namespace FrameQuad {

// The linked program of that vertex stage and the given fragment stage; 0 when either does not
// compile or the program does not link.
GLuint BuildProgram(const char* fragmentSource);

}  // namespace FrameQuad
