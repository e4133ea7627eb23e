/*
 * Drives the window's OpenGL context behind an interface worded for Direct3D: it sets the baseline
 * states, creates buffers and brackets each frame. Initialize comes first and sets ready only once
 * everything has worked; frames, resizing and loading do nothing until then. A frame runs from
 * BeginFrame through the drawing, with the Bind methods switching blend and depth states, to
 * Present. A second context that shares objects with the first serves the loading thread between
 * BeginLoading and EndLoading.
 */
#include "render/gl/D3DContext.h"

#include "render/RenderSurface.h"
#include "render/gl/GlError.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <iostream>

namespace Dravo {

// The surface is held by plain pointer and not deleted here, so it must outlive this object. It is
// made current first because glFinish acts on the calling thread's context. Loading must have
// ended by now, as the loading context goes too.
D3DContext::~D3DContext()
{
    if (!surface)
        return;
    surface->MakeCurrent();
    if (ready)
        glFinish();
    // Leave full screen before the window's buffers go.
    surface->SetFullscreen(false);
    loaderSurface.reset();
}

bool D3DContext::Initialize(RenderSurface* surface, bool fullscreen)
{
    this->surface = surface;
    if (!surface) {
        std::cerr << "Failed to create Direct3D device. no window to draw into" << std::endl;
        return false;
    }
    surface->MakeCurrent();
    // epoxy reports the version as ten times the major plus the minor number, so 33 is OpenGL 3.3.
    // The query needs a current context.
    if (epoxy_gl_version() < 33) {
        std::cerr << "Direct3D feature level 11.0 not supported." << std::endl;
        return false;
    }
    surface->SetSwapInterval(1);
    // A refused full screen is only logged; setup carries on in the window.
    if (fullscreen && !surface->SetFullscreen(true))
        std::cerr << "Error: Failed to go full screen" << std::endl;

    SetFixedStates();
    // The loading thread gets its own context sharing objects with this one; GLFW can only
    // create it here, on the main thread.
    loaderSurface = surface->CreateSharedContext();
    surface->MakeCurrent();
    if (!loaderSurface)
        std::cerr << "Failed to create the loading context; loaded images upload on first use" << std::endl;

    BindTargets();
    SetViewport();
    // GL keeps an error until it is read, so one check here covers the state calls above.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::cerr << "Failed to set up the OpenGL states. " << GlErrorText(error) << std::endl;
        return false;
    }
    ready = true;
    return true;
}

void D3DContext::SetFixedStates()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    BindOpaqueBlend();
    BindDefaultDepth();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void D3DContext::BindTargets()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Takes the size from the frame buffer in pixels, which can differ from the window's size on
// scaled displays.
void D3DContext::SetViewport()
{
    int width = 0;
    int height = 0;
    surface->GetFramebufferSize(width, height);
    viewportWidth = width;
    viewportHeight = height;
    glViewport(0, 0, width, height);
    glDepthRange(0.0, 1.0);
}

void D3DContext::BeginFrame()
{
    if (!ready)
        return;
    BindTargets();
    // glClear obeys the depth mask. Without this, a frame that ended after BindDepthReadOnly would
    // leave its old depths in place for the next one.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void D3DContext::Present()
{
    if (!ready)
        return;
    surface->SwapBuffers();
}

// The arguments are only logged; SetViewport asks the surface for the size that is used.
void D3DContext::Resize(int32_t width, int32_t height)
{
    std::cout << "[DIRECT3D]: new dimension " << width << "-" << height << std::endl;
    if (!ready)
        return;
    // The window's frame buffer follows the window by itself (some drivers only from the next
    // present on); restore what a frame may have changed and take the new drawable size.
    SetFixedStates();
    BindTargets();
    SetViewport();
}

void D3DContext::SetFullscreen(bool fullscreen)
{
    std::cout << (fullscreen ? "[DIRECT3D]: Going fullscreen!" : "[DIRECT3D]: Going Windowed!") << std::endl;
    if (!surface)
        return;
    if (!surface->SetFullscreen(fullscreen))
        std::cerr << "Error: Failed to go full screen" << std::endl;
}

namespace {

unsigned int CreateBuffer(const char* kind, const void* data, uint64_t byteSize, GLenum usage)
{
    // Discards errors left by earlier calls, so that the one read below belongs to this buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // The copy target is used for every kind because binding an index buffer to its own target
    // would change the bound vertex array.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // Sizes past what a GL size holds are refused like a failed allocation.
    GLenum error = GL_OUT_OF_MEMORY;
    if (byteSize <= static_cast<uint64_t>(INT32_MAX)) {
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(byteSize), data, usage);
        error = glGetError();
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (error == GL_NO_ERROR)
        return buffer;
    // The name exists even when its storage was refused, so it is given back; callers see 0, which
    // is never a valid buffer.
    glDeleteBuffers(1, &buffer);
    std::cerr << "Error creating D3D " << kind << " Buffer. " << GlErrorText(error) << std::endl;
    return 0;
}

} // namespace

unsigned int D3DContext::CreateVertexBuffer(const void* data, uint32_t, uint32_t byteSize)
{
    return CreateBuffer("vertex", data, byteSize, GL_STATIC_DRAW);
}

unsigned int D3DContext::CreateIndexBuffer(const uint32_t* data, uint32_t indexCount)
{
    // Widened before multiplying: 1,073,741,824 indices times 4 would wrap to 0 in 32 bits and
    // pass the size check.
    return CreateBuffer("index", data, uint64_t{indexCount} * 4, GL_STATIC_DRAW);
}

unsigned int D3DContext::CreateInstanceBuffer(const void* data, uint32_t count, uint32_t elementSize)
{
    return CreateBuffer("instance", data, uint64_t{count} * elementSize, GL_DYNAMIC_DRAW);
}

void D3DContext::BindAlphaBlend()
{
    glEnable(GL_BLEND);
    // Colour is mixed by source alpha: 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. The
    // target's alpha is simply replaced by the source's.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void D3DContext::BindOpaqueBlend()
{
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Surfaces are still hidden by nearer ones but leave no depth themselves, and one at exactly the
// stored depth passes.
void D3DContext::BindDepthReadOnly()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_STENCIL_TEST);
}

void D3DContext::BindDefaultDepth()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
}

// Call on the loading thread, since a context is current per thread. EndLoading may follow only
// when this returned true, as it uses loaderSurface unchecked.
bool D3DContext::BeginLoading()
{
    if (!ready || !loaderSurface)
        return false;
    loaderSurface->MakeCurrent();
    return true;
}

void D3DContext::EndLoading()
{
    // Everything the loading thread created must be complete before it reports done.
    glFinish();
    // Comes after glFinish, which needs the context current; once released, another thread can
    // take it.
    loaderSurface->ReleaseCurrent();
}

} // namespace Dravo
