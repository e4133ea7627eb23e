// A window, surface, OpenGL device and Renderer for window tests and render benchmarks.
#include "support/GlWindow.h"

#include "app/GlfwSurface.h"

#include <algorithm>

namespace Dravo::Testing {

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb Frame::At(int x, int y) const
{
    // Rows lie back to back, so at width 640 pixel (3, 2) starts at byte (2 * 640 + 3) * 4 = 5132.
    // Nothing checks the range: x and y must lie inside the frame.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

int Frame::Count(int left, int top, int right, int bottom, const std::function<bool(Rgb)>& match) const
{
    int n = 0;
    // The loop bounds do the clipping, so At never gets a position outside the frame; an empty
    // rectangle, or one wholly outside, counts 0.
    for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(width, right); ++x)
            n += match(At(x, y));
    return n;
}

bool Frame::Lit(int x, int y) const
{
    const Rgb c = At(x, y);
    return c.r + c.g + c.b > 30;
}

std::array<int, 4> Frame::LitBox() const
{
    // Starts inside out, so the first lit pixel sets all four edges; with none lit it stays
    // {width, height, -1, -1}.
    std::array<int, 4> box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Lit(x, y))
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box;
}

GlWindow::GlWindow(int32_t width, int32_t height, FrameCapture capture) : capture(capture)
{
    window = std::make_unique<Window>(width, height, WindowMode::Windowed);
    surface = std::make_unique<GlfwSurface>(window->GetHandle(), false, window->GlContext());
    ReplaceRenderer();
}

void GlWindow::ReplaceRenderer(RenderSurface* target)
{
    // The old renderer takes its device with it, so `device` dangles until it is set again below,
    // and pointers a caller kept to either are invalid.
    renderer.reset();
    auto owned = std::make_unique<GlDevice>();
    // Taken before the move below, which leaves `owned` null.
    device = owned.get();
    device->CaptureFrames(capture == FrameCapture::On);
    renderer = std::make_unique<Renderer>(std::move(owned));
    renderer->Initialize(target ? target : surface.get(), false, window->width, window->height);
}

bool GlWindow::Present(const std::function<void(Renderer&)>& draw)
{
    window->PollEvents();
    renderer->BeginFrame();
    renderer->UpdateCamera();
    draw(*renderer);
    return renderer->EndFrame();
}

bool GlWindow::ReadFrame(Frame& frame) const
{
    return device->ReadFrame(frame.rgba, frame.width, frame.height);
}

} // namespace Dravo::Testing
