// The renderer's view of a GLFW window: its OpenGL context, buffer swaps and full screen.
#pragma once
#include "render/RenderSurface.h"

struct GLFWwindow;

namespace Dravo {

class GlfwSurface : public RenderSurface {
public:
    // owned = true destroys the GLFW window with the surface (hidden shared contexts).
    GlfwSurface(GLFWwindow* window, bool owned);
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
    int windowedX = 0;
    int windowedY = 0;
    int windowedWidth = 0;
    int windowedHeight = 0;
};

} // namespace Dravo
