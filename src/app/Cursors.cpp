/*
 * Paints the cursors pixel by pixel and hands them to GLFW. DrawGameCursor picks the shape and hot
 * spot, and the shapes write through Put into an image that starts zeroed, so untouched pixels
 * stay transparent. CreateGameCursor passes the result on.
 */
#include "app/Cursors.h"

#include <GLFW/glfw3.h>

#include <cmath>

namespace Dravo {

namespace {

void Put(CursorImage& image, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    // Points outside the image are dropped, so shapes need no clipping of their own.
    if (x < 0 || y < 0 || x >= CursorImage::kSize || y >= CursorImage::kSize)
        return;
    uint8_t* p = &image.pixels[(y * CursorImage::kSize + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
}

// A classic arrow: a triangle from the tip at (0, 0) with a short tail, black outline.
// shaded = true darkens the fill from top-left to bottom-right.
void DrawArrow(CursorImage& image, uint8_t fill, bool shaded)
{
    for (int y = 0; y < 20; ++y) {
        // The body widens down to row 14, where x runs to 10, then drops to 4 at row 15 and
        // narrows to 2 at row 19.
        const int rowWidth = y < 15 ? y * 2 / 3 + 1 : 11 - y / 2;
        for (int x = 0; x <= rowWidth && x < 12; ++x) {
            const bool edge = x == 0 || x == rowWidth || y == 19 || y == 0;
            if (edge) {
                Put(image, x, y, 0, 0, 0);
                continue;
            }
            int value = fill;
            // With fill 200 the pixel at (9, 14) becomes 200 - 23 * 3 = 131. The clamp below keeps
            // a darker fill from wrapping round to bright.
            if (shaded)
                value = fill - (x + y) * 3;
            const auto v = static_cast<uint8_t>(value < 0 ? 0 : value);
            Put(image, x, y, v, v, v);
        }
    }
    // Tail: a two-pixel-wide bar from the arrow's middle down and to the right.
    for (int t = 0; t < 10; ++t) {
        // The tail shifts right one pixel every two rows, its left edge going from (5, 14) to (9,
        // 23), and paints over the body.
        Put(image, 5 + t / 2, 14 + t, 0, 0, 0);
        Put(image, 6 + t / 2, 14 + t, fill, fill, fill);
        Put(image, 7 + t / 2, 14 + t, 0, 0, 0);
    }
}

void DrawCrosshair(CursorImage& image)
{
    const int c = 16;
    for (int y = 0; y < CursorImage::kSize; ++y) {
        for (int x = 0; x < CursorImage::kSize; ++x) {
            const double d = std::hypot(x - c, y - c);
            // The ring takes pixels more than 10 and less than 12 from the centre. The arms run
            // from 4 to 15 pixels out, leaving a gap around the middle.
            const bool ring = std::fabs(d - 11.0) < 1.0;
            const bool cross = (std::abs(x - c) <= 0 && std::abs(y - c) <= 15 && std::abs(y - c) >= 4) ||
                               (std::abs(y - c) <= 0 && std::abs(x - c) <= 15 && std::abs(x - c) >= 4);
            if (ring || cross)
                Put(image, x, y, 230, 20, 20);
        }
    }
    // A single dot in that gap marks the hot spot.
    Put(image, c, c, 230, 20, 20);
}

} // namespace

CursorImage DrawGameCursor(CursorType cursor)
{
    CursorImage image;
    switch (cursor) {
    case CursorType::WhiteArrow:
        DrawArrow(image, 255, false);
        break;
    case CursorType::RedCrosshair:
        DrawCrosshair(image);
        image.hotX = 16;
        image.hotY = 16;
        break;
    case CursorType::GreyArrow:
        DrawArrow(image, 200, true);
        break;
    }
    return image;
}

GLFWcursor* CreateGameCursor(CursorType cursor)
{
    CursorImage image = DrawGameCursor(cursor);
    // glfwImage only points at the local pixels; that is enough because glfwCreateCursor copies
    // them before it returns. GLFW must be initialised by then.
    GLFWimage glfwImage{CursorImage::kSize, CursorImage::kSize, image.pixels.data()};
    return glfwCreateCursor(&glfwImage, image.hotX, image.hotY);
}

} // namespace Dravo
