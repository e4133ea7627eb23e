/*
 * Maps an error code the caller already holds to its constant's name without calling OpenGL, so it
 * needs no current context.
 */
#include "render/gl/GlError.h"

#include <epoxy/gl.h>

namespace Dravo {

std::string GlErrorText(unsigned int code)
{
    // Kept for codes outside the switch: 1 gives "<1>: unknown OpenGL error".
    const char* name = "unknown OpenGL error";
    switch (code) {
    case GL_NO_ERROR: name = "GL_NO_ERROR"; break;
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: name = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    default: break;
    }
    return "<" + std::to_string(code) + ">: " + name;
}

} // namespace Dravo
