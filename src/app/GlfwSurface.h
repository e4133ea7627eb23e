// The renderer's view of a GLFW window: its OpenGL context, buffer swaps and full screen.
#pragma once
#include "render/RenderSurface.h"

#include <memory>

struct GLFWwindow;

namespace Dravo {

// An OpenGL 3.3 core context made directly through GLX for a GLFW window created without one
// (see Window). GLFW's own matching queries every attribute of every framebuffer configuration
// the X server offers, hundreds of them: 60-70 ms of the client's start.
class GlxWindowContext;
// Null when the window system is not GLX, or no configuration fits the window's visual, or
// GLX refuses the context: the window then needs a context of GLFW's.
std::shared_ptr<GlxWindowContext> CreateGlxWindowContext(GLFWwindow* window);

class GlfwSurface : public RenderSurface {
public:
    // owned = true destroys the GLFW window with the surface (hidden shared contexts). With a
    // GLX context the window's context is that one, else GLFW's.
    GlfwSurface(GLFWwindow* window, bool owned, std::shared_ptr<GlxWindowContext> glx = nullptr);
    ~GlfwSurface() override;

    void MakeCurrent() override;
    void ReleaseCurrent() override;
    void SwapBuffers() override;
    void SetSwapInterval(int interval) override;
    void GetFramebufferSize(int& width, int& height) const override;
    bool SetFullscreen(bool fullscreen) override;
    std::unique_ptr<RenderSurface> CreateSharedContext() override;

private:
    GLFWwindow* window;
    bool owned;
    std::shared_ptr<GlxWindowContext> glx;
    int windowedX = 0;
    int windowedY = 0;
    int windowedWidth = 0;
    int windowedHeight = 0;
};

} // namespace Dravo
