// The OpenGL backend's one public entry: the device the game's Renderer draws through. Only the
// program's composition root (the Client, window tests, benchmarks) chooses a backend.
#pragma once
#include "render/RenderDevice.h"

#include <memory>

namespace Dravo {

// An OpenGL 3.3 core device; it draws once Initialize has been given a surface.
std::unique_ptr<RenderDevice> CreateGlDevice();

} // namespace Dravo
