// A real window for window tests and render benchmarks: a GLFW window, its surface, an OpenGL
// device and a Renderer drawing into it, with presented frames read back as RGB pixels.
// Needs an X display (Xvfb in tests).
#pragma once
#include "app/Window.h"
#include "render/RenderSurface.h"
#include "render/Renderer.h"
#include "render/gl/GlDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace Dravo::Testing {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// One presented frame, top row first, 4 bytes (RGBA) a pixel.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    Rgb At(int x, int y) const;
    // Pixels of columns left..right-1 and rows top..bottom-1 (clipped to the frame) that match.
    int Count(int left, int top, int right, int bottom, const std::function<bool(Rgb)>& match) const;
    // Lit: r + g + b above 30, so drawn on rather than the cleared black.
    bool Lit(int x, int y) const;
    // Columns and rows holding lit pixels: {left, top, right, bottom}, inclusive; right is -1
    // when nothing is lit.
    std::array<int, 4> LitBox() const;
};

// A window system that cannot share a context with a loading thread: forwards everything to
// `inner` but CreateSharedContext, which gives null.
class UnsharedSurface : public RenderSurface {
public:
    explicit UnsharedSurface(RenderSurface& inner) : inner(inner) {}
    void MakeCurrent() override { inner.MakeCurrent(); }
    void ReleaseCurrent() override { inner.ReleaseCurrent(); }
    void SwapBuffers() override { inner.SwapBuffers(); }
    void SetSwapInterval(int interval) override { inner.SetSwapInterval(interval); }
    void GetFramebufferSize(int& width, int& height) const override { inner.GetFramebufferSize(width, height); }
    bool SetFullscreen(bool fullscreen) override { return inner.SetFullscreen(fullscreen); }
    std::unique_ptr<RenderSurface> CreateSharedContext() override { return nullptr; }

private:
    RenderSurface& inner;
};

// On: the device copies each frame before presenting it, for ReadFrame (costs a read-back per
// frame, so benchmarks leave it off).
enum class FrameCapture { On, Off };

class GlWindow {
public:
    // Opens a width x height window and a Renderer initialised on it; throws as Window does
    // when there is no display.
    GlWindow(int32_t width, int32_t height, FrameCapture capture = FrameCapture::On);

    // Destroys the renderer, then makes a new one over a new device, initialised on `target`
    // (the window's own surface when null) at the window's size.
    void ReplaceRenderer(RenderSurface* target = nullptr);
    // One whole frame as the client runs it: events, BeginFrame, UpdateCamera, `draw`, EndFrame.
    // Returns what EndFrame returns.
    bool Present(const std::function<void(Renderer&)>& draw);
    // The last presented frame; false when none was captured.
    bool ReadFrame(Frame& frame) const;

    // Declared in build order, so destroyed renderer first, window last.
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSurface> surface;
    GlDevice* device = nullptr; // owned by the renderer
    std::unique_ptr<Renderer> renderer;

private:
    FrameCapture capture;
};

} // namespace Dravo::Testing
