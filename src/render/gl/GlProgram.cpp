/*
 * Compiles single shader stages, then links two of them into a program; each step needs a current
 * OpenGL context and deletes its own object on failure, so 0 leaves nothing to free.
 */
#include "render/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <iostream>

namespace Dravo {

unsigned int CompileStage(unsigned int stage, std::string_view source)
{
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    // Passed explicitly because a string_view need not end in a null character.
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::cerr << "Shader does not compile: " << log << std::endl;
    glDeleteShader(shader);
    return 0;
}

unsigned int LinkStages(unsigned int vertex, unsigned int pixel)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glLinkProgram(program);
    // Detached whether or not linking worked, so that deleting the shaders later frees them
    // without waiting for the program.
    glDetachShader(program, vertex);
    glDetachShader(program, pixel);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE)
        return program;
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::cerr << "Shaders do not link: " << log << std::endl;
    glDeleteProgram(program);
    return 0;
}

} // namespace Dravo
