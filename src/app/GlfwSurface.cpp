#include "app/GlfwSurface.h"

#include <GLFW/glfw3.h>

namespace Dravo {

GlfwSurface::GlfwSurface(GLFWwindow* window, bool owned) : window(window), owned(owned) {}

GlfwSurface::~GlfwSurface()
{
    if (owned && window)
        glfwDestroyWindow(window);
}

void GlfwSurface::MakeCurrent()
{
    glfwMakeContextCurrent(window);
}

void GlfwSurface::ReleaseCurrent()
{
    glfwMakeContextCurrent(nullptr);
}

void GlfwSurface::SwapBuffers()
{
    glfwSwapBuffers(window);
}

void GlfwSurface::SetSwapInterval(int interval)
{
    glfwSwapInterval(interval);
}

void GlfwSurface::GetFramebufferSize(int& width, int& height) const
{
    glfwGetFramebufferSize(window, &width, &height);
}

bool GlfwSurface::SetFullscreen(bool fullscreen)
{
    const bool isFullscreen = glfwGetWindowMonitor(window) != nullptr;
    if (fullscreen == isFullscreen)
        return true;
    if (fullscreen) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode)
            return false;
        glfwGetWindowPos(window, &windowedX, &windowedY);
        glfwGetWindowSize(window, &windowedWidth, &windowedHeight);
        glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(window, nullptr, windowedX, windowedY, windowedWidth, windowedHeight, 0);
    }
    return true;
}

std::unique_ptr<RenderSurface> GlfwSurface::CreateSharedContext()
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* hidden = glfwCreateWindow(1, 1, "loader", nullptr, window);
    glfwDefaultWindowHints();
    if (!hidden)
        return nullptr;
    return std::make_unique<GlfwSurface>(hidden, true);
}

} // namespace Dravo
