// The graphics backend beneath the Renderer: frame, 2D primitives and bitmaps.
// gl/GlDevice draws with OpenGL; RecordingDevice records the calls for tests.
#pragma once
#include "render/RenderTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Dravo {

class RenderSurface;

// Decoded pixels, 8-bit RGBA, rows from the top.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// A bitmap the device can draw; owned by the Renderer's bitmap cache.
class DeviceBitmap {
public:
    virtual ~DeviceBitmap() = default;
    int32_t width = 0;
    int32_t height = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Frame and window (main thread). Initialize returns false when the device cannot draw;
    // every later operation is then harmless and draws nothing.
    virtual bool Initialize(RenderSurface* surface, bool fullscreen) = 0;
    virtual void BeginFrame() = 0;
    virtual bool EndFrame() = 0;
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;

    // Brackets object creation on the loading thread; objects created in between are
    // complete and usable from the main thread once EndLoading has returned.
    virtual void BeginLoading() {}
    virtual void EndLoading() {}
    // Null when the device cannot hold the image.
    virtual std::unique_ptr<DeviceBitmap> CreateBitmap(const Image& image) = 0;

    // 2D, painted in call order over the 3D scene of the frame (main thread).
    virtual void FillRect(const RectF& rect, Color3 color) = 0;
    // A 1-pixel outline along the rectangle's edges.
    virtual void DrawRect(const RectF& rect, Color3 color) = 0;
    // Fills the closed polygon with the alternate (even-odd) rule.
    virtual void FillShape(std::span<const Point2> points, Color3 color) = 0;
    // Stretches the bitmap over the rectangle with linear filtering; name is the cache key.
    virtual void DrawBitmap(const std::string& name, const DeviceBitmap& bitmap, const RectF& rect) = 0;
    // Centred both ways in the box, wrapped at its width, not clipped.
    virtual void DrawText(const RectF& box, Color3 color, const std::string& text) = 0;
};

} // namespace Dravo
