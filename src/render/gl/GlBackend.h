// The OpenGL backend's one public entry: the device the game's Renderer draws through. Only the
// program's composition root (the Client, window tests, benchmarks) chooses a backend.
#pragma once
#include "render/RenderDevice.h"

#include <future>
#include <memory>

namespace Dravo {

// An OpenGL 3.3 core device; it draws once Initialize has been given a surface.
std::unique_ptr<RenderDevice> CreateGlDevice();

// Loading the OpenGL driver (mapping and relocating tens of megabytes of libraries) is most
// of what creating the first context costs. This starts loading the system's driver on a
// thread, to overlap the rest of the start; the context's own loading then finds it loaded.
// Where the driver is not there, nothing happens. The future is ready when the loading ends.
std::future<void> PreloadGlDriver();

} // namespace Dravo
