#include "render/gl/GlDevice.h"
#include "render/gl/GlBackend.h"
#include "render/gl/GlProgram.h"

#include "render/PolygonFill.h"
#include "render/RenderSurface.h"

#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace Dravo {

std::unique_ptr<RenderDevice> CreateGlDevice()
{
    return std::make_unique<GlDevice>();
}

namespace {

// A bitmap's texture. Pixels decoded on a thread without a context wait here and are
// uploaded by the main thread when the bitmap is first drawn.
class GlBitmap : public DeviceBitmap {
public:
    ~GlBitmap() override
    {
        if (texture)
            glDeleteTextures(1, &texture);
    }

    // Drawing uploads pending pixels, so these change behind a const bitmap.
    void Upload(const Image& image) const
    {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    mutable unsigned int texture = 0;
    mutable Image pending;
};

} // namespace

GlDevice::~GlDevice()
{
    if (context.Surface())
        context.Surface()->MakeCurrent();
    if (constantRing)
        glDeleteBuffers(1, &constantRing);
    if (sceneFramebuffer)
        glDeleteFramebuffers(1, &sceneFramebuffer);
    if (sceneColor)
        glDeleteTextures(1, &sceneColor);
    if (sceneDepth)
        glDeleteRenderbuffers(1, &sceneDepth);
    if (upscaleProgram)
        glDeleteProgram(upscaleProgram);
    if (upscaleVertexArray)
        glDeleteVertexArrays(1, &upscaleVertexArray);
}

// ---------------------------------------------------------------------------------------
// Frame

bool GlDevice::Initialize(RenderSurface* surface, bool fullscreen)
{
    // The software rasteriser allocates a buffer's storage from the heap. The constant ring's
    // storage is renewed whenever it fills; with the C library's defaults a block of that size
    // is mapped fresh and returned to the system each time, and every renewal paid its page
    // faults (a frame 10 to 60 ms slower each time the ring filled). Blocks up to 32 MB now
    // come from the heap, and up to 64 MB of freed heap is kept for reuse.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mainThread = std::this_thread::get_id();
    if (!context.Initialize(surface, fullscreen))
        return false;
    if (!batch.Create() || !text.Create())
        return false;
    batch.SetWhiteTexel(text.WhiteTexel().x, text.WhiteTexel().y);
    context.BindTargets();
    context.SetViewport();
    ready = true;
    return true;
}

// An offscreen scene is cleared only when the frame opens its scene without taking the kept
// picture (or at the end of a frame that drew none), so that the picture survives until then.
void GlDevice::BeginFrame()
{
    if (!ready)
        return;
    batch.Clear();
    hasLastDraw = false;
    drawingOffscreen = sceneTarget.offscreen && MakeSceneBuffer(sceneTarget.width, sceneTarget.height);
    if (!drawingOffscreen) {
        sceneKept = false;
        sceneClearPending = false;
        context.BeginFrame();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glViewport(0, 0, sceneWidth, sceneHeight);
    sceneClearPending = true;
}

bool GlDevice::BeginScene(bool reuse)
{
    if (!ready || !sceneClearPending)
        return false;
    sceneClearPending = false;
    if (reuse && sceneKept)
        return true;
    ClearScene();
    return false;
}

void GlDevice::ClearScene()
{
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool GlDevice::MakeSceneBuffer(int32_t width, int32_t height)
{
    if (sceneFailed || width <= 0 || height <= 0)
        return false;
    if (sceneFramebuffer && width == sceneWidth && height == sceneHeight)
        return true;
    sceneKept = false;
    // Creating the texture disturbs the 2D binding the 3D pass keeps track of: put it back.
    GLint boundOnUnit = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundOnUnit);
    if (!sceneFramebuffer) {
        glGenFramebuffers(1, &sceneFramebuffer);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundOnUnit));
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::cerr << "Failed to create the offscreen scene of " << width << " x " << height
                  << "; the scene is drawn at full size" << std::endl;
        sceneFailed = true;
        return false;
    }
    sceneWidth = width;
    sceneHeight = height;
    return true;
}

bool GlDevice::DrawSceneOverWindow()
{
    if (upscaleFailed)
        return false;
    if (!upscaleProgram) {
        // One triangle twice the window's size in each direction: its middle covers the window.
        static constexpr std::string_view kVertex = R"(#version 330 core
out vec2 vTexCoord;
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vTexCoord = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
        static constexpr std::string_view kPixel = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D scene;
out vec4 outColor;
void main()
{
    outColor = vec4(texture(scene, vTexCoord).rgb, 1.0);
}
)";
        const GLuint vertex = CompileStage(GL_VERTEX_SHADER, kVertex);
        const GLuint pixel = vertex ? CompileStage(GL_FRAGMENT_SHADER, kPixel) : 0;
        upscaleProgram = pixel ? LinkStages(vertex, pixel) : 0;
        glDeleteShader(vertex);
        glDeleteShader(pixel);
        if (!upscaleProgram) {
            upscaleFailed = true;
            return false;
        }
        glGenVertexArrays(1, &upscaleVertexArray);
    }
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(upscaleProgram); // its sampler reads unit 0, a sampler uniform's default
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glBindVertexArray(upscaleVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    return true;
}

bool GlDevice::EndFrame()
{
    if (!ready)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    // The 3D pass leaves its sampler on unit 0; the 2D textures use their own filtering.
    glBindSampler(0, 0);
    if (drawingOffscreen) {
        if (sceneClearPending)
            ClearScene();
        sceneClearPending = false;
        // The whole window is covered, so it needs no clearing of its own.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, context.ViewportWidth(), context.ViewportHeight());
        if (!DrawSceneOverWindow()) {
            const GLenum filter = sceneWidth == context.ViewportWidth() && sceneHeight == context.ViewportHeight()
                                      ? GL_NEAREST
                                      : GL_LINEAR;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFramebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, context.ViewportWidth(), context.ViewportHeight(),
                              GL_COLOR_BUFFER_BIT, filter);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        sceneKept = true;
    }
    batch.Paint(context.ViewportWidth(), context.ViewportHeight(), text.Atlas());
    if (glGetError() != GL_NO_ERROR) {
        std::cerr << "Failed to draw 2D content" << std::endl;
        return false;
    }
    if (captureFrames)
        CaptureBackBuffer();
    context.Present();
    return true;
}

void GlDevice::Resize(int32_t width, int32_t height)
{
    context.Resize(width, height);
}

void GlDevice::SetFullscreen(bool fullscreen)
{
    context.SetFullscreen(fullscreen);
}

// ---------------------------------------------------------------------------------------
// Loading

void GlDevice::BeginLoading()
{
    loaderCurrent = std::this_thread::get_id() != mainThread && context.BeginLoading();
}

void GlDevice::EndLoading()
{
    if (loaderCurrent)
        context.EndLoading();
    loaderCurrent = false;
}

std::unique_ptr<DeviceBitmap> GlDevice::CreateBitmap(const Image& image)
{
    if (!ready || image.width <= 0 || image.height <= 0)
        return nullptr;
    auto bitmap = std::make_unique<GlBitmap>();
    bitmap->width = image.width;
    bitmap->height = image.height;
    if (std::this_thread::get_id() == mainThread || loaderCurrent)
        bitmap->Upload(image);
    else
        bitmap->pending = image;
    return bitmap;
}

// ---------------------------------------------------------------------------------------
// 2D

void GlDevice::FillRect(const RectF& rect, Color3 color)
{
    if (ready)
        batch.AddSolidRect(rect.left, rect.top, rect.right, rect.bottom, color);
}

// The 1-pixel line of each edge covers the pixel row or column that starts at the edge, so
// an outline of (x, y, w, h) lights columns x and x + w and rows y and y + h, inclusive.
void GlDevice::DrawRect(const RectF& rect, Color3 color)
{
    if (!ready)
        return;
    const float left = std::floor(std::min(rect.left, rect.right));
    const float right = std::floor(std::max(rect.left, rect.right));
    const float top = std::floor(std::min(rect.top, rect.bottom));
    const float bottom = std::floor(std::max(rect.top, rect.bottom));
    batch.AddSolidRect(left, top, right + 1, top + 1, color);
    if (bottom > top)
        batch.AddSolidRect(left, bottom, right + 1, bottom + 1, color);
    if (bottom - top > 1) {
        batch.AddSolidRect(left, top + 1, left + 1, bottom, color);
        if (right > left)
            batch.AddSolidRect(right, top + 1, right + 1, bottom, color);
    }
}

void GlDevice::FillShape(std::span<const Point2> points, Color3 color)
{
    if (!ready)
        return;
    triangles.clear();
    TriangulateEvenOdd(points, triangles);
    if (!triangles.empty())
        batch.AddSolidTriangles(triangles, color);
}

void GlDevice::DrawBitmap(const std::string&, const DeviceBitmap& bitmap, const RectF& rect, Color3 tint)
{
    if (!ready)
        return;
    // Only this device makes bitmaps for its renderer.
    const auto& glBitmap = static_cast<const GlBitmap&>(bitmap);
    if (!glBitmap.texture && !glBitmap.pending.rgba.empty()) {
        glBitmap.Upload(glBitmap.pending);
        glBitmap.pending = Image{};
    }
    if (glBitmap.texture)
        batch.AddBitmap(glBitmap.texture, rect, tint);
}

void GlDevice::DrawText(const RectF& box, Color3 color, const std::string& string)
{
    if (ready)
        text.Draw(batch, box, color, string);
}

bool GlDevice::ReadFrame(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) const
{
    if (captured.empty())
        return false;
    rgba = captured;
    width = capturedWidth;
    height = capturedHeight;
    return true;
}

// Reads the finished back buffer just before it is shown: what the window presents.
void GlDevice::CaptureBackBuffer()
{
    capturedWidth = context.ViewportWidth();
    capturedHeight = context.ViewportHeight();
    const size_t row = static_cast<size_t>(capturedWidth) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(capturedHeight));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, capturedWidth, capturedHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    captured.resize(bottomUp.size());
    for (int32_t y = 0; y < capturedHeight; ++y)
        std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(row) * (capturedHeight - 1 - y), row,
                    captured.begin() + static_cast<ptrdiff_t>(row) * y);
}

} // namespace Dravo
