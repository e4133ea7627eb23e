#include "app/GlfwSurface.h"

// epoxy's GLX declarations come before any other GL header.
#include <epoxy/glx.h>
#include <GLFW/glfw3.h>

// GLFW's X11 accessors (its native header would also want the Xrandr headers).
extern "C" Display* glfwGetX11Display(void);
extern "C" ::Window glfwGetX11Window(GLFWwindow* window);

namespace Dravo {

class GlxWindowContext {
public:
    GlxWindowContext(Display* display, ::Window window, GLXContext context)
        : display(display), window(window), context(context)
    {
    }
    ~GlxWindowContext()
    {
        if (glXGetCurrentContext() == context)
            glXMakeContextCurrent(display, None, None, nullptr);
        glXDestroyContext(display, context);
    }
    Display* const display;
    const ::Window window;
    const GLXContext context;
};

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

constexpr int kCoreContext[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB, None};

// Runs `request` with X errors counted instead of ending the process (the default handler's
// answer to a refused context); true when none came. Main thread, before other threads use X.
template <typename Request>
bool WithoutXErrors(Display* display, Request request)
{
    XSync(display, False);
    failedRequests = 0;
    auto* previous = XSetErrorHandler(CountError);
    request();
    XSync(display, False);
    XSetErrorHandler(previous);
    return failedRequests == 0;
}

// Null when the current context is not a GLX one or GLX refuses: the caller falls back to a
// hidden GLFW window. The window's context is current; it is again afterwards.
std::unique_ptr<RenderSurface> CreateGlxSharedSurface()
{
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
    const GLXDrawable draw = glXGetCurrentDrawable();
    const GLXDrawable read = glXGetCurrentReadDrawable();
    GLXContext context = nullptr;
    bool usable = false;
    // It must also be current without a drawable, as the loading thread will use it.
    const bool clean = WithoutXErrors(display, [&] {
        context = glXCreateContextAttribsARB(display, configs[0], shared, True, kCoreContext);
        usable = context && glXMakeContextCurrent(display, None, None, context);
        glXMakeContextCurrent(display, draw, read, shared);
    });
    XFree(configs);
    if (!usable || !clean) {
        if (context)
            glXDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<GlxSharedSurface>(display, context);
}

// The configuration for the window's visual with 8-bit red, green, blue and alpha, a 24-bit
// depth and 8-bit stencil buffer, double-buffered and not multisampled: what GLFW's defaults
// ask for.
GLXFBConfig WindowConfig(Display* display, int screen, VisualID visual)
{
    const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
                          GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    GLXFBConfig found = nullptr;
    for (int i = 0; configs && i < count && !found; ++i) {
        int exact[7] = {};
        const int names[7] = {GLX_VISUAL_ID, GLX_RED_SIZE, GLX_GREEN_SIZE, GLX_BLUE_SIZE, GLX_ALPHA_SIZE,
                              GLX_DEPTH_SIZE, GLX_STENCIL_SIZE};
        for (int k = 0; k < 7; ++k)
            glXGetFBConfigAttrib(display, configs[i], names[k], &exact[k]);
        int samples = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_SAMPLES, &samples);
        if (static_cast<VisualID>(exact[0]) == visual && exact[1] == 8 && exact[2] == 8 && exact[3] == 8 &&
            exact[4] == 8 && exact[5] == 24 && exact[6] == 8 && samples == 0)
            found = configs[i];
    }
    if (configs)
        XFree(configs);
    return found;
}

} // namespace

std::shared_ptr<GlxWindowContext> CreateGlxWindowContext(GLFWwindow* window)
{
    Display* display = glfwGetX11Display();
    const ::Window handle = window ? glfwGetX11Window(window) : 0;
    if (!display || !handle)
        return nullptr;
    const int screen = DefaultScreen(display);
    if (!epoxy_has_glx_extension(display, screen, "GLX_ARB_create_context") ||
        !epoxy_has_glx_extension(display, screen, "GLX_ARB_create_context_profile"))
        return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, handle, &attributes) || !attributes.visual)
        return nullptr;
    GLXFBConfig config = WindowConfig(display, screen, XVisualIDFromVisual(attributes.visual));
    if (!config)
        return nullptr;
    GLXContext context = nullptr;
    bool current = false;
    const bool clean = WithoutXErrors(display, [&] {
        context = glXCreateContextAttribsARB(display, config, nullptr, True, kCoreContext);
        current = context && glXMakeContextCurrent(display, handle, handle, context);
    });
    if (!context)
        return nullptr;
    auto made = std::make_shared<GlxWindowContext>(display, handle, context);
    return current && clean ? made : nullptr;
}

GlfwSurface::GlfwSurface(GLFWwindow* window, bool owned, std::shared_ptr<GlxWindowContext> glx)
    : window(window), owned(owned), glx(std::move(glx))
{
}

GlfwSurface::~GlfwSurface()
{
    if (owned && window)
        glfwDestroyWindow(window);
}

void GlfwSurface::MakeCurrent()
{
    if (glx)
        glXMakeContextCurrent(glx->display, glx->window, glx->window, glx->context);
    else
        glfwMakeContextCurrent(window);
}

void GlfwSurface::ReleaseCurrent()
{
    if (glx)
        glXMakeContextCurrent(glx->display, None, None, nullptr);
    else
        glfwMakeContextCurrent(nullptr);
}

void GlfwSurface::SwapBuffers()
{
    if (glx)
        glXSwapBuffers(glx->display, glx->window);
    else
        glfwSwapBuffers(window);
}

// With a GLX context of our own, through whichever swap-control extension the server has (as
// GLFW does); the context is current.
void GlfwSurface::SetSwapInterval(int interval)
{
    if (!glx) {
        glfwSwapInterval(interval);
        return;
    }
    const int screen = DefaultScreen(glx->display);
    if (epoxy_has_glx_extension(glx->display, screen, "GLX_EXT_swap_control"))
        glXSwapIntervalEXT(glx->display, glx->window, interval);
    else if (epoxy_has_glx_extension(glx->display, screen, "GLX_MESA_swap_control"))
        glXSwapIntervalMESA(static_cast<unsigned int>(interval));
    else if (interval > 0 && epoxy_has_glx_extension(glx->display, screen, "GLX_SGI_swap_control"))
        glXSwapIntervalSGI(interval);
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
    MakeCurrent();
    if (auto direct = CreateGlxSharedSurface())
        return direct;
    if (glx)
        return nullptr; // a hidden GLFW window has no context of GLFW's to share with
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
