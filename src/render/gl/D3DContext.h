// The game's graphics context on OpenGL 3.3 core: the window's context, its frame buffer,
// the fixed pipeline states, presenting and full screen. The name is the game's own.
#pragma once
#include "render/RenderSurface.h"

#include <cstdint>
#include <memory>

namespace Dravo {

class D3DContext {
public:
    D3DContext() = default;
    ~D3DContext();
    D3DContext(const D3DContext&) = delete;
    D3DContext& operator=(const D3DContext&) = delete;

    // Makes the surface's context current and sets the fixed states: opaque black clear
    // colour, depth 1.0, opaque blending, back faces culled with counter-clockwise fronts,
    // the viewport from the drawable size. Creates the hidden loading context. Logs and
    // returns false on failure.
    bool Initialize(RenderSurface* surface, bool fullscreen);
    bool IsReady() const { return ready; }

    // Binds the window's frame buffer and sets the viewport to its drawable size.
    void BindTargets();
    void SetViewport();
    // Clears colour to opaque black and depth to 1.0.
    void BeginFrame();
    // Shows the frame, waiting for the vertical blank.
    void Present();
    // Logs "[DIRECT3D]: new dimension W-H", then restores the states and the viewport.
    void Resize(int32_t width, int32_t height);
    void SetFullscreen(bool fullscreen);

    // GPU buffers (any thread with a current context). Each returns the buffer's name, or 0
    // after writing "Error creating D3D <kind> Buffer. <code>: <name>" to standard error.
    // Immutable vertices: byteSize bytes of data; count is informational.
    unsigned int CreateVertexBuffer(const void* data, uint32_t count, uint32_t byteSize);
    // Immutable 32-bit indices: indexCount x 4 bytes.
    unsigned int CreateIndexBuffer(const uint32_t* data, uint32_t indexCount);
    // CPU-writable vertices: count x elementSize bytes.
    unsigned int CreateInstanceBuffer(const void* data, uint32_t count, uint32_t elementSize);

    // States bound around particle drawing and back.
    void BindAlphaBlend();
    void BindOpaqueBlend();
    void BindDepthReadOnly();
    void BindDefaultDepth();

    // Makes the hidden shared context current on the calling (loading) thread; false when
    // there is none. EndLoading waits until the GPU has finished everything created since.
    bool BeginLoading();
    void EndLoading();

    int32_t ViewportWidth() const { return viewportWidth; }
    int32_t ViewportHeight() const { return viewportHeight; }
    RenderSurface* Surface() const { return surface; }

private:
    void SetFixedStates();

    RenderSurface* surface = nullptr; // not owned
    std::unique_ptr<RenderSurface> loaderSurface;
    bool ready = false;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
};

} // namespace Dravo
