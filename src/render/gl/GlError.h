// Names of OpenGL error codes for log lines: "<1285>: GL_OUT_OF_MEMORY".
#pragma once
#include <string>

namespace Dravo {

std::string GlErrorText(unsigned int code);

} // namespace Dravo
