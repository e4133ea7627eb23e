// What the renderer needs of the window it draws into; app/ implements it over GLFW.
#pragma once
#include <memory>

namespace Dravo {

class RenderSurface {
public:
    virtual ~RenderSurface() = default;

    // Makes this surface's OpenGL context current on the calling thread (null: release it).
    virtual void MakeCurrent() = 0;
    virtual void ReleaseCurrent() = 0;
    virtual void SwapBuffers() = 0;
    virtual void SetSwapInterval(int interval) = 0;
    // The drawable size in pixels.
    virtual void GetFramebufferSize(int& width, int& height) const = 0;
    // Switches the window to the primary monitor (true) or back to a window; false on failure.
    virtual bool SetFullscreen(bool fullscreen) = 0;
    // A hidden surface whose context shares objects with this one, for a loading thread;
    // null when the platform cannot make one.
    virtual std::unique_ptr<RenderSurface> CreateSharedContext() = 0;
};

} // namespace Dravo
