#include "render/RecordingDevice.h"

namespace Dravo {

bool RecordingDevice::Initialize(RenderSurface*, bool fullscreen)
{
    if (fullscreen)
        fullscreenCalls.push_back(true);
    return initializeResult;
}

void RecordingDevice::BeginFrame()
{
    ++beginFrames;
    draws.clear();
}

bool RecordingDevice::EndFrame()
{
    ++endFrames;
    return true;
}

void RecordingDevice::Resize(int32_t width, int32_t height)
{
    resizes.emplace_back(width, height);
}

void RecordingDevice::SetFullscreen(bool fullscreen)
{
    fullscreenCalls.push_back(fullscreen);
}

std::unique_ptr<DeviceBitmap> RecordingDevice::CreateBitmap(const Image& image)
{
    auto bitmap = std::make_unique<DeviceBitmap>();
    bitmap->width = image.width;
    bitmap->height = image.height;
    ++bitmapsCreated;
    return bitmap;
}

void RecordingDevice::FillRect(const RectF& rect, Color3 color)
{
    draws.push_back({Draw2D::Kind::FillRect, rect, color, {}, {}});
}

void RecordingDevice::DrawRect(const RectF& rect, Color3 color)
{
    draws.push_back({Draw2D::Kind::DrawRect, rect, color, {}, {}});
}

void RecordingDevice::FillShape(std::span<const Point2> points, Color3 color)
{
    draws.push_back({Draw2D::Kind::FillShape, {}, color, {points.begin(), points.end()}, {}});
}

void RecordingDevice::DrawBitmap(const std::string& name, const DeviceBitmap&, const RectF& rect)
{
    draws.push_back({Draw2D::Kind::Bitmap, rect, {}, {}, name});
}

void RecordingDevice::DrawText(const RectF& box, Color3 color, const std::string& text)
{
    draws.push_back({Draw2D::Kind::Text, box, color, {}, text});
}

} // namespace Dravo
