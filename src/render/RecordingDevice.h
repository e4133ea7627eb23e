// A device without a GPU: records every frame and 2D call so tests can see what a screen drew.
#pragma once
#include "render/RenderDevice.h"

#include <string>
#include <vector>

namespace Dravo {

// One recorded 2D operation, in call order.
struct Draw2D {
    enum class Kind { FillRect, DrawRect, FillShape, Bitmap, Text };
    Kind kind = Kind::FillRect;
    RectF rect;                 // rectangle, bitmap target or text box; unused by FillShape
    Color3 color;               // unused by Bitmap
    std::vector<Point2> points; // FillShape only
    std::string text;           // the text, or the cache name of the bitmap drawn
};

class RecordingDevice : public RenderDevice {
public:
    // What happened so far; `draws` holds the current (or last ended) frame's 2D calls.
    std::vector<Draw2D> draws;
    int beginFrames = 0;
    int endFrames = 0;
    int bitmapsCreated = 0;
    std::vector<bool> fullscreenCalls;
    std::vector<std::pair<int32_t, int32_t>> resizes;

    // Set to false to act as a device whose initialisation failed.
    bool initializeResult = true;

    bool Initialize(RenderSurface* surface, bool fullscreen) override;
    void BeginFrame() override;
    bool EndFrame() override;
    void Resize(int32_t width, int32_t height) override;
    void SetFullscreen(bool fullscreen) override;
    std::unique_ptr<DeviceBitmap> CreateBitmap(const Image& image) override;

    void FillRect(const RectF& rect, Color3 color) override;
    void DrawRect(const RectF& rect, Color3 color) override;
    void FillShape(std::span<const Point2> points, Color3 color) override;
    void DrawBitmap(const std::string& name, const DeviceBitmap& bitmap, const RectF& rect) override;
    void DrawText(const RectF& box, Color3 color, const std::string& text) override;
};

} // namespace Dravo
