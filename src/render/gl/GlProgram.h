// Compiling and linking GLSL programs; failures print the driver's message on standard error.
#pragma once
#include <string_view>

namespace Dravo {

// A compiled shader stage (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER), or 0 when it does not compile.
unsigned int CompileStage(unsigned int stage, std::string_view source);

// A program of the two stages, which stay the caller's (detached again), or 0 when it does not link.
unsigned int LinkStages(unsigned int vertex, unsigned int pixel);

} // namespace Dravo
