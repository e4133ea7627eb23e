// Plain records of 2D drawing: colour, point and rectangle, in pixels from the top-left corner.
#pragma once

namespace Dravo {

// Opaque colour of 2D drawing, each channel 0..1.
struct Color3 {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Edges in pixels, y downwards; right and bottom may lie left of or above left and top.
struct RectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

inline bool operator==(const Color3& a, const Color3& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator==(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RectF& a, const RectF& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace Dravo
