#include "app/GlfwSurface.h"

// epoxy's GLX declarations come before any other GL header.
#include <epoxy/glx.h>
#include <GLFW/glfw3.h>

namespace Dravo {

namespace {

// A context sharing objects with the window's, current without any drawable (an OpenGL 3
// context needs none). Made directly through GLX with the window's own framebuffer
// configuration: a hidden GLFW window would first match every configuration the X server
// offers (hundreds, each queried attribute by attribute), which took the start 50 ms.
class GlxSharedSurface : public RenderSurface {
public:
    GlxSharedSurface(Display* display, GLXContext context) : display(display), context(context) {}
    ~GlxSharedSurface() override { glXDestroyContext(display, context); }

    void MakeCurrent() override { glXMakeContextCurrent(display, None, None, context); }
    void ReleaseCurrent() override { glXMakeContextCurrent(display, None, None, nullptr); }
    void SwapBuffers() override {}
    void SetSwapInterval(int) override {}
    void GetFramebufferSize(int& width, int& height) const override { width = height = 0; }
    bool SetFullscreen(bool) override { return false; }
    std::unique_ptr<RenderSurface> CreateSharedContext() override { return nullptr; }

private:
    Display* display;
    GLXContext context;
};

int failedRequests = 0;
int CountError(Display*, XErrorEvent*)
{
    ++failedRequests;
    return 0;
}

// Null when the window's context is not a GLX one or GLX refuses: the caller falls back to a
// hidden GLFW window. Runs on the main thread before any other thread uses X.
std::unique_ptr<RenderSurface> CreateGlxSharedSurface(GLFWwindow* window)
{
    glfwMakeContextCurrent(window);
    Display* display = glXGetCurrentDisplay();
    GLXContext shared = glXGetCurrentContext();
    if (!display || !shared || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_ARB_create_context"))
        return nullptr;
    int configId = 0;
    int screen = 0;
    if (glXQueryContext(display, shared, GLX_FBCONFIG_ID, &configId) != Success ||
        glXQueryContext(display, shared, GLX_SCREEN, &screen) != Success)
        return nullptr;
    const int wanted[] = {GLX_FBCONFIG_ID, configId, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    if (!configs || count < 1) {
        if (configs)
            XFree(configs);
        return nullptr;
    }
    const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                              GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                              GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB, None};
    // A refusal comes as an X error, which by default ends the process: counted instead.
    XSync(display, False);
    failedRequests = 0;
    auto* previous = XSetErrorHandler(CountError);
    GLXContext context = glXCreateContextAttribsARB(display, configs[0], shared, True, attributes);
    XFree(configs);
    XSync(display, False);
    const GLXDrawable draw = glXGetCurrentDrawable();
    const GLXDrawable read = glXGetCurrentReadDrawable();
    // It must also be current without a drawable, as the loading thread will use it.
    const bool usable = context && failedRequests == 0 && glXMakeContextCurrent(display, None, None, context);
    XSync(display, False);
    const bool clean = failedRequests == 0;
    glXMakeContextCurrent(display, draw, read, shared);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!usable || !clean) {
        if (context)
            glXDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<GlxSharedSurface>(display, context);
}

} // namespace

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
    if (auto direct = CreateGlxSharedSurface(window))
        return direct;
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
